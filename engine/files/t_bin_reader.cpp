/*
 * Decodes little-endian values from a byte span, with take as the gate that each read passes
 * before it touches the data. The error text doubles as the failed state, which is why take
 * refuses once a reason is recorded. The position moves only after the checks succeed, so a failed
 * read leaves it at the start of the item.
 */
#include "t_bin_reader.h"

#include <cstring>

#include "byte_order.h"

namespace {

std::string Prefix(const char* what) { return what && *what ? std::string(what) + ": " : std::string(); }

}  // namespace

bool t_bin_reader::take(size_t n, const char* what) {
  if (!ok()) return false;
  // Comparing with what is left, instead of adding n to the position, cannot overflow for a huge
  // n.
  if (n <= remaining()) return true;
  fail(Prefix(what) + "needs " + std::to_string(n) + " bytes at offset " + std::to_string(m_pos) + ", " +
       std::to_string(remaining()) + " left");
  return false;
}

void t_bin_reader::fail(std::string reason) {
  if (!ok()) return;
  m_error = reason.empty() ? std::string("refused") : std::move(reason);
}

bool t_bin_reader::read_u32(uint32_t& value, const char* what) {
  if (!take(4, what)) return false;
  value = LoadLe32(m_data + m_pos);
  m_pos += 4;
  return true;
}

bool t_bin_reader::read_i32(int32_t& value, const char* what) {
  uint32_t bits = 0;
  if (!read_u32(bits, what)) return false;
  value = static_cast<int32_t>(bits);
  return true;
}

bool t_bin_reader::read_float(float& value, const char* what) {
  uint32_t bits = 0;
  if (!read_u32(bits, what)) return false;
  value = BitsFloat(bits);
  return true;
}

bool t_bin_reader::read_bytes(void* out, size_t n, const char* what) {
  if (!take(n, what)) return false;
  // A zero-length read may have null pointers, which memcpy must not be given.
  if (n) std::memcpy(out, m_data + m_pos, n);
  m_pos += n;
  return true;
}

bool t_bin_reader::read_view(std::string_view& out, size_t n, const char* what) {
  if (!take(n, what)) return false;
  out = std::string_view(reinterpret_cast<const char*>(m_data) + m_pos, n);
  m_pos += n;
  return true;
}

bool t_bin_reader::skip(size_t n, const char* what) {
  if (!take(n, what)) return false;
  m_pos += n;
  return true;
}

bool t_bin_reader::read_string(std::string& value, uint32_t max_length, const char* what) {
  if (!take(4, what)) return false;
  const uint32_t length = LoadLe32(m_data + m_pos);
  if (length > max_length) {
    fail(Prefix(what) + "string of " + std::to_string(length) + " bytes at offset " + std::to_string(m_pos) +
         ", at most " + std::to_string(max_length));
    return false;
  }
  // The length word is not consumed yet, hence the 4; take(4) ensures that the subtraction cannot
  // wrap. With 10 bytes left, a length of 6 fits and 7 fails.
  if (length > remaining() - 4) {
    fail(Prefix(what) + "string of " + std::to_string(length) + " bytes at offset " + std::to_string(m_pos) + ", " +
         std::to_string(remaining() - 4) + " left");
    return false;
  }
  m_pos += 4;
  value.assign(reinterpret_cast<const char*>(m_data) + m_pos, length);
  m_pos += length;
  return true;
}
