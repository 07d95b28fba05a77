// The saved fields of a class, listed once: one walker reads them from the creation stream and
// writes them into MSG_SAVE in the same order, so the two can never drift apart.
//
// A saved object's data is its link names (written by h_object from its links: a count and the
// names) followed by its fields. A class lists its link-name members and its fields in
// DescribeFields and reads them in its constructor with LoadFields; h_object's MSG_SAVE handler
// writes the links and then the same list. Ranges check what a stream brings: a value outside
// [low, high] (or NaN) becomes the fallback. A part a list cannot say (a count and that many
// items, a variant) goes in as a custom field with its own read and write, at its place.
//
//   class h_lamp final : public i_lamp {
//    public:
//     explicit h_lamp(t_create_ctx* ctx) : i_lamp(ctx->objman, "i_lamp:" + ctx->instance, OF_CACHED) {
//       LoadFields(ctx);   // leaves the initial values when the object is not loaded from a cache
//       t_link links[] = {Link(m_timer_name, &m_timer)};
//       AddLinks(links, std::size(links));
//     }
//
//    protected:
//     void DescribeFields(t_field_list& f) override {
//       f.links({&m_timer_name})
//           .f32("power", m_power).range(0.0, 1000.0, 60.0)
//           .u32("colour", m_colour)
//           .str("name", m_title, 260)
//           .custom("spots", [this](t_bin_reader& in) { ReadSpots(in); },
//                   [this](t_bin_writer& out) { WriteSpots(out); });
//     }
//
//    private:
//     std::string m_timer_name = "i_timer:timer";
//     i_timer* m_timer = nullptr;
//     float m_power = 60.0f;
//     uint32_t m_colour = 0xFFFFFFFF;
//     std::string m_title;
//   };
//
// The object writes what it reads: on save, nothing but the links and the list (a class with
// a MSG_SAVE handler of its own writes after them).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "t_bin_reader.h"
#include "t_bin_writer.h"

class t_field_list {
 public:
  using t_reader_fn = std::function<void(t_bin_reader&)>;
  using t_writer_fn = std::function<void(t_bin_writer&)>;

  // The members that receive the stored link names, in link order. The stream holds a count
  // and the names: min(count, members) names are read; the rest stays unread, so a record that
  // stores more names than the class has links does not load whole.
  t_field_list& links(std::initializer_list<std::string*> names);

  t_field_list& u32(const char* name, uint32_t& member);
  t_field_list& i32(const char* name, int32_t& member);
  t_field_list& f32(const char* name, float& member);
  // A length-prefixed string; a stored length above max_length refuses the record.
  t_field_list& str(const char* name, std::string& member, uint32_t max_length = t_bin_reader::NO_LIMIT);
  // A part of the stream written by hand at this place; read runs only while the stream is ok.
  t_field_list& custom(const char* name, t_reader_fn read, t_writer_fn write);
  // For the field just listed (u32, i32 or f32): a value read outside [low, high], or NaN,
  // becomes the fallback.
  t_field_list& range(double low, double high, double fallback);

  // Reads the link names and then the fields; stops at the first failure, which the reader
  // keeps (a field's name is in its reason). Fields read before it keep what they read.
  void read(t_bin_reader& in) const;
  // Reads the fields alone, from where the reader stands: for a class whose base class has
  // already read the link names (and whatever the base reads itself).
  void read_fields(t_bin_reader& in) const;
  // Writes the fields (not the link names: the object writes its links itself).
  void write(t_bin_writer& out) const;

  size_t size() const { return m_fields.size(); }
  bool empty() const { return m_fields.empty() && m_links.empty(); }

 private:
  enum class t_kind : uint8_t { U32, I32, F32, STR, CUSTOM };
  struct t_field {
    const char* name = "";
    t_kind kind = t_kind::U32;
    void* member = nullptr;
    uint32_t max_length = t_bin_reader::NO_LIMIT;
    bool ranged = false;
    double low = 0, high = 0, fallback = 0;
    t_reader_fn read;
    t_writer_fn write;
  };

  static t_field Make(const char* name, t_kind kind, void* member);

  std::vector<std::string*> m_links;
  std::vector<t_field> m_fields;
};
