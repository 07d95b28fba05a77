/*
 * Keeps an ordered list of members and walks it to load them from a binary reader or save them to
 * a writer. The methods that take a name append one entry each and return the list, so calls
 * chain; range then adjusts the entry appended last. Values are stored by position with no tag, so
 * loading needs the list in the order it had when the data was written.
 */
#include "t_field_list.h"

#include <algorithm>
#include <cmath>

// The member's type is erased here; kind alone tells read_fields and write what to cast back to,
// so the two must match. Only pointers are kept: name and member must outlive the list.
t_field_list::t_field t_field_list::Make(const char* name, t_kind kind, void* member) {
  t_field f;
  f.name = name;
  f.kind = kind;
  f.member = member;
  return f;
}

t_field_list& t_field_list::links(std::initializer_list<std::string*> names) {
  m_links.assign(names.begin(), names.end());
  return *this;
}

t_field_list& t_field_list::u32(const char* name, uint32_t& member) {
  m_fields.push_back(Make(name, t_kind::U32, &member));
  return *this;
}

t_field_list& t_field_list::i32(const char* name, int32_t& member) {
  m_fields.push_back(Make(name, t_kind::I32, &member));
  return *this;
}

t_field_list& t_field_list::f32(const char* name, float& member) {
  m_fields.push_back(Make(name, t_kind::F32, &member));
  return *this;
}

t_field_list& t_field_list::str(const char* name, std::string& member, uint32_t max_length) {
  t_field f = Make(name, t_kind::STR, &member);
  f.max_length = max_length;
  m_fields.push_back(std::move(f));
  return *this;
}

t_field_list& t_field_list::custom(const char* name, t_reader_fn read, t_writer_fn write) {
  t_field f = Make(name, t_kind::CUSTOM, nullptr);
  f.read = std::move(read);
  f.write = std::move(write);
  m_fields.push_back(std::move(f));
  return *this;
}

t_field_list& t_field_list::range(double low, double high, double fallback) {
  // An empty list is left alone. Bounds put on a string or custom entry have no effect, since only
  // the numeric cases look at ranged.
  if (!m_fields.empty()) {
    t_field& f = m_fields.back();
    f.ranged = true;
    f.low = low;
    f.high = high;
    f.fallback = fallback;
  }
  return *this;
}

namespace {

// A value inside the field's range, or its fallback.
double Checked(double value, double low, double high, double fallback) {
  // NaN needs its own test because both comparisons are false for it. With range(0, 1000, 60),
  // 1500 gives 60 and 1000 stays.
  return std::isnan(value) || value < low || value > high ? fallback : value;
}

}  // namespace

void t_field_list::read(t_bin_reader& in) const {
  uint32_t stored = 0;
  if (!in.read_u32(stored, "link count")) return;
  // With fewer stored names than members, the remaining members keep their values.
  const size_t count = std::min<size_t>(stored, m_links.size());
  for (size_t i = 0; i < count; ++i)
    if (!in.read_string(*m_links[i], t_bin_reader::NO_LIMIT, "link name")) return;
  read_fields(in);
}

void t_field_list::read_fields(t_bin_reader& in) const {
  for (const t_field& f : m_fields) {
    switch (f.kind) {
      case t_kind::U32: {
        // Read into a local first, so a failed read leaves the member with its earlier value.
        uint32_t v = 0;
        if (!in.read_u32(v, f.name)) return;
        if (f.ranged) v = static_cast<uint32_t>(Checked(v, f.low, f.high, f.fallback));
        *static_cast<uint32_t*>(f.member) = v;
        break;
      }
      case t_kind::I32: {
        int32_t v = 0;
        if (!in.read_i32(v, f.name)) return;
        if (f.ranged) v = static_cast<int32_t>(Checked(v, f.low, f.high, f.fallback));
        *static_cast<int32_t*>(f.member) = v;
        break;
      }
      case t_kind::F32: {
        float v = 0;
        if (!in.read_float(v, f.name)) return;
        if (f.ranged) v = static_cast<float>(Checked(v, f.low, f.high, f.fallback));
        *static_cast<float*>(f.member) = v;
        break;
      }
      case t_kind::STR:
        if (!in.read_string(*static_cast<std::string*>(f.member), f.max_length, f.name)) return;
        break;
      case t_kind::CUSTOM:
        if (f.read) f.read(in);
        // A custom read function returns nothing, so the reader's own state decides whether to go
        // on.
        if (!in.ok()) return;
        break;
    }
  }
}

void t_field_list::write(t_bin_writer& out) const {
  // Bounds are not checked on saving: a member outside its range is written as it is and becomes
  // the fallback on the next load.
  for (const t_field& f : m_fields) {
    switch (f.kind) {
      case t_kind::U32: out.write_u32(*static_cast<const uint32_t*>(f.member)); break;
      case t_kind::I32: out.write_i32(*static_cast<const int32_t*>(f.member)); break;
      case t_kind::F32: out.write_float(*static_cast<const float*>(f.member)); break;
      case t_kind::STR: out.write_string(*static_cast<const std::string*>(f.member)); break;
      case t_kind::CUSTOM:
        if (f.write) f.write(out);
        break;
    }
  }
}
