// The object manager: loads the module libraries of a bin folder, creates objects by name through
// their factories, keeps them in named groups, links, broadcasts, saves and loads program caches,
// and on destruction deletes every object before it unloads the modules.
//
// It has no lock: objects and their manager are only reached from the host's thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "i_objman.h"
#include "kernel.h"
#include "t_name_index.h"

class h_factory;

// Header of a program cache file.
struct t_cache_header {
  uint32_t magic;    // "PRCA"
  uint32_t version;  // 256; readers accept any value up to it
  uint32_t count;    // records; readers reject 0
};
inline constexpr uint32_t CACHE_MAGIC = 0x41435250;  // the bytes "PRCA"
inline constexpr uint32_t CACHE_VERSION = 256;

// The spec of the object a program cache runs, read from the cache's first bytes (its header and
// run spec suffice; the records need not follow). False, run emptied and the reason given, when
// the bytes do not begin as a program cache that LoadCache would read: magic word, a version up
// to CACHE_VERSION, a record count above 0, then the run spec.
bool ReadCacheRunSpec(std::string_view bytes, std::string* run, std::string* reason);

// The engine's version word: major 1, minor 3, release stage 4 ("RELEASE").
inline constexpr uint32_t ENGINE_VERSION = 0x1034;

// The pattern of module library files in the bin folder.
inline constexpr const char* MODULE_PATTERN = "*.so";

class h_objman final : public i_objman {
 public:
  h_objman(const std::string& start_spec, const std::string& bin_folder);
  ~h_objman() override;

  int32_t AddToGroup(h_object* object, const char* group) override;
  int32_t FindObject(std::string_view spec, h_object** out) override;
  int32_t RemoveObject(h_object* object, const char* group) override;
  int32_t Broadcast(int32_t id, t_msg* msg, const char* group) override;
  int32_t SaveCache(const std::string& file, const char* run_spec, const char* group) override;
  int32_t LoadCache(const std::string& file, std::string* run_spec, bool run, t_strings* skipped) override;
  int32_t LastRunResult() override { return m_run_result; }
  int32_t Log(const std::string& text, h_object* sender, int32_t level) override;
  int32_t AddToOwnerGroup(h_object* object, h_object* owner) override;
  void ListClasses(t_strings& out) override;
  void ListGroups(t_strings& out) override;
  void ListObjects(t_strings& out, const char* group) override;
  std::string& InterfaceOf(std::string& out, std::string_view name) override;
  std::string& InstanceOf(std::string& out, std::string_view name) override;
  std::string& ComposeName(std::string& out, std::string_view spec) override;
  bool RemoveEmptyGroups() override;
  bool ClearNameTable() override;
  const std::string* NameOf(h_object* object) override;
  void ListLinks(h_object* object, t_strings& out, bool critical_only) override;
  void SetLinks(const t_strings& instances, const t_strings& interfaces, h_object* object) override;
  void ListUnlinked(t_strings& out, const char* group) override;
  bool SameInterface(h_object* a, h_object* b) override;
  void CreateWithLinks(std::string_view spec, t_strings& failures) override;
  uint32_t GetVersion(std::string& out) override;
  plat::t_process Execute(const std::string& file, uint32_t flags, const std::string* parameters, plat::t_window window,
                          const std::string* folder, const std::string* verb, int32_t show) override;
  void GetCacheName(std::string& out) override;
  uint64_t RemovalCount() override { return m_removals; }
  uint64_t LinkCount() override { return m_link_count; }
  void CountLinks() override { ++m_link_count; }
  uint64_t GroupStamp(const char* group) override;

  using i_objman::Log;

  // The object created from the start spec, or null.
  h_object* GetStartObject() const { return m_start; }

 private:
  // One loaded module library. Moving transfers the library; overwriting an owning record
  // unloads its library first.
  struct t_module {
    plat::t_module_handle library = nullptr;
    h_factory* factory = nullptr;
    uint8_t owned = 0;

