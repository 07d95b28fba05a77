// The object manager's program caches: saving a group's objects as records and creating a
// world from them again. A cache is untrusted input; the first reason it is refused goes to the
// diagnostics sink.
#include <algorithm>
#include <unordered_map>

#include "core_result.h"
#include "h_objman.h"
#include "kernel.h"
#include "large_buffer.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"

namespace {

// A program cache larger than this is refused before it is read.
constexpr size_t MAX_CACHE_BYTES = size_t{1} << 30;
// The most objects that a cache's header makes room for in advance: past them, "all" grows.
constexpr size_t MAX_RESERVED_OBJECTS = size_t{1} << 20;

// Reads a program cache's header and the spec of its run object; false, the reason kept in the
// reader, when the bytes do not begin as a program cache does.
bool ReadCacheHead(t_bin_reader& in, t_cache_header& header, std::string& run) {
  in.read_u32(header.magic, "header");
  in.read_u32(header.version, "header");
  in.read_u32(header.count, "header");
  if (!in.ok()) return false;
  if (header.magic != CACHE_MAGIC) in.fail("not a program cache (magic word)");
  if (in.ok() && header.version > CACHE_VERSION)
    in.fail("version " + std::to_string(header.version) + " is newer than " + std::to_string(CACHE_VERSION));
  if (in.ok() && header.count == 0) in.fail("no records");
  in.read_string(run, t_bin_reader::NO_LIMIT, "run spec");
  return in.ok();
}

}  // namespace

bool ReadCacheRunSpec(std::string_view bytes, std::string* run, std::string* reason) {
  t_bin_reader in(bytes);
  t_cache_header header{};
  std::string spec;
  const bool read = ReadCacheHead(in, header, spec);
  if (run) *run = read ? spec : std::string();
  if (reason) *reason = in.error();
  return read;
}

int32_t h_objman::SaveRecords(t_msg_data* msg, t_group& group) {
  if (!msg || !msg->word[0]) return 1;
  t_bin_writer& out = *msg->Ptr<t_bin_writer>(0);
  uint32_t count = 0;
  const std::string gname = group.name;
  // The groups besides "all" that hold each object, in group-name order, gathered once: a world
  // of many owner groups saves in time proportional to its memberships. A group an object
  // joined when the world linked (a scheduler's or the window's own list) and the unnamed group
  // are not listed: the next link makes those places again, and a world saved after linking reads
  // back as the one saved before.
  std::unordered_map<const h_object*, std::string> group_lists;
  for (const auto& [other, grp] : m_groups) {
    if (other == GROUP_ALL || other.empty()) continue;
    for (const auto& [name, member] : grp.members)
      if (!member.linked && member.object->GetName() == name) group_lists[member.object].append(", ").append(other);
  }
  std::string key;
  bool first = true;
  for (;;) {
    t_group* g = FindGroup(gname);
    if (!g) break;
    auto it = first ? g->members.begin() : g->members.upper_bound(key);
    first = false;
    if (it == g->members.end()) break;
    key = it->first;
    h_object* object = it->second.object;
    if (!(object->GetFlags() & OF_CACHED)) continue;
    std::string spec = object->GetName();
    if (auto lists = group_lists.find(object); lists != group_lists.end()) spec += lists->second;
    out.write_string(spec);
    out.write_u32(object->GetFlags());
    const size_t at = out.size();
    out.write_u32(0);
    object->Message(MSG_SAVE, msg);
    out.patch_u32(at, static_cast<uint32_t>(out.size() - at - 4));
    ++count;
  }
  msg->word[1] = count;
  return 0;
}

int32_t h_objman::SaveCache(const std::string& file, const char* run_spec, const char* group) {
  t_bin_writer out;
  out.write_u32(CACHE_MAGIC);
  out.write_u32(CACHE_VERSION);
  out.write_u32(0);  // the record count, known once the objects have saved
  out.write_string(run_spec ? run_spec : "");
  t_msg_data save(reinterpret_cast<uintptr_t>(&out), 0);
  Broadcast(MSG_SAVE, &save, group);
  out.patch_u32(8, static_cast<uint32_t>(save.word[1]));
  const std::string_view bytes = out.view();
  return plat::write_file_replacing(file, bytes.data(), bytes.size()) ? 0 : 1;
}

