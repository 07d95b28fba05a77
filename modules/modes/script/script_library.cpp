// Reading and rewriting the script-block library file.
#include "script/script_library.h"

#include <filesystem>
#include <system_error>

#include "file_lock.h"
#include "kernel.h"
#include "log.h"

namespace {

constexpr std::string_view HEADER = "#BLOCK";
constexpr std::string_view LINE_END = "\r\n";

// One line of a text: its content without the line end, and where the next line begins. A
// line ends at LF, a CR right before the LF belonging to the line end.
struct t_line {
  std::string_view content;
  size_t start = 0;
  size_t next = 0;
};

t_line line_at(std::string_view text, size_t start) {
  t_line line;
  line.start = start;
  size_t lf = text.find('\n', start);
  size_t end = lf == std::string_view::npos ? text.size() : lf;
  line.next = lf == std::string_view::npos ? text.size() : lf + 1;
  if (lf != std::string_view::npos && end > start && text[end - 1] == '\r') --end;
  line.content = text.substr(start, end - start);
  return line;
}

bool is_header(std::string_view line) { return line.starts_with(HEADER); }

// A header's name: the text from its eighth character on (the seventh, a blank as the editor
// writes it, is skipped).
std::string_view header_name(std::string_view line) {
  return line.size() > HEADER.size() + 1 ? line.substr(HEADER.size() + 1) : std::string_view();
}

void log_reason(const std::string& path, std::string_view why) {
  if (core::LogEnabled()) core::LogLine("script library", path + ": " + std::string(why));
}

// Reads the file whole into bytes. A missing file is empty; false (the reason logged) when the
// file is there but cannot be read whole.
bool read_library_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  if (plat::get_file_attributes(path) == plat::FA_INVALID) return true;
  if (plat::read_file(path, bytes, SCRIPT_LIBRARY_MAX_BYTES)) return true;
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (!plat::file_exists(path))
    log_reason(path, "refused: not a regular file");
  else if (!ec && size > SCRIPT_LIBRARY_MAX_BYTES)
    log_reason(path, "refused: " + std::to_string(size) + " bytes, over the limit of " +
                         std::to_string(SCRIPT_LIBRARY_MAX_BYTES));
  else
    log_reason(path, "refused: cannot be read");
  return false;
}

bool write_library_file(const std::string& path, const std::string& bytes) {
  if (plat::write_file_replacing(path, bytes.data(), bytes.size())) return true;
  log_reason(path, "cannot be written");
  return false;
}

}  // namespace

std::string script_library_path() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  return folder + "/data/scripts/scrblock.sb";
}

size_t listed_count(const t_script_library& library) {
  size_t n = 0;
  while (n < library.blocks.size() && !library.blocks[n].name.empty()) ++n;
  return n;
}

void read_library_text(std::string_view bytes, t_script_library& library) {
  library = t_script_library();
  size_t pos = 0;
  while (pos < bytes.size()) {
    t_line line = line_at(bytes, pos);
    pos = line.next;
    if (is_header(line.content)) {
      library.blocks.push_back({std::string(header_name(line.content)), std::string()});
    } else if (library.blocks.empty()) {
      library.lead.append(bytes.substr(line.start, line.next - line.start));
    } else {
      library.blocks.back().body += line.content;
    }
  }
}

std::string write_library_text(const t_script_library& library, std::string_view left_out) {
  std::string out = library.lead;
  if (!out.empty() && out.back() != '\n' && !library.blocks.empty()) out += LINE_END;
  const size_t listed = listed_count(library);
  for (size_t i = 0; i < library.blocks.size(); ++i) {
    const t_script_block& block = library.blocks[i];
    if (i < listed && !left_out.empty() && block.name == left_out) continue;
    out += HEADER;
    out += ' ';
    out += block.name;
    out += LINE_END;
    // A body is written on one line, which must not read as a header: one that begins like a
    // header is broken after its '#', which joins up again when it is read.
    if (is_header(block.body)) {
      out += block.body.substr(0, 1);
      out += LINE_END;
      out += block.body.substr(1);
    } else {
      out += block.body;
    }
    out += LINE_END;
  }
  return out;
}

std::string store_block_text(std::string_view old_text, std::string_view text) {
  std::string out(old_text);
  // The block's header line: from the text's first '#' to its line end.
  size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    std::string_view header = line_at(text, hash).content;
    if (is_header(header)) {
      // The old block of that name runs from its header line to the next header line.
      for (size_t pos = 0; pos < old_text.size();) {
        t_line line = line_at(old_text, pos);
        pos = line.next;
        if (!is_header(line.content) || header_name(line.content) != header_name(header)) continue;
        size_t end = pos;
        while (end < old_text.size()) {
          t_line next = line_at(old_text, end);
          if (is_header(next.content)) break;
          end = next.next;
        }
        out.erase(line.start, end - line.start);
        break;
      }
    }
  }
  out += LINE_END;
  out += text;
  out += LINE_END;
  return out;
}

std::vector<std::string> load_library(t_script_library& library, const std::string& path) {
  std::string bytes;
  if (!read_library_file(path, bytes)) {
    library = t_script_library();
    library.refused = true;
    return {};
  }
  read_library_text(bytes, library);
  std::vector<std::string> names;
  for (size_t i = 0, n = listed_count(library); i < n; ++i) names.push_back(library.blocks[i].name);
  return names;
}

bool save_blocks(const t_script_library& library, std::string_view name, const std::string& path) {
  if (library.refused) {
    log_reason(path, "not rewritten: the library was not read whole");
    return false;
  }
  return write_library_file(path, write_library_text(library, name));
}

bool save_block(std::string_view text, const std::string& path) {
  // Held from the read to the rename, so that a block another process stores meanwhile is kept.
  plat::t_file_lock lock(path);
  std::string old_text;
  if (!read_library_file(path, old_text)) return false;
  return write_library_file(path, store_block_text(old_text, text));
}
