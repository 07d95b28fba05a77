/*
 * Lets a property dialog read and write its controls by id. Most methods look the control up with
 * GetItem and pass it on to a window function or message; no value is cached, so the control
 * itself holds the state. Numbers go out through SetNumber and come back through LeadingNumber,
 * which ReadNumber and ReadWhole share, so text without a number counts as 0.
 */
#include "h_editor_dialog.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "ui_controls.h"
#include "ui_dialogs.h"
#include "ui_window.h"

using namespace plat;

h_editor_dialog::h_editor_dialog(const t_dialog_handler* table, size_t count) { AddHandlers(table, count); }

h_editor_dialog::~h_editor_dialog() = default;

// Looks only at the notification code in the high word; the control id in the low word is left to
// the caller.
bool h_editor_dialog::Clicked(t_wparam wparam) { return hi_word(wparam) == BN_CLICKED; }

// Blanks and the sign are taken by hand, because from_chars accepts neither blanks nor a plus: "
// -2.50 m" gives -2.5. A second sign, as in "+-5", fails the digit test and gives 0.
double h_editor_dialog::LeadingNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Only digits, one point and an exponent: from_chars in fixed-or-scientific form takes no
  // hexadecimal prefix, infinity or NaN beyond what we let through here.
  if (at >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) return 0.0;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  // A number beyond the range of a double, such as "1e999", sets the error and gives 0 as well.
  if (error != std::errc() || end == text.data() + at) return 0.0;
  return negative ? -value : value;
}

void h_editor_dialog::Close() const {
  if (m_window) send_message(m_window, WM_CLOSE, 0, 0);
}

std::string h_editor_dialog::GetText(uint32_t id) const { return get_window_text(GetItem(id)); }

void h_editor_dialog::SetText(uint32_t id, const std::string& text) const { set_window_text(GetItem(id), text); }

void h_editor_dialog::SetNumber(uint32_t id, double value, const char* format) const {
  char text[64];
  // The format must take exactly one double; a result over 63 characters is cut.
  std::snprintf(text, sizeof text, format, value);
  SetText(id, text);
}

float h_editor_dialog::ReadNumber(uint32_t id) const { return static_cast<float>(LeadingNumber(GetText(id))); }

int32_t h_editor_dialog::ReadWhole(uint32_t id) const {
  const double value = LeadingNumber(GetText(id));
  // Converting a double outside the int32_t range is undefined, so "3000000000" gives 0. Within it
  // the fraction is dropped towards zero: "-2.9" gives -2.
  if (!(value > -2147483648.0 && value < 2147483648.0)) return 0;
  return static_cast<int32_t>(value);
}

void h_editor_dialog::ShowItem(uint32_t id, bool show) const { show_window(GetItem(id), show ? SW_SHOW : SW_HIDE); }

bool h_editor_dialog::IsItemShown(uint32_t id) const { return is_window_visible(GetItem(id)); }

void h_editor_dialog::EnableItem(uint32_t id, bool enable) const { enable_window(GetItem(id), enable); }

bool h_editor_dialog::IsItemEnabled(uint32_t id) const { return is_window_enabled(GetItem(id)); }

bool h_editor_dialog::IsChecked(uint32_t id) const {
  // The third state of a three-state box counts as not checked.
  return send_message(GetItem(id), BM_GETCHECK, 0, 0) == static_cast<t_lresult>(BST_CHECKED);
}

void h_editor_dialog::SetChecked(uint32_t id, bool checked) const {
  send_message(GetItem(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void h_editor_dialog::FillCombo(uint32_t id, const t_strings& list, int32_t select) const {
  const t_window combo = GetItem(id);
  // Without this a second fill would append to the old entries.
  send_message(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : list) send_message(combo, CB_ADDSTRING, 0, reinterpret_cast<t_lparam>(entry.c_str()));
  // A select of -1 turns into all ones, which CB_SETCURSEL takes as "clear the selection".
  send_message(combo, CB_SETCURSEL, static_cast<t_wparam>(select), 0);
}

int32_t h_editor_dialog::ComboChoice(uint32_t id) const {
  const t_lresult choice = send_message(GetItem(id), CB_GETCURSEL, 0, 0);
  return choice < 0 ? -1 : static_cast<int32_t>(choice);
}

void h_editor_dialog::SelectCombo(uint32_t id, int32_t index) const {
  send_message(GetItem(id), CB_SETCURSEL, static_cast<t_wparam>(index), 0);
}

int32_t h_editor_dialog::ComboCount(uint32_t id) const {
  const t_lresult count = send_message(GetItem(id), CB_GETCOUNT, 0, 0);
  return count < 0 ? 0 : static_cast<int32_t>(count);
}

bool h_editor_dialog::PickOpaqueColor(uint32_t start, uint32_t* custom, uint32_t& chosen) const {
  t_choose_color cc;
  cc.owner = m_window;
  // Swaps red and blue for Win32: 0xFF102030 becomes 0x00302010. The result is swapped back below,
  // with the alpha set to 0xFF.
  cc.color = ((start >> 16) & 0xFFu) | (start & 0xFF00u) | ((start & 0xFFu) << 16);
  // Written before the chooser opens, so the entry stays changed after Cancel too.
  custom[0] = cc.color;
  cc.custom_colors = custom;
  cc.flags = CC_FULLOPEN | CC_RGBINIT;
  if (!choose_color(cc)) return false;
  chosen = 0xFF000000u | ((cc.color & 0xFFu) << 16) | (cc.color & 0xFF00u) | ((cc.color >> 16) & 0xFFu);
  return true;
}

void h_editor_dialog::ShowPosition(float x, float z) const {
  SetNumber(EDITOR_ID_POS_X, x);
  SetNumber(EDITOR_ID_POS_Z, z);
}

// Gets back what the fields show, so a position of 12.348 returns as 12.35 and a cleared field as
// 0.
void h_editor_dialog::ReadPosition(float& x, float& z) const {
  x = ReadNumber(EDITOR_ID_POS_X);
  z = ReadNumber(EDITOR_ID_POS_Z);
}
