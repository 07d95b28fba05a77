// A writer of little-endian binary data into a byte vector that it owns: the counterpart of
// t_bin_reader. Writes cannot fail; a size word written before its data is filled in later
// with patch_u32.
//
//   t_bin_writer out;
//   out.write_string(name);
//   size_t at = out.size();
//   out.write_u32(0);                          // the size, known later
//   WriteBody(out);
//   out.patch_u32(at, static_cast<uint32_t>(out.size() - at - 4));
//   out.append_to(stream);                     // or take() the bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

class t_bin_writer {
 public:
  void write_u32(uint32_t value);
  void write_i32(int32_t value) { write_u32(static_cast<uint32_t>(value)); }
  // The float's bits as a u32.
  void write_float(float value);
  void write_bytes(const void* data, size_t n);
  // A u32 length and then the bytes. A text of 4 GB or more cannot be stored: it is cut there.
  void write_string(std::string_view text);
  // Overwrites the u32 at a position already written (a size known only after its data).
  void patch_u32(size_t at, uint32_t value);

  size_t size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  std::string_view view() const { return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()}; }
  // Hands the bytes over; the writer is empty afterwards.
  std::vector<uint8_t> take();
  void clear() { m_bytes.clear(); }
  // Writes the bytes to a stream (the save stream of program caches takes them so).
  void append_to(std::ostream& out) const;

 private:
  std::vector<uint8_t> m_bytes;
};
