// The text object "i_text:text": the numbered texts of the data folder's texts.txt.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

class i_text : public h_object {
 public:
  using h_object::h_object;

  // The text of the number; "#" followed by the number when there is none. The reference stays
  // valid until the next call.
  virtual const std::string& get(uint32_t number) = 0;
  // The text of a name written as "#" followed by a number ("#120"); any other name is its own
  // text.
  virtual const std::string& translate(const std::string& name) = 0;
  // A unit's label or a controller line: the translated name of the unit or controller, then,
  // when `commander` is not empty, " - " and the commander's translated name, then the side in
  // brackets ("[0]"). Written into `out`.
  virtual void format_label(const std::string& name, const std::string& commander, std::string& out, uint32_t side) = 0;
  // The number of texts read.
  virtual uint32_t count() = 0;
};
