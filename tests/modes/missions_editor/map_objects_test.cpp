// The missions editor's map-object model: removals and freeing, the current records they clear,
// flora classification, name tables and the file picker's caption.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog_fixture.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/missions_editor_state.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

// Builds short lists of map records by hand, runs the editor's functions on them and checks the
// answers, the counts and the links left behind. The records are made with new and handed over to
// the lists; a removal frees its record, so a test may not read one after removing it. The calls
// of a test share one editing state, which this fixture empties before and after. The file
// picker's tests use a state of their own, with a window and queued dialog answers in place of the
// lists.
class MapObjectsTest : public ::testing::Test {
 protected:
  // The map model and editing state the test works on.
  t_missions_editor_state& State() { return m_state; }
  t_missions_editor_state m_state;
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  void Reset() {
    free_whole_map(State(), true);
    clear_selection(State());
  }

  t_label_node* Label(bool whole, const char* text) {
    auto* l = new t_label_node{};
    copy_field(l->Text, sizeof l->Text, text);
    return append_record((whole ? State().whole_map : State().selection).labels, l);
  }
  t_road* Road(int points) {
    auto* road = new t_road{};
    for (int i = 0; i < points; ++i) {
      // The road holds its count and first point as plain fields, so they are lent to a temporary
      // list and written back after the append; without that the road would stay empty. Each
      // point's PosX is its index: Road(3) gives 0, 1 and 2.
      t_counted_list<t_road_point_node> list{road->count, road->first};
      append_record(list, new t_road_point_node{})->PosX = static_cast<float>(i);
      road->count = list.count;
      road->first = list.first;
    }
    return append_record(State().whole_map.roads, road);
  }
};

// The answer is the record before the removed one; with none before it, the list's new first,
// which is null once the list is empty.
TEST_F(MapObjectsTest, RemovalAnswersThePreviousRecordOrTheNewFirst) {
  t_label_node* only = Label(true, "only");
  EXPECT_EQ(remove_label(State(), only, true), nullptr);
  EXPECT_EQ(State().whole_map.labels.count, 0u);
  EXPECT_EQ(State().whole_map.labels.first, nullptr);

  t_label_node* a = Label(true, "a");
  t_label_node* b = Label(true, "b");
  t_label_node* c = Label(true, "c");
  EXPECT_EQ(remove_label(State(), c, true), b);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(remove_label(State(), a, true), b);  // the first: the answer is the new first
  EXPECT_EQ(State().whole_map.labels.first, b);
  EXPECT_EQ(State().whole_map.labels.count, 1u);

  // A record of the other set is not in this list: nothing changes.
  t_label_node* stranger = Label(false, "s");
  // The stranger sits in the selection, so the search of the whole map misses it and must neither
  // free it nor lower a count. The answer is b, the one record in the list searched; a null record
  // gives the same.
  EXPECT_EQ(remove_label(State(), stranger, true), b);
  EXPECT_EQ(State().whole_map.labels.count, 1u);
  EXPECT_EQ(State().selection.labels.count, 1u);
  EXPECT_STREQ(stranger->Text, "s");
  EXPECT_EQ(remove_label(State(), stranger, false), nullptr);
  EXPECT_EQ(remove_label(State(), nullptr, true), b);
}

TEST_F(MapObjectsTest, RemovalsForgetTheCurrentRecordsTheyFree) {
  t_road* road = Road(3);
  t_road_point_node* last = road->first->next->next;
  State().current_road = road;
  State().current_road_point = last;
  EXPECT_EQ(road_remove_point(State(), road, last), road->first->next);
  EXPECT_EQ(road->count, 2u);
  EXPECT_EQ(State().current_road_point, nullptr);
  State().current_road_point = road->first;
  t_road_point_node* second = road->first->next;
  EXPECT_EQ(road_remove_point(State(), road, road->first), second);
  EXPECT_EQ(State().current_road_point, nullptr);
  EXPECT_EQ(road_remove_point(State(), road, road->first), nullptr);  // the road has no point left
  EXPECT_EQ(road->count, 0u);
  EXPECT_EQ(State().current_road, road);  // the road itself stays until the dialog removes it
  EXPECT_EQ(remove_road(State(), road, true), nullptr);
  EXPECT_EQ(State().current_road, nullptr);
  EXPECT_EQ(State().whole_map.roads.count, 0u);

  t_road* kept = Road(1);
  t_road* gone = Road(2);
  // The current road is null by now, yet the current point belongs to the road about to go:
  // removing a road has to clear that pointer too, since its points go with it.
  State().current_road_point = gone->first->next;
  EXPECT_EQ(remove_road(State(), gone, true), kept);
  EXPECT_EQ(State().current_road_point, nullptr);

  auto* order = append_record(State().whole_map.orders, new t_ai_order{});
  State().current_order = order;
  // Zeroed first, so that the 2 below can come only from the removal.
  State().ai_scripts_changed = 0;
  EXPECT_EQ(remove_ai_order(State(), order), nullptr);
  EXPECT_EQ(State().current_order, nullptr);
  EXPECT_EQ(State().ai_scripts_changed, 2);
}

