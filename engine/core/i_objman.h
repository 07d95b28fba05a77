// The object manager's interface, as every object reaches it through its owner pointer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "h_object.h"
#include "handles.h"

using t_strings = std::vector<std::string>;

// The name of the group that holds every object a manager creates.
inline constexpr const char* GROUP_ALL = "all";

// Flags of i_objman::Execute.
inline constexpr uint32_t EXEC_KEEP_HANDLE = 1;  // the process handle is returned
inline constexpr uint32_t EXEC_NO_CONSOLE = 2;   // started without a console
// A host started so runs at once on this host's start-up lock, which the two then hold together:
// a host started later waits for both. Other starts wait until this host has ended.
inline constexpr uint32_t EXEC_LEND_STARTUP_LOCK = 4;

class i_objman : public h_object {
 public:
  using h_object::h_object;

  // A null group name always means "all".
  virtual int32_t AddToGroup(h_object* object, const char* group) = 0;
  virtual int32_t FindObject(std::string_view spec, h_object** out) = 0;
  virtual int32_t RemoveObject(h_object* object, const char* group) = 0;
  virtual int32_t Broadcast(int32_t id, t_msg* msg, const char* group) = 0;
  virtual int32_t SaveCache(const std::string& file, const char* run_spec, const char* group) = 0;
  virtual int32_t LoadCache(const std::string& file, std::string* run_spec, bool run, t_strings* skipped) = 0;
  virtual int32_t Log(const std::string& text, h_object* sender, int32_t level) = 0;
  virtual int32_t AddToOwnerGroup(h_object* object, h_object* owner) = 0;
  virtual void ListClasses(t_strings& out) = 0;
  virtual void ListGroups(t_strings& out) = 0;
  virtual void ListObjects(t_strings& out, const char* group) = 0;
  virtual std::string& InterfaceOf(std::string& out, std::string_view name) = 0;
  virtual std::string& InstanceOf(std::string& out, std::string_view name) = 0;
  virtual std::string& ComposeName(std::string& out, std::string_view spec) = 0;
  virtual bool RemoveEmptyGroups() = 0;
  virtual bool ClearNameTable() = 0;
  virtual const std::string* NameOf(h_object* object) = 0;
  virtual void ListLinks(h_object* object, t_strings& out, bool critical_only) = 0;
  virtual void SetLinks(const t_strings& instances, const t_strings& interfaces, h_object* object) = 0;
  virtual void ListUnlinked(t_strings& out, const char* group) = 0;
  virtual bool SameInterface(h_object* a, h_object* b) = 0;
  virtual void CreateWithLinks(std::string_view spec, t_strings& failures) = 0;
  virtual uint32_t GetVersion(std::string& out) = 0;
  // Starts a program with the EXEC_* flags; without EXEC_KEEP_HANDLE the result is 0. The verb "open" with a document
  // opens it in the user's viewer.
  virtual plat::t_process Execute(const std::string& file, uint32_t flags, const std::string* parameters,
                                  plat::t_window window, const std::string* folder, const std::string* verb,
                                  int32_t show) = 0;
  virtual void GetCacheName(std::string& out) = 0;
  // How many objects have left the world so far: a holder of plain pointers to other objects
  // needs to check them only when this has changed. A manager that does not count answers 0.
  virtual uint64_t RemovalCount() { return 0; }
  // A number that moves whenever the group's members change (an object joins or leaves it, a
  // member enters or leaves "all", the group is made or erased); 0 for a group that does not
  // exist. A holder of a copy of the member list lists the group again only when it has moved.
  // A manager that keeps no such number answers NO_STAMP, and holders list the group every time.
  static constexpr uint64_t NO_STAMP = ~uint64_t{0};
  virtual uint64_t GroupStamp(const char* group) {
    (void)group;
    return NO_STAMP;
  }

  // How many times objects have resolved their links so far: h_object's MSG_LINK handler counts
  // once before it writes an object's link members. A holder of what it read through other
  // objects' link members may keep it while the count stays. A manager that does not count
  // answers NO_STAMP, and holders read every time.
  virtual uint64_t LinkCount() { return NO_STAMP; }
  virtual void CountLinks() {}

  // What the run object of the last cache loaded with run set answered to MSG_RUN (0: it ran
  // through, or nothing was run); a tool run from a cache reports its failures by it. A manager
  // that runs nothing answers 0.
  virtual int32_t LastRunResult() { return 0; }

  // Hides h_object::Log(text) otherwise.
  using h_object::Log;
};
