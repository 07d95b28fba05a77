// The frame of the editors' modal property dialogs (the missions editor's map-record and AI
// dialogs, and any other editor dialog that wants it). A dialog class hands its handler table,
// built once per class, to the constructor and adds no virtual operation; the frame gives the
// small control operations every such dialog repeats: texts, numbers shown with two decimals
// and read back as the leading decimal number, check boxes, combo choices, shown and enabled
// states, the map position fields, and closing by WM_CLOSE.
//
// Common controls and the rich-edit classes need no loading: the platform registers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "h_modal_dialog.h"

// Control ids every editor dialog shares.
enum : uint32_t {
  EDITOR_ID_OK = 1,         // stores the controls into the record and closes
  EDITOR_ID_DELETE = 1061,  // removes the current record and closes; hidden for a new record
  EDITOR_ID_POS_Z = 1111,   // map position z
  EDITOR_ID_POS_X = 1112,   // map position x
};

class h_editor_dialog : public h_modal_dialog {
 public:
  // Registers the class's handler table (kept by the class, usually a function-local static).
  h_editor_dialog(const t_dialog_handler* table, size_t count);
  ~h_editor_dialog() override;

  // True for the BN_CLICKED word of a button's WM_COMMAND.
  static bool Clicked(plat::t_wparam wparam);
  // The leading decimal number of a text ("12.5 m" gives 12.5, "0x10" gives 0); 0 when there is
  // none. Leading blanks and one sign are taken; no hexadecimal, no infinity or NaN.
  static double LeadingNumber(const std::string& text);

  // Sends WM_CLOSE to the dialog window (nothing when it has none).
  void Close() const;

  std::string GetText(uint32_t id) const;
  void SetText(uint32_t id, const std::string& text) const;
  // Shows the number with the printf format ("%.2f" by default).
  void SetNumber(uint32_t id, double value, const char* format = "%.2f") const;
  // The leading decimal number of the control's text, as float / truncated to a whole number.
  float ReadNumber(uint32_t id) const;
  int32_t ReadWhole(uint32_t id) const;

  void ShowItem(uint32_t id, bool show) const;
  bool IsItemShown(uint32_t id) const;
  void EnableItem(uint32_t id, bool enable) const;
  bool IsItemEnabled(uint32_t id) const;

  // Check boxes and radio buttons.
  bool IsChecked(uint32_t id) const;
  void SetChecked(uint32_t id, bool checked) const;

  // Combo boxes: fill with the strings and select an entry
  // (-1: none); the selected entry (-1 when none); select one; the entry count.
  void FillCombo(uint32_t id, const t_strings& list, int32_t select) const;
  int32_t ComboChoice(uint32_t id) const;
  void SelectCombo(uint32_t id, int32_t index) const;
  int32_t ComboCount(uint32_t id) const;

  // The colour chooser, fully open, starting from a 0xAARRGGBB colour, over a set of 16 custom
  // colours (Win32 values) whose first entry becomes that colour. On OK: true, and the chosen
  // colour as 0xFF000000 plus its red, green and blue; on Cancel false and chosen untouched.
  bool PickOpaqueColor(uint32_t start, uint32_t* custom, uint32_t& chosen) const;

  // The map position in 1112 (x) and 1111 (z), "%.2f" each.
  void ShowPosition(float x, float z) const;
  void ReadPosition(float& x, float& z) const;
};
