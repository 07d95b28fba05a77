#include "h_objman.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <sstream>
#include <unordered_map>

#include "core_result.h"
#include "h_except.h"
#include "h_factory.h"
#include "log.h"
#include "process.h"
#include "streams.h"
#include "t_bin_reader.h"

namespace {

constexpr std::string_view kBlanks = " \t";
// A program cache larger than this is refused before it is read.
constexpr size_t kMaxCacheBytes = size_t{1} << 30;

std::string_view TrimBlanks(std::string_view s) {
  size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Calls fn for each group item of a spec (the text after its first ','), trimmed of blanks and
// tabs; for "all" when the spec has none. Stops early when fn returns true.
template <class F>
bool ForEachGroup(std::string_view spec, F&& fn) {
  size_t comma = spec.find(',');
  if (comma == std::string_view::npos) return fn(std::string_view(GROUP_ALL));
  std::string_view rest = spec.substr(comma + 1);
  for (;;) {
    size_t next = rest.find(',');
    if (fn(TrimBlanks(rest.substr(0, next)))) return true;
    if (next == std::string_view::npos) return false;
    rest = rest.substr(next + 1);
  }
}

std::string_view InterfacePart(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view InstancePart(std::string_view name) {
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {};
  std::string_view rest = name.substr(colon + 1);
  return rest.substr(0, rest.find(','));
}

// The full name of a spec without building a string when the spec is already one.
struct t_composed {
  std::string storage;
  std::string_view name;
  explicit t_composed(std::string_view spec) {
    size_t colon = spec.find(':');
    if (colon != std::string_view::npos && spec.find(',') == std::string_view::npos) {
      name = spec;
    } else {
      storage.append(InterfacePart(spec)).append(":").append(InstancePart(spec));
      name = storage;
    }
  }
};

}  // namespace

// ---- t_module ------------------------------------------------------------------------------

h_objman::t_module::t_module(t_module&& o) noexcept : library(o.library), factory(o.factory), owned(o.owned) {
  o.owned = 0;
}

h_objman::t_module& h_objman::t_module::operator=(t_module&& o) noexcept {
  if (this == &o) return *this;
  if (owned) plat::unload_module(library);
  library = o.library;
  factory = o.factory;
  owned = o.owned;
  o.owned = 0;
  return *this;
}

h_objman::t_module::~t_module() {
  if (owned) plat::unload_module(library);
}

// ---- construction and destruction ------------------------------------------------------------

h_objman::h_objman(const std::string& start_spec, const std::string& bin_folder)
    : i_objman(this, "i_objman:obj_man", OF_SINGLE) {
  WriteBuildFile();
  static const t_handler_entry table[] = {
      {MSG_FILE_FOUND, Handler(&h_objman::OnFileFound), 0},
      {MSG_CREATE, Handler(&h_objman::OnCreate), 0},
      {MSG_RUN, Handler(&h_objman::OnRun), 0},
  };
  AddHandlers(table, std::size(table));
  EnumFiles(bin_folder, MODULE_PATTERN, this, true);
  if (!start_spec.empty()) {
    try {
      t_msg_create create(start_spec, nullptr, nullptr, 1, 0);
      if (Message(MSG_CREATE, &create) == core::RES_OK) m_start = create.created;
    } catch (const errors::h_except& e) {
      // A class constructor failed for the user. The modules are unloaded while this constructor
      // unwinds and the exception may be an object of a module's code: a copy made here reaches
      // the caller, after the objects created so far are deleted.
      errors::h_except copy(e.GetText(), e.GetCode());
      DeleteAll();
      throw copy;
    } catch (...) {
      DeleteAll();
      throw;
    }
  }
}

void h_objman::DeleteAll() {
  Broadcast(MSG_DELETE, nullptr, GROUP_ALL);
  m_groups.clear();
}

h_objman::~h_objman() {
  DeleteAll();
  // Objects are gone; now the code they ran may go.
  m_modules.clear();
}

// ---- groups ----------------------------------------------------------------------------------

h_objman::t_group* h_objman::FindGroup(std::string_view name) {
  auto it = m_groups.find(name);
  return it == m_groups.end() ? nullptr : &it->second;
}

int32_t h_objman::AddToGroup(h_object* object, const char* group) {
  std::string_view gname = group ? group : GROUP_ALL;
  t_group* g = FindGroup(gname);
  if (!g) {
    auto [it, inserted] = m_groups.emplace(std::string(gname), t_group{});
    it->second.name = it->first;
    g = &it->second;
  }
  // One search finds both whether the name is a member and where it goes.
  const std::string& name = object->GetName();
  auto at = g->members.lower_bound(name);
  if (at != g->members.end() && at->first == name) return core::RES_UNAVAILABLE;
  g->members.emplace_hint(at, name, object);
  return core::RES_OK;
}

int32_t h_objman::FindObject(std::string_view spec, h_object** out) {
  t_composed name(spec);
  bool found = ForEachGroup(spec, [&](std::string_view gname) {
    if (out) *out = nullptr;
    t_group* g = FindGroup(gname);
    if (!g) return false;
    auto m = g->members.find(name.name);
    if (m == g->members.end()) return false;
    if (out) *out = m->second;
    return true;
  });
  return found ? 0 : 1;
}

int32_t h_objman::RemoveObject(h_object* object, const char* group) {
  try {
    std::string_view gname = group ? group : GROUP_ALL;
    t_group* g = FindGroup(gname);
    if (!g) throw core::RES_UNAVAILABLE;
    auto m = g->members.find(object->GetName());
    if (m == g->members.end() || m->second != object) throw core::RES_FAIL;
    if (gname != GROUP_ALL) {
      g->members.erase(m);
      return core::RES_OK;
    }
    // An object already on its way out (a cycle of owner groups) is not removed twice.
    if (m_removing.count(object)) throw core::RES_FAIL;
    m_removing.insert(object);
    const std::string name = object->GetName();
    // First the objects created on its behalf: the group named after it.
    if (t_group* own = FindGroup(name)) {
      own->members.erase(name);
      Broadcast(MSG_DELETE, nullptr, name.c_str());
    }
    if (object->GetFlags() & OF_SINGLE) {
      std::string iface(InterfacePart(name));
      for (auto& [mname, module] : m_modules) {
        if (!module.factory || module.factory->IncCount(iface) == 0) continue;
        module.factory->DecCount(iface);
        module.factory->DecCount(iface);
        break;
      }
    }
    for (auto& [other, grp] : m_groups) {
      if (other == GROUP_ALL) continue;
      auto it = grp.members.find(name);
      if (it != grp.members.end() && it->second == object) grp.members.erase(it);
    }
    if (t_group* all = FindGroup(GROUP_ALL)) all->members.erase(name);
    m_removing.erase(object);
    if (object == m_start) m_start = nullptr;
    delete object;
    return core::RES_OK;
  } catch (core::t_result r) {
    return r;
  }
}

int32_t h_objman::Broadcast(int32_t id, t_msg* msg, const char* group) {
  const std::string gname = group ? group : GROUP_ALL;
  t_group* g = FindGroup(gname);
  if (!g) return 2;
  if (id == MSG_DELETE) {
    while ((g = FindGroup(gname)) && !g->members.empty()) {
      auto first = g->members.begin();
      h_object* object = first->second;
      // A member that cannot be removed from the world (it is not in "all") leaves the group.
      if (RemoveObject(object, nullptr) != core::RES_OK) {
        if ((g = FindGroup(gname))) {
          auto it = g->members.find(first->first);
          if (it != g->members.end() && it->second == object) g->members.erase(it);
        }
      }
    }
    m_groups.erase(gname);
    return 0;
  }
  if (id == MSG_SAVE) return SaveRecords(AsData(msg, 2), *g);
  // Walk by name: a member may remove itself, or others, while it handles the message.
  std::string key;
  bool first = true;
  for (;;) {
    g = FindGroup(gname);
    if (!g) break;
    auto it = first ? g->members.begin() : g->members.upper_bound(key);
    first = false;
    if (it == g->members.end()) break;
    key = it->first;
    it->second->Message(id, msg);
  }
  return 0;
}

int32_t h_objman::Log(const std::string& text, h_object* sender, int32_t) {
  core::LogLine(sender ? std::string_view(sender->GetName()) : std::string_view(), text);
  return 1;
}

int32_t h_objman::AddToOwnerGroup(h_object* object, h_object* owner) {
  AddToGroup(object, owner->GetName().c_str());
  return 0;
}

// ---- names -----------------------------------------------------------------------------------

std::string& h_objman::InterfaceOf(std::string& out, std::string_view name) {
  out.assign(InterfacePart(name));
  return out;
}

std::string& h_objman::InstanceOf(std::string& out, std::string_view name) {
  out.assign(InstancePart(name));
  return out;
}

std::string& h_objman::ComposeName(std::string& out, std::string_view spec) {
  out.assign(InterfacePart(spec)).append(":").append(InstancePart(spec));
  return out;
}

bool h_objman::RemoveEmptyGroups() {
  for (auto it = m_groups.begin(); it != m_groups.end();) {
    if (it->second.members.empty() && it->first != GROUP_ALL)
      it = m_groups.erase(it);
    else
      ++it;
  }
  auto all = m_groups.find(GROUP_ALL);
  if (all != m_groups.end() && all->second.members.empty()) m_groups.erase(all);
  return ClearNameTable();
}

bool h_objman::ClearNameTable() { return m_groups.empty(); }

const std::string* h_objman::NameOf(h_object* object) { return &object->GetName(); }

bool h_objman::SameInterface(h_object* a, h_object* b) {
  if (!a || !b) return false;
  return InterfacePart(a->GetName()) == InterfacePart(b->GetName());
}

// ---- message handlers ------------------------------------------------------------------------

int32_t h_objman::OnFileFound(t_msg* msg) {
  try {
    auto* file = AsRecord<t_msg_file>(msg);
    if (!file) throw core::RES_FAIL;
    plat::t_module_handle library = plat::load_module(file->path);
    if (!library) throw core::RES_UNAVAILABLE;
    auto get_factory = reinterpret_cast<h_factory* (*)()>(plat::module_symbol(library, "GetFactory"));
    if (!get_factory) {
      plat::unload_module(library);
      throw core::RES_FAIL;
    }
    t_module module(library, get_factory());
    // A later file of the same module name replaces the earlier module.
    m_modules[file->name] = std::move(module);
    return core::RES_OK;
  } catch (core::t_result r) {
    return r;
  }
}

int32_t h_objman::OnCreate(t_msg* msg) {
  try {
    auto* create = AsRecord<t_msg_create>(msg);
    if (!create) throw core::RES_FAIL;
    h_object* object = nullptr;
    t_composed name(create->spec);
    if (t_group* all = FindGroup(GROUP_ALL)) {
      auto it = all->members.find(name.name);
      if (it != all->members.end()) object = it->second;
    }
    if (!object) {
      std::string iface(InterfacePart(create->spec));
      t_create_ctx ctx(std::string(InstancePart(create->spec)), this, create->owner, create->stream,
                       create->data_size);
      ctx.reader = create->reader;
      for (auto& [mname, module] : m_modules) {
        if (!module.factory) continue;
        object = module.factory->Create(iface, &ctx);
        if (object) break;
      }
      if (object && (object->GetFlags() & OF_TEMPORARY)) {
        object->Message(MSG_DELETE, nullptr);
        object = nullptr;
      }
      if (object) {
        // A spec without a group list names "all" alone.
        if (create->spec.find(',') != std::string::npos) {
          ForEachGroup(create->spec, [&](std::string_view g) {
            std::string gname(g);
            AddToGroup(object, gname.c_str());
            return false;
          });
        }
        AddToGroup(object, nullptr);
      }
    }
    create->created = object;
    if (!object) return core::RES_UNAVAILABLE;
    if (create->join_owner_group && create->owner && create->owner != this)
      AddToGroup(object, create->owner->GetName().c_str());
    return core::RES_OK;
  } catch (core::t_result r) {
    return r;
  }
}

int32_t h_objman::OnRun(t_msg* msg) {
  if (!m_start) throw errors::h_except_object(errors::ERR_FIND_OBJECT);
  try {
    return m_start->Message(MSG_RUN, msg);
  } catch (core::t_result) {
    throw errors::h_except_object(errors::ERR_FIND_OBJECT);
  }
}

// ---- program caches ------------------------------------------------------------------------

int32_t h_objman::SaveRecords(t_msg_data* msg, t_group& group) {
  if (!msg || !msg->word[0]) return 1;
  t_bin_stream& out = *msg->Ptr<t_bin_stream>(0);
  uint32_t count = 0;
  const std::string gname = group.name;
  // The groups besides "all" that hold each object, in group-name order, gathered once: a world
  // of many owner groups saves in time proportional to its memberships.
  std::unordered_map<const h_object*, std::string> group_lists;
  for (const auto& [other, grp] : m_groups) {
    if (other == GROUP_ALL) continue;
    for (const auto& [name, member] : grp.members)
      if (member->GetName() == name) group_lists[member].append(", ").append(other);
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
    h_object* object = it->second;
    if (!(object->GetFlags() & OF_CACHED)) continue;
    std::string spec = object->GetName();
    if (auto lists = group_lists.find(object); lists != group_lists.end()) spec += lists->second;
    WriteString(out, spec);
    WriteDword(out, object->GetFlags());
    std::streampos at = out.tellp();
    WriteDword(out, 0);
    object->Message(MSG_SAVE, msg);
    std::streampos end = out.tellp();
    out.seekp(at);
    WriteDword(out, static_cast<uint32_t>(end - at - 4));
    out.seekp(end);
    ++count;
  }
  msg->word[1] = count;
  return 0;
}

int32_t h_objman::SaveCache(const std::string& file, const char* run_spec, const char* group) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  for (int i = 0; i < 3; ++i) WriteDword(out, 0);
  WriteString(out, run_spec ? run_spec : "");
  t_msg_data save(reinterpret_cast<uintptr_t>(static_cast<t_bin_stream*>(&out)), 0);
  Broadcast(MSG_SAVE, &save, group);
  out.seekp(0);
  WriteDword(out, CACHE_MAGIC);
  WriteDword(out, CACHE_VERSION);
  WriteDword(out, static_cast<uint32_t>(save.word[1]));
  const std::string bytes = std::move(out).str();
  return plat::write_file_replacing(file, bytes.data(), bytes.size()) ? 0 : 1;
}

int32_t h_objman::LoadCache(const std::string& file, std::string* run_spec, bool run, t_strings* skipped) {
  try {
    return LoadRecords(file, run_spec, run, skipped);
  } catch (core::t_result r) {
    return r;
  }
}

int32_t h_objman::LoadRecords(const std::string& file, std::string* run_spec, bool run, t_strings* skipped) {
  if (file.empty()) throw core::RES_UNAVAILABLE;
  std::string bytes;
  if (!plat::read_file(file, bytes, kMaxCacheBytes)) throw core::RES_UNAVAILABLE;
  // The first reason a cache is refused goes to the diagnostics sink.
  auto refuse = [&](const std::string& reason) {
    Log("cache " + file + ": " + reason, this, 0);
    throw core::RES_FAIL;
  };
  t_bin_reader in(bytes);
  t_cache_header header{};
  in.read_u32(header.magic, "header");
  in.read_u32(header.version, "header");
  in.read_u32(header.count, "header");
  if (!in.ok()) refuse(in.error());
  if (header.magic != CACHE_MAGIC) refuse("not a program cache (magic word)");
  if (header.version > CACHE_VERSION) refuse("version " + std::to_string(header.version) + " is newer than " +
                                             std::to_string(CACHE_VERSION));
  if (header.count == 0) refuse("no records");

  std::string spec_of_run;
  if (!in.read_string(spec_of_run, t_bin_reader::NO_LIMIT, "run spec")) refuse(in.error());
  if (run_spec) *run_spec = spec_of_run;

  // Classes that read their saved data from a stream find it at the record's place in this one.
  std::stringstream stream(std::move(bytes), std::ios::in | std::ios::out | std::ios::binary);
  for (uint32_t i = 0; i < header.count; ++i) {
    const std::string record_name = "record " + std::to_string(i + 1) + " of " + std::to_string(header.count);
    std::string spec;
    uint32_t flags = 0, data_size = 0;
    std::string_view data;
    in.read_string(spec, t_bin_reader::NO_LIMIT, "spec");
    in.read_u32(flags, "flags");
    in.read_u32(data_size, "data size");
    if (in.ok() && data_size > in.remaining())
      in.fail("declares " + std::to_string(data_size) + " bytes of data, " + std::to_string(in.remaining()) +
              " left");
    const std::streamoff at = static_cast<std::streamoff>(in.position());
    in.read_view(data, data_size, "data");
    if (!in.ok()) refuse(record_name + (spec.empty() ? "" : " (" + spec + ")") + ": " + in.error());
    t_bin_reader record(data);
    stream.clear();
    stream.seekg(at);
    t_msg_create create(std::move(spec), nullptr, &stream, 1, data_size);
    create.reader = &record;
    int32_t result = Message(MSG_CREATE, &create);
    if (result != core::RES_OK) return result;
    // A class reads either the stream or its reader; the record must be used exactly.
    const std::streamoff now = stream.tellg();  // -1 once a constructor read past the end
    std::string misfit;
    if (now != at) {
      if (now - at != static_cast<std::streamoff>(data_size))
        misfit = now < 0 ? "read past its data" : "read " + std::to_string(now - at) + " of " +
                                                      std::to_string(data_size) + " bytes";
    } else if (!record.ok()) {
      misfit = record.error();
    } else if (record.position() != data_size) {
      misfit = "read " + std::to_string(record.position()) + " of " + std::to_string(data_size) + " bytes";
    }
    if (!misfit.empty()) {
      if (run || !skipped) refuse(record_name + " (" + create.spec + "): " + misfit);
      skipped->push_back(create.spec);
    }
  }

  if (run) {
    m_cache_name = file;
    Broadcast(MSG_LINK, nullptr, GROUP_ALL);
    if (spec_of_run.empty()) throw core::RES_FAIL;
    h_object* run_object = nullptr;
    if (FindObject(spec_of_run, &run_object) != 0 || !run_object) throw core::RES_UNAVAILABLE;
    run_object->Message(MSG_RUN, nullptr);
  }
  return core::RES_OK;
}

// ---- services --------------------------------------------------------------------------------

void h_objman::ListClasses(t_strings& out) {
  for (auto& [mname, module] : m_modules) {
    if (!module.factory) continue;
    int32_t n = module.factory->Enum(0, nullptr);
    std::string name;
    for (int32_t i = 0; i < n; ++i)
      if (module.factory->Enum(i, &name) == 1) out.push_back(name);
  }
}

void h_objman::ListGroups(t_strings& out) {
  for (const auto& [name, group] : m_groups) out.push_back(name);
}

void h_objman::ListObjects(t_strings& out, const char* group) {
  t_group* g = FindGroup(group ? group : GROUP_ALL);
  if (!g) return;
  for (const auto& [name, object] : g->members) out.push_back(name);
}

void h_objman::ListLinks(h_object* object, t_strings& out, bool critical_only) {
  for (const t_link& link : object->GetLinks())
    if (!critical_only || (link.flags & LF_CRITICAL)) out.push_back(link.target);
}

void h_objman::SetLinks(const t_strings& instances, const t_strings& interfaces, h_object* object) {
  std::vector<t_link>& links = object->GetLinks();
  if (links.size() != instances.size()) throw core::RES_FAIL;
  for (size_t i = 0; i < links.size(); ++i) {
    if (i >= interfaces.size() || InterfacePart(links[i].target) != interfaces[i]) throw core::RES_FAIL;
    links[i].target = interfaces[i] + ":" + instances[i];
  }
}

void h_objman::ListUnlinked(t_strings& out, const char* group) {
  t_group* g = FindGroup(group ? group : GROUP_ALL);
  if (!g) return;
  for (const auto& [name, object] : g->members) {
    for (const t_link& link : object->GetLinks()) {
      if (FindObject(link.target, nullptr) == 0) continue;
      std::string line = name + ", " + link.target;
      if (link.flags & LF_CRITICAL) line += ", CRITICAL";
      out.push_back(std::move(line));
    }
  }
}

void h_objman::CreateWithLinks(std::string_view spec, t_strings& failures) {
  std::deque<std::string> pending{std::string(spec)};
  std::set<std::string> done;
  while (!pending.empty()) {
    std::string name = pending.front();
    t_msg_create create(name, nullptr, nullptr, 1, 0);
    if (Message(MSG_CREATE, &create) != core::RES_OK || !create.created) {
      failures.push_back(name);
    } else {
      for (const t_link& link : create.created->GetLinks())
        if ((link.flags & LF_CRITICAL) && !link.target.empty() && !done.count(link.target))
          pending.push_back(link.target);
    }
    done.insert(name);
    pending.pop_front();
  }
}

uint32_t h_objman::GetVersion(std::string& out) {
  out = "Build " __DATE__ " " __TIME__;
  return ENGINE_VERSION;
}

void h_objman::WriteBuildFile() {
  static const char* const stages[16] = {"DEMO", "ALPHA", "BETA", "RC", "RELEASE", "SPECIAL EDITION"};
  std::string build;
  uint32_t version = GetVersion(build);
  const char* stage = stages[version & 0xF] ? stages[version & 0xF] : "";
  char head[96];
  std::snprintf(head, sizeof head, "Ferrum DID_1 engine ver %x.%x %s\n", (version >> 12) & 0xFF, (version >> 4) & 0xFF,
                stage);
  const std::string text = head + build + "\n";
  // A read-only build.txt is written all the same; the new file replaces the old one (or a link
  // standing there) by rename, so nothing is changed or written through a link.
  plat::write_file_replacing("build.txt", text.data(), text.size(), plat::t_replace_mode::WRITABLE);
}

// Starts a program from an argument vector, never through a shell: the program path, then the
// parameters as one argument (a host started so reads back exactly the command line it was
// given). "notepad" with a file shows that file to the user, as does a file that is a document
// rather than a program. Flags bit 0 keeps the process handle, which is returned; bit 1 (no new
// console) changes nothing here: a child shares the caller's terminal. The window, verb and show
// command have no meaning without a desktop. Failure is not reported beyond a null handle.
plat::t_process h_objman::Execute(const std::string& file, uint32_t flags, const std::string* parameters,
                                  plat::t_window, const std::string* folder, const std::string*, int32_t) {
  const std::string params = parameters ? *parameters : std::string();
  std::string base = plat::native_path(file);
  base = base.substr(base.find_last_of('/') + 1);
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (base == "notepad" || base == "notepad.exe") {
    if (!params.empty()) plat::open_report(params);
    return 0;
  }
  const std::string program = plat::program_path(file);
  const uint32_t attributes = plat::get_file_attributes(program);
  if (attributes != plat::FA_INVALID && attributes != plat::FA_DIRECTORY && !plat::is_executable(program)) {
    plat::open_report(program);
    return 0;
  }
  std::vector<std::string> argv{program};
  if (!params.empty()) argv.push_back(params);
  plat::t_process handle = 0;
  const bool keep = (flags & 1) != 0;
  if (!plat::start_process(argv, folder ? *folder : std::string(), keep ? &handle : nullptr)) return 0;
  return keep ? handle : 0;
}

void h_objman::GetCacheName(std::string& out) { out = m_cache_name; }
