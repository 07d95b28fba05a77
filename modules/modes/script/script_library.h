// The script-block library: named blocks of script statements kept in the text file
// "<current folder>/data/scripts/scrblock.sb" (cp1251 bytes, lines ended by CR LF; a lone LF
// ends a line too, a lone CR is text). A line whose first six characters are "#BLOCK" starts a
// block named by the text from its eighth character on; every other line up to the next header
// is a body line, and a block's body is its body lines joined with nothing between them.
//
// The first block with an empty name ends the library: it and every block after it are not
// listed, but the file keeps them, as it keeps any text before the first header. A file that is
// there but cannot be read whole is refused (the reason goes to the diagnostics sink), and a
// refused library is never written back over it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct t_script_block {
  std::string name;
  std::string body;  // holds no line end
};

// The largest library file read; a larger one is refused.
inline constexpr size_t SCRIPT_LIBRARY_MAX_BYTES = size_t(16) << 20;

// The library as the editor holds it.
struct t_script_library {
  std::string lead;                    // the bytes before the first header line
  std::vector<t_script_block> blocks;  // every block of the file, in file order
  bool refused = false;                // the file is there but was not read: never rewrite it
};

// The library file below the current folder.
std::string script_library_path();

// The number of listed blocks: those before the first block with an empty name.
size_t listed_count(const t_script_library& library);

// Reads the file into the library and returns the names of the listed blocks, in order. A
// missing file gives an empty library; a file that cannot be read whole gives an empty, refused
// one.
std::vector<std::string> load_library(t_script_library& library, const std::string& path = script_library_path());

// Rewrites the file from the library, leaving out every listed block named name (an empty name
// leaves out nothing): the lead first, then "#BLOCK ", name, CR LF, body, CR LF for each block.
// False, with nothing written, for a refused library or when the file cannot be written.
bool save_blocks(const t_script_library& library, std::string_view name,
                 const std::string& path = script_library_path());

// Stores one block given as its whole text, header line first: the file's block of the same
// name (from its header line to the next header line) goes, and the file becomes its old
// bytes, CR LF, text, CR LF. A missing file is created. False, with nothing written, when the
// file is there but cannot be read whole or when it cannot be written. The file's lock
// (file_lock.h) is held from the read to the write, so blocks stored at once by other processes
// are kept.
bool save_block(std::string_view text, const std::string& path = script_library_path());

// The same operations on bytes in memory.
void read_library_text(std::string_view bytes, t_script_library& library);
std::string write_library_text(const t_script_library& library, std::string_view left_out);
std::string store_block_text(std::string_view old_text, std::string_view text);
