// A bounded reader of little-endian binary data: a byte span and a position in it.
//
// Every read checks what is left before it touches anything. The first read that cannot be
// done (too few bytes, a string longer than its maximum) leaves its destination unchanged and
// is remembered with its reason; from then on every read does nothing and returns false, so a
// caller may read a whole record and check ok() once at its end. The bytes are not copied:
// they must outlive the reader.
//
//   t_bin_reader in(bytes);
//   uint32_t count = 0;
//   std::string name;
//   in.read_u32(count, "count");
//   in.read_string(name, 260, "name");
//   if (!in.ok()) Refuse(in.error());  // e.g. "name: 300 bytes, at most 260"
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class t_bin_reader {
 public:
  // Strings read with this maximum are bounded only by the bytes that are left.
  static constexpr uint32_t NO_LIMIT = UINT32_MAX;

  t_bin_reader() = default;
  t_bin_reader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
  explicit t_bin_reader(std::string_view bytes) : t_bin_reader(bytes.data(), bytes.size()) {}
  explicit t_bin_reader(std::span<const uint8_t> bytes) : t_bin_reader(bytes.data(), bytes.size()) {}

  // Each read names what it reads in the reason of its failure ("what" may be null).
  bool read_u32(uint32_t& value, const char* what = nullptr);
  bool read_i32(int32_t& value, const char* what = nullptr);
  // A float stored as the bits of a u32; any bit pattern (NaN included) is taken as it is.
  bool read_float(float& value, const char* what = nullptr);
  bool read_bytes(void* out, size_t n, const char* what = nullptr);
  // A u32 length and then that many bytes; a length above max_length fails.
  bool read_string(std::string& value, uint32_t max_length = NO_LIMIT, const char* what = nullptr);
  // The next n bytes without copying them; they stay valid as long as the span does.
  bool read_view(std::string_view& out, size_t n, const char* what = nullptr);
  bool skip(size_t n, const char* what = nullptr);

  // Records a failure of the caller's own (a bad magic word, a count out of range): the first
  // reason is kept and later reads do nothing.
  void fail(std::string reason);

  bool ok() const { return m_error.empty(); }
  // The reason of the first failure; empty while ok().
  const std::string& error() const { return m_error; }
  size_t position() const { return m_pos; }
  size_t size() const { return m_size; }
  size_t remaining() const { return m_size - m_pos; }

 private:
  // True when n bytes can be read now; otherwise records why not.
  bool take(size_t n, const char* what);

  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_pos = 0;
  std::string m_error;
};
