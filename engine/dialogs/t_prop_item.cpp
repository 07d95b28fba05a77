/*
 * Moves one parameter between an object's member, an editable copy and the text shown for it.
 * Fetch copies the member into value or text, ToText and GetChoices present that copy, FromText
 * parses typed input into it, and Store copies it back, so the object changes only on Store.
 * Numbers, booleans and choices share the 32-bit value, interpreted by type; the string types use
 * text instead. Fetch has to come first, as it also fills in the choices.
 */
#include "t_prop_item.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "crt32.h"
#include "utils.h"

namespace {

// The stream's default float form: 6 significant digits, the shorter of fixed and exponent.
std::string float_text(float f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

// Lower-case hexadecimal with "0x", and "0" for zero.
std::string hex_text(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%#x", v);
  return buf;
}

// A double as the float the conversion gives: beyond the float range it becomes infinite.
float to_float(double d) {
  if (std::isnan(d)) return static_cast<float>(d);
  // Tested before the cast, because converting a double outside the float range is undefined
  // behaviour.
  if (d > FLT_MAX) return HUGE_VALF;
  if (d < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(d);
}

}  // namespace

// Ordering the bounds here lets FromText clamp without checking them. For PT_ENUM it makes the
// base the larger of the two.
t_prop_item::t_prop_item(t_prop_type type_, void* variable_, std::string label_, uint32_t flags_, float a, float b)
    : variable(variable_), type(type_), label(std::move(label_)), flags(flags_), minimum(a < b ? a : b),
      maximum(a < b ? b : a) {}

float t_prop_item::AsFloat() const {
  float f;
  // Copies the bits, since value is an integer only by declaration: 1.0f is held as 0x3F800000.
  std::memcpy(&f, &value, sizeof f);
  return f;
}

void t_prop_item::SetFloat(float f) { std::memcpy(&value, &f, sizeof value); }

void t_prop_item::Fetch() {
  switch (type) {
    case PT_INT:
    case PT_FLOAT:
    case PT_HEX:
    case PT_COLOR:
    case PT_BOOL32:
      std::memcpy(&value, variable, sizeof value);
      if (type == PT_BOOL32) choices = "false, true";
      break;
    case PT_BOOL: {
      uint8_t byte;
      std::memcpy(&byte, variable, 1);
      // The member is a single byte; the upper 24 bits of value stay as they were, and ToText and
      // Store mask them out.
      value = (value & ~0xFFu) | byte;
      choices = "false, true";
      break;
    }
    case PT_ENUM: {
      // Splits the label in place: "Mode, Off, On" leaves the label Mode and the choices Off and
      // On. A second call would find no choices left to split off.
      std::string rest = label, head;
      NextToken(rest, head, ",", " \t");
      label = head;
      choices = rest;
      int32_t member;
      std::memcpy(&member, variable, sizeof member);
      // maximum serves as the member value of the first choice: with 10, a member of 12 gives
      // index 2. The unsigned subtraction wraps, so a smaller member reads as a negative index
      // through AsInt.
      value = static_cast<uint32_t>(member) - static_cast<uint32_t>(crt::trunc_to_int32(maximum));
      break;
    }
    case PT_STRING:
    case PT_FOLDER:
    case PT_FILE_OPEN:
    case PT_FILE_SAVE: text = *static_cast<const std::string*>(variable); break;
  }
}

void t_prop_item::Store() const {
  switch (type) {
    case PT_INT:
    case PT_FLOAT:
    case PT_HEX:
    case PT_BOOL32:
    case PT_COLOR: std::memcpy(variable, &value, sizeof value); break;
    case PT_BOOL: {
      // Exactly one byte is written; copying all of value would overwrite what lies behind the
      // member.
      auto byte = static_cast<uint8_t>(value & 0xFF);
      std::memcpy(variable, &byte, 1);
      break;
    }
    case PT_ENUM: {
      // Reverses the subtraction in Fetch: base 10 and index 2 store 12.
      uint32_t member = static_cast<uint32_t>(crt::trunc_to_int32(maximum)) + value;
      std::memcpy(variable, &member, sizeof member);
      break;
    }
    case PT_STRING:
    case PT_FOLDER:
    case PT_FILE_OPEN:
    case PT_FILE_SAVE: *static_cast<std::string*>(variable) = text; break;
  }
}

std::string t_prop_item::ToText() const {
  switch (type) {
    case PT_INT: return std::to_string(AsInt());
    case PT_FLOAT: return float_text(AsFloat());
    case PT_BOOL: return (value & 0xFF) ? "true" : "false";
    case PT_BOOL32: return value ? "true" : "false";
    case PT_HEX:
    case PT_COLOR: return hex_text(value);
    case PT_ENUM: {
      // An index below 0 gives the first choice; one past the last gives an empty text.
      int32_t index = AsInt() < 0 ? 0 : AsInt();
      // NextToken consumes the string it is given, so it works on a copy and choices stays intact.
      std::string source = choices, choice;
      for (int32_t i = 0; NextToken(source, choice, ",", " \t"); ++i)
        if (i == index) return choice;
      return {};
    }
    case PT_STRING:
    case PT_FOLDER:
    case PT_FILE_OPEN:
    case PT_FILE_SAVE: return text;
  }
  return {};
}

std::string t_prop_item::MinText() const { return (flags & PF_RANGE) ? float_text(minimum) : std::string(); }
std::string t_prop_item::MaxText() const { return (flags & PF_RANGE) ? float_text(maximum) : std::string(); }

void t_prop_item::FromText(std::string& input) {
  switch (type) {
    case PT_INT: {
      // Base 0 lets a prefix choose the base: 0x10 typed for a PT_INT is 16, and input is then
      // rewritten as 16.
      int32_t v = crt::strtol32(input.c_str(), nullptr, 0);
      if (flags & PF_RANGE) {
        int32_t lo = crt::trunc_to_int32(minimum), hi = crt::trunc_to_int32(maximum);
        if (v < lo) v = lo;
        if (v > hi) v = hi;
      }
      value = static_cast<uint32_t>(v);
      input = ToText();
      break;
    }
    case PT_HEX:
    case PT_COLOR: {
      uint32_t v = crt::strtoul32(input.c_str(), nullptr, 0);
      if (flags & PF_RANGE) {
        auto lo = static_cast<uint32_t>(crt::trunc_to_int32(minimum));
        auto hi = static_cast<uint32_t>(crt::trunc_to_int32(maximum));
        if (v < lo) v = lo;
        if (v > hi) v = hi;
      }
      value = v;
      input = ToText();
      break;
    }
    case PT_FLOAT: {
      float v = to_float(crt::strtod(input.c_str(), nullptr));
      // Text such as 1e50 arrives here as infinity; with a range it ends at maximum, without one
      // it stays infinite.
      if (flags & PF_RANGE) {
        if (v > maximum) v = maximum;
        if (!(v > minimum)) v = minimum;  // at or below the minimum, or not a number
      }
      SetFloat(v);
      input = ToText();
      break;
    }
    case PT_STRING:
    case PT_FOLDER:
    case PT_FILE_OPEN:
    case PT_FILE_SAVE: text = input; break;
    case PT_BOOL:
    case PT_ENUM:
    case PT_BOOL32: break;  // edited by choice
  }
}

bool t_prop_item::GetChoices(t_strings& out) const {
  if (type != PT_BOOL && type != PT_ENUM && type != PT_BOOL32) return false;
  // The choices are appended, so whatever out already holds stays in front of them.
  std::string source = choices, choice;
  while (NextToken(source, choice, ",", " \t")) out.push_back(choice);
  return true;
}
