/*
 * Builds little-endian data by appending to the end of one byte vector; patch_u32 alone rewrites
 * bytes in place.
 */
#include "t_bin_writer.h"

#include <cstring>
#include <ostream>

#include "byte_order.h"

void t_bin_writer::write_u32(uint32_t value) {
  uint8_t b[4];
  StoreLe32(b, value);
  m_bytes.insert(m_bytes.end(), b, b + 4);
}

void t_bin_writer::write_float(float value) { write_u32(FloatBits(value)); }

void t_bin_writer::write_bytes(const void* data, size_t n) {
  if (n == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_bytes.insert(m_bytes.end(), p, p + n);
}

void t_bin_writer::write_string(std::string_view text) {
  // The length word and the bytes written share this n, so they agree even when the text is cut.
  const size_t n = text.size() > UINT32_MAX ? UINT32_MAX : text.size();
  write_u32(static_cast<uint32_t>(n));
  write_bytes(text.data(), n);
}

void t_bin_writer::patch_u32(size_t at, uint32_t value) {
  // Testing in two steps avoids overflow in at + 4. With 10 bytes written, 6 is the last position
  // accepted; beyond it nothing changes.
  if (at > m_bytes.size() || m_bytes.size() - at < 4) return;
  for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> t_bin_writer::take() {
  std::vector<uint8_t> out;
  out.swap(m_bytes);
  return out;
}

void t_bin_writer::append_to(std::ostream& out) const {
  out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
}
