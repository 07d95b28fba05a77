/*
 * Writes little-endian values to a stream and walks folders, handing the files found to an object
 * as messages. WriteDword carries the number formats: a float goes out as its bits, a string as
 * its length and then its raw bytes. The walk recurses depth first, sharing one set of entered
 * folders between its levels and summing the files the visitor accepted.
 */
#include "streams.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "byte_order.h"
#include "h_object.h"
#include "kernel.h"

void WriteDword(std::ostream& out, uint32_t value) {
  uint8_t b[4];
  StoreLe32(b, value);
  out.write(reinterpret_cast<const char*>(b), 4);
}

void WriteFloat(std::ostream& out, float value) { WriteDword(out, FloatBits(value)); }

void WriteString(std::ostream& out, const std::string& text) {
  WriteDword(out, static_cast<uint32_t>(text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void WriteBytes(std::ostream& out, const void* data, size_t n) {
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

namespace {

// The folders a walk has entered, by (device, inode): a folder reached again through a link is
// not entered twice, so links that lead back up the tree cannot make the walk endless.
using t_entered = std::set<std::pair<uint64_t, uint64_t>>;

int32_t WalkFolder(const std::string& folder, const std::string& pattern, h_object* visitor, bool recursive,
                   t_entered& entered) {
  std::string base = folder;
  // An empty folder stays empty: adding a slash would turn it into the root.
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  int32_t count = 0;
  for (const plat::t_find_entry& e : plat::find_files(base, pattern)) {
    if (e.is_folder) {
      if (recursive && e.name != "." && e.name != ".." && entered.insert({e.device, e.inode}).second)
        count += WalkFolder(base + e.name, pattern, visitor, recursive, entered);
      continue;
    }
    // The name is cut at its first dot, so "a.b.so" is reported as "a".
    t_msg_file msg(e.name.substr(0, e.name.find('.')), base + e.name, visitor);
    if (visitor->Message(MSG_FILE_FOUND, &msg) == 0) ++count;
  }
  return count;
}

}  // namespace

int32_t EnumFiles(const std::string& folder, const std::string& pattern, h_object* visitor, bool recursive) {
  t_entered entered;
  uint64_t device = 0, inode = 0;
  // The start folder is recorded too, so a link back to it is not entered.
  if (plat::file_identity(folder, device, inode)) entered.insert({device, inode});
  return WalkFolder(folder, pattern, visitor, recursive, entered);
}
