/*
 * Builds a script as a vector of item slots and shows them as tree nodes, each item's node
 * carrying its slot index as its param. Messages reach the static handlers registered in the
 * constructor, which cast back to the dialog and pass commands on to its methods. Deleting an item
 * blanks its slot instead of erasing it, so the indexes held by the tree stay right until the
 * whole script is cleared. The library copy and its list box are loaded at the start and again
 * after the block commands. Closing compares the script's written bytes with those last opened or
 * saved to decide whether to ask.
 */
#include "script_editor/h_script_dialog.h"

#include <filesystem>

#include "h_object.h"
#include "i_objman.h"
#include "kernel.h"
#include "script/script_template.h"
#include "script_editor/h_block_dialog.h"
#include "script_editor/h_fill_dialog.h"
#include "ui_controls.h"
#include "ui_dialogs.h"
#include "utils.h"

using namespace plat;

namespace {

constexpr const char* SCRIPT_FILTER = "Script files *.pd, *.pd, All files *.*, *.*";

// The constructor registers one handler row per id listed here; a button whose id is left out does
// not reach the switch in OnCommand.
constexpr uint32_t COMMAND_IDS[] = {
    SCRIPT_ID_ADD_ITEM,  SCRIPT_ID_DELETE_ITEM, SCRIPT_ID_CLEAR,      SCRIPT_ID_FILL,         SCRIPT_ID_MAKE_BLOCK,
    SCRIPT_ID_NEW_BLOCK, SCRIPT_ID_NEW_BLOCK_2, SCRIPT_ID_EDIT_BLOCK, SCRIPT_ID_DELETE_BLOCK, SCRIPT_ID_OPEN,
    SCRIPT_ID_SAVE,      SCRIPT_ID_SAVE_CLOSE,  SCRIPT_ID_PREVIEW,    SCRIPT_ID_EXIT};

// The cast is unchecked: it holds because the handlers that use it are registered by this class's
// own constructor.
h_script_dialog* self(h_dialog* d) { return static_cast<h_script_dialog*>(d); }

const std::string& properties_text() {
  static const std::string text = [] {
    std::string out;
    FromWide(out, u"Свойства");
    return out;
  }();
  return text;
}

}  // namespace

h_script_dialog::h_script_dialog() {
  const t_dialog_handler table[] = {
      {WM_INITDIALOG, DH_MESSAGE, &h_script_dialog::OnInit},
      {WM_CLOSE, DH_MESSAGE, &h_script_dialog::OnClose},
      {SCRIPT_ID_TREE, DH_NOTIFY, &h_script_dialog::OnTreeNotify},
  };
  AddHandlers(table, std::size(table));
  for (uint32_t id : COMMAND_IDS) {
    const t_dialog_handler row{id, DH_COMMAND, &h_script_dialog::OnCommand};
    AddHandlers(&row, 1);
  }
}

int32_t h_script_dialog::OnInit(h_dialog* d, t_window window, t_wparam, t_lparam) {
  h_script_dialog* s = self(d);
  if (t_window parent = s->GetParent()) {
    t_rect client;
    get_client_rect(parent, client);
    move_window(window, 0, 0, client.width(), client.height(), true);
  }
  s->LoadLibrary();
  return 1;
}

