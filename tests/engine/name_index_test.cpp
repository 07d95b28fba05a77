// The index by name beside an ordered list: after any mix of inserts and erases (runs of
// probing that wrap around the table, erases that shift later slots back, growth), every name
// in the list is found at its own entry and no other name is.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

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

}  // namespace
