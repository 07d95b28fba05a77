// Kernel area of the platform layer: module libraries, file search and file attributes.
// Paths may use '/' or '\' as separators; both are accepted everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- module libraries -------------------------------------------------------------------
// A module is opened by a path that holds a '/' (never through the library search), with its
// own symbol scope, so each module keeps its own statics.
using t_module_handle = void*;
t_module_handle load_module(const std::string& path, std::string* error = nullptr);
void* module_symbol(t_module_handle module, const char* name);
void unload_module(t_module_handle module);

// ---- paths -------------------------------------------------------------------------------
// The path with every '\' turned into '/'.
std::string native_path(std::string_view path);

// ---- file search -------------------------------------------------------------------------
// Matches a name against a pattern of '*' (any run) and '?' (one character), ignoring case.
// A pattern ending in ".*" also matches a name without any '.', as the system expects of "*.*".
bool wildcard_match(std::string_view pattern, std::string_view name);

struct t_find_entry {
  std::string name;  // the entry's name, without its folder
  bool is_folder = false;
  bool is_regular = false;  // a plain file (after following a link), not a device, pipe or socket
  // What the entry leads to (after following a link): the same pair is the same file or folder.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Lists the entries of a folder whose names match the pattern (folders too, "." and ".."
// included when they match), sorted by name. An empty folder stands for the current folder.
// A folder that cannot be read gives an empty list.
std::vector<t_find_entry> find_files(const std::string& folder, std::string_view pattern);

// ---- file attributes ---------------------------------------------------------------------
enum : uint32_t {
  FA_READONLY = 0x1,  // nobody may write the file
  FA_DIRECTORY = 0x10,
  FA_NORMAL = 0x80,  // a plain writable file
};
constexpr uint32_t FA_INVALID = 0xFFFFFFFFu;

// FA_INVALID when the path does not exist.
uint32_t get_file_attributes(const std::string& path);
// Applies FA_READONLY (clears the write bits) or FA_NORMAL (sets the owner's write bit,
// keeping the other permission bits). false when the path does not exist or is a symbolic link.
bool set_file_attributes(const std::string& path, uint32_t attributes);

bool file_exists(const std::string& path);
bool folder_exists(const std::string& path);

// The (device, inode) pair of what the path leads to; false when it does not exist.
bool file_identity(const std::string& path, uint64_t& device, uint64_t& inode);
// True when both paths lead to one existing file or folder (links followed).
bool same_file(const std::string& a, const std::string& b);

}  // namespace plat

namespace plat {

// The permission bits of a replaced file: the old file's, or the old file's with the owner's
// write bit added (a file the program rewrites on every run, whatever was done to it).
enum class t_replace_mode { KEEP, WRITABLE };

// Replaces a file whole: the bytes go to a temporary file in the same folder, which is made
// durable and then renamed over the old one, keeping the old file's permission bits (a
// read-only file stays read-only). A crash or a full disk never leaves a half-written file where
// a good one was. A symbolic link at the path is replaced itself; nothing is written through it.
bool write_file_replacing(const std::string& path, const void* data, size_t size,
                          t_replace_mode mode = t_replace_mode::KEEP);
// Gives the next piece of a file being written: data and size set (size 0 at the end), or false
// when the piece cannot be had (the source cannot be read).
using t_piece_source = std::function<bool(const void*& data, size_t& size)>;
// The same with the bytes taken piece by piece until the source ends; a source that fails
// leaves the old file as it was.
bool write_file_replacing(const std::string& path, const t_piece_source& next_piece,
                          t_replace_mode mode = t_replace_mode::KEEP);

// Creates a new empty file with a unique name beside path ("<path>.tmpXXXXXX"), readable and
// writable by its owner only; an existing file or link is never opened. Returns the open
// descriptor (close-on-exec) and sets temp, or -1.
int create_temp_beside(const std::string& path, std::string& temp);
// Puts a finished temporary file in place of path: its bytes are flushed to the disk, it is
// renamed over path, and the folder is flushed so that the rename survives a crash. The
// descriptor stays open. false (temporary left as it is) when a step fails.
bool commit_temp(int fd, const std::string& temp, const std::string& path);
// Renames a file to a name where nothing is yet: false (nothing changed; errno EEXIST) when
// something is there already, or false with errno set when the rename fails. A symbolic link at
// from is renamed itself.
bool rename_to_new_name(const std::string& from, const std::string& to);
// The path with every symbolic link resolved; the path itself when it does not exist.
std::string resolve_links(const std::string& path);

// Reads a whole file of at most max_size bytes; false (out empty) when it cannot be opened or read, is not a
// regular file (a folder, a device, a pipe: a pipe is never waited on) or holds more.
bool read_file(const std::string& path, std::string& out, size_t max_size);
// Reads the first bytes of a file, at most max_size (all of a shorter file); false (out empty)
// when it cannot be opened or read or is not a regular file.
bool read_file_head(const std::string& path, std::string& out, size_t max_size);

// The system's reason why a file cannot be opened for reading ("No such file or directory"), or
// "not a regular file" for a folder, device or pipe; empty when it can be read. For messages.
std::string read_problem(const std::string& path);

}  // namespace plat
