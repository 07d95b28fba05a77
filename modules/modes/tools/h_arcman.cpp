// The archive manager "i_arcman": the console tool that lists, extracts, deletes, adds and
// compacts the records of pack archives. Started as the host's start object with the options
// "-<keys> -<pack> -<params>" on the command line, or handed argument texts one by one by the
// patch manager through i_arcman::process.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "console_tool.h"
#include "h_archive.h"
#include "h_arcman.h"
#include "h_factory.h"
#include "i_arcman.h"
#include "ignore_message.h"
#include "kernel.h"
#include "notice.h"
#include "pack_files.h"
#include "path_rule.h"
#include "process.h"
#include "streams.h"
#include "utils.h"

namespace {

// Separates the fields of an argument text; each field is trimmed of these.
constexpr const char* FIELD_DELIMITER = "-";
constexpr const char* FIELD_TRIM = "-\t ";

std::string pad_left_aligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string pad_right_aligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Whether the path lies inside the folder (both as they are on the disk, links resolved).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path f = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty() && std::next(fi) == f.end()) break;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

}  // namespace

size_t find_tool_options(const std::string& line, size_t program_length) {
  size_t from = std::min(program_length, line.size());
  for (int commas = 0; commas < 2; ++from) {
    if (from >= line.size()) return std::string::npos;
    if (line[from] == ',') ++commas;
  }
  for (size_t i = from; i < line.size(); ++i)
    if (line[i] == '-' && (line[i - 1] == ' ' || line[i - 1] == '\t' || line[i - 1] == ',')) return i;
  return std::string::npos;
}

bool mask_match(const std::string& name, const std::string& mask) {
  if (mask.empty()) return true;
  if (name.empty()) return false;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i >= mask.size() || mask[i] == '*') return true;
    if (i >= name.size()) return false;
    if (mask[i] != '?' && mask[i] != name[i]) return false;
  }
  return true;
}

namespace {

class h_arcman : public i_arcman {
 public:
  explicit h_arcman(t_create_ctx* ctx);
  ~h_arcman() override;

  int32_t process(const char* args, const char* folder_prefix) override;

 private:
  using t_key_handler = void (h_arcman::*)(const std::string& archive, const std::string& params);

  int32_t OnRun(t_msg* msg);
  int32_t OnLink(t_msg* msg) { return ignore_message(this, msg); }
  int32_t OnFileFound(t_msg* msg);

  void open_console() { open_tool_console(m_console); }
  // Writes a line of the run. Error and warning lines also go to standard error, where a user who
  // does not watch the console still sees them; an error or an undefined key marks the run as
  // failed. detail (the pack's name and the system's reason) follows them there.
  void write_line(const std::string& text, const std::string& detail = std::string());
  void run_key(char key, const std::string& archive, const std::string& params);
  void add_key(const char* key, t_key_handler handler);
  // Opens the pack of an operation; false (with the error line) when it cannot be opened.
  bool open_pack(h_archive& pack, const std::string& archive);
  // The names of the records that the dir and mask fields select, in byte order.
  std::vector<std::string> select_names(h_archive& pack, const std::string& dir, const std::string& mask);
  void add_file(h_archive& pack, const std::string& path);

  void undefined(const std::string& archive, const std::string& params);
  void help(const std::string& archive, const std::string& params);
  void list(const std::string& archive, const std::string& params);
  void set_delta(const std::string& archive, const std::string& params);
  void set_bitdelta(const std::string& archive, const std::string& params);
  void set_rle(const std::string& archive, const std::string& params);
  void set_xor(const std::string& archive, const std::string& params);
  void extract(const std::string& archive, const std::string& params);
  void remove(const std::string& archive, const std::string& params);
  void add(const std::string& archive, const std::string& params);
  void optimize(const std::string& archive, const std::string& params);

