// The AI script of a mission as the missions editor keeps it: the flat list of named orders (the
// orders list of whole_map) and the state that says whether the script has unsaved changes.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t AI_ORDER_TEXT = 32;        // bytes of a label, trigger or argument
inline constexpr size_t AI_ORDER_ARGUMENTS = 19;   // argument slots 1 to 19
inline constexpr size_t AI_ORDER_FREE_TEXT = 1024;  // bytes of the free text

// One order: an order word with its trigger and arguments, found by its label.
struct t_ai_order {
  float PosX = 0.0f;  // the order's map point
  float PosZ = 0.0f;
  char Label[AI_ORDER_TEXT] = {};
  uint32_t Type = 0;  // index of the order word
  char Trigger[AI_ORDER_TEXT] = {};
  char Argument[AI_ORDER_ARGUMENTS][AI_ORDER_TEXT] = {};  // Argument[0] is slot 1
  char Text[AI_ORDER_FREE_TEXT] = {};
  t_ai_order* next = nullptr;
};

// 0 when the script is saved or freshly loaded, 1 once the order dialogs were opened, 2 after an
// order was removed.
extern int32_t ai_scripts_changed;
