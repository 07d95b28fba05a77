// The worlds the object-manager benchmarks measure, made one way for all of them: numbered test
// objects (one link name, a dword and a short string each, as the test module's class saves
// them), worlds with owner groups, and a ticking object for the dispatch and scheduler passes.
// Every file they write lies in the run's scratch folder (bench_scratch.h).
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "bench_scratch.h"
#include "h_objman.h"

namespace bench {

// The full name of the i-th test object; names sort in number order.
inline std::string ObjectName(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "i_mark:o%07d", i);
  return buf;
}

// Creates an object through the manager, as a cache or a mode does; the object, or null.
inline h_object* CreateObject(h_objman& man, const std::string& spec, h_object* owner = nullptr) {
  t_msg_create c(spec, owner, nullptr, 1);
  man.Message(MSG_CREATE, &c);
  return c.created;
}

// n test objects, numbered from 0.
inline void FillWorld(h_objman& man, int n) {
  for (int i = 0; i < n; ++i) CreateObject(man, ObjectName(i));
}

// n test objects, every odd one created on behalf of the even one before it: as many owner
// groups as owners.
inline void FillWorldWithOwnerGroups(h_objman& man, int n) {
  for (int i = 0; i + 1 < n; i += 2) CreateObject(man, ObjectName(i + 1), CreateObject(man, ObjectName(i)));
}

// An object that counts its ticks, through one handler of MSG_TICK.
class h_ticker : public h_object {
 public:
  h_ticker(i_objman* owner, std::string name) : h_object(owner, std::move(name), 0) {
    static const t_handler_entry table[] = {{MSG_TICK, Handler(&h_ticker::OnTick), 0}};
    AddHandlers(table, std::size(table));
  }
  int32_t OnTick(t_msg*) {
    ++m_ticks;
    return 0;
  }
  int64_t m_ticks = 0;
};

}  // namespace bench
