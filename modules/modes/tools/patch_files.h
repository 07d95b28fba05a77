// The file steps of the patch manager, each checked: a file copied through a temporary file
// beside its destination, a file removed, a folder made or removed.
#pragma once

#include <cstddef>
#include <string>

// Copies at most this many bytes at a time, whatever the file's size.
inline constexpr size_t PATCH_COPY_CHUNK = 4u << 20;

struct t_copy_stats {
  size_t chunks = 0;   // reads that brought bytes
  size_t largest = 0;  // the largest of them
};

// Copies a regular file: the source is opened first (a pipe or a device is refused without
// waiting), its bytes go in chunks of at most PATCH_COPY_CHUNK to a new file beside the
// destination, which then takes the destination's place (a link standing there is replaced, never
// followed) with the source's permission bits. false when any step fails; the destination is then
// unchanged.
bool patch_copy_file(const std::string& source, const std::string& destination, t_copy_stats* stats = nullptr);
// Removes a file (a link itself); a missing file counts as removed.
bool patch_remove_file(const std::string& path);
// Makes one folder; a folder that is there already counts as made.
bool patch_create_folder(const std::string& path);
// Removes an empty folder; a missing one counts as removed, a link is refused.
bool patch_remove_folder(const std::string& path);
// Whether the path is a symbolic link.
bool patch_is_link(const std::string& path);
