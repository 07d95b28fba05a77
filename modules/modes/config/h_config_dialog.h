// The configurator: a modal dialog over the configuration service's record. Its group list
// (Video, Effects, Textures, Sound, Realism) chooses which rows the "Parameter"/"Value" grid
// shows; activating a row lays a drop-down list or an edit box over its value, and what the
// player commits is parsed back into the record at once. OK writes the configuration file;
// Cancel leaves the file as it was; Autodetect writes the hardware report and re-reads the file.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "h_modal_dialog.h"

class h_cfgmode;
class i_objman;
class i_resman;

// The editor and choices of a configurator row.
enum t_row_kind : int32_t {
  RK_EDIT = 0,
  RK_QUALITY = 1,
  RK_NO_YES = 2,
  RK_RESOLUTION = 3,
  RK_ADAPTER = 4,
  RK_REFRESH = 5,
  RK_BACK_BUFFER = 6,
  RK_DEPTH = 7,
  RK_VERTEX_PROC = 8,
  RK_AA_TYPE = 9,
  RK_AA_QUALITY = 10,
  RK_CLOUDS = 11,
  RK_PARTS_VOL = 12,
  RK_PERCENT = 13,
  RK_FLOAT = 14,
  RK_TEX_SIZE = 15,
  RK_NET_COMPRESS = 16,
};

// Whether a row of that kind is edited in the drop-down list (else in the edit box).
bool row_uses_combo(t_row_kind kind);

inline constexpr uint32_t CONFIG_DIALOG_TEMPLATE = 232;
inline constexpr uint32_t CONFIG_ROWS_ID = 1043;
inline constexpr uint32_t CONFIG_GROUPS_ID = 1092;
inline constexpr uint32_t CONFIG_OK_ID = 1044;
inline constexpr uint32_t CONFIG_CANCEL_ID = 1045;
inline constexpr uint32_t CONFIG_AUTODETECT_ID = 1046;
inline constexpr uint32_t CONFIG_ROW_COUNT = 44;  // rows a group can show
inline constexpr uint32_t CONFIG_GROUP_COUNT = 6;

// Group titles and row labels: six groups of a title and 43 row labels each.
const std::string& config_label(uint32_t index);

// The n-th text, empty when n is past the list.
std::string choice_text(const std::list<std::string>& list, uint32_t n);
// The last entry equal to the decimal text of v, else empty.
std::string choice_text_of_number(const std::list<std::string>& list, uint32_t v);
// The position of the first entry equal to the text, else the list's length.
uint32_t choice_index(const std::list<std::string>& list, const std::string& text);
// The decimal number at the start of a text as the C library's atoi reads it, limited to the
// range of int32 (an overlong number does not overflow).
int32_t text_to_int(const std::string& text);

class h_config_dialog final : public h_modal_dialog {
 public:
  h_config_dialog();
  ~h_config_dialog() override;

  // The owner sets these before each run.
  void set_context(i_objman* objman, i_resman* resman, h_cfgmode* owner);

  // Rebuilds the grid of the current group: columns, labels, value texts.
  void fill_rows();
  // Takes the open editor's text into its row, parses the group back and refills the grid.
  void commit_edit();

  bool editing() const { return m_editing; }
  plat::t_window edit_box() const { return m_edit; }
  plat::t_window combo_box() const { return m_combo; }

 private:
  static int32_t on_init(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t on_close(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t on_command(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t on_ok(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t on_autodetect(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t on_group_select(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t on_row_activate(h_dialog* d, plat::t_window window, plat::t_wparam code, plat::t_lparam lparam);
  static plat::t_lresult edit_proc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                   plat::t_lparam lparam);
  static plat::t_lresult combo_proc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                                    plat::t_lparam lparam);

  plat::t_window m_edit = nullptr;
  plat::t_window m_combo = nullptr;
  plat::t_window_proc m_prev_edit_proc = nullptr;
  plat::t_window_proc m_prev_combo_proc = nullptr;
  plat::t_font m_font = nullptr;
  int32_t m_row = 0;
  bool m_editing = false;
  bool m_combo_open = false;  // the open editor is the drop-down list
  i_objman* m_objman = nullptr;
  h_cfgmode* m_cfg = nullptr;
};
