// One row of the property editor: a parameter of an object, its type, the member that holds
// it, a label and optional bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using t_strings = std::vector<std::string>;

enum t_prop_type : int32_t {
  PT_INT = 0,         // int32_t, decimal
  PT_FLOAT = 1,       // float, 6 significant digits (%g)
  PT_BOOL = 2,        // one byte; "false, true"
  PT_STRING = 3,      // std::string
  PT_ENUM = 4,        // int32_t holding choice index + maximum; choices from the label
  PT_HEX = 5,         // uint32_t, "0x" lower-case hexadecimal ("0" for zero)
  PT_BOOL32 = 6,      // 32-bit integer used as a boolean
  PT_COLOR = 7,       // uint32_t 0xAARRGGBB, shown as PT_HEX; Shift opens the colour chooser
  PT_FOLDER = 8,      // std::string; Shift opens the folder browser
  PT_FILE_OPEN = 9,   // std::string; Shift opens the open-file picker
  PT_FILE_SAVE = 10,  // std::string; Shift opens the save-file picker
};

// Item flags.
enum : uint32_t {
  PF_RANGE = 1,  // a typed value is limited to [minimum, maximum]
};

struct t_prop_item {
  uint32_t value = 0;   // integer, float bits or unsigned by type; PT_BOOL: the low byte
  std::string text;     // the value of the string types
  std::string choices;  // comma-separated
  void* variable;       // the member edited, of the type the item's type names
  t_prop_type type;
  std::string label;  // PT_ENUM: the label, then the choices, comma-separated
  uint32_t flags;
  float minimum;
  float maximum;

  // The bounds may come in either order.
  t_prop_item(t_prop_type type, void* variable, std::string label, uint32_t flags = 0, float a = 0.0f, float b = 0.0f);

  // Reads the member into the item (once: a PT_ENUM label is split here).
  void Fetch();
  // Writes the item back into the member.
  void Store() const;
  std::string ToText() const;
  // The bounds as text when PF_RANGE is set, else empty.
  std::string MinText() const;
  std::string MaxText() const;
  // Parses typed text into the value (limited by the range) and replaces the text by the
  // value's text; the string types take the text as it stands.
  void FromText(std::string& text);
  // The choices of PT_BOOL, PT_ENUM and PT_BOOL32 (true); false for the other types.
  bool GetChoices(t_strings& out) const;

  int32_t AsInt() const { return static_cast<int32_t>(value); }
  float AsFloat() const;
  void SetFloat(float f);
};