    t_module() = default;
    t_module(plat::t_module_handle l, h_factory* f) : library(l), factory(f), owned(1) {}
    t_module(t_module&& o) noexcept;
    t_module& operator=(t_module&& o) noexcept;
    t_module(const t_module&) = delete;
    t_module& operator=(const t_module&) = delete;
    ~t_module();
  };

  struct t_group;
  struct t_slot;
  // A member of a group. The entry of an object in "all" also lists the object's other groups,
  // so that its removal visits those alone, and knows the group named after it (the objects
  // created on its behalf), so that its removal need not look for one.
  struct t_entry {
    h_object* object;
    t_group* own = nullptr;
    std::vector<t_slot> groups;
    // Joined while the world linked (a scheduler's or window's list the object enters in its
    // link step): the next link makes it again, so a saved record does not list it.
    bool linked = false;
  };
  // The nodes come from the small-block pool: one per object and group it is in.
  using t_members =
      std::map<std::string, t_entry, std::less<>, plat::t_small_allocator<std::pair<const std::string, t_entry>>>;

  // Where an object stands in one group.
  struct t_slot {
    t_group* group;
    t_members::iterator at;
  };

  using t_member_index = t_name_index<t_members::iterator, h_object*>;
  using t_index_key = t_member_index::t_key;

  // A group: its members in name order, and an index by full name beside them.
  struct t_group {
    t_members members;
    t_member_index index;
    std::string name;
    uint64_t stamp = 0;  // the manager's change count at the group's last change
  };

  int32_t OnFileFound(t_msg* msg);
  int32_t OnCreate(t_msg* msg);
  int32_t OnRun(t_msg* msg);

  void WriteBuildFile();
  // Removes every object from the world and erases all groups.
  void DeleteAll();
  int32_t SaveRecords(t_msg_data* msg, t_group& group);
  int32_t LoadRecords(const std::string& file, std::string* run_spec, bool run, t_strings* skipped);
  t_group* FindGroup(std::string_view name);
  // The member of that name in the group, or null.
  static h_object* MemberOf(const t_group* g, std::string_view name);
  // Enters the object in the group under its name; false when the name is there already.
  bool Join(t_group& g, h_object* object);
  // Takes the object's entry out of the group.
  void Leave(t_group& g, t_members::iterator at);
  // Erases a group; members still in it are told they left.
  void EraseGroup(std::string_view name);
  // Objects leave the world mostly in name order: as one leaves, the lines that the removal of
  // the member some places after it will look up are fetched ahead.
  void PrefetchRemoval(t_members::iterator at);
  // Tells the entry in "all" of the object named like the group that the group is (or, with
  // null, no longer is) the one named after it.
  void SetOwnGroup(std::string_view name, t_group* group);
  void Touch(t_group& g) { g.stamp = ++m_changes; }
  // The groups besides "all" the object is in: kept in its entry of "all", or, for an object
  // outside the world, beside the groups (made when asked to).
  std::vector<t_slot>* GroupsOf(h_object* object, bool make);

  std::string m_cache_name;
  std::map<std::string, t_module, std::less<>> m_modules;
  using t_groups = std::map<std::string, t_group, std::less<>>;
  t_groups m_groups;
  // The groups by name, beside their order (removing an owner looks up the group named after it).
  t_name_index<t_groups::iterator, t_group*> m_group_index;
  t_group* m_all = nullptr;  // the group "all", when it exists
  int m_linking = 0;         // MSG_LINK broadcasts under way
  int32_t m_run_result = 0;  // the run object's answer to MSG_RUN in the last LoadCache
  size_t m_all_reserve = 0;  // while a cache loads: the room "all" is made with when it is created
  // The groups of objects that are in groups but not in "all".
  std::unordered_map<h_object*, std::vector<t_slot>> m_outside;
  uint64_t m_changes = 0;
  h_object* m_start = nullptr;
  // Objects whose removal from the world is under way: guards cycles of owner groups.
  // A stack: a removal nests the removals of the objects in its owner group.
  std::vector<h_object*> m_removing;
  uint64_t m_removals = 0;  // objects removed from the world
  // Link resolutions of objects.
  uint64_t m_link_count = 0;
};
