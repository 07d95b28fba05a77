// Adding a file to a pack as one record: the way the archive manager and the batch builder fill
// packs.
#pragma once

#include <cstdint>
#include <string>

class h_archive;

enum class t_add_result {
  ADDED,         // stored
  NOT_REGULAR,   // not a plain file (a folder, a pipe, a device): skipped
  UNREADABLE,    // cannot be read, or too large for a record: skipped
  STORE_FAILED,  // the pack refused the record
};

// Stores the file as a record: its text is the file's base name without extension, followed by
// ", " and its folder part without drive when that is not empty; width = the file's size, height
// 1, element size 1, the given codec flags. buffer holds the bytes (kept by the caller so its
// memory is reused from file to file).
t_add_result add_file_to_pack(h_archive& pack, const std::string& path, uint32_t flags, std::string& buffer);
