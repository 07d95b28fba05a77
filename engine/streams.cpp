/*
 * Moves saved state between memory and streams, and reports the files of a folder tree to a
 * visitor object. Numbers, floats and string lengths are written through one dword routine, so
 * they share a byte order. The readers can share a budget, the bytes a caller still allows, which
 * each successful read lowers for the next one. The walk keeps one set of entered folders for its
 * whole recursion.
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
  // The length goes first because ReadString needs it to know where the text ends; an empty string
  // is just four zero bytes.
  WriteDword(out, static_cast<uint32_t>(text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void WriteBytes(std::ostream& out, const void* data, size_t n) {
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

bool ReadBytes(std::istream& in, void* destination, uint32_t n, uint32_t* budget) {
  if (budget && *budget < n) {
    char scratch[256];
    in.read(scratch, std::min<uint32_t>(n, sizeof scratch));
    return false;
  }
  if (budget) *budget -= n;
  in.read(static_cast<char*>(destination), n);
  return true;
}

bool ReadDword(std::istream& in, uint32_t* value, uint32_t* budget) {
  uint8_t b[4];
  // With too little budget ReadBytes only discards the four bytes and returns false, so b is never
  // decoded and *value stays as it was.
  if (budget && *budget < 4) return ReadBytes(in, b, 4, budget);
  if (budget) *budget -= 4;
  in.read(reinterpret_cast<char*>(b), 4);
  // The value takes only what the stream delivered: nothing at its end.
  if (in.gcount() == 4) *value = LoadLe32(b);
  return true;
}

bool ReadFloat(std::istream& in, float* value, uint32_t* budget) {
  uint32_t bits;
  // Starting from the caller's own bits means that a read which delivers nothing writes the same
  // float back instead of an uninitialised one.
  std::memcpy(&bits, value, 4);
  bool ok = ReadDword(in, &bits, budget);
  std::memcpy(value, &bits, 4);
  return ok;
}

void ReadString(std::istream& in, std::string& text, uint32_t* budget) {
  uint32_t length = 0;
  if (budget && *budget < 4) {
    ReadBytes(in, &length, 4, budget);
    return;
  }
  if (budget) *budget -= 4;
  unsigned char b[4];
  in.read(reinterpret_cast<char*>(b), 4);
  if (in.gcount() != 4) return;  // nothing delivered: the string keeps its value
  // Only the top byte needs the cast: 128 or more shifted by 24 would not fit a signed int.
  length = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  if (length == 0) {
    text.clear();
    return;
  }
  // The four length bytes are already paid for here: a budget of 10 and a length of 20 leave 6,
  // and text is unchanged.
  if (budget && *budget < length) {
    char scratch[256];
    in.read(scratch, std::min<uint32_t>(length, sizeof scratch));
    return;
  }
  if (budget) *budget -= length;
  // Read in pieces: the string grows only by what the stream really holds.
  std::string value;
  constexpr uint32_t piece = 64 * 1024;
  uint32_t left = length;
  while (left > 0) {
    uint32_t n = std::min(left, piece);
    size_t at = value.size();
    value.resize(at + n);
    in.read(value.data() + at, n);
    size_t got = static_cast<size_t>(in.gcount());
    value.resize(at + got);
    // A stream ending early keeps what came: of 100000 characters with 70000 present, the second
    // piece asks for 34464, gets 4464 and ends the loop.
    if (got < n) break;
    left -= n;
  }
  text = std::move(value);
}

void ReadLinkNames(std::istream& in, std::string* const* names, uint32_t expected, uint32_t* budget) {
  uint32_t stored = 0;
  if (!ReadDword(in, &stored, budget)) stored = 0;
  // With 2 stored and 3 expected, the third name keeps its value; with 5 stored, the last two stay
  // unread in the stream.
  uint32_t count = std::min(stored, expected);
  for (uint32_t i = 0; i < count; ++i) ReadString(in, *names[i], budget);
}

namespace {

// The folders a walk has entered, by (device, inode): a folder reached again through a link is
// not entered twice, so links that lead back up the tree cannot make the walk endless.
using t_entered = std::set<std::pair<uint64_t, uint64_t>>;

int32_t WalkFolder(const std::string& folder, const std::string& pattern, h_object* visitor, bool recursive,
                   t_entered& entered) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  int32_t count = 0;
  for (const plat::t_find_entry& e : plat::find_files(base, pattern)) {
    if (e.is_folder) {
      // The insert comes last in the test, so a folder is marked as entered only when the walk
      // really goes into it.
      if (recursive && e.name != "." && e.name != ".." && entered.insert({e.device, e.inode}).second)
        count += WalkFolder(base + e.name, pattern, visitor, recursive, entered);
      continue;
    }
    // The first argument is the name up to its first dot: "a.b.c" gives "a", and a name without a
    // dot is passed whole.
    t_msg_file msg(e.name.substr(0, e.name.find('.')), base + e.name, visitor);
    if (visitor->Message(MSG_FILE_FOUND, &msg) == 0) ++count;
  }
  return count;
}

}  // namespace

int32_t EnumFiles(const std::string& folder, const std::string& pattern, h_object* visitor, bool recursive) {
  t_entered entered;
  uint64_t device = 0, inode = 0;
  // The starting folder is marked too, so a link back to it is not followed; if its identity can't
  // be read, the walk still runs.
  if (plat::file_identity(folder, device, inode)) entered.insert({device, inode});
  return WalkFolder(folder, pattern, visitor, recursive, entered);
}
