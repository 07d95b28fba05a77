#include "h_objman.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "core_result.h"
#include "h_except.h"
#include "h_factory.h"
#include "log.h"
#include "notice.h"
#include "process.h"
#include "startup_lock.h"
#include "streams.h"
#include "utils.h"

namespace {

// Calls fn for each group item of a spec (the text after its first ','), trimmed of blanks and
// tabs; for "all" when the spec has none. Stops early when fn returns true.
template <class F>
bool ForEachGroup(std::string_view spec, F&& fn) {
  size_t comma = spec.find(',');
  if (comma == std::string_view::npos) return fn(std::string_view(GROUP_ALL));
  std::string_view rest = spec.substr(comma + 1);
  for (;;) {
    size_t next = rest.find(',');
    if (fn(Trimmed(rest.substr(0, next), " \t"))) return true;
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

// Says why a spec created nothing when no loaded module registers its class at all; a class
// that exists but declined (a single instance already alive, a failed constructor) says nothing.
void NoticeMissingClass(std::string_view spec, size_t modules, const std::function<bool(std::string_view)>& offered) {
  if (spec.find(':') == std::string_view::npos) {
    core::Notice("the spec \"" + std::string(spec) + "\" names no class (it has no ':')");
    return;
  }
  const std::string_view iface = InterfacePart(spec);
  if (offered(iface)) return;
  core::Notice("no loaded module library offers the class \"" + std::string(iface) + "\" of \"" + std::string(spec) +
               "\" (" + std::to_string(modules) + " module libraries loaded)");
}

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
      t_msg_create create(start_spec, nullptr, nullptr, 1);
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
  m_group_index.clear();
  m_groups.clear();
  m_all = nullptr;
  m_outside.clear();
}

h_objman::~h_objman() {
  DeleteAll();
  // Objects are gone; now the code they ran may go.
  m_modules.clear();
}

// ---- groups ----------------------------------------------------------------------------------

h_objman::t_group* h_objman::FindGroup(std::string_view name) {
  if (name == GROUP_ALL) return m_all;
  const auto* slot = m_group_index.lookup(name);
  return slot ? slot->value : nullptr;
}

h_object* h_objman::MemberOf(const t_group* g, std::string_view name) {
  if (!g) return nullptr;
  const auto* slot = g->index.lookup(name);
  return slot ? slot->value : nullptr;
}

std::vector<h_objman::t_slot>* h_objman::GroupsOf(h_object* object, bool make) {
  if (m_all) {
    const auto* slot = m_all->index.lookup(object->GetName());
    if (slot && slot->value == object) return &slot->at->second.groups;
  }
  if (make) return &m_outside[object];
  auto it = m_outside.find(object);
  return it == m_outside.end() ? nullptr : &it->second;
}

bool h_objman::Join(t_group& g, h_object* object) {
  auto [at, inserted] = g.members.try_emplace(object->GetName(), t_entry{object, nullptr, {}, m_linking > 0});
  if (!inserted) return false;
  g.index.insert(at, object);
  Touch(g);
  if (&g != m_all) {
    GroupsOf(object, true)->push_back(t_slot{&g, at});
    return true;
  }
  // A group named after the object may be there before it (a cache lists an object's owner group
  // in its spec, and the owner's record may come later).
  at->second.own = FindGroup(at->first);
  if (auto out = m_outside.find(object); out != m_outside.end()) {
    // Entering the world changes what the object's other groups hold for those who list them.
    at->second.groups = std::move(out->second);
    m_outside.erase(out);
    for (const t_slot& s : at->second.groups) Touch(*s.group);
  }
  return true;
}

void h_objman::PrefetchRemoval(t_members::iterator at) {
  // Far enough ahead that the lines arrive while the objects before it are removed; near enough
  // that they are still there when their turn comes.
  constexpr int AHEAD = 8;
  for (int i = 0; i < AHEAD; ++i)
    if (++at == m_all->members.end()) return;
  const t_index_key key(at->first);
  m_all->index.prefetch(key);
  __builtin_prefetch(at->second.object);
  if (const t_group* own = at->second.own) {
    m_group_index.prefetch(key.hash);
    __builtin_prefetch(own);
  }
}

void h_objman::SetOwnGroup(std::string_view name, t_group* group) {
  if (!m_all) return;
  if (const auto* slot = m_all->index.lookup(name)) slot->at->second.own = group;
}

void h_objman::Leave(t_group& g, t_members::iterator at) {
  h_object* object = at->second.object;
  if (&g == m_all) {
    if (!at->second.groups.empty()) m_outside[object] = std::move(at->second.groups);
  } else if (std::vector<t_slot>* groups = GroupsOf(object, false)) {
    for (auto s = groups->begin(); s != groups->end(); ++s) {
      if (s->group != &g) continue;
      groups->erase(s);
      break;
    }
    if (groups->empty()) m_outside.erase(object);
  }
  g.index.erase(at->first);
  g.members.erase(at);
  Touch(g);
}

void h_objman::EraseGroup(std::string_view name) {
  const t_groups::iterator* at = m_group_index.find(name);
  if (!at) return;
  const t_groups::iterator it = *at;
  t_group& g = it->second;
  while (!g.members.empty()) Leave(g, g.members.begin());
  if (&g == m_all)
    m_all = nullptr;
  else
    SetOwnGroup(it->first, nullptr);
  m_group_index.erase(it->first);
  m_groups.erase(it);
}

uint64_t h_objman::GroupStamp(const char* group) {
  const t_group* g = FindGroup(group ? group : GROUP_ALL);
  return g ? g->stamp : 0;
}

int32_t h_objman::AddToGroup(h_object* object, const char* group) {
  std::string_view gname = group ? group : GROUP_ALL;
  t_group* g = FindGroup(gname);
  if (!g) {
    auto [it, inserted] = m_groups.emplace(std::string(gname), t_group{});
    m_group_index.insert(it, &it->second);
    it->second.name = it->first;
    g = &it->second;
    if (gname == GROUP_ALL) {
      m_all = g;
      g->index.reserve(m_all_reserve);
    } else {
      SetOwnGroup(gname, g);
    }
    Touch(*g);
  }
  return Join(*g, object) ? core::RES_OK : core::RES_UNAVAILABLE;
}

int32_t h_objman::FindObject(std::string_view spec, h_object** out) {
  // The common case first: a full name without a group list is looked up in "all" as it stands.
  if (spec.find(',') == std::string_view::npos && spec.find(':') != std::string_view::npos) {
    h_object* member = MemberOf(m_all, spec);
    if (out) *out = member;
    return member ? 0 : 1;
  }
  t_composed name(spec);
  bool found = ForEachGroup(spec, [&](std::string_view gname) {
    if (out) *out = nullptr;
    h_object* member = MemberOf(FindGroup(gname), name.name);
    if (!member) return false;
    if (out) *out = member;
    return true;
  });
  return found ? 0 : 1;
}

int32_t h_objman::RemoveObject(h_object* object, const char* group) {
  try {
    std::string_view gname = group ? group : GROUP_ALL;
    t_group* g = FindGroup(gname);
    if (!g) throw core::RES_UNAVAILABLE;
    const std::string& name = object->GetName();
    // The name is hashed once for every index it is looked up in.
    const t_index_key key(name);
    const auto* m = g->index.lookup(key);
    if (!m || m->value != object) throw core::RES_FAIL;
    if (g != m_all) {
      Leave(*g, m->at);
      return core::RES_OK;
    }
    // An object already on its way out (a cycle of owner groups) is not removed twice.
    if (std::find(m_removing.begin(), m_removing.end(), object) != m_removing.end()) throw core::RES_FAIL;
    m_removing.push_back(object);
    PrefetchRemoval(m->at);
    // First the objects created on its behalf: the group named after it.
    if (t_group* own = m->at->second.own) {
      if (const auto* self = own->index.lookup(key)) Leave(*own, self->at);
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
    // Out of every group it is in, "all" last: only those are visited.
    const auto* in_all = m_all ? m_all->index.lookup(key) : nullptr;
    if (in_all && in_all->value == object) {
      const t_members::iterator entry = in_all->at;
      for (const t_slot& s : entry->second.groups) {
        s.group->index.erase(key);
        s.group->members.erase(s.at);
        Touch(*s.group);
      }
      m_all->index.erase(in_all);
      m_all->members.erase(entry);
      Touch(*m_all);
    }
    std::erase(m_removing, object);
    if (object == m_start) m_start = nullptr;
    ++m_removals;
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
      h_object* object = g->members.begin()->second.object;
      // A member that cannot be removed from the world (it is not in "all") leaves the group.
      // A failed removal changed nothing: the object is still there.
      if (RemoveObject(object, nullptr) != core::RES_OK) {
        if ((g = FindGroup(gname))) {
          const auto* at = g->index.lookup(object->GetName());
          if (at && at->value == object) Leave(*g, at->at);
        }
      }
    }
    EraseGroup(gname);
    return 0;
  }
  if (id == MSG_SAVE) return SaveRecords(AsData(msg, 2), *g);
  struct t_link_phase {
    int& depth;
    bool on;
    ~t_link_phase() {
      if (on) --depth;
    }
  } phase{m_linking, id == MSG_LINK};
  if (phase.on) ++m_linking;
  // Walk by name: a member may remove itself, or others, while it handles the message. While the
  // group's stamp stays where it was, no member joined or left, and the next one is simply the
  // next entry; otherwise it is found again after the last name handled.
  std::string key;
  const t_group* walked = nullptr;
  uint64_t stamp = 0;
  t_members::iterator it;
  for (;;) {
    g = FindGroup(gname);
    if (!g) break;
    if (!walked)
      it = g->members.begin();
    else if (g == walked && g->stamp == stamp)
      ++it;
    else
      it = g->members.upper_bound(key);
    if (it == g->members.end()) break;
    walked = g;
    stamp = g->stamp;
    key = it->first;
    it->second.object->Message(id, msg);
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
    if (it->second.members.empty() && it->first != GROUP_ALL) {
      SetOwnGroup(it->first, nullptr);
      m_group_index.erase(it->first);
      it = m_groups.erase(it);
    } else
      ++it;
  }
  if (m_all && m_all->members.empty()) EraseGroup(GROUP_ALL);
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
    std::string reason;
    plat::t_module_handle library = plat::load_module(file->path, &reason);
    if (!library) {
      core::Notice("cannot load the module library " + file->path + ": " + reason);
      throw core::RES_UNAVAILABLE;
    }
    auto get_factory = reinterpret_cast<h_factory* (*)()>(plat::module_symbol(library, "GetFactory"));
    if (!get_factory) {
      plat::unload_module(library);
      core::Notice("the library " + file->path + " is not a module: it exports no GetFactory");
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
    object = MemberOf(m_all, name.name);
    if (!object) {
      std::string iface(InterfacePart(create->spec));
      t_create_ctx ctx(std::string(InstancePart(create->spec)), this, create->owner, create->reader);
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
    if (!object) {
      NoticeMissingClass(create->spec, m_modules.size(), [this](std::string_view iface) {
        // A factory's instance count answers for every registered class, live single instances
        // included (its list of classes leaves those out): count one up and at once back down.
        const std::string name(iface);
        for (auto& [mname, module] : m_modules) {
          if (!module.factory || module.factory->IncCount(name) == 0) continue;
          module.factory->DecCount(name);
          return true;
        }
        return false;
      });
      return core::RES_UNAVAILABLE;
    }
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
  t_links& links = object->GetLinks();
  if (links.size() != instances.size()) throw core::RES_FAIL;
  for (size_t i = 0; i < links.size(); ++i) {
    if (i >= interfaces.size() || InterfacePart(links[i].target) != interfaces[i]) throw core::RES_FAIL;
    links[i].target = interfaces[i] + ":" + instances[i];
  }
}

void h_objman::ListUnlinked(t_strings& out, const char* group) {
  t_group* g = FindGroup(group ? group : GROUP_ALL);
  if (!g) return;
  for (const auto& [name, entry] : g->members) {
    for (const t_link& link : entry.object->GetLinks()) {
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
    t_msg_create create(name, nullptr, nullptr, 1);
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
  if (!plat::write_file_replacing("build.txt", text.data(), text.size(), plat::t_replace_mode::WRITABLE))
    core::Notice(std::string("cannot write build.txt in the current folder (") + std::strerror(errno) + ")");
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
  const bool keep = (flags & EXEC_KEEP_HANDLE) != 0;
  // The lock is lent only when this process holds one it may lend (the host's own).
  plat::t_inherit lent;
  const plat::t_startup_lock* lock = (flags & EXEC_LEND_STARTUP_LOCK) ? plat::t_startup_lock::lendable() : nullptr;
  if (lock) lent = {lock->descriptor(), plat::t_startup_lock::LEND_VARIABLE, lock->lend_value()};
  if (!plat::start_process(argv, folder ? *folder : std::string(), keep ? &handle : nullptr, lock ? &lent : nullptr))
    return 0;
  return keep ? handle : 0;
}

void h_objman::GetCacheName(std::string& out) { out = m_cache_name; }
