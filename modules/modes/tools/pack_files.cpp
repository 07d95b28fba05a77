#include "pack_files.h"

#include <climits>

#include "h_archive.h"
#include "kernel.h"
#include "utils.h"

namespace {

// A file's bytes, up to the largest record.
constexpr size_t MAX_RECORD_FILE = INT32_MAX;

}  // namespace

t_add_result add_file_to_pack(h_archive& pack, const std::string& path, uint32_t flags, std::string& buffer) {
  std::string folder, name;
  SplitPathParts(path, nullptr, &folder, &name, nullptr);
  std::string text = name;
  if (!folder.empty()) text += ", " + folder;
  // Only plain files are read: a pipe would never end, a device never stop.
  if (!plat::file_exists(path)) return t_add_result::NOT_REGULAR;
  if (!plat::read_file(path, buffer, MAX_RECORD_FILE)) return t_add_result::UNREADABLE;
  t_archive_entry e(text, static_cast<int32_t>(buffer.size()), 1, 1, buffer.data(), flags);
  return pack.SaveData(e) == 0 ? t_add_result::ADDED : t_add_result::STORE_FAILED;
}
