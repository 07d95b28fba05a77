/*
 * Implements the rounding, text, path and file copy helpers. The text functions work byte by byte
 * and mostly edit the caller's string in place. Trim() builds on the two one-sided trims,
 * NextToken() on Trim(), and SplitPath() on SplitPathParts(). The file copy feeds pieces of the
 * source to a platform routine that replaces the target.
 */
#include "utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "crt32.h"
#include "kernel.h"

int32_t RoundToInt(float x) {
  // In double the added half is exact: 0.49999997 + 0.5 in float would round up to 1. For example,
  // -2.5 becomes -3.0 and gives -3.
  double v = x;
  return crt::trunc_to_int32(v >= 0 ? v + 0.5 : v - 0.5);
}

void ToLower(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

void ToUpper(std::string& text) {
  for (char& c : text) {
    // Where char is signed, bytes from 0xE0 up would be negative and fail the comparison below.
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || b >= 0xE0) c = static_cast<char>(b - 32);
  }
}

void TrimLeft(std::string& text, std::string_view set) {
  if (set.empty()) return;
  size_t p = text.find_first_not_of(set);
  if (p == std::string::npos)
    text.clear();
  else if (p > 0)
    text.erase(0, p);
}

void TrimRight(std::string& text, std::string_view set) {
  if (set.empty()) return;
  size_t p = text.find_last_not_of(set);
  if (p == std::string::npos)
    text.clear();
  else
    text.resize(p + 1);
}

std::string_view Trimmed(std::string_view text, std::string_view set) {
  const size_t b = text.find_first_not_of(set);
  if (b == std::string_view::npos) return {};
  // Some character outside the set exists here, so the second search cannot fail. The result is a
  // view into the caller's text and lives only as long as that does.
  return text.substr(b, text.find_last_not_of(set) - b + 1);
}

void Trim(std::string& text, std::string_view set) {
  TrimRight(text, set);
  TrimLeft(text, set);
}

// With "," as delimiter, "a,,b" gives "a", an empty token and "b", all with true. In "a," the
// empty piece after the last delimiter returns false, so a loop ends without seeing it.
bool NextToken(std::string& source, std::string& token, std::string_view delimiter, std::string_view trim_set) {
  size_t p = delimiter.empty() ? std::string::npos : source.find(delimiter);
  if (p != std::string::npos) {
    token.assign(source, 0, p);
    source.erase(0, p + delimiter.size());
  } else {
    token = std::move(source);
    // A moved-from string has unspecified contents, so it is emptied explicitly for the return
    // test.
    source.clear();
  }
  Trim(token, trim_set);
  return !source.empty() || !token.empty();
}

void SplitPathParts(const std::string& path, std::string* drive, std::string* folder, std::string* name,
                    std::string* extension) {
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') start = 2;
  size_t slash = path.find_last_of("\\/");
  size_t name_start = (slash == std::string::npos || slash < start) ? start : slash + 1;
  size_t dot = path.find_last_of('.');
  // A dot before the name belongs to a folder: "a.b/c" has no extension. "C:\dir\a.b.txt" splits
  // into "C:", "\dir\", "a.b" and ".txt", while ".cfg" is all extension with an empty name.
  size_t name_end = (dot == std::string::npos || dot < name_start) ? path.size() : dot;
  if (drive) drive->assign(path, 0, start);
  if (folder) folder->assign(path, start, name_start - start);
  if (name) name->assign(path, name_start, name_end - name_start);
  if (extension) extension->assign(path, name_end, std::string::npos);
}

void SplitPath(const std::string& path, std::string& folder, std::string& file) {
  std::string drive, dir, name, ext;
  SplitPathParts(path, &drive, &dir, &name, &ext);
  folder = drive + dir;
  file = name + ext;
}

void ShortenText(const std::string& text, std::string& out, unsigned max) {
  size_t n = text.size();
  if (n <= max || max < 5) {
    out = text;
    return;
  }
  size_t head = (max - 3) / 2;
  // For 20 characters and max 10, head is 3 and the tail starts at (40 - 10 + 3) / 2 = 16, so 3 +
  // 3 + 4 = 10 characters remain.
  size_t tail_start = (2 * n - max + 3) / 2;
  out = text.substr(0, head) + "..." + text.substr(tail_start);
}

int64_t CopyFileData(const std::string& source, const std::string& target) {
  uint32_t attributes = plat::get_file_attributes(target);
  if (attributes != plat::FA_INVALID && attributes != plat::FA_NORMAL)
    plat::set_file_attributes(target, plat::FA_NORMAL);
  std::FILE* in = std::fopen(plat::native_path(source).c_str(), "rb");
  if (!in) return 0;
  std::fseek(in, 0, SEEK_END);
  long end = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  const int64_t size = end > 0 ? end : 0;
  constexpr size_t PIECE = 1u << 20;
  std::unique_ptr<char[]> buffer(new char[PIECE]);
  int64_t done = 0;
  // The copy goes to a new file beside the target that takes its place only when every byte is
  // written: a failed read or write leaves the old target whole.
  const bool copied = plat::write_file_replacing(
      target,
      [&](const void*& piece, size_t& piece_size) {
        piece = buffer.get();
        piece_size = 0;
        // An empty piece returned with true marks the end of the data. The size measured at the
        // start caps the copy, so bytes appended to the source meanwhile are left out.
        if (done >= size) return true;
        const size_t want = static_cast<size_t>(std::min<int64_t>(size - done, static_cast<int64_t>(PIECE)));
        piece_size = std::fread(buffer.get(), 1, want, in);
        done += static_cast<int64_t>(piece_size);
        // A source that ends early (it shrank while it was copied) ends the copy there; a read
        // error fails it.
        return piece_size > 0 || !std::ferror(in);
      },
      plat::t_replace_mode::WRITABLE);
  std::fclose(in);
  // The count is of bytes actually read, which is less than the measured size when the source
  // shrank.
  return copied ? done : 0;
}
