// The base of every engine object: full name, flags, message dispatch and named links.
//
// Objects are only reached from the host's thread; the dispatcher takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "large_buffer.h"
#include "messages.h"
#include "t_msg.h"

class i_objman;
class h_object;
class t_field_list;

// The abstract interface every object offers: its first two virtual operations. A class that
// exports an interface of its own appends its operations after these two.
class i_object {
 public:
  virtual ~i_object() = default;
  virtual int32_t Message(int32_t id, t_msg* msg) = 0;
};

// The object's mode word (MSG_SET_MODE): its part in a shared world.
enum t_object_mode : uint32_t {
  OBJMODE_ALONE = 0,     // a world of its own: simulates and takes state records offered to it
  OBJMODE_FOLLOWER = 1,  // follows the state records of a source and does not simulate
  OBJMODE_SOURCE = 2,    // the network server's objects: simulates and records what followers replay
  OBJMODE_RECORDER = 3,  // a source too: simulates and records, with no followers of its own
};

// A message handler: a member function of the object's own class.
using t_handler = int32_t (h_object::*)(t_msg*);

// One row of a class's static handler table.
struct t_handler_entry {
  int32_t id;
  t_handler handler;
  uint8_t at_front;  // non-zero puts the handler at the front of its chain
};

// Converts a handler of a derived class into the table's handler type.
template <class C>
t_handler Handler(int32_t (C::*f)(t_msg*)) {
  static_assert(std::is_base_of_v<h_object, C>, "handlers belong to classes derived from h_object");
  return static_cast<t_handler>(f);
}

// One named link: the member receives the object found under the target name.
struct t_link {
  std::string target;                                        // full name or spec with groups
  void* member = nullptr;                                    // address of the member that receives the object
  void (*assign)(void* member, h_object* object) = nullptr;  // stores an object (or null) there
  uint32_t flags = 0;                                        // LF_CRITICAL
};

template <class T>
void AssignLink(void* member, h_object* object);

// A link row for a member of any object-pointer type (h_object*, or an interface derived from it).
template <class T>
t_link Link(const std::string& target, T** member, uint32_t flags = 0) {
  return t_link{target, member, &AssignLink<T>, flags};
}

// The links of an object, from the small-block pool like the object itself.
using t_links = std::vector<t_link, plat::t_small_allocator<t_link>>;

class h_object : public i_object {
 public:
  h_object(i_objman* owner, std::string name, uint32_t flags);
  ~h_object() override;
  h_object(const h_object&) = delete;
  h_object& operator=(const h_object&) = delete;

  // Objects are made in the small-block pool of the module library whose code makes them (and
  // whose code, through the virtual destructor, gives them back): a world of many objects is then
  // a few huge pages rather than a page fault every few objects. A class aligned beyond 16 bytes
  // comes from the heap.
  static void* operator new(size_t bytes) { return plat::small_alloc(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { plat::small_free(p, bytes); }
  static void* operator new(size_t bytes, std::align_val_t align) { return ::operator new(bytes, align); }
  static void operator delete(void* p, size_t, std::align_val_t align) noexcept { ::operator delete(p, align); }
  // Made without throwing, an object comes from the heap: its constructor failing gives it back
  // there without its size; deleted later, the pool sees it is not one of its own.
  static void* operator new(size_t bytes, const std::nothrow_t& tag) noexcept { return ::operator new(bytes, tag); }
  static void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

  // Dispatches a message: MSG_DELETE destroys the object; otherwise the chain of the id runs in
  // order until a handler returns 4. 3 when no handler is registered for the id.
  int32_t Message(int32_t id, t_msg* msg) override;

  void AddHandlers(const t_handler_entry* table, size_t count);
  void AddLinks(const t_link* table, size_t count);

  // Base handlers of MSG_LINK and MSG_SAVE. MSG_SAVE writes the link names and then the fields
  // of DescribeFields; a class's own MSG_SAVE handler writes after them.
  int32_t ResolveLinks(t_msg* msg);
  int32_t SaveLinks(t_msg* msg);

  // Hands a log line to the owner's Log.
  int32_t Log(const std::string& text);

  // Asks for the memory the object's next MSG_TICK reads, ahead of it: a scheduler that ticks its
  // members in turn calls it on the next member before ticking the current one, so that in a
  // large world whose state has left the caches the next member's arrives while this one runs.
  // The default asks for nothing.
  virtual void PrefetchTick() const {}

  const std::string& GetName() const { return m_name; }
  uint32_t GetFlags() const { return m_flags; }
  i_objman* GetOwner() const { return m_owner; }
  uint32_t GetMode() const { return m_mode; }
  // OBJMODE_SOURCE and OBJMODE_RECORDER make an object a recording source: it writes what its
  // followers replay (state records, logs of pits and hits) where any other mode reads or ignores
  // them.
  static bool IsRecordingMode(uint32_t mode) { return mode == OBJMODE_SOURCE || mode == OBJMODE_RECORDER; }
  bool IsRecording() const { return IsRecordingMode(m_mode); }
  int32_t GetActivation() const { return m_activation; }
  bool LinksResolved() const { return m_links_resolved != 0; }
  const t_links& GetLinks() const { return m_links; }
  t_links& GetLinks() { return m_links; }

 protected:
  // The saved fields of the class (see t_field_list.h): a class with saved data overrides it;
  // the list it builds names its own members, so it is built again each time it is needed.
  virtual void DescribeFields(t_field_list& fields);
  // Reads the saved data of ctx (link names, then fields) through DescribeFields. Call it from
  // the constructor of the most derived class. False when the object is not being loaded:
  // the members keep their initial values. A record that does not fit the list is left for the
  // object manager to refuse, with the reason.
  bool LoadFields(t_create_ctx* ctx);

  uint32_t m_mode = 0;       // set by MSG_SET_MODE
  int32_t m_activation = 0;  // raised by MSG_ENABLE, lowered by MSG_DISABLE
  i_objman* m_owner;         // the object manager that created the object

 private:
  int32_t OnSetMode(t_msg* msg);
  int32_t OnEnable(t_msg* msg);
  int32_t OnDisable(t_msg* msg);

  struct t_chain_entry {
    int32_t id;
    t_handler handler;
  };
  // The handler map: chains kept together, ordered by id, each chain in its run order.
  using t_chain = std::vector<t_chain_entry>;
  // The map of `parent` with the table's rows added. Maps are shared and never change: every
  // object whose classes added the same rows in the same order holds the same one.
  static std::shared_ptr<const t_chain> Extend(const t_chain* parent, const t_handler_entry* table, size_t count);

  uint8_t m_links_resolved = 0;
  std::shared_ptr<const t_chain> m_handlers;
  t_links m_links;
  std::string m_name;
  uint32_t m_flags;
};

template <class T>
void AssignLink(void* member, h_object* object) {
  if constexpr (std::is_same_v<T, h_object>) {
    *static_cast<h_object**>(member) = object;
  } else {
    // A name that resolves to an object of another kind leaves the member null.
    *static_cast<T**>(member) = dynamic_cast<T*>(object);
  }
}
