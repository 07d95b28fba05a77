// The object commands of the program editor's main window: they change the objects, groups and
// links of the level in the private object manager.
#include <cstdio>

#include "h_editmode_dialog.h"
#include "h_link_dialog.h"
#include "h_name_dialog.h"
#include "h_object.h"
#include "h_objman.h"
#include "t_bin_writer.h"
#include "t_msg.h"
#include "ui_dialogs.h"
#include "utils.h"

using namespace plat;

// What the object writes to a program cache: its parameters (and links) as the level keeps them.
static std::string CachedBytes(h_object* object) {
  t_bin_writer out;
  // The writer's address travels as an integer in the message's first value. The writer is local,
  // so the object has to finish writing before Message returns.
  t_msg_data save(reinterpret_cast<uintptr_t>(&out), 0);
  object->Message(MSG_SAVE, &save);
  // The text is copied out so that it outlives the local writer, and two such results can be
  // compared after the object has changed.
  return std::string(out.view());
}

// Asks for a name, creates the object in the level and selects it in the lists. Nothing happens
// while no class is selected, because the proposed name is built from the class.
void h_editmode_dialog::CreateObject(bool with_links) {
  if (m_class.empty()) return;
  h_name_dialog names(ProposeName(m_class));
  names.Run(NAME_DIALOG_TEMPLATE, m_resman, nullptr, 0);
  const std::string& spec = names.Result();
  if (with_links) {
    t_strings failures;
    m_objman->CreateWithLinks(spec, failures);
    if (!failures.empty())
      Report("out/create.rep", "Creation report", {"Don't created " + std::to_string(failures.size()) + " objects!"},
             failures);
  } else {
    // This branch creates the one object and looks at no result, while the branch above gathers
    // the names that failed for a report.
    t_msg_create create(spec, nullptr, nullptr, 1);
    m_objman->Message(MSG_CREATE, &create);
  }
  // The typed text may differ from the full name that the object manager lists, and Refresh finds
  // its row by exact text, so the composed name is the one to select.
  std::string object;
  m_objman->ComposeName(object, spec);
  m_group = "all";
  const std::string cls = m_class, group = m_group;
  Refresh(&cls, &object, &group);
  // The flags are set here and not through EnableByContent, which would mark the level as saved.
  m_empty = false;
  m_saved = false;
  EnableLevel(true);
}

// The full name serves again as the creation text, so the new object stands under the name the
// list already shows, and the list is not refilled.
void h_editmode_dialog::RecreateObject() {
  h_object* object = Selected();
  if (!object) return;
  const std::string name = m_object;
  m_objman->RemoveObject(object, "all");
  t_msg_create create(name, nullptr, nullptr, 1);
  m_objman->Message(MSG_CREATE, &create);
  m_saved = false;
}

// Taking an object out of "all" deletes it. The entry is checked after that, so an entry naming
// the deleted object is cleared, and emptied groups go before the lists are filled.
void h_editmode_dialog::DeleteObject() {
  h_object* object = Selected();
  if (!object) return;
  m_objman->RemoveObject(object, "all");
  ValidateEntry();
  m_objman->RemoveEmptyGroups();
  RefreshKeeping();
  AfterRemoval();
}

// Call it after RemoveEmptyGroups: a group that lingers without objects would count as content
// here. An empty level has nothing to store and becomes saved through GoEmpty; otherwise the
// removal is an unsaved change.
void h_editmode_dialog::AfterRemoval() {
  t_strings groups;
  m_objman->ListGroups(groups);
  if (groups.empty())
    GoEmpty();
  else
    m_saved = false;
}

void h_editmode_dialog::ResetObject() {
  h_object* object = Selected();
  if (!object) return;
  object->Message(MSG_DEFAULTS, nullptr);
  m_saved = false;
}

void h_editmode_dialog::EditObject() {
  h_object* object = Selected();
  if (!object) return;
  // The property dialog answers 0 whether it closed with OK or Cancel: the level counts as changed
  // only when what the object would write to the cache is no longer what it was.
  const std::string before = CachedBytes(object);
  // The property dialog gets the resource manager, the window and the level's object manager
  // through this message.
  t_msg_data msg(reinterpret_cast<uintptr_t>(m_resman), reinterpret_cast<uintptr_t>(m_window), m_objman);
  // The second snapshot is taken after the edit has returned, and not at all when the object
  // answers with an error.
  if (object->Message(MSG_EDIT, &msg) == 0 && CachedBytes(object) != before) m_saved = false;
}

void h_editmode_dialog::EditLinks() {
  h_object* object = Selected();
  if (!object) return;
  h_link_dialog links(m_objman, object);
  links.Run(LINK_DIALOG_TEMPLATE, m_resman, nullptr, 0);
  m_saved = false;
}

void h_editmode_dialog::AddToGroups() {
  h_name_dialog names("");
  names.Run(NAME_DIALOG_TEMPLATE, m_resman, nullptr, 0);
  h_object* object = Selected();
  if (!object) return;
  std::string text = names.Result(), group;
  // One entry can name several groups: "a, b" adds the object to a and to b. Empty pieces, as
  // between two commas, are skipped.
  while (NextToken(text, group, ",", " \t"))
    if (!group.empty()) m_objman->AddToGroup(object, group.c_str());
  RefreshKeeping();
  m_saved = false;
}

void h_editmode_dialog::RemoveFromGroup() {
  // Removal from "all" would delete the object, which is DeleteObject's work.
  if (m_group == "all") return;
  h_object* object = Selected();
  if (!object) return;
  m_objman->RemoveObject(object, m_group.c_str());
  m_objman->RemoveEmptyGroups();
  // If the object was the group's last, the group is gone by now and the refresh falls back to
  // "all".
  RefreshKeeping();
  m_saved = false;
}

void h_editmode_dialog::DeleteGroup() {
  if (message_box(nullptr, "Are you sure?", "Delete directory and objects!", MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  // The message goes to the objects of the group, so they are deleted themselves and vanish from
  // their other groups too. With "all" selected this empties the level.
  m_objman->Broadcast(MSG_DELETE, nullptr, m_group.c_str());
  m_objman->RemoveEmptyGroups();
  RefreshKeeping();
  ValidateEntry();
  AfterRemoval();
}

void h_editmode_dialog::CheckLinks() {
  t_strings unlinked;
  m_objman->ListUnlinked(unlinked, "all");
  // Success needs both conditions. With 3 unlinked links and no entry, the report starts with
  // "Unlinked 3 links!" and "No entry!".
  if (unlinked.empty() && !m_entry.empty()) {
    message_box(nullptr, "Check sucessfull!", "Conglaturations!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  t_strings heads;
  if (!unlinked.empty()) heads.push_back("Unlinked " + std::to_string(unlinked.size()) + " links!");
  if (m_entry.empty()) heads.push_back("No entry!");
  Report("out/check.rep", "Check report", heads, unlinked);
}