TEST_F(MapObjectsTest, FreeingKeepsOrDropsTheCatalogue) {
  State().building_catalogue = new t_folder_entry{};
  append_record(State().whole_map.buildings, new t_building_node{});
  append_record(State().whole_map.buildings, new t_building_node{});
  free_buildings(State(), false);
  EXPECT_EQ(State().whole_map.buildings.count, 0u);
  EXPECT_EQ(State().whole_map.buildings.first, nullptr);
  EXPECT_NE(State().building_catalogue, nullptr);
  append_record(State().whole_map.buildings, new t_building_node{});
  free_buildings(State(), true);
  EXPECT_EQ(State().whole_map.buildings.count, 0u);
  EXPECT_EQ(State().building_catalogue, nullptr);

  Road(2);
  Road(1);
  free_roads(State());
  EXPECT_EQ(State().whole_map.roads.count, 0u);
  EXPECT_EQ(State().whole_map.roads.first, nullptr);
}

TEST_F(MapObjectsTest, FloraClassification) {
  t_map_object tree{};
  tree.Radius = 10.0f;
  // A record with no flag is judged by its radius: 10 fits a limit of 10, while a limit of 9.99 is
  // too small for it and gives 2.
  EXPECT_EQ(classify_map_object(&tree, 10.0f), 0);
  EXPECT_EQ(classify_map_object(&tree, 9.99f), 2);
  t_map_object points{};
  points.Flag = 1;
  // With Flag 1 the position counts instead, against twice the limit on either side of zero: 14 is
  // still inside for 7, and -14.01 is outside.
  points.PosX = 2.0f * 7.0f;
  EXPECT_EQ(classify_map_object(&points, 7.0f), 0);
  points.PosZ = -14.01f;
  EXPECT_EQ(classify_map_object(&points, 7.0f), 2);
  t_map_object other{};
  other.Flag = 0xFFFF0000u;  // the second option alone is no "Points" placement
  other.PosX = 100.0f;
  EXPECT_EQ(classify_map_object(&other, 10.0f), 2);
  // The steps lie between 27 and 28 and between 42 and 43. The limit of 1000 keeps the size test
  // from deciding.
  for (const auto& [type, kind] : {std::pair{27, 0}, {28, 1}, {30, 1}, {42, 1}, {43, 3}, {90, 3}}) {
    t_map_object o{};
    o.Type = type;
    EXPECT_EQ(classify_map_object(&o, 1000.0f), kind) << type;
  }
}

TEST_F(MapObjectsTest, NameTablesAndTheirFallbacks) {
  EXPECT_STREQ(flora_name(0), "pine");
  EXPECT_STREQ(flora_name(31), "reed mace");
  EXPECT_STREQ(flora_name(42), "spurge-flax");
  // Past either end of its table flora_name gives an empty text, while the other three give null
  // past the upper end, so their callers have to check before using the result as a string.
  EXPECT_STREQ(flora_name(43), "");
  EXPECT_STREQ(flora_name(-1), "");
  EXPECT_STREQ(road_type_name(4), "concrete");
  EXPECT_EQ(road_type_name(5), nullptr);
  EXPECT_STREQ(ground_work_name(5), "escarp");
  EXPECT_EQ(ground_work_name(6), nullptr);
  EXPECT_STREQ(material_name(13), "silent");
  EXPECT_EQ(material_name(14), nullptr);
  char field[8];
  // Eight bytes hold seven letters and the closing null; the rest is cut off.
  copy_field(field, sizeof field, "abcdefghij");
  EXPECT_STREQ(field, "abcdefg");
}

class PickFileTest : public dialog_test::UiFixture {
 protected:
  // The map model and editing state the test works on.
  t_missions_editor_state& State() { return m_state; }
  t_missions_editor_state m_state;
  void TearDown() override {
    State().editor_window = nullptr;
    UiFixture::TearDown();
  }
};

TEST_F(PickFileTest, ChosenPathBecomesTheCacheNameAndTheCaption) {
  // What follows the " - " is replaced; a caption without one gets it added.
  EXPECT_EQ(caption_with_path("Missions Editor - a.ca", "b.ca"), "Missions Editor - b.ca");
  EXPECT_EQ(caption_with_path("Missions Editor", "b.ca"), "Missions Editor - b.ca");
  State().editor_window = dialog_test::make_app_window();
  plat::set_window_text(State().editor_window, "Missions Editor - a.ca");
  State().editor_path = "proposed.ca";
  plat::t_ui_answer save;
  save.kind = plat::t_ui_answer::SAVE_FILE;
  save.ok = true;
  save.path = "levels/m1.ca";
  plat::push_ui_answer(save);
  ASSERT_TRUE(pick_file(State(), "caches (.ca)\0*.ca\0", "Save", true, false));
  EXPECT_EQ(State().current_cache_name, "levels/m1.ca");
  EXPECT_EQ(plat::get_window_text(State().editor_window), "Missions Editor - levels/m1.ca");
  // The filter is a list of null-ended strings closed by one more null: 12 + 4 characters and 3
  // nulls make 19. Read as an ordinary C string it would end after 12.
  ASSERT_EQ(editor_file_dialog.filter.size(), std::strlen("caches (.ca)") + std::strlen("*.ca") + 3);
  // Cancelled: nothing changes.
  plat::t_ui_answer cancel;
  cancel.kind = plat::t_ui_answer::OPEN_FILE;
  plat::push_ui_answer(cancel);
  EXPECT_FALSE(pick_file(State(), "caches (.ca)\0*.ca\0", "Load", true, true));
  EXPECT_EQ(State().current_cache_name, "levels/m1.ca");
  EXPECT_EQ(plat::get_window_text(State().editor_window), "Missions Editor - levels/m1.ca");
}

}  // namespace