  t_tool_console m_console;
  bool m_failed = false;  // a key of the current run failed: the run's result is then 1
  uint32_t m_flags = 0;   // codec passes of every record added from now on
  std::map<std::string, t_key_handler> m_keys;
  std::vector<std::string> m_files;  // collected by MSG_FILE_FOUND while adding
  t_byte_buffer m_buffer;            // a record's bytes; kept, so its memory is reused
  std::string m_file_bytes;          // the bytes of a file being added
  std::string m_prefix;              // the folder prefix of the argument text being run
};

h_arcman::h_arcman(t_create_ctx* ctx) : i_arcman(ctx->objman, "i_arcman:" + ctx->instance, OF_CACHED) {
  LoadFields(ctx);
  add_key("\t", &h_arcman::undefined);
  add_key("?", &h_arcman::help);
  add_key("h", &h_arcman::help);
  add_key("l", &h_arcman::list);
  add_key("c", &h_arcman::set_delta);
  add_key("b", &h_arcman::set_bitdelta);
  add_key("r", &h_arcman::set_rle);
  add_key("x", &h_arcman::set_xor);
  add_key("e", &h_arcman::extract);
  add_key("d", &h_arcman::remove);
  add_key("a", &h_arcman::add);
  add_key("o", &h_arcman::optimize);
  static const t_handler_entry table[] = {
      {MSG_RUN, Handler(&h_arcman::OnRun), 0},
      {MSG_LINK, Handler(&h_arcman::OnLink), 0},
      {MSG_FILE_FOUND, Handler(&h_arcman::OnFileFound), 0},
  };
  AddHandlers(table, std::size(table));
}

h_arcman::~h_arcman() { close_tool_console(m_console); }

void h_arcman::add_key(const char* key, t_key_handler handler) {
  std::string k = key;
  ToUpper(k);
  m_keys[k] = handler;
}

int32_t h_arcman::OnRun(t_msg*) {
  open_console();
  m_failed = false;
  const std::string line = plat::command_line();
  const size_t at = find_tool_options(line, plat::command_line_program().size());
  // Without keys the tool says how it is used.
  process(at != std::string::npos ? line.c_str() + at + 1 : "", nullptr);
  // The host ends with a non-zero status when a key failed.
  return m_failed ? 1 : 0;
}

void h_arcman::write_line(const std::string& text, const std::string& detail) {
  write_tool_line(m_console, text);
  const bool error = text.rfind("ERROR:", 0) == 0, undefined = text == "WARNING: Undefined operation!";
  if (!error && text.rfind("WARNING", 0) != 0) return;
  if (error || undefined) m_failed = true;
  core::Notice("arcman: " + text + (detail.empty() ? std::string() : " (" + detail + ")"));
}

int32_t h_arcman::OnFileFound(t_msg* msg) {
  if (auto* file = AsRecord<t_msg_file>(msg)) m_files.push_back(file->path);
  return 0;
}

int32_t h_arcman::process(const char* args, const char* folder_prefix) {
  if (!args) return 1;
  std::string source = args, keys, pack;
  NextToken(source, keys, FIELD_DELIMITER, FIELD_TRIM);
  NextToken(source, pack, FIELD_DELIMITER, FIELD_TRIM);
  const std::string& params = source;
  m_prefix = folder_prefix ? folder_prefix : "";
  m_failed = false;
  const std::string archive = m_prefix + pack;
  write_line("Modes:\t\t" + keys);
  write_line("Archive:\t" + archive);
  write_line("Params:\t\t" + params);
  // Below a folder prefix the pack stays inside the prefix's folder.
  if (folder_prefix && !field_stays_inside(pack)) {
    write_line("ERROR:Path " + printable(pack) + " leaves its folder, skipped!");
    return 1;
  }
  if (keys.empty() || archive.empty()) keys.assign(1, '?');
  for (char key : keys) run_key(key, archive, params);
  return m_failed ? 1 : 0;
}

void h_arcman::run_key(char key, const std::string& archive, const std::string& params) {
  std::string k(1, key);
  write_line("Process:\t" + k);
  ToUpper(k);
  auto it = m_keys.find(k);
  if (it == m_keys.end()) {
    write_line("WARNING: Undefined operation!", "no key " + printable(std::string(1, key)));
    return;
  }
  (this->*(it->second))(archive, params);
}

bool h_arcman::open_pack(h_archive& pack, const std::string& archive) {
  if (pack.Open(archive) == 0) return true;
  std::string reason = plat::read_problem(archive);
  write_line("ERROR:Unable to open archive!", archive + ": " + (reason.empty() ? "not a pack archive" : reason));
  return false;
}

std::vector<std::string> h_arcman::select_names(h_archive& pack, const std::string& dir, const std::string& mask) {
  std::vector<std::string> names;
  pack.List(names, dir.empty() ? nullptr : &dir);
  std::sort(names.begin(), names.end());
  names.erase(std::remove_if(names.begin(), names.end(), [&](const std::string& n) { return !mask_match(n, mask); }),
              names.end());
  return names;
}

void h_arcman::undefined(const std::string&, const std::string&) { write_line("WARNING: Undefined operation!"); }

void h_arcman::help(const std::string&, const std::string&) {
  static const char* const lines[] = {
      "\nUsage: bin/core i_arcman:arcman, bin, -<keys> -<packname> -<params>",
      "\nKEY LIST:",
      "h, ?\t-\thelp",
      "l\t-\tlist -<dir> -<mask>",
      "e\t-\textract -<dir> -<mask> -<outdir> -<ext>",
      "d\t-\tdelete -<dir> -<mask>",
      "a\t-\tadd -<directory>",
      "o\t-\toptimize",
      "c\t-\tdelta",
      "b\t-\tbit delta",
      "r\t-\tRLE",
      "x\t-\tXOR <key>",
  };
  for (const char* line : lines) write_line(line);
}

void h_arcman::set_delta(const std::string&, const std::string&) {
  write_line("Set flag: DELTA");
  m_flags |= AF_DELTA;
}

void h_arcman::set_bitdelta(const std::string&, const std::string&) {
  write_line("Set flag: BITDELTA");
  m_flags |= AF_BITDELTA;
}

void h_arcman::set_rle(const std::string&, const std::string&) {
  write_line("Set flag: RLE");
  m_flags |= AF_RLE;
}

void h_arcman::set_xor(const std::string&, const std::string& params) {
  // The pack's XOR pass takes no key: the parameter text is only echoed.
  write_line("Set flag: XOR  " + params);
  m_flags |= AF_XOR;
}

void h_arcman::list(const std::string& archive, const std::string& params) {
  std::string source = params, dir, mask;
  NextToken(source, dir, FIELD_DELIMITER, FIELD_TRIM);
  NextToken(source, mask, FIELD_DELIMITER, FIELD_TRIM);
  h_archive pack;
  if (!open_pack(pack, archive)) return;
  std::vector<std::string> names = select_names(pack, dir, mask);
  write_line("Records list:");
  for (const std::string& name : names) {
    t_archive_entry e(name, 1, 1, 4, nullptr, 7);
    pack.IsPresent(e);
    char flags[16];
    std::snprintf(flags, sizeof flags, "%x", e.flags);
    write_line(pad_left_aligned(printable(name), 20) + pad_left_aligned(printable(e.folder), 35) +
               pad_right_aligned(std::to_string(static_cast<uint32_t>(e.width)), 10) + "x" +
               pad_right_aligned(std::to_string(static_cast<uint32_t>(e.height)), 5) + "x" +
               pad_right_aligned(std::to_string(static_cast<uint32_t>(e.element_size)), 2) + " " +
               pad_right_aligned(flags, 3));
  }
}

void h_arcman::extract(const std::string& archive, const std::string& params) {
  write_line("Extract files  " + params);
  std::string source = params, dir, mask, outdir, ext;
  NextToken(source, dir, FIELD_DELIMITER, FIELD_TRIM);
  NextToken(source, mask, FIELD_DELIMITER, FIELD_TRIM);
  NextToken(source, outdir, FIELD_DELIMITER, FIELD_TRIM);
  NextToken(source, ext, FIELD_DELIMITER, FIELD_TRIM);
  // Below a folder prefix the output folder is taken inside the prefix's folder.
  if (!m_prefix.empty() && !outdir.empty() && !field_stays_inside(outdir)) {
    write_line("ERROR:Path " + printable(outdir) + " leaves its folder, skipped!");
    m_failed = true;
    return;
  }
  h_archive pack;
  if (!open_pack(pack, archive)) return;
  if (ext.empty()) ext = "exr";
  // Every file goes inside the folder extraction writes into: the output folder, or without one
  // the current folder (the prefix's), below which each record goes back to its own folder.
  const std::string root = m_prefix + outdir;
  const std::filesystem::path base =
      root.empty() ? std::filesystem::path(".") : std::filesystem::path(plat::native_path(root));
  for (const std::string& name : select_names(pack, dir, mask)) {
    t_archive_entry e(name, 1, 1, 4, nullptr, 7);
    pack.IsPresent(e);
    const std::string shown = printable(name);
    // The archive's contents never choose where outside their folder a file goes.
    const bool folder_escapes =
        outdir.empty() && (has_parent_component(e.folder) || is_absolute(e.folder) || has_control(e.folder));
    if (name.empty() || std::any_of(name.begin(), name.end(), is_separator) || has_control(name) || folder_escapes) {
      write_line("ERROR:Record " + shown + " would be written outside its folder, skipped!");
      m_failed = true;
      continue;
    }
    if (pack.IsDamaged(name)) {
      write_line("ERROR:Record " + shown + " is damaged, skipped!");
      m_failed = true;
      continue;
    }
    std::string folder = m_prefix + (outdir.empty() ? e.folder : outdir);
    if (!folder.empty() && !is_separator(folder.back())) folder += '/';
    const std::string path = folder + name + "." + ext;
    // The record's folder is made when it is missing, so a tree comes back whole; a folder that
    // turns out to lead elsewhere (through a link) is not written into.
    const std::string native = plat::native_path(path);
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(native).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (!lies_inside(parent.empty() ? std::filesystem::path(".") : parent, base)) {
      write_line("ERROR:Record " + shown + " would be written outside its folder, skipped!");
      m_failed = true;
      continue;
    }
    // The buffer is kept from record to record; it reads as zeros when the record cannot be loaded.
    try {
      m_buffer.resize(static_cast<size_t>(static_cast<uint64_t>(static_cast<uint32_t>(e.width)) *
                                          static_cast<uint32_t>(e.height) * static_cast<uint32_t>(e.element_size)));
    } catch (const std::bad_alloc&) {
      write_line("ERROR:Record " + shown + " does not fit in memory, skipped!");
      m_failed = true;
      continue;
    }
    e.data = m_buffer.data();
    if (pack.LoadData(e) != 0) std::fill(m_buffer.begin(), m_buffer.end(), 0);
    // Written beside the output path and renamed into place: a link standing there is replaced,
    // never written through.
    if (!plat::write_file_replacing(native, m_buffer.data(), m_buffer.size())) {
      write_line("ERROR:Unable to write " + printable(path) + "!");
      m_failed = true;
      continue;
    }
    write_line("Extract " + printable(path));
  }
}

void h_arcman::remove(const std::string& archive, const std::string& params) {
  write_line("Delete files  " + params);
  std::string source = params, dir, mask;
  NextToken(source, dir, FIELD_DELIMITER, FIELD_TRIM);
  NextToken(source, mask, FIELD_DELIMITER, FIELD_TRIM);
  h_archive pack;
  if (!open_pack(pack, archive)) return;
  for (const std::string& name : select_names(pack, dir, mask)) {
    t_archive_entry e(name, 1, 1, 4, nullptr, 7);
    pack.Delete(e);
    write_line("Delete " + printable(name));
  }
  // Closing the pack compacts it.
}

void h_arcman::add(const std::string& archive, const std::string& params) {
  write_line("Add files  " + params);
  h_archive pack;
  if (!open_pack(pack, archive)) return;
  m_files.clear();
  std::string folder, pattern;
  SplitPath(params, folder, pattern);
  EnumFiles(folder, pattern, this, true);
  std::vector<std::string> files;
  files.swap(m_files);
  for (const std::string& path : files) add_file(pack, path);
}

void h_arcman::add_file(h_archive& pack, const std::string& path) {
  // A file that cannot be read, or is too large for a record, is skipped.
  if (add_file_to_pack(pack, path, m_flags, m_file_bytes) == t_add_result::NOT_REGULAR)
    write_line("WARNING:File " + printable(path) + " is not a regular file, skipped!");
}

void h_arcman::optimize(const std::string& archive, const std::string&) {
  write_line("Optimize");
  h_archive pack;
  if (!open_pack(pack, archive)) return;
  pack.Optimize();
}

h_object* CreateArcman(t_create_ctx* ctx) { return new h_arcman(ctx); }

}  // namespace

REGISTER_CLASS("i_arcman", CreateArcman);
