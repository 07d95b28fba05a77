// Helpers the schedulers and the window share: the members of object-manager groups, each
// object once, and the messages a scheduler hands one of them.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "i_objman.h"

namespace outside {

struct t_member {
  std::string name;
  h_object* object;
};

// The members of the named groups, in group order and within a group in the manager's order;
// an object in several of them is listed once.
inline std::vector<t_member> GroupMembers(i_objman* man, const std::vector<std::string>& groups) {
  std::vector<t_member> out;
  if (!man) return out;
  std::unordered_set<h_object*> seen;
  t_strings names;
  for (const std::string& g : groups) {
    names.clear();
    man->ListObjects(names, g.c_str());
    for (std::string& n : names) {
      h_object* o = nullptr;
      if (man->FindObject(n, &o) != 0 || !o) continue;
      if (seen.insert(o).second) out.push_back(t_member{std::move(n), o});
    }
  }
  return out;
}

// Whether a listed member is still in the world: one handled earlier in the same pass may have
// removed it, and then its pointer must not be used.
inline bool StillThere(i_objman* man, const t_member& m) {
  h_object* o = nullptr;
  return man->FindObject(m.name, &o) == 0 && o == m.object;
}

// Sends MSG_TICK with the elapsed seconds; the result is informational.
inline void SendTick(h_object* object, float seconds) {
  t_msg_data tick = t_msg_data::Float(seconds);
  object->Message(MSG_TICK, &tick);
}

}  // namespace outside
