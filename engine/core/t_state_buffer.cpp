/*
 * Keeps values as bare little-endian bytes in one growing vector: writes append at its end, while
 * reads move a separate position from the front. Nothing in the bytes tells a value's type, so a
 * reader must ask for the same types in the order they were written. The bounds check for
 * fixed-size values sits in read, and read_string makes its own for the characters.
 */
#include "t_state_buffer.h"

#include <cstring>

#include "byte_order.h"
#include "t_msg.h"

void t_state_buffer::write_dword(uint32_t value) {
  uint8_t le[4];
  StoreLe32(le, value);
  m_bytes.insert(m_bytes.end(), le, le + 4);
}

void t_state_buffer::write_float(float value) { write_dword(FloatBits(value)); }

// The early return lets an empty source be null.
void t_state_buffer::write_bytes(const void* source, size_t n) {
  if (n == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(source);
  m_bytes.insert(m_bytes.end(), p, p + n);
}

// "ab" becomes the six bytes 02 00 00 00 61 62.
void t_state_buffer::write_string(const std::string& text) {
  write_dword(static_cast<uint32_t>(text.size()));
  write_bytes(text.data(), text.size());
}

void t_state_buffer::write_matrix(const t_matrix& matrix) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) write_float(matrix.m[r][c]);
}

void t_state_buffer::write_vec3(const t_vec3& v) {
  write_float(v.x);
  write_float(v.y);
  write_float(v.z);
}

bool t_state_buffer::read(void* destination, size_t n) {
  // Compared with what remains, so that no position + n can wrap around.
  if (n > remaining()) {
    ++m_underruns;
    if (n) std::memset(destination, 0, n);
    return false;
  }
  if (n) std::memcpy(destination, m_bytes.data() + m_position, n);
  m_position += n;
  return true;
}

bool t_state_buffer::read_dword(uint32_t* value) {
  uint8_t le[4];
  // A failed read has zeroed the four bytes, so decoding them without a check gives 0.
  bool ok = read(le, sizeof le);
  *value = LoadLe32(le);
  return ok;
}

bool t_state_buffer::read_float(float* value) {
  uint32_t bits;
  bool ok = read_dword(&bits);
  *value = BitsFloat(bits);
  return ok;
}

bool t_state_buffer::read_flag(bool* value) {
  uint32_t word;
  bool ok = read_dword(&word);
  *value = word != 0;
  return ok;
}

// All or nothing: with 8 bytes left all three components become 0, where three read_float calls
// would still deliver x and y.
bool t_state_buffer::read_vec3(t_vec3* v) {
  uint8_t le[12];
  bool ok = read(le, sizeof le);
  v->x = BitsFloat(LoadLe32(le));
  v->y = BitsFloat(LoadLe32(le + 4));
  v->z = BitsFloat(LoadLe32(le + 8));
  return ok;
}

bool t_state_buffer::read_string(std::string& text) {
  text.clear();
  uint32_t count;
  if (!read_dword(&count)) return false;
  // A count read from the buffer is trusted no further than the bytes that remain.
  if (count > remaining()) {
    ++m_underruns;
    return false;
  }
  text.assign(reinterpret_cast<const char*>(m_bytes.data() + m_position), count);
  m_position += count;
  return true;
}

// With 40 bytes left the first ten words are read, the last six become 0 and the underrun count
// rises by six.
t_state_buffer& t_state_buffer::read_matrix(t_matrix* matrix) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) read_float(&matrix->m[r][c]);
  return *this;
}

void t_state_buffer::clear() {
  m_bytes.clear();
  m_position = 0;
  m_underruns = 0;
}

t_state_buffer* t_state_buffer::from_msg(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  return data ? data->Ptr<t_state_buffer>(0) : nullptr;
}
