// The index by name beside an ordered list: after any mix of inserts and erases (runs of
// probing that wrap around the table, erases that shift later slots back, growth), every name
// in the list is found at its own entry and no other name is.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "t_name_index.h"

namespace {

using t_list = std::map<std::string, int, std::less<>>;

TEST(NameIndexTest, FindsExactlyTheListedNamesThroughInsertsAndErases) {
  t_list list;
  t_name_index<t_list::iterator> index;
  std::mt19937 random(7);
  auto name = [&] { return "i_x:n" + std::to_string(random() % 60); };
  for (int step = 0; step < 4000; ++step) {
    const std::string n = name();
    if (auto it = list.find(n); it != list.end()) {
      index.erase(n);
      list.erase(it);
    } else {
      index.insert(list.emplace(n, step).first);
    }
    ASSERT_EQ(index.size(), list.size());
    for (auto it = list.begin(); it != list.end(); ++it) {
      const t_list::iterator* at = index.find(it->first);
      ASSERT_NE(at, nullptr) << it->first << " at step " << step;
      ASSERT_EQ(*at, it);
    }
    for (int i = 0; i < 60; ++i) {
      const std::string other = "i_x:n" + std::to_string(i);
      EXPECT_EQ(index.find(other) != nullptr, list.count(other) == 1) << other << " at step " << step;
    }
  }
  index.erase("i_x:absent");  // a name never there changes nothing
  EXPECT_EQ(index.size(), list.size());
  t_name_index<t_list::iterator> empty;
  EXPECT_EQ(empty.find("i_x:n1"), nullptr);
  empty.erase("i_x:n1");
}

// Names kept in their slots and names too long for them (compared through the list), around the
// boundary and differing only in their last byte or their length: each finds its own entry and
// value, and erasing one leaves the others found.
TEST(NameIndexTest, NamesAroundTheSlotsRoomFindTheirOwnEntryAndValue) {
  using t_index = t_name_index<t_list::iterator, int>;
  const size_t room = t_index::INLINE_BYTES;
  std::vector<std::string> names;
  for (size_t length : {size_t{1}, size_t{15}, room - 1, room, room + 1, room + 2, size_t{200}}) {
    for (char last : {'a', 'b'}) {
      std::string n(length, 'x');
      n.back() = last;
      names.push_back(n);
    }
  }
  names.push_back("");
  t_list list;
  t_index index;
  for (size_t i = 0; i < names.size(); ++i) {
    auto [it, inserted] = list.emplace(names[i], 0);
    ASSERT_TRUE(inserted);
    index.insert(it, static_cast<int>(i));
  }
  for (size_t erased = 0; erased <= names.size(); ++erased) {
    SCOPED_TRACE(erased);
    for (size_t i = 0; i < names.size(); ++i) {
      const bool present = list.count(names[i]) == 1;
      const t_index::t_slot* slot = index.lookup(names[i]);
      ASSERT_EQ(slot != nullptr, present) << names[i].size();
      if (slot) {
        EXPECT_EQ(slot->at->first, names[i]);
        EXPECT_EQ(slot->value, static_cast<int>(i));
      }
    }
    EXPECT_EQ(index.lookup(std::string(room + 1, 'x')), nullptr);
    EXPECT_EQ(index.lookup(std::string(room, 'x')), nullptr);
    if (erased < names.size()) {
      index.erase(names[erased]);
      list.erase(names[erased]);
    }
  }
  EXPECT_EQ(index.size(), 0u);
}

// Room made in advance keeps every entry where it is: the list's iterators stay found, and the
// table does not move while the reserved names go in.
TEST(NameIndexTest, ReservedRoomTakesTheNamesWithoutMovingTheTable) {
  t_list list;
  t_name_index<t_list::iterator, int> index;
  index.insert(list.emplace("i_x:first", 0).first, -1);
  index.reserve(1000);
  const auto* first = index.lookup("i_x:first");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 999; ++i) index.insert(list.emplace("i_x:n" + std::to_string(i), i).first, i);
  EXPECT_EQ(index.lookup("i_x:first"), first);
  for (int i = 0; i < 999; ++i) {
    const auto* slot = index.lookup("i_x:n" + std::to_string(i));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->value, i);
  }
}

}  // namespace
