// The simulated user of the user-interface area, for tests and the headless runner alone:
// scripted steps that run while a program waits for input, scripted answers of message boxes
// and pickers, the actions of a user's hands, and a reset between tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui_controls.h"
#include "ui_dialogs.h"
#include "ui_menu.h"
#include "ui_window.h"

namespace plat {

// ---- the simulated user -----------------------------------------------------------------------
// A test plays the user with steps that run whenever the program waits for input: each time
// peek_message finds the queue empty, the next step runs (a step sends or posts the messages of
// a click or a key). Once the steps are used up, the user closes the dialog that waits for
// them (a visible dialog whose owner is disabled, or that has none) with WM_CLOSE; should a
// modal loop keep polling long after that, it is sent WM_QUIT so that nothing hangs. Other
// windows (a game window, a modeless dialog beside its working owner) are left alone.
using t_user_step = std::function<void()>;
void set_user_steps(std::vector<t_user_step> steps);
void add_user_step(t_user_step step);
size_t pending_user_steps();

// The answers of message boxes and pickers, taken in order. A message box takes the next
// answer that is a button id; the pickers take the next answer of their kind.
struct t_ui_answer {
  enum t_kind { MESSAGE_BOX, COLOR, FOLDER, OPEN_FILE, SAVE_FILE } kind = MESSAGE_BOX;
  bool ok = false;            // the pickers: OK (true) or Cancel
  int32_t button = IDCANCEL;  // message boxes
  uint32_t color = 0;         // COLOR: the chosen colour (Win32 value)
  std::string path;           // FOLDER, OPEN_FILE, SAVE_FILE
  // COLOR: custom colours the user changes (index, colour).
  std::vector<std::pair<int, uint32_t>> custom;
};
void push_ui_answer(const t_ui_answer& answer);
// What was shown: one line per message box or picker ("message_box: <caption>: <text>", ...),
// oldest first; at least the newest SHOWN_LOG_KEPT lines are kept.
inline constexpr size_t SHOWN_LOG_KEPT = 1024;
const std::vector<std::string>& ui_shown_log();
// The title of the last file picker shown (empty when it had none).
const std::string& ui_last_picker_title();

// The actions of a user, each by the messages Windows would deliver.
// A left click at the centre of a window (or at a point of its client area): focus, capture,
// WM_LBUTTONDOWN and WM_LBUTTONUP.
void user_click(t_window window);
void user_click_at(t_window window, t_point client);
void user_double_click_at(t_window window, t_point client);
// A key down and up to the window with the focus (WM_KEYDOWN, the translated WM_CHAR, WM_KEYUP).
void user_key(uint32_t vkey);
// Types the characters into the window with the focus (WM_CHAR each).
void user_type(const std::string& text);
// Clicks the cell of a list view (the client point inside the cell; in the first column, inside
// the label, past the check box).
void user_click_list_cell(t_window list_view, int32_t row, int32_t column);
// Clicks the check box of a list view's row (a list view with check boxes).
void user_click_list_check(t_window list_view, int32_t row);
// Brings an editable combo box's text to `now` as a person's keys would: Backspace back to where
// the two texts part, then the rest typed (WM_CHAR each; the combo box tells its parent
// CBN_EDITCHANGE for each). The desktop presenter hands a person's edits of the line this way.
void user_retype_combo(t_window combo, const std::string& now);
// Picks an entry of a combo box's open drop-down list (opening it first).
void user_pick_combo(t_window combo, int32_t index);
// Clicks a menu item of the window's menu: WM_COMMAND with the item's id when it is enabled.
bool user_menu_command(t_window window, uint32_t id);
// Moves a track bar's thumb: TBM_SETPOS and the scroll notifications to its parent.
void user_move_trackbar(t_window trackbar, int32_t position);
// Clicks a tab of a tab control.
void user_select_tab(t_window tab, int32_t index);
// Clicks a tree view item.
void user_select_tree_item(t_window tree, t_tree_item item);

// ---- what a test sets and reads beside the user ----------------------------------------------
// Number of queued messages.
size_t queued_message_count();
// Moves the clock the timers see forward.
void advance_ui_clock(uint64_t milliseconds);
// Presses or releases a key (the state get_key_state reports).
void set_key_down(uint32_t vkey, bool down);
void set_screen_size(int32_t width, int32_t height);

// Frees every window, timer, queued message, step and answer: a fresh start for the next test.
void reset_ui();

}  // namespace plat
