/*
 * Runs the dialog that shows, changes, adds and removes the links between the first two selected
 * blocks. A link is stored once on each side, in the block's own list, with the neighbour's number
 * and an inflexibility. Opening the dialog looks up both sides and remembers them; the presets
 * only fill in text, and the building changes when OK, Unlink or Link is pressed. Those three
 * buttons also close the dialog, so the remembered links are not used after a change to the lists.
 */
#include "buildings_editor/link_dialog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "buildings_editor/building_dialog_support.h"
#include "buildings_editor/building_dialogs.h"
#include "buildings_editor/h_buildingseditor.h"
#include "ui_dialogs.h"
#include "ui_window.h"

using namespace plat;

namespace {

// The cast holds because these handlers are installed only through link_dialog's own table.
link_dialog* link_self(h_dialog* d) { return static_cast<link_dialog*>(d); }

// The characters of a value field that OK reads.
constexpr size_t LINK_TEXT_MAX = 14;

// The buttons that act on an existing link: enabled exactly when the first block links to the
// second.
constexpr uint32_t LINK_EXISTING_IDS[] = {EDITOR_ID_OK, LINK_ID_UNLINK, LINK_ID_FIRST_1_0, LINK_ID_FIRST_0_5,
                                          LINK_ID_FIRST_0_1};

// One row per preset button, so a new preset needs a row here and an entry in the handler table.
struct t_link_preset {
  uint32_t id;
  const char* text;
  bool both;  // both fields, else the first alone
};
constexpr t_link_preset LINK_PRESETS[] = {
    {LINK_ID_BOTH_1_0, "1.0", true},   {LINK_ID_BOTH_0_5, "0.5", true},   {LINK_ID_BOTH_0_1, "0.1", true},
    {LINK_ID_FIRST_1_0, "1.0", false}, {LINK_ID_FIRST_0_5, "0.5", false}, {LINK_ID_FIRST_0_1, "0.1", false},
};

std::string link_number_text(uint32_t number) {
  char text[16];
  // The number is printed as signed, so 4294967295 would appear as -1.
  std::snprintf(text, sizeof text, "%i", static_cast<int32_t>(number));
  return text;
}

// Removes every link of the block to the number, one neighbour fewer for each.
void remove_links_to(t_building_block* block, uint32_t number) {
  // The cursor is the address of the pointer that leads to the current link, so removing the head
  // needs no special case. After a removal it stays where it is, because that pointer already
  // leads to the next link. With links to 3, 5 and 5, removing 5 leaves the link to 3 and lowers
  // the count by two.
  for (t_block_link** at = &block->links; *at;) {
    if ((*at)->neighbour != number) {
      at = &(*at)->next;
      continue;
    }
    t_block_link* gone = *at;
    *at = gone->next;
    delete gone;
    // The test keeps the count from going below zero when it is smaller than the number of links
    // removed.
    if (block->neighbour_count) --block->neighbour_count;
  }
}

}  // namespace

const t_dialog_handler link_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &link_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_buildings_editor_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &link_dialog::OnOk},
    {LINK_ID_UNLINK, DH_COMMAND, &link_dialog::OnUnlink},
    {LINK_ID_LINK, DH_COMMAND, &link_dialog::OnLink},
    // The presets.
    {LINK_ID_BOTH_1_0, DH_COMMAND, &link_dialog::OnPreset},
    {LINK_ID_BOTH_0_5, DH_COMMAND, &link_dialog::OnPreset},
    {LINK_ID_BOTH_0_1, DH_COMMAND, &link_dialog::OnPreset},
    {LINK_ID_FIRST_1_0, DH_COMMAND, &link_dialog::OnPreset},
    {LINK_ID_FIRST_0_5, DH_COMMAND, &link_dialog::OnPreset},
    {LINK_ID_FIRST_0_1, DH_COMMAND, &link_dialog::OnPreset},
};

// The building is held by reference and the blocks by bare pointer, so all of them must outlive
// the dialog. Either block may be null when fewer than two are selected.
link_dialog::link_dialog(t_building& building, t_building_block* first, t_building_block* second)
    : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_building(building), m_first(first), m_second(second) {}

