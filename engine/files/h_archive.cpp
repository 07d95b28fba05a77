#include "h_archive.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "byte_order.h"
#include "core_result.h"
#include "h_except.h"
#include "kernel.h"
#include "log.h"
#include "utils.h"

namespace {

constexpr uint64_t MAX_OFFSET = 0xFFFFFFFFu;

// A raw binary file with 64-bit positions, written without buffering, so that what a failed
// write leaves can be cut off again; closed by its destructor.
class t_raw_file {
 public:
  // Opens an existing file for reading, or for reading and writing. A pipe is never waited on.
  t_raw_file(const std::string& path, bool writable)
      : m_fd(::open(plat::native_path(path).c_str(), (writable ? O_RDWR : O_RDONLY | O_NONBLOCK) | O_CLOEXEC)) {}
  // Takes over an open descriptor.
  explicit t_raw_file(int fd) : m_fd(fd) {}
  ~t_raw_file() {
    if (m_fd >= 0) ::close(m_fd);
  }
  t_raw_file(const t_raw_file&) = delete;
  t_raw_file& operator=(const t_raw_file&) = delete;

  explicit operator bool() const { return m_fd >= 0; }
  int fd() const { return m_fd; }

  uint64_t size() const {
    struct stat st;
    return fstat(m_fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  // Reads up to n bytes at pos; returns how many were read.
  size_t read_at(uint64_t pos, void* out, size_t n) {
    size_t done = 0;
    while (done < n) {
      if (pos + done > static_cast<uint64_t>(INT64_MAX)) break;
      ssize_t r = ::pread(m_fd, static_cast<char*>(out) + done, n - done, static_cast<off_t>(pos + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  }
  bool write_at(uint64_t pos, const void* data, size_t n) {
    if (pos > static_cast<uint64_t>(INT64_MAX) - n) return false;
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(m_fd, static_cast<const char*>(data) + done, n - done, static_cast<off_t>(pos + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += static_cast<size_t>(r);
    }
    m_pos = pos + n;
    return true;
  }
  // Writes behind the last write.
  bool write(const void* data, size_t n) { return n == 0 || write_at(m_pos, data, n); }
  // Cuts the file back to a size.
  bool truncate(uint64_t size) { return ::ftruncate(m_fd, static_cast<off_t>(size)) == 0; }
  // Closes; false when the system reports a failed write.
  bool close() {
    int r = ::close(m_fd);
    m_fd = -1;
    return r == 0;
  }

 private:
  int m_fd;
  uint64_t m_pos = 0;
};

// The headers as their bytes: consecutive little-endian words.
template <class T>
void to_bytes(const T& h, uint8_t* out) {
  static_assert(sizeof(T) % 4 == 0);
  uint32_t w[sizeof(T) / 4];
  std::memcpy(w, &h, sizeof h);
  for (size_t i = 0; i < sizeof(T) / 4; ++i) StoreLe32(out + 4 * i, w[i]);
}

// Reads a header over its blank form: the bytes the file does not supply keep the blank values.
template <class T>
T read_header(t_raw_file& f, uint64_t pos) {
  static_assert(sizeof(T) == 20 || sizeof(T) == 44);
  T h;
  uint8_t raw[sizeof(T)];
  to_bytes(h, raw);
  f.read_at(pos, raw, sizeof raw);
  uint32_t w[sizeof(T) / 4];
  for (size_t i = 0; i < sizeof(T) / 4; ++i) w[i] = LoadLe32(raw + 4 * i);
  std::memcpy(&h, w, sizeof h);
  return h;
}

template <class T>
bool write_header(t_raw_file& f, uint64_t pos, const T& h) {
  uint8_t raw[sizeof(T)];
  to_bytes(h, raw);
  return f.write_at(pos, raw, sizeof raw);
}

bool good_file_header(const t_archive_file_header& h) {
  return h.magic == ARCHIVE_FILE_MAGIC && h.size == ARCHIVE_FILE_HEADER_SIZE;
}

bool good_record_header(const t_archive_record_header& h) {
  return h.magic == ARCHIVE_RECORD_MAGIC && h.size == ARCHIVE_RECORD_HEADER_SIZE;
}

// Width x height x element size in 64 bits; false when it does not fit.
bool grid_bytes(uint64_t width, uint64_t height, uint64_t element_size, uint64_t* out) {
  uint64_t n;
  return !__builtin_mul_overflow(width, height, &n) && !__builtin_mul_overflow(n, element_size, out);
}

// Whether a record's sizes fit the file that holds it: the header, the payload and the decoded
// size that the payload can yield. Only such records are ever decoded.
bool record_fits(const t_archive_record_header& h, uint64_t header_offset, uint64_t file_size) {
  if (header_offset + ARCHIVE_RECORD_HEADER_SIZE > file_size) return false;
  if (static_cast<uint64_t>(h.payload_offset) + h.stored_length > file_size) return false;
  if (h.width > INT32_MAX || h.height > INT32_MAX || h.element_size > INT32_MAX) return false;
  uint64_t bytes;
  if (!grid_bytes(h.width, h.height, h.element_size, &bytes)) return false;
  if (h.stored_length == 0) return bytes == 0;
  if (!(h.flags & AF_RLE)) return bytes == h.stored_length;  // the other passes keep the size
  uint64_t es = h.element_size;
  if (es != 1 && es != 2 && es != 4) return false;
  // The most a run-coded payload can yield: the value twice and a length for 65535 elements.
  uint64_t groups = h.stored_length / (2 * es + 2) + 1;
  return bytes <= groups * 65535 * es;
}

// A record's text: its length at the text offset, then its bytes, checked against the file.
bool read_text(t_raw_file& f, uint64_t offset, uint64_t file_size, std::string& text) {
  uint8_t len_raw[4];
  if (offset + 4 > file_size || f.read_at(offset, len_raw, 4) != 4) return false;
  uint32_t len = LoadLe32(len_raw);
  if (offset + 4 + len > file_size) return false;
  text.assign(len, '\0');
  return len == 0 || f.read_at(offset + 4, text.data(), len) == len;
}

uint8_t lower_ascii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Gives a new file the permission bits of the file it replaces; a new pack may be read by
// everyone and written by its owner.
bool keep_mode(int fd, const std::string& target) {
  struct stat st;
  mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  return fchmod(fd, mode) == 0;
}

// Removes what an interrupted compaction of an earlier version left under the fixed name
// "<pack>_". A link standing there is removed itself, never followed.
void remove_stale_compaction(const std::string& pack) { ::unlink((pack + "_").c_str()); }

// The layout of a pack just written here: a whole chain of count headers whose last one, at
// header_offset, ends the file and everything its records use.
t_archive_layout layout_ending_with(uint32_t count, uint64_t header_offset) {
  const uint64_t end = header_offset + ARCHIVE_RECORD_HEADER_SIZE;
  return t_archive_layout{true, true, count, header_offset, end, end};
}

[[noreturn]] void throw_damaged() { throw errors::h_except_gener(errors::ERR_LEVEL_CRC); }

// The payload of an entry: encoded into the buffer, or the entry's own bytes when no pass applies.
struct t_payload {
  t_byte_buffer& buffer;
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint32_t flags = 0;
  uint32_t checksum = 0;
};

// The header of a new record whose name text starts at text_offset and payload at payload_offset
// (both checked against the format's largest offset by the caller).
t_archive_record_header record_header(const t_archive_entry& entry, const t_payload& p, uint64_t text_offset,
                                      uint64_t payload_offset) {
  t_archive_record_header rh;
  rh.flags = p.flags;
  rh.text_offset = static_cast<uint32_t>(text_offset);
  rh.payload_offset = static_cast<uint32_t>(payload_offset);
  rh.width = static_cast<uint32_t>(entry.width);
  rh.height = static_cast<uint32_t>(entry.height);
  rh.element_size = static_cast<uint32_t>(entry.element_size);
  rh.stored_length = static_cast<uint32_t>(p.size);
  rh.checksum = p.checksum;
  rh.distance = 0;
  return rh;
}

bool make_payload(const t_archive_entry& e, uint32_t requested, uint32_t mask, const t_xor_keys& keys, t_payload& p) {
  if (e.width < 0 || e.height < 0 || e.element_size < 0) return false;
  uint64_t bytes;
  if (!grid_bytes(static_cast<uint64_t>(e.width), static_cast<uint64_t>(e.height),
                  static_cast<uint64_t>(e.element_size), &bytes) ||
      bytes > MAX_OFFSET)
    return false;
  const uint8_t* data = static_cast<const uint8_t*>(e.data);
  uint64_t n = static_cast<uint64_t>(e.width) * static_cast<uint64_t>(e.height);
  p.checksum = h_archive::Checksum(data, data ? static_cast<size_t>(bytes) : 0);
  uint32_t applied = mask & requested;
  if (!data || applied == 0) {
    p.flags = applied;
    p.data = data;
    p.size = data ? static_cast<size_t>(bytes) : 0;
    return true;
  }
  p.flags = Encode(data, n, static_cast<uint32_t>(e.element_size), requested, mask, keys, p.buffer);
  p.data = p.buffer.data();
  p.size = p.buffer.size();
  return p.size <= MAX_OFFSET;
}

}  // namespace

void SplitRecordText(const std::string& text, std::string& name, std::string& folder) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) {
    name = std::string(Trimmed(text, " \t"));
    folder.clear();
    return;
  }
  name = std::string(Trimmed(std::string_view(text).substr(0, comma), " \t"));
  size_t second = text.find(',', comma + 1);
  folder = std::string(Trimmed(
      std::string_view(text).substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1),
      " \t"));
}

uint32_t h_archive::Checksum(const void* data, size_t size) {
  // Adding with the carry added back in is addition modulo 2^32 - 1, where the start value
  // 0xFFFFFFFF stands for zero and the sum never becomes 0: so the plain sum of the bytes,
  // reduced modulo 2^32 - 1, with 0 shown as 0xFFFFFFFF.
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t sum = 0;
  if (p)
    for (size_t i = 0; i < size; ++i) sum += p[i];
  uint32_t r = static_cast<uint32_t>(sum % 0xFFFFFFFFu);
  return r == 0 ? 0xFFFFFFFFu : r;
}

h_archive::h_archive() = default;

h_archive::~h_archive() {
  // A compaction that fails here keeps the old file; nothing may leave a destructor.
  try {
    Close();
  } catch (...) {}
}

bool h_archive::ReadIndex(const std::string& file, std::map<std::string, t_archive_index_item>& index,
                          t_archive_layout* layout) {
  index.clear();
  if (layout) *layout = t_archive_layout{};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plat::native_path(file), ec)) return false;
  t_raw_file f(file, false);
  if (!f) return false;
  // The reason a file is not taken as a pack goes to the diagnostics sink.
  auto refuse = [&](const std::string& reason) {
    if (core::LogEnabled()) core::LogLine("h_archive", "pack " + file + ": " + reason);
    return false;
  };
  uint64_t file_size = f.size();
  // A file shorter than its header is not a pack (so an empty file is replaced by the next save).
  if (file_size < ARCHIVE_FILE_HEADER_SIZE)
    return refuse(std::to_string(file_size) + " bytes, shorter than the pack header");
  auto fh = read_header<t_archive_file_header>(f, 0);
  if (!good_file_header(fh)) return refuse("not a pack (header magic or size)");
  bool damage_logged = false;
  uint64_t pos = fh.first;
  t_archive_layout found;
  found.used_end = ARCHIVE_FILE_HEADER_SIZE;
  for (uint32_t i = 0; i < fh.count; ++i) {
    // Headers wholly past the end of the file stay blank: deleted, so the rest is skipped.
    if (pos >= file_size) break;
    auto rh = read_header<t_archive_record_header>(f, pos);
    found.count = i + 1;
    found.last = pos;
    // A distance that points past the end of the file (a damaged last header) claims no bytes
    // beyond it: what lies past the file is not the pack's.
    found.used_end = std::max(
        found.used_end, std::min(pos + ARCHIVE_RECORD_HEADER_SIZE + static_cast<uint64_t>(rh.distance), file_size));
    const std::string record = "record " + std::to_string(i + 1) + " at " + std::to_string(pos);
    if (!good_record_header(rh)) return refuse(record + ": not a record header");
    if (!(rh.flags & AF_DELETED)) {
      std::string text;
      t_archive_index_item item;
      if (!read_text(f, rh.text_offset, file_size, text)) return refuse(record + ": its name lies outside the file");
      // A record's text and payload may lie anywhere in the file, even behind the last header.
      found.used_end = std::max({found.used_end, static_cast<uint64_t>(rh.text_offset) + 4 + text.size(),
                                 std::min(static_cast<uint64_t>(rh.payload_offset) + rh.stored_length, file_size)});
      SplitRecordText(text, item.name, item.folder);
      item.damaged = !record_fits(rh, pos, file_size);
      if (item.damaged && !damage_logged) {
        // The first damaged record is named; loading it reports the damage to the caller.
        damage_logged = true;
        refuse(record + " (" + item.name + "): its sizes do not fit the file, damaged");
      }
      item.payload_offset = rh.payload_offset;
      item.width = rh.width;
      item.height = rh.height;
      item.element_size = rh.element_size;
      item.flags = rh.flags;
      item.stored_length = rh.stored_length;
      item.checksum = rh.checksum;
      item.header_offset = static_cast<uint32_t>(pos);
      std::string key = item.name;
      index.insert_or_assign(std::move(key), std::move(item));
    }
    pos += ARCHIVE_RECORD_HEADER_SIZE + static_cast<uint64_t>(rh.distance);
  }
  found.read = true;
  found.whole = found.count == fh.count;
  found.file_size = file_size;
  if (layout) *layout = found;
  // Bytes past the last record are an append that did not finish (its writer was killed): they
  // belong to no record, and the next record stored takes their place.
  if (fh.count > 0 && found.used_end < file_size && core::LogEnabled())
    core::LogLine("h_archive",
                  "pack " + file + ": " + std::to_string(file_size - found.used_end) +
                      " bytes after its last record belong to no record; the next record stored reclaims them");
  return true;
}

bool h_archive::IsWhole(const std::string& file) {
  std::map<std::string, t_archive_index_item> index;
  t_archive_layout layout;
  if (!ReadIndex(file, index, &layout) || !layout.whole) return false;
  t_raw_file f(file, false);
  if (!f) return false;
  const uint64_t file_size = f.size();
  const auto fh = read_header<t_archive_file_header>(f, 0);
  if (fh.count == 0 || static_cast<uint64_t>(fh.last) + ARCHIVE_RECORD_HEADER_SIZE > file_size) return false;
  const auto last = read_header<t_archive_record_header>(f, fh.last);
  return layout.last == fh.last && good_record_header(last) && last.distance == 0;
}

int32_t h_archive::Open(const std::string& file) {
  if (m_open) return core::RES_FAIL;
  m_file = file;
  m_open = ReadIndex(m_file, m_index, &m_layout);
  return m_open ? core::RES_OK : core::RES_FAIL;
}

int32_t h_archive::Close() {
  if (!m_open) return core::RES_FAIL;
  if (m_compact) Optimize();
  m_open = false;
  m_index.clear();
  m_layout = t_archive_layout{};
  return core::RES_OK;
}

int32_t h_archive::SaveData(const t_archive_entry& entry) { return m_open ? Append(entry) : CreateWith(entry); }

int32_t h_archive::CreateWith(const t_archive_entry& entry) {
  if (m_file.empty()) return core::RES_FAIL;
  // A file of this name that is not a readable pack is someone's data: it is never replaced.
  std::error_code ec;
  std::string path = plat::native_path(m_file);
  if (std::filesystem::exists(path, ec)) {
    std::map<std::string, t_archive_index_item> probe;
    if (!std::filesystem::is_regular_file(path, ec)) return core::RES_FAIL;
    if (std::filesystem::file_size(path, ec) != 0 && !ReadIndex(m_file, probe)) return core::RES_FAIL;
  }
  t_payload p{m_work};
  if (!make_payload(entry, entry.flags, m_mask, m_keys, p)) return core::RES_FAIL;
  uint64_t text_offset = ARCHIVE_FILE_HEADER_SIZE;
  uint64_t payload_offset = text_offset + 4 + entry.name.size();
  uint64_t header_offset = payload_offset + p.size;
  if (header_offset + ARCHIVE_RECORD_HEADER_SIZE > MAX_OFFSET) return core::RES_FAIL;

  const t_archive_record_header rh = record_header(entry, p, text_offset, payload_offset);
  t_archive_file_header fh;
  fh.count = 1;
  fh.first = fh.last = static_cast<uint32_t>(header_offset);

  // The whole file is written beside the old one under a name of its own and renamed over it,
  // keeping its permissions. A pack given through a link is rewritten where it lies.
  const std::string target = plat::resolve_links(path);
  std::string temp;
  t_raw_file f(plat::create_temp_beside(target, temp));
  if (!f) return core::RES_FAIL;
  uint8_t len_raw[4];
  StoreLe32(len_raw, static_cast<uint32_t>(entry.name.size()));
  bool ok = write_header(f, 0, fh) && f.write(len_raw, 4) && f.write(entry.name.data(), entry.name.size()) &&
            f.write(p.data, p.size) && write_header(f, header_offset, rh) && keep_mode(f.fd(), target) &&
            plat::commit_temp(f.fd(), temp, target);
  if (!f.close() || !ok) {
    ::unlink(temp.c_str());
    return core::RES_FAIL;
  }
  m_open = true;
  m_layout = layout_ending_with(1, header_offset);
  return core::RES_OK;
}

int32_t h_archive::Append(const t_archive_entry& entry) {
  uint32_t attributes = plat::get_file_attributes(m_file);
  if (attributes != plat::FA_NORMAL && attributes != plat::FA_INVALID)
    plat::set_file_attributes(m_file, plat::FA_NORMAL);
  t_raw_file f(m_file, true);
  if (!f) return core::RES_FAIL;
  uint64_t file_size = f.size();
  auto fh = read_header<t_archive_file_header>(f, 0);
  if (!good_file_header(fh)) return core::RES_FAIL;
  // An appended record never uses the bit-delta pass; only the first record of a file can.
  t_payload p{m_work};
  if (!make_payload(entry, entry.flags & ~AF_BITDELTA, m_mask, m_keys, p)) return core::RES_FAIL;
  if (fh.count == 0 || fh.count == 0xFFFFFFFFu) return core::RES_FAIL;
  if (static_cast<uint64_t>(fh.last) + ARCHIVE_RECORD_HEADER_SIZE > file_size) return core::RES_FAIL;
  auto last = read_header<t_archive_record_header>(f, fh.last);
  if (!good_record_header(last)) return core::RES_FAIL;
  // The new record goes behind everything the pack's records use, and is linked behind the
  // header the chain ends with. What the last open or append found holds while the file is as it
  // left it; otherwise the index is read again.
  if (!(m_layout.read && m_layout.count == fh.count && m_layout.last == fh.last && m_layout.file_size == file_size)) {
    std::map<std::string, t_archive_index_item> index;
    if (!ReadIndex(m_file, index, &m_layout)) return core::RES_FAIL;
  }
  // A chain that ends short of the header the file names last, or elsewhere, cannot be extended
  // without cutting records off it.
  if (!m_layout.whole || m_layout.last != fh.last) return core::RES_FAIL;

  // The new record never starts past the end of the file: a last header whose distance points
  // beyond it is damaged, and following it would grow the pack by gigabytes of nothing.
  uint64_t text_offset =
      std::max(std::min(static_cast<uint64_t>(fh.last) + ARCHIVE_RECORD_HEADER_SIZE + last.distance, file_size),
               m_layout.used_end);
  uint64_t payload_offset = text_offset + 4 + entry.name.size();
  uint64_t header_offset = payload_offset + p.size;
  if (header_offset + ARCHIVE_RECORD_HEADER_SIZE > MAX_OFFSET) return core::RES_FAIL;

  const t_archive_record_header rh = record_header(entry, p, text_offset, payload_offset);
  uint8_t len_raw[4];
  StoreLe32(len_raw, static_cast<uint32_t>(entry.name.size()));
  // A failed append (a full disk) leaves the file as it was: cut back to its old end.
  if (!f.write_at(text_offset, len_raw, 4) || !f.write(entry.name.data(), entry.name.size()) ||
      !f.write(p.data, p.size) || !write_header(f, header_offset, rh)) {
    f.truncate(file_size);
    return core::RES_FAIL;
  }
  // The new record is linked in only once it is whole: first the chain, then the count. A
  // crash before the count is written leaves the old pack readable as it was.
  const t_archive_record_header old_last = last;
  const t_archive_file_header old_file = fh;
  last.distance = static_cast<uint32_t>(header_offset - fh.last - ARCHIVE_RECORD_HEADER_SIZE);
  fh.count += 1;
  fh.last = static_cast<uint32_t>(header_offset);
  if (!write_header(f, old_file.last, last) || !write_header(f, 0, fh)) {
    write_header(f, old_file.last, old_last);
    write_header(f, 0, old_file);
    f.truncate(file_size);
    return core::RES_FAIL;
  }
  // Bytes an unfinished append left past the new record go: the pack ends with its last record.
  const uint64_t end = header_offset + ARCHIVE_RECORD_HEADER_SIZE;
  if (file_size > end) f.truncate(end);
  m_layout = layout_ending_with(fh.count, header_offset);
  return f.close() ? core::RES_OK : core::RES_FAIL;
}

int32_t h_archive::IsPresent(t_archive_entry& entry) {
  auto it = m_index.find(entry.name);
  if (it == m_index.end()) return 2;
  const t_archive_index_item& item = it->second;
  int32_t result = 0;
  if (static_cast<uint32_t>(entry.width) != item.width || static_cast<uint32_t>(entry.height) != item.height ||
      static_cast<uint32_t>(entry.element_size) != item.element_size) {
    entry.width = static_cast<int32_t>(item.width);
    entry.height = static_cast<int32_t>(item.height);
    entry.element_size = static_cast<int32_t>(item.element_size);
    result = 1;
  }
  entry.folder = item.folder;
  entry.flags = item.flags;
  return result;
}

bool h_archive::IsDamaged(const std::string& name) const {
  auto it = m_index.find(name);
  return it != m_index.end() && it->second.damaged;
}

int32_t h_archive::LoadData(t_archive_entry& entry) {
  if (IsPresent(entry) != 0) return core::RES_FAIL;
  const t_archive_index_item& item = m_index.find(entry.name)->second;
  // Damage ends the load with the exception the host reports; its reason goes to the sink.
  auto damaged = [&](const char* why) {
    if (core::LogEnabled()) core::LogLine("h_archive", "pack " + m_file + ": record " + entry.name + ": " + why);
    throw_damaged();
  };
  if (item.damaged) damaged("its sizes do not fit the file");
  t_raw_file f(m_file, false);
  if (!f) return core::RES_FAIL;
  uint64_t n = static_cast<uint64_t>(item.width) * item.height;
  uint64_t bytes = n * item.element_size;
  uint8_t* out = static_cast<uint8_t*>(entry.data);
  if (out && item.stored_length) {
    // Without run-length coding the payload is read straight into the caller's buffer and undone
    // there (the index checked that it has the grid's size); with it, into the work buffer the
    // runs expand from.
    uint8_t* stored = out;
    if (item.flags & AF_RLE) {
      m_work.resize(item.stored_length);
      stored = m_work.data();
    }
    if (f.read_at(item.payload_offset, stored, item.stored_length) != item.stored_length) damaged("payload cut short");
    if (!DecodeStored(stored, item.stored_length, out, n, item.element_size, item.flags, m_keys))
      damaged("payload does not decode");
  }
  if (Checksum(out, out ? static_cast<size_t>(bytes) : 0) != item.checksum) damaged("checksum does not match");
  return core::RES_OK;
}

int32_t h_archive::List(std::vector<std::string>& out, const std::string* prefix) {
  for (const auto& [name, item] : m_index) {
    bool match = prefix == nullptr;
    if (!match) {
      size_t n = std::min(prefix->size(), item.folder.size());
      match = true;
      for (size_t i = 0; i < n && match; ++i)
        match = lower_ascii(static_cast<uint8_t>((*prefix)[i])) == lower_ascii(static_cast<uint8_t>(item.folder[i]));
    }
    if (match) out.push_back(name);
  }
  return core::RES_OK;
}

int32_t h_archive::Delete(t_archive_entry& entry) {
  auto it = m_index.find(entry.name);
  if (it == m_index.end()) return core::RES_FAIL;
  t_raw_file f(m_file, true);
  if (!f) return core::RES_FAIL;
  uint8_t raw[ARCHIVE_RECORD_HEADER_SIZE];
  if (f.read_at(it->second.header_offset, raw, sizeof raw) != sizeof raw) return core::RES_FAIL;
  if (LoadLe32(raw) != ARCHIVE_RECORD_MAGIC) return core::RES_FAIL;
  StoreLe32(raw + 8, LoadLe32(raw + 8) | AF_DELETED);
  if (!f.write_at(it->second.header_offset, raw, sizeof raw) || !f.close()) return core::RES_FAIL;
  m_index.erase(it);
  m_compact = true;
  return core::RES_OK;
}

int32_t h_archive::Optimize() {
  m_compact = false;
  Close();
  if (Open(m_file) != 0) return core::RES_FAIL;
  return Compact() ? core::RES_OK : core::RES_FAIL;
}

// Copies every live record into a new file beside the pack and renames that over it. Any record
// that cannot be carried over unchanged stops the compaction and leaves the old file as it was.
// A pack given through a link is rewritten where it lies; the link stays.
bool h_archive::Compact() {
  const std::string target = plat::resolve_links(m_file);
  remove_stale_compaction(target);
  std::string temp;
  // The name is taken at once, so nobody else's file can stand there; its descriptor stays open
  // until the end, so the file is known to be in use (its lock held) while it is written by name.
  struct t_held {
    int fd;
    ~t_held() {
      if (fd >= 0) ::close(fd);
    }
  } held{plat::create_temp_beside(target, temp)};
  if (held.fd < 0) return false;
  bool complete = true;
  bool written = false;
  {
    h_archive out;
    out.m_file = temp;
    out.m_keys = m_keys;
    try {
      t_byte_buffer buffer;
      for (const auto& [name, item] : m_index) {
        if (item.damaged) {
          complete = false;
          break;
        }
        buffer.resize(static_cast<size_t>(static_cast<uint64_t>(item.width) * item.height * item.element_size));
        t_archive_entry e(name, static_cast<int32_t>(item.width), static_cast<int32_t>(item.height),
                          static_cast<int32_t>(item.element_size), buffer.data(), 0);
        if (LoadData(e) != 0) {
          complete = false;
          break;
        }
        if (!e.folder.empty()) e.name += ", " + e.folder;
        if (out.SaveData(e) != 0) {
          complete = false;
          break;
        }
        written = true;
      }
    } catch (...) {
      ::unlink(temp.c_str());
      throw;
    }
    out.m_open = false;
    out.m_index.clear();
  }
  if (!complete) {
    ::unlink(temp.c_str());
    return false;
  }
  Close();
  if (!written) {
    // Every record was deleted: no pack is left.
    ::unlink(temp.c_str());
    ::unlink(target.c_str());
    Open(m_file);
    return true;
  }
  // The new pack keeps the old one's permissions; it is on the disk before the rename replaces
  // the old one in one step.
  t_raw_file f(temp, false);
  bool ok = f && keep_mode(f.fd(), target) && plat::commit_temp(f.fd(), temp, target);
  f.close();
  if (!ok) ::unlink(temp.c_str());
  Open(m_file);
  return ok;
}
