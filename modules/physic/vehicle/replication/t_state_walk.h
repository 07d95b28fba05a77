// The two walkers of a state record's field list. A record lists its fields once, in record
// order, in a function that calls visit(field) for each; t_state_writer appends each field to a
// state buffer, t_state_reader reads each back from the read position in the same order, so the
// two directions of the record cannot drift apart. Encodings and the underrun rule (a field that
// finds too few bytes reads as zeros and counts an underrun) are t_state_buffer's.
#pragma once

#include <cstdint>
#include <string>

#include "t_math.h"
#include "t_state_buffer.h"

struct t_state_writer {
  t_state_buffer& out;
  void operator()(float v) const { out.write_float(v); }
  void operator()(uint32_t v) const { out.write_dword(v); }
  void operator()(int32_t v) const { out.write_dword(static_cast<uint32_t>(v)); }
  void operator()(bool v) const { out.write_flag(v); }
  void operator()(const t_vec3& v) const { out.write_vec3(v); }
  void operator()(const t_matrix& m) const { out.write_matrix(m); }
  void operator()(const std::string& s) const { out.write_string(s); }
};

struct t_state_reader {
  t_state_buffer& in;
  void operator()(float& v) const { in.read_float(&v); }
  void operator()(uint32_t& v) const { in.read_dword(&v); }
  void operator()(int32_t& v) const {
    uint32_t w = 0;
    in.read_dword(&w);
    v = static_cast<int32_t>(w);
  }
  void operator()(bool& v) const { in.read_flag(&v); }
  void operator()(t_vec3& v) const { in.read_vec3(&v); }
  void operator()(t_matrix& m) const { in.read_matrix(&m); }
  void operator()(std::string& s) const { in.read_string(s); }
};
