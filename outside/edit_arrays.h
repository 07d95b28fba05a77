// The packed arrays that the world objects of a mission keep for the missions editor: fixed-size
// records exchanged by MSG_GET_EDIT (a count and a pointer to the object's own array) and
// MSG_SET_EDIT (copied before the handler returns), and saved in the object's creation record as
// a u32 count followed by the records' bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "t_msg.h"

namespace outside {

// Reads a count and that many records; a count beyond the bytes left fails the reader (the
// array keeps what it held).
template <class T>
bool read_edit_array(t_bin_reader& in, std::vector<T>& out, const char* what) {
  static_assert(std::is_trivially_copyable_v<T>);
  uint32_t count = 0;
  if (!in.read_u32(count, what)) return false;
  if (count > in.remaining() / sizeof(T)) {
    in.fail(std::string(what) + ": " + std::to_string(count) + " records of " + std::to_string(sizeof(T)) + " bytes, " +
            std::to_string(in.remaining()) + " bytes left");
    return false;
  }
  std::vector<T> records(count);
  if (count && !in.read_bytes(records.data(), count * sizeof(T), what)) return false;
  out = std::move(records);
  return true;
}

template <class T>
void write_edit_array(t_bin_writer& out, const std::vector<T>& records) {
  out.write_u32(static_cast<uint32_t>(records.size()));
  if (!records.empty()) out.write_bytes(records.data(), records.size() * sizeof(T));
}

// The records a sender hands over: count records from first (none when first is null). The link
// words mean nothing in the exchange and are kept as 0.
template <class T>
std::vector<T> copy_edit_array(uintptr_t count, const T* first) {
  std::vector<T> records;
  if (!first) return records;
  records.assign(first, first + count);
  for (T& r : records) r.link = 0;
  return records;
}

// A two-word edit record (count, pointer) of the size the editor sends: size 20 on its 32-bit
// layout, our t_msg_data here.
inline bool is_array_record(const t_msg* msg) { return msg && msg->size >= sizeof(t_msg_data); }

}  // namespace outside
