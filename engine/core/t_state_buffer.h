// The byte buffer of the state messages MSG_PACK_STATE and MSG_UNPACK_STATE.
//
// The sender of the two messages creates and owns the buffer; a receiver of MSG_PACK_STATE
// appends its own record at the end, a receiver of MSG_UNPACK_STATE reads its record from the
// read position. The buffer has no header and no length of its own: the sender gives each
// object a buffer of its own and frames the objects' blocks itself (a test world does the
// same). So a record that is empty when there is nothing to tell and one that holds a count of 0
// read back alike: reading a count from an empty buffer gives 0 by the underrun rule below.
//
// Encodings: every multi-byte value is little-endian, with no alignment and no padding. A word
// is a u32 or a float copied bit for bit; a flag is a word 0 or 1 (any non-zero word reads as
// true); a vector is three floats x, y, z; a matrix is the sixteen floats of a t_matrix row by
// row; a string is a u32 byte count followed by the bytes, without a terminator.
//
// Reads never fail loudly: a read that finds too few bytes fills its destination with zeros,
// raises the underrun count by one and leaves the read position where it was, so a later,
// shorter read can still succeed on the bytes that are left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "t_math.h"

struct t_msg;

class t_state_buffer {
 public:
  t_state_buffer() = default;
  // A buffer holding received bytes, read from the start.
  explicit t_state_buffer(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

  // ---- appending (at the end of the byte array, which grows) ----
  void write_dword(uint32_t value);
  void write_float(float value);
  // A word 1 for true, 0 for false.
  void write_flag(bool value) { write_dword(value ? 1u : 0u); }
  void write_bytes(const void* source, size_t n);
  // The byte count as a word, then the characters.
  void write_string(const std::string& text);
  // Sixteen words in memory order (row by row).
  void write_matrix(const t_matrix& matrix);
  // Three words x, y, z.
  void write_vec3(const t_vec3& v);

  // ---- reading (from the read position) ----
  // Copies n bytes and advances, or (fewer than n bytes left) zero-fills the n destination
  // bytes, counts one underrun and stays: false.
  bool read(void* destination, size_t n);
  // One 4-byte read, decoded little-endian.
  bool read_dword(uint32_t* value);
  bool read_float(float* value);
  // One 4-byte read; any non-zero word is true.
  bool read_flag(bool* value);
  // One 12-byte read: a missing vector counts a single underrun.
  bool read_vec3(t_vec3* v);
  // Clears the string, reads the count, then the bytes. A count larger than the bytes left
  // counts an underrun and leaves the string empty and the position just behind the count.
  bool read_string(std::string& text);
  // Sixteen 4-byte reads: each missing word becomes 0 and counts an underrun on its own, so a
  // partial matrix keeps the words that were present.
  t_state_buffer& read_matrix(t_matrix* matrix);

  // ---- state ----
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  size_t size() const { return m_bytes.size(); }
  size_t position() const { return m_position; }
  // Bytes after the read position.
  size_t remaining() const { return m_bytes.size() - m_position; }
  int32_t underruns() const { return m_underruns; }
  // Reading starts again at the first byte; the underrun count is kept.
  void rewind() { m_position = 0; }
  // Empties the buffer: no bytes, read position 0, underrun count 0.
  void clear();

  // The buffer that a MSG_PACK_STATE or MSG_UNPACK_STATE record carries after its head, or
  // null when the record is absent, too short or carries no buffer.
  static t_state_buffer* from_msg(t_msg* msg);

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_position = 0;  // only the reads move it, never beyond the end of the bytes
  int32_t m_underruns = 0;
};
