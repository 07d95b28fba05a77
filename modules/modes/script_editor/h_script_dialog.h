// The script-block editor's main dialog: the block library as a list, the script being built as
// a tree of items (one node per item, with a child "Свойства"), and the commands on both: items
// are added, filled, deleted and turned into blocks; blocks are made, edited and deleted in the
// block dialog; scripts are opened, saved and previewed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_modal_dialog.h"
#include "script/script_library.h"
#include "script_editor/script_file.h"

class h_object;
class i_objman;

inline constexpr uint32_t SCRIPT_DIALOG_TEMPLATE = 417;

enum : uint32_t {
  SCRIPT_ID_SAVE = 400,
  SCRIPT_ID_DELETE_BLOCK = 402,
  SCRIPT_ID_NEW_BLOCK = 403,
  SCRIPT_ID_EXIT = 412,
  SCRIPT_ID_OPEN = 413,
  SCRIPT_ID_DELETE_ITEM = 414,
  SCRIPT_ID_BLOCKS = 420,
  SCRIPT_ID_TREE = 421,
  SCRIPT_ID_ADD_ITEM = 422,
  SCRIPT_ID_NEW_BLOCK_2 = 423,
  SCRIPT_ID_SAVE_CLOSE = 424,
  SCRIPT_ID_FILL = 426,
  SCRIPT_ID_PREVIEW = 437,
  SCRIPT_ID_EDIT_BLOCK = 450,
  SCRIPT_ID_CLEAR = 457,
  SCRIPT_ID_MAKE_BLOCK = 460,
};

// The preview file, below the working folder.
inline constexpr const char* SCRIPT_PREVIEW_FILE = "data/scripts/script.tmp";
// The largest script file read.
inline constexpr size_t SCRIPT_FILE_MAX_BYTES = SCRIPT_LIBRARY_MAX_BYTES;

class h_script_dialog : public h_modal_dialog {
 public:
  h_script_dialog();

  // The object that logs for the dialog and the object manager that opens the preview.
  void SetOwner(h_object* owner, i_objman* objman) {
    m_owner = owner;
    m_objman = objman;
  }

  // The item slots (a deleted item keeps its slot with an empty name) and the library (tests).
  const std::vector<t_script_item>& Items() const { return m_items; }
  const t_script_library& Library() const { return m_library; }

 private:
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnClose(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnCommand(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnTreeNotify(h_dialog* d, plat::t_window window, plat::t_wparam code, plat::t_lparam lparam);

  void LoadLibrary();
  // The slot of the selected item (the selected node or its parent), or -1.
  int32_t SelectedSlot() const;
  plat::t_tree_item SelectedNode() const;
  void AddNode(size_t slot);
  // Whether a name is the name of a listed library block.
  bool IsBlockName(const std::string& name) const;

  void AddItem();
  void DeleteItem();
  void ClearScript();
  void FillItem();
  void MakeBlock();
  // Runs the block dialog on the text; the library is read again afterwards.
  void RunBlockDialog(const std::string& text, plat::t_window parent);
  void EditBlock(const std::string& name);
  void OpenScript();
  // How a save ended.
  enum class t_save { WRITTEN, CANCELLED, FAILED };
  // Asks for a file and writes the script there; a failed write is reported.
  t_save SaveScript();
  void Preview();
  // Closes the dialog without the save question: the command itself says what becomes of the script.
  void CloseAsAsked(plat::t_window window);

  t_script_library m_library;
  std::vector<t_script_item> m_items;
  // The script file's bytes as last opened or saved (an empty script at the start): a script that
  // writes other bytes has changes the close box and Esc ask about.
  std::string m_stored = write_script({});
  bool m_closing = false;
  h_object* m_owner = nullptr;
  i_objman* m_objman = nullptr;
};
