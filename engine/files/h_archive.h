// The pack archive: one file of named records, each a grid of width x height elements stored
// through the archive codec and verified by a checksum when read back.
//
// A pack grows only at its end: saving writes a new record behind the last one and leaves an
// older record of the same name in place (the later one wins when the file is read); deleting
// only marks a record; Optimize rewrites the file without marked and shadowed records.
//
// File layout (every integer a 32-bit little-endian value, every offset absolute):
//   file header, 20 bytes: "JQPK", 20, record count, first header offset, last header offset;
//   per record: text length, text, payload, then its 44-byte header: "JQRC", 44, flags,
//   text offset, payload offset, width, height, element size, stored length, checksum,
//   distance from the end of this header to the next record's header (0 in the last).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive_codec.h"

inline constexpr uint32_t ARCHIVE_FILE_MAGIC = 0x4B50514A;    // the bytes "JQPK"
inline constexpr uint32_t ARCHIVE_RECORD_MAGIC = 0x4352514A;  // the bytes "JQRC"
inline constexpr uint32_t ARCHIVE_FILE_HEADER_SIZE = 20;
inline constexpr uint32_t ARCHIVE_RECORD_HEADER_SIZE = 44;

struct t_archive_file_header {
  uint32_t magic = ARCHIVE_FILE_MAGIC;
  uint32_t size = ARCHIVE_FILE_HEADER_SIZE;
  uint32_t count = 0;
  uint32_t first = ARCHIVE_FILE_HEADER_SIZE;
  uint32_t last = 0;
};

struct t_archive_record_header {
  uint32_t magic = ARCHIVE_RECORD_MAGIC;
  uint32_t size = ARCHIVE_RECORD_HEADER_SIZE;
  uint32_t flags = AF_DELETED;
  uint32_t text_offset = 0;
  uint32_t payload_offset = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t element_size = 0;
  uint32_t stored_length = 0;
  uint32_t checksum = 0;
  uint32_t distance = 0;
};

// The caller's description of one record. The caller owns the data buffer (width x height x
// element size bytes); the archive never frees it.
struct t_archive_entry {
  void* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // When saving, the record text: a name, or a name, a comma and a folder. For lookups the bare name.
  std::string name;
  // When saving, the passes requested; IsPresent and LoadData set the passes the record used.
  uint32_t flags = 0;
  int32_t element_size = 0;
  // Set by IsPresent and LoadData from the index.
  std::string folder;

  t_archive_entry() = default;
  t_archive_entry(std::string name_, int32_t width_, int32_t height_, int32_t element_size_, void* data_,
                  uint32_t flags_)
      : data(data_), width(width_), height(height_), name(std::move(name_)), flags(flags_),
        element_size(element_size_) {}
};

struct t_archive_index_item {
  std::string name;
  std::string folder;
  uint32_t payload_offset = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t element_size = 0;
  uint32_t flags = 0;
  uint32_t stored_length = 0;
  uint32_t checksum = 0;
  uint32_t header_offset = 0;
  // The record's sizes do not fit the file it was read from: it cannot be loaded.
  bool damaged = false;
};

// Where a pack's records lie, as reading its index found them: the chain's last header and the
// end of everything its records use, so a record appended behind them overwrites none of them.
struct t_archive_layout {
  // Set when the index was read; the rest describes the file at that size.
  bool read = false;
  // Every header the file header counts was reached along the chain.
  bool whole = false;
  uint32_t count = 0;
  uint64_t last = 0;
  // The first byte behind every header of the chain (with the last one's distance) and behind the
  // text and payload of every live record.
  uint64_t used_end = 0;
  uint64_t file_size = 0;
};

class h_archive {
 public:
  h_archive();
  virtual ~h_archive();
  h_archive(const h_archive&) = delete;
  h_archive& operator=(const h_archive&) = delete;

  // 0 when the file's index was read; 1 when already open or the file is not a readable pack.
  // The name is kept either way, so a following SaveData creates the file.
  virtual int32_t Open(const std::string& file);
  // 1 when not open; otherwise compacts when a record was deleted, empties the index, 0.
  virtual int32_t Close();
  // Appends the entry as a new record (creating the file when the archive is not open). The
  // index is not updated until the archive is opened again. 0, or 1 on failure.
  virtual int32_t SaveData(const t_archive_entry& entry);
  // Reads the named record into the entry's buffer. 0 loaded; 1 absent, other dimensions (the
  // entry then holds the stored ones) or the file cannot be read. Throws errors::h_except_gener
  // with ERR_LEVEL_CRC when the record is damaged or its data fail the checksum.
  virtual int32_t LoadData(t_archive_entry& entry);
  // 0 indexed with the entry's dimensions; 1 indexed with others (copied into the entry); 2
  // absent. When indexed, the entry also receives the record's folder and flags.
  virtual int32_t IsPresent(t_archive_entry& entry);
  // Appends the indexed names (ascending) whose folder and the prefix agree, ignoring ASCII
  // case, over the shorter of the two; every name with a null prefix.
  virtual int32_t List(std::vector<std::string>& out, const std::string* prefix);
  // Rewrites the file without deleted and shadowed records beside the old one, renames it over
  // the old one and opens it again. 0, or 1 when it could not (the old file is then unchanged).
  virtual int32_t Optimize();
  // Marks the named record deleted in the file and drops it from the index. 0, or 1.
  virtual int32_t Delete(t_archive_entry& entry);

  std::string GetFileName() const { return m_file; }
  bool IsOpen() const { return m_open; }
  // True for an indexed record whose stored sizes do not fit its file (LoadData refuses it).
  bool IsDamaged(const std::string& name) const;

  // The start and step of the XOR pass: a setting of the pack, the same for saving and loading.
  const t_xor_keys& GetXorKeys() const { return m_keys; }
  void SetXorKeys(const t_xor_keys& keys) { m_keys = keys; }

  // 0xFFFFFFFF plus every byte, with the carry out of bit 31 added back in.
  static uint32_t Checksum(const void* data, size_t size);
  // Reads the index of a pack file; false when it cannot be opened or read as a pack (the
  // items read before the failure stay in the index). Where given, the layout receives where the
  // records lie.
  static bool ReadIndex(const std::string& file, std::map<std::string, t_archive_index_item>& index,
                        t_archive_layout* layout = nullptr);
  // Whether the file reads as a pack whose chain of records is whole, so a record can be
  // appended to it; false for a missing file, a damaged header or a pack cut short.
  static bool IsWhole(const std::string& file);

 private:
  int32_t CreateWith(const t_archive_entry& entry);
  int32_t Append(const t_archive_entry& entry);
  bool Compact();

  std::map<std::string, t_archive_index_item> m_index;
  bool m_open = false;
  uint32_t m_mask = AF_CODEC_MASK;
  std::string m_file;
  bool m_compact = false;
  t_xor_keys m_keys;
  // Payloads are coded in here; kept between records, so its memory is reused.
  t_byte_buffer m_work;
  // Where the open pack's records lie: read on opening, moved on by each record appended.
  t_archive_layout m_layout;
};

// Splits a record text at its first comma into name and folder (the folder ends at a second
// comma); both are trimmed of blanks and tabs.
void SplitRecordText(const std::string& text, std::string& name, std::string& folder);