int32_t h_objman::LoadCache(const std::string& file, std::string* run_spec, bool run, t_strings* skipped) {
  if (run) m_run_result = 0;
  try {
    return LoadRecords(file, run_spec, run, skipped);
  } catch (core::t_result r) {
    return r;
  }
}

int32_t h_objman::LoadRecords(const std::string& file, std::string* run_spec, bool run, t_strings* skipped) {
  if (file.empty()) throw core::RES_UNAVAILABLE;
  plat::t_large_bytes bytes;
  if (!plat::read_file_large(file, bytes, MAX_CACHE_BYTES)) throw core::RES_UNAVAILABLE;
  // The first reason a cache is refused goes to the diagnostics sink.
  auto refuse = [&](const std::string& reason) {
    Log("cache " + file + ": " + reason, this, 0);
    throw core::RES_FAIL;
  };
  t_bin_reader in(bytes.data(), bytes.size());
  t_cache_header header{};
  std::string spec_of_run;
  if (!ReadCacheHead(in, header, spec_of_run)) refuse(in.error());
  if (run_spec) *run_spec = spec_of_run;

  // Room in "all" for every record the file can hold (each takes at least 12 bytes), within a
  // bound, so that the index is laid out once rather than grown through every size.
  const size_t expected = std::min<size_t>({header.count, in.remaining() / 12, MAX_RESERVED_OBJECTS});
  if (m_all)
    m_all->index.reserve(m_all->index.size() + expected);
  else
    m_all_reserve = expected;
  struct t_reserve_reset {
    size_t& reserve;
    ~t_reserve_reset() { reserve = 0; }
  } reset{m_all_reserve};

  for (uint32_t i = 0; i < header.count; ++i) {
    // Said only when the record is refused or skipped: a record read well costs no text.
    auto record_name = [&] { return "record " + std::to_string(i + 1) + " of " + std::to_string(header.count); };
    std::string spec;
    uint32_t flags = 0, data_size = 0;
    std::string_view data;
    in.read_string(spec, t_bin_reader::NO_LIMIT, "spec");
    in.read_u32(flags, "flags");
    in.read_u32(data_size, "data size");
    if (in.ok() && data_size > in.remaining())
      in.fail("declares " + std::to_string(data_size) + " bytes of data, " + std::to_string(in.remaining()) + " left");
    in.read_view(data, data_size, "data");
    if (!in.ok()) refuse(record_name() + (spec.empty() ? "" : " (" + spec + ")") + ": " + in.error());
    t_bin_reader record(data);
    t_msg_create create(std::move(spec), nullptr, &record, 1);
    int32_t result = Message(MSG_CREATE, &create);
    if (result != core::RES_OK) return result;
    // The record must be read exactly.
    std::string misfit;
    if (!record.ok()) {
      misfit = record.error();
    } else if (record.position() != data_size) {
      misfit = "read " + std::to_string(record.position()) + " of " + std::to_string(data_size) + " bytes";
    }
    if (!misfit.empty()) {
      if (run || !skipped) refuse(record_name() + " (" + create.spec + "): " + misfit);
      skipped->push_back(create.spec);
    }
  }

  if (run) {
    m_cache_name = file;
    Broadcast(MSG_LINK, nullptr, GROUP_ALL);
    // The world is built: a large one's objects go onto huge pages before its first frame.
    plat::settle_heap_pages();
    if (spec_of_run.empty()) throw core::RES_FAIL;
    h_object* run_object = nullptr;
    if (FindObject(spec_of_run, &run_object) != 0 || !run_object) throw core::RES_UNAVAILABLE;
    m_run_result = run_object->Message(MSG_RUN, nullptr);
  }
  return core::RES_OK;
}
