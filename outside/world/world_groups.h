// Helpers the schedulers and the window share: the members of object-manager groups, each
// object once, and the messages a scheduler hands one of them.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "i_objman.h"

namespace outside {

struct t_member {
  std::string name;
  h_object* object;
};

// The members of the named groups, in group order and within a group in the manager's order;
// an object in several of them is listed once. With group_of, the number of the group each
// member is listed under.
inline std::vector<t_member> GroupMembers(i_objman* man, const std::vector<std::string>& groups,
                                          std::vector<size_t>* group_of = nullptr) {
  std::vector<t_member> out;
  if (group_of) group_of->clear();
  if (!man) return out;
  std::unordered_set<h_object*> seen;
  t_strings names;
  for (size_t g = 0; g < groups.size(); ++g) {
    names.clear();
    man->ListObjects(names, groups[g].c_str());
    for (std::string& n : names) {
      h_object* o = nullptr;
      if (man->FindObject(n, &o) != 0 || !o) continue;
      if (!seen.insert(o).second) continue;
      out.push_back(t_member{std::move(n), o});
      if (group_of) group_of->push_back(g);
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

// The members of a scheduler's groups (as GroupMembers lists them), kept from pass to pass: the
// list is made again only when the manager's stamp of one of the groups has moved, or the
// groups asked for differ. A pass hands each member in turn; one removed from the world earlier
// in the same pass is skipped, which is checked only once something has left the world.
class t_member_list {
 public:
  // With by_priority the members are ordered by their answer to MSG_GET_PRIORITY, higher first
  // and the listed order among equals (no answer counts as 0), or, with ties_by_name, by full
  // name among equals; they are asked when the list is made.
  explicit t_member_list(bool by_priority = false, bool ties_by_name = false)
      : m_by_priority(by_priority), m_ties_by_name(ties_by_name) {}

  // Among members of equal priority, those of the first `count` groups asked for come first, in
  // the groups' order, before the members of the later groups (a renderer draws the world's own
  // groups in their order: the terrain, which clears the target, before what lies over it). 0,
  // the default, ranks no group. A new count makes the list again.
  void set_ordered_groups(size_t count) {
    if (count != m_ordered_groups) m_list.reset();
    m_ordered_groups = count;
  }

  template <class F>
  void ForEach(i_objman* man, const std::vector<std::string>& groups, F&& fn) {
    ForEachAhead(man, groups, std::forward<F>(fn), nullptr);
  }

  // ForEach that hands, just before each member goes to fn, the member after it (when that one is
  // still in the world) to ahead: a scheduler asks for the next member's state while the current
  // one runs. With ahead null, ForEach.
  template <class F, class A>
  void ForEachAhead(i_objman* man, const std::vector<std::string>& groups, F&& fn, A&& ahead) {
    if (!man) return;
    // The pass keeps its own reference: a member may start another pass of this list.
    const std::shared_ptr<const std::vector<t_member>> members = Current(man, groups);
    const std::vector<t_member>& list = *members;
    const uint64_t removals = man->RemovalCount();
    auto there = [&](const t_member& m) { return (m_kept && man->RemovalCount() == removals) || StillThere(man, m); };
    for (size_t i = 0; i < list.size(); ++i) {
      if (!there(list[i])) continue;
      if constexpr (!std::is_null_pointer_v<std::decay_t<A>>)
        if (i + 1 < list.size() && there(list[i + 1])) ahead(list[i + 1]);
      fn(list[i]);
    }
  }

  // The current list, for a caller that makes several passes over one list (a pass checks its
  // members with StillThere once something left the world, as ForEach does). The same pointer
  // comes back until the list is made again; with a manager that keeps no stamps, a new one
  // every time.
  std::shared_ptr<const std::vector<t_member>> Current(i_objman* man, const std::vector<std::string>& groups) {
    bool fresh = m_list && m_kept && groups == m_groups;
    for (size_t i = 0; fresh && i < groups.size(); ++i) fresh = man->GroupStamp(groups[i].c_str()) == m_stamps[i];
    if (fresh) return m_list;
    m_groups = groups;
    m_stamps.clear();
    m_kept = true;
    for (const std::string& g : groups) {
      m_stamps.push_back(man->GroupStamp(g.c_str()));
      if (m_stamps.back() == i_objman::NO_STAMP) m_kept = false;
    }
    std::vector<size_t> group_of;
    auto list = std::make_shared<std::vector<t_member>>(GroupMembers(man, groups, &group_of));
    if (m_by_priority) SortByPriority(*list, group_of);
    m_list = std::move(list);
    return m_list;
  }

  // Whether the manager keeps stamps, so a kept list's members need no check until something
  // leaves the world.
  bool Kept() const { return m_kept; }

 private:
  void SortByPriority(std::vector<t_member>& members, const std::vector<size_t>& group_of) const {
    std::vector<std::pair<int32_t, size_t>> order;
    order.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      t_msg_data ask = t_msg_data::One(0);
      int32_t priority = 0;
      if (members[i].object->Message(MSG_GET_PRIORITY, &ask) == 0) priority = static_cast<int32_t>(ask.word[0]);
      order.emplace_back(priority, i);
    }
    auto rank = [&](size_t i) { return std::min(group_of[i], m_ordered_groups); };
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      if (rank(a.second) != rank(b.second)) return rank(a.second) < rank(b.second);
      return m_ties_by_name && members[a.second].name < members[b.second].name;
    });
    std::vector<t_member> sorted;
    sorted.reserve(members.size());
    for (const auto& [priority, i] : order) sorted.push_back(std::move(members[i]));
    members = std::move(sorted);
  }

  bool m_by_priority;
  bool m_ties_by_name;
  size_t m_ordered_groups = 0;
  bool m_kept = false;  // the manager keeps stamps: the list may be kept
  std::vector<std::string> m_groups;
  std::vector<uint64_t> m_stamps;
  std::shared_ptr<const std::vector<t_member>> m_list;
};

// Sends MSG_TICK with the elapsed seconds; the result is informational.
inline void SendTick(h_object* object, float seconds) {
  t_msg_data tick = t_msg_data::Float(seconds);
  object->Message(MSG_TICK, &tick);
}

}  // namespace outside