// Starts from the state of two unlinked blocks, with both values absent and the buttons for an
// existing link disabled, and changes it only for what the lists show.
int32_t link_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  link_dialog* dialog = link_self(d);
  dialog->m_first_link = nullptr;
  dialog->m_second_link = nullptr;
  dialog->SetText(LINK_ID_FIRST_VALUE, LINK_ABSENT);
  dialog->SetText(LINK_ID_SECOND_VALUE, LINK_ABSENT);
  dialog->EnableItems(LINK_EXISTING_IDS, std::size(LINK_EXISTING_IDS), false);

  // The two numbers, each only when its block is in the building.
  const t_building& building = dialog->m_building;
  bool first_found = false, second_found = false;
  uint32_t a = 0, b = 0;
  // The blocks are compared by address and read only through the building's list, so a null
  // pointer or a block outside the building is never followed here.
  for (const t_building_block* block = building.blocks; block; block = block->next) {
    if (block == dialog->m_first) {
      a = block->index;
      first_found = true;
    }
    if (block == dialog->m_second) {
      b = block->index;
      second_found = true;
    }
  }
  if (!building.blocks || !first_found || !second_found) return 1;

  dialog->SetText(LINK_ID_PAIR, link_number_text(a) + " with " + link_number_text(b));
  dialog->SetText(LINK_ID_FIRST_FROM, link_number_text(a));
  dialog->SetText(LINK_ID_SECOND_TO, link_number_text(a));
  dialog->SetText(LINK_ID_FIRST_TO, link_number_text(b));
  dialog->SetText(LINK_ID_SECOND_FROM, link_number_text(b));
  // The walk does not stop at a match, so with several links to the same neighbour the last one is
  // shown and remembered. This direction alone decides which buttons are enabled.
  for (t_block_link* link = dialog->m_first->links; link; link = link->next) {
    if (link->neighbour != b) continue;
    dialog->SetNumber(LINK_ID_FIRST_VALUE, link->inflexibility, "%.1f");
    dialog->m_first_link = link;
    dialog->EnableItem(LINK_ID_LINK, false);
    dialog->EnableItems(LINK_EXISTING_IDS, std::size(LINK_EXISTING_IDS), true);
  }
  // The opposite direction fills only its own field and pointer; when it is missing, the field
  // keeps LINK_ABSENT.
  for (t_block_link* link = dialog->m_second->links; link; link = link->next) {
    if (link->neighbour != a) continue;
    dialog->SetNumber(LINK_ID_SECOND_VALUE, link->inflexibility, "%.1f");
    dialog->m_second_link = link;
  }
  return 1;
}

// Writes both directions or neither: each field must hold a value and each link must have been
// found on opening. Values are limited to 0 to 1, so 1.7 is stored as 1.0 and -0.3 as 0.0. The
// dialog closes either way.
int32_t link_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  link_dialog* dialog = link_self(d);
  const std::string first = dialog->GetText(LINK_ID_FIRST_VALUE).substr(0, LINK_TEXT_MAX);
  const std::string second = dialog->GetText(LINK_ID_SECOND_VALUE).substr(0, LINK_TEXT_MAX);
  if (first != LINK_ABSENT && second != LINK_ABSENT && dialog->m_first_link && dialog->m_second_link) {
    dialog->m_first_link->inflexibility = std::clamp(static_cast<float>(LeadingNumber(first)), 0.0f, 1.0f);
    dialog->m_second_link->inflexibility = std::clamp(static_cast<float>(LeadingNumber(second)), 0.0f, 1.0f);
  }
  dialog->Close();
  return 1;
}

int32_t link_dialog::OnUnlink(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  link_dialog* dialog = link_self(d);
  if (dialog->GetText(LINK_ID_FIRST_VALUE) != LINK_ABSENT && dialog->m_first && dialog->m_second) {
    // Links name blocks by number; in a consistent building a block's number is its list position.
    const t_building& building = dialog->m_building;
    remove_links_to(dialog->m_first, block_position(&building, dialog->m_second));
    remove_links_to(dialog->m_second, block_position(&building, dialog->m_first));
    // Both links may just have been deleted, so the pointers to them are dropped.
    dialog->m_first_link = nullptr;
    dialog->m_second_link = nullptr;
  }
  dialog->Close();
  return 1;
}

int32_t link_dialog::OnLink(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  link_dialog* dialog = link_self(d);
  // The values are taken as they are: the second block's new link gets the first field, the
  // first block's the second.
  const float to_second = dialog->ReadNumber(LINK_ID_FIRST_VALUE);
  const float to_first = dialog->ReadNumber(LINK_ID_SECOND_VALUE);
  // The question comes before the test of the blocks, and answering No changes nothing but still
  // closes the dialog.
  if (message_box(dialog->GetWindow(), "Are you sure?", "Linking blocks", MB_YESNO) == IDYES && dialog->m_first &&
      dialog->m_second)
    link_blocks(&dialog->m_building, dialog->m_first, dialog->m_first->index, dialog->m_second, dialog->m_second->index,
                to_second, to_first);
  dialog->Close();
  return 1;
}

// All six preset buttons share this handler, which finds its row by the button's number in the low
// word of wparam. Only the text fields change, so closing the dialog afterwards leaves the links
// as they were.
int32_t link_dialog::OnPreset(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  link_dialog* dialog = link_self(d);
  const uint32_t id = lo_word(wparam);
  for (const t_link_preset& preset : LINK_PRESETS) {
    if (preset.id != id) continue;
    dialog->SetText(LINK_ID_FIRST_VALUE, preset.text);
    if (preset.both) dialog->SetText(LINK_ID_SECOND_VALUE, preset.text);
  }
  set_focus(dialog->GetItem(LINK_ID_FIRST_VALUE));
  return 1;
}

// The order of selection decides the roles: the block selected first supplies the first field's
// link. With fewer than two blocks the dialog still opens, but shows no numbers.
void run_link_dialog(h_buildingseditor* editor, t_window owner) {
  if (!editor) return;
  t_buildings_editor_state& state = editor->State();
  // The first and the second selected block.
  t_building_block* first = state.selected_count > 0 ? state.block_selection[0] : nullptr;
  t_building_block* second = state.selected_count > 1 ? state.block_selection[1] : nullptr;
  link_dialog dialog(state.edited_building, first, second);
  run_buildings_editor_dialog(dialog, LINK_DIALOG_TEMPLATE, editor, owner);
}