// Exit and Save and close close the dialog as they are asked to; the close box and Esc first offer
// to save a script that changed since it was opened or saved, and Cancel (or a save that did not
// happen) keeps the dialog open.
int32_t h_script_dialog::OnClose(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_script_dialog* s = self(d);
  // Comparing written bytes instead of keeping a changed flag means that an item added and then
  // deleted again raises no question, since write_script leaves out empty names.
  if (s->m_closing || write_script(s->m_items) == s->m_stored) return 1;
  const int32_t answer =
      message_box(s->m_window, "Do you want to save the script?", "Exit", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return 1;
  if (answer == IDYES && s->SaveScript() == t_save::WRITTEN) return 1;
  return 0;
}

int32_t h_script_dialog::OnTreeNotify(h_dialog* d, t_window, t_wparam code, t_lparam) {
  if (static_cast<uint32_t>(code) != TVN_SELCHANGED) return 0;
  h_script_dialog* s = self(d);
  const int32_t slot = s->SelectedSlot();
  // With nothing selected the slot is -1 and the button stays enabled; MakeBlock makes the same
  // slot check and then does nothing.
  const bool block = slot >= 0 && s->IsBlockName(s->m_items[static_cast<size_t>(slot)].name);
  enable_window(s->GetItem(SCRIPT_ID_MAKE_BLOCK), !block);
  return 1;
}

int32_t h_script_dialog::OnCommand(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  // The high word holds the notification code, 0 for a button click; other notifications are left
  // unhandled.
  if (hi_word(wparam) != 0) return 0;
  h_script_dialog* s = self(d);
  switch (lo_word(wparam)) {
    case SCRIPT_ID_ADD_ITEM: s->AddItem(); break;
    case SCRIPT_ID_DELETE_ITEM: s->DeleteItem(); break;
    case SCRIPT_ID_CLEAR: s->ClearScript(); break;
    case SCRIPT_ID_FILL: s->FillItem(); break;
    case SCRIPT_ID_MAKE_BLOCK: s->MakeBlock(); break;
    case SCRIPT_ID_NEW_BLOCK:
    case SCRIPT_ID_NEW_BLOCK_2: s->RunBlockDialog("#BLOCK ", window); break;
    case SCRIPT_ID_EDIT_BLOCK: s->EditBlock(s->GetListSelText(SCRIPT_ID_BLOCKS)); break;
    case SCRIPT_ID_DELETE_BLOCK:
      save_blocks(s->m_library, s->GetListSelText(SCRIPT_ID_BLOCKS));
      s->LoadLibrary();
      break;
    case SCRIPT_ID_OPEN: s->OpenScript(); break;
    case SCRIPT_ID_SAVE: s->SaveScript(); break;
    case SCRIPT_ID_SAVE_CLOSE:
      // A script that could not be written stays open, so that it is not lost.
      if (s->SaveScript() != t_save::FAILED) s->CloseAsAsked(window);
      break;
    case SCRIPT_ID_PREVIEW: s->Preview(); break;
    case SCRIPT_ID_EXIT: {
      // The error_code overload keeps a preview file that cannot be removed from raising an
      // exception; the dialog closes either way.
      std::error_code ec;
      std::filesystem::remove(SCRIPT_PREVIEW_FILE, ec);
      s->CloseAsAsked(window);
      break;
    }
    default: break;
  }
  return 1;
}

// send_message returns only after OnClose has run, so the flag is set just while that handler
// decides; a posted message would arrive after the reset and bring up the question. The reset lets
// a later run of the same dialog object ask again.
void h_script_dialog::CloseAsAsked(t_window window) {
  m_closing = true;
  send_message(window, WM_CLOSE, 0, 0);
  m_closing = false;
}

void h_script_dialog::LoadLibrary() {
  const std::vector<std::string> names = load_library(m_library);
  FillListBox(SCRIPT_ID_BLOCKS, names, 0);
}

t_tree_item h_script_dialog::SelectedNode() const {
  t_window tree = GetItem(SCRIPT_ID_TREE);
  auto node = reinterpret_cast<t_tree_item>(send_message(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!node) return nullptr;
  // The tree has two levels, so the caret is either on an item's node, which has no parent, or on
  // its child, whose parent is that node.
  auto parent =
      reinterpret_cast<t_tree_item>(send_message(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<t_lparam>(node)));
  return parent ? parent : node;
}

int32_t h_script_dialog::SelectedSlot() const {
  t_tree_item node = SelectedNode();
  if (!node) return -1;
  t_tv_item item;
  item.mask = TVIF_PARAM;
  item.item = node;
  if (!send_message(GetItem(SCRIPT_ID_TREE), TVM_GETITEM, 0, reinterpret_cast<t_lparam>(&item))) return -1;
  // The child's param of 0 does not matter here, because SelectedNode has already climbed to the
  // item's node. An index outside m_items counts as no selection, so callers may index with any
  // result that is not negative.
  if (item.param < 0 || static_cast<size_t>(item.param) >= m_items.size()) return -1;
  return static_cast<int32_t>(item.param);
}

void h_script_dialog::AddNode(size_t slot) {
  t_window tree = GetItem(SCRIPT_ID_TREE);
  // The insert structure takes a pointer to writable text, so a local copy is passed instead of
  // the item's own name.
  std::string name = m_items[slot].name;
  t_tv_insert top;
  top.parent = TVI_ROOT;
  top.after = TVI_LAST;
  top.item.mask = TVIF_TEXT | TVIF_PARAM;
  top.item.text = name.data();
  top.item.param = static_cast<t_lparam>(slot);
  auto node = reinterpret_cast<t_tree_item>(send_message(tree, TVM_INSERTITEM, 0, reinterpret_cast<t_lparam>(&top)));
  std::string child_text = properties_text();
  t_tv_insert child;
  child.parent = node;
  child.after = TVI_LAST;
  child.item.mask = TVIF_TEXT | TVIF_PARAM;
  child.item.text = child_text.data();
  child.item.param = 0;
  send_message(tree, TVM_INSERTITEM, 0, reinterpret_cast<t_lparam>(&child));
  // A node can be expanded only once it has a child, so this step comes last.
  send_message(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<t_lparam>(node));
}

bool h_script_dialog::IsBlockName(const std::string& name) const {
  const size_t listed = listed_count(m_library);
  for (size_t i = 0; i < listed; ++i)
    if (m_library.blocks[i].name == name) return true;
  return false;
}

void h_script_dialog::AddItem() {
  m_items.push_back({GetListSelText(SCRIPT_ID_BLOCKS), std::string()});
  AddNode(m_items.size() - 1);
}

void h_script_dialog::DeleteItem() {
  const int32_t slot = SelectedSlot();
  if (slot < 0) return;
  const t_tree_item node = SelectedNode();
  // With items in slots 0, 1 and 2, deleting the middle one leaves the last at 2, as its node's
  // param says; erasing the element would move it to 1 and leave that param out of range.
  m_items[static_cast<size_t>(slot)] = t_script_item();
  send_message(GetItem(SCRIPT_ID_TREE), TVM_DELETEITEM, 0, reinterpret_cast<t_lparam>(node));
}

void h_script_dialog::ClearScript() {
  // Nodes go before slots, so a selection change notified during the deletion still looks up
  // indexes that exist. m_stored is left alone: clearing a saved script that has items counts as a
  // change when closing.
  send_message(GetItem(SCRIPT_ID_TREE), TVM_DELETEITEM, 0, reinterpret_cast<t_lparam>(TVI_ROOT));
  m_items.clear();
}

void h_script_dialog::FillItem() {
  const int32_t slot = SelectedSlot();
  if (slot < 0) return;
  // The fill dialog gets a pointer into this slot, so m_items must not grow or shrink until Run
  // returns.
  t_script_item& item = m_items[static_cast<size_t>(slot)];
  std::string templ;
  const size_t listed = listed_count(m_library);
  // Bodies of listed blocks that share the item's name are joined in library order; when that
  // gives no text, the template is made from the item's own body.
  for (size_t i = 0; i < listed; ++i)
    if (m_library.blocks[i].name == item.name) templ += m_library.blocks[i].body;
  if (templ.empty()) templ = make_generic_template(item.body);
  h_fill_dialog fill(item.name, templ, &item.body);
  fill.Run(FILL_DIALOG_TEMPLATE, m_resman, nullptr, 0);
}

void h_script_dialog::MakeBlock() {
  const int32_t slot = SelectedSlot();
  if (slot < 0) return;
  const t_script_item& item = m_items[static_cast<size_t>(slot)];
  // The new block stands before the first block with an empty name, so that it is listed.
  const size_t listed = listed_count(m_library);
  // With 5 listed blocks the new one takes index 5 and the listed count becomes 6, which lets
  // EditBlock find it by name and open the block dialog on its text.
  m_library.blocks.insert(m_library.blocks.begin() + static_cast<std::ptrdiff_t>(listed),
                          t_script_block{item.name, make_block_template(item.body)});
  EditBlock(item.name);
  enable_window(GetItem(SCRIPT_ID_MAKE_BLOCK), false);
}

void h_script_dialog::RunBlockDialog(const std::string& text, t_window parent) {
  h_block_dialog block(text);
  block.Run(BLOCK_DIALOG_TEMPLATE, m_resman, parent, 0);
  LoadLibrary();
}

void h_script_dialog::EditBlock(const std::string& name) {
  const size_t listed = listed_count(m_library);
  std::vector<std::string> texts;
  for (size_t i = 0; i < listed; ++i) {
    const t_script_block& block = m_library.blocks[i];
    if (block.name != name) continue;
    std::string text = "#BLOCK " + name + "\n";
    for (size_t c = 0; c < block.body.size(); ++c) {
      text += block.body[c];
      // A ';' that ends the body gets no line break, so "a=1;b=2;" becomes two lines with no empty
      // third.
      if (block.body[c] == ';' && c + 1 < block.body.size()) text += '\n';
    }
    texts.push_back(std::move(text));
  }
  // The library is read again after each run, so the texts are taken first.
  for (const std::string& text : texts) RunBlockDialog(text, nullptr);
  if (texts.empty()) LoadLibrary();
}

void h_script_dialog::OpenScript() {
  std::string path;
  if (!PickOpenFile(path, SCRIPT_FILTER)) return;
  std::string text;
  // A script that cannot be read leaves the one being built as it is.
  if (!plat::read_file(path, text, SCRIPT_FILE_MAX_BYTES)) {
    const std::string problem = plat::read_problem(path);
    if (m_owner)
      m_owner->Log("script " + path + " not opened: " + (problem.empty() ? "larger than the limit" : problem));
    return;
  }
  ClearScript();
  m_items = read_script(text);
  // The items are written out again instead of keeping the text just read, so a file laid out
  // differently, for instance with bare LF line ends, does not count as changed right after
  // opening.
  m_stored = write_script(m_items);
  for (size_t slot = 0; slot < m_items.size(); ++slot)
    if (!m_items[slot].name.empty()) AddNode(slot);
}

h_script_dialog::t_save h_script_dialog::SaveScript() {
  std::string path;
  if (!PickSaveFile(path, SCRIPT_FILTER)) return t_save::CANCELLED;
  const std::string bytes = write_script(m_items);
  if (!plat::write_file_replacing(path, bytes.data(), bytes.size())) {
    if (m_owner) m_owner->Log("script " + path + " not saved: the file could not be written");
    message_box(m_window, "Unable to save the script.", "Error", MB_OK | MB_ICONERROR);
    return t_save::FAILED;
  }
  // Reached only after a successful write; after a failure the old bytes stay, so closing still
  // asks.
  m_stored = bytes;
  return t_save::WRITTEN;
}

void h_script_dialog::Preview() {
  const std::string bytes = write_script(m_items);
  std::error_code ec;
  // An error here needs no check of its own: without the folder the write below fails and the
  // preview is given up.
  std::filesystem::create_directories(std::filesystem::path(SCRIPT_PREVIEW_FILE).parent_path(), ec);
  if (!plat::write_file_replacing(SCRIPT_PREVIEW_FILE, bytes.data(), bytes.size())) return;
  if (!m_objman) return;
  const std::string path = SCRIPT_PREVIEW_FILE, verb = "open";
  m_objman->Execute("notepad", 0, &path, m_window, nullptr, &verb, 3);
}
