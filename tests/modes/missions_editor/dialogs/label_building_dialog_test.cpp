// The label and building dialogs driven as the map opens them.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "../../map_dialog_fixture.h"
#include "missions_editor/dialogs/map/h_building_dialog.h"
#include "missions_editor/dialogs/map/h_label_dialog.h"
#include "settings.h"
#include "startup_lock.h"

namespace {

// Two dialogs are run one after the other, and the first is gone before the second is made; the
// custom colour can reach the second only through the editor's own DialogMemory.
TEST_F(MapDialogTest, LabelColourChoosersShareTheEditorsCustomColours) {
  // A custom colour set in one label dialog is offered by the next.
  for (int round = 0; round < 2; ++round) {
    h_label_dialog dialog(0.0f, 0.0f);
    Open(dialog, LABEL_DIALOG_TEMPLATE, {[&] {
           // Only the first round sets the custom colour. The second just opens the chooser, so
           // the last line of the log shows what it was offered.
           if (round == 0) AnswerCustomColor(5, 0xABCDEF);
           Click(LABEL_ID_COLOR);
         }});
  }
  std::string offered = "choose_color: 000000 custom:";
  // The chooser is offered 16 custom colours; slot 5 must hold abcdef and the other fifteen stay
  // black.
  for (int i = 0; i < 16; ++i) offered += i == 5 ? " abcdef" : " 000000";
  EXPECT_EQ(plat::ui_shown_log().back(), offered);
  EXPECT_EQ(editor->DialogMemory().label_colors[5], 0xABCDEFu);
}

TEST_F(MapDialogTest, LabelOkWithoutTextStaysOpenAndChangesNothing) {
  h_label_dialog dialog(10.0f, 20.0f);
  bool open_after_ok = false;
  // StillOpen runs as the step after the click, so it tells whether OK closed the dialog.
  Open(dialog, LABEL_DIALOG_TEMPLATE, {[&] { Click(EDITOR_ID_OK); }, StillOpen(open_after_ok)});
  EXPECT_TRUE(open_after_ok);
  EXPECT_EQ(State().whole_map.labels.count, 0u);
  EXPECT_EQ(State().selected_kind, SK_NONE);
}

TEST_F(MapDialogTest, LabelStoresTheChosenColourOpaqueAndItsPlace) {
  h_label_dialog dialog(10.0f, 20.0f);
  bool delete_shown = true;
  Open(dialog, LABEL_DIALOG_TEMPLATE,
       {[&] {
          delete_shown = Shown(EDITOR_ID_DELETE);
          Type(LABEL_ID_TEXT, "Bridge");
          AnswerColor(0x563412);  // the chooser answers red in the low byte
          Click(LABEL_ID_COLOR);
        },
        [&] { Click(EDITOR_ID_OK); }});
  EXPECT_FALSE(delete_shown);
  ASSERT_EQ(State().whole_map.labels.count, 1u);
  const t_label_node* label = State().whole_map.labels.first;
  EXPECT_STREQ(label->Text, "Bridge");
  // 0x563412 is red 0x12, green 0x34 and blue 0x56 in the chooser's order; the label stores them
  // the other way round under an opaque FF, as 0xFF123456.
  EXPECT_EQ(label->Color, 0xFF123456u);
  EXPECT_FLOAT_EQ(label->PosX, 10.0f);
  EXPECT_FLOAT_EQ(label->PosZ, 20.0f);
  EXPECT_EQ(State().selected_kind, SK_LABEL);
  EXPECT_FLOAT_EQ(State().selected_x, 10.0f);

  // Opened on it: the text and place are shown; a new text replaces the old.
  State().current_label = State().whole_map.labels.first;
  // Given 0, 0 on purpose: the place shown must be the label's own 10, 20, not the point the
  // dialog was opened with.
  h_label_dialog again(0.0f, 0.0f);
  std::string shown, place;
  Open(again, LABEL_DIALOG_TEMPLATE, {[&] {
         shown = Text(LABEL_ID_TEXT);
         place = Text(LABEL_ID_POSITION);
         Type(LABEL_ID_TEXT, "Ford");
         Click(EDITOR_ID_OK);
       }});
  EXPECT_EQ(shown, "Bridge");
  EXPECT_EQ(place, "x:10.00, z:20.00");
  EXPECT_STREQ(State().whole_map.labels.first->Text, "Ford");
  // No colour was chosen this time, so storing the new text must keep the old colour.
  EXPECT_EQ(State().whole_map.labels.first->Color, 0xFF123456u);
}

TEST_F(MapDialogTest, LabelDeleteRemovesItAndClearsTheSelection) {
  auto* label = new t_label_node{};
  copy_field(label->Text, sizeof label->Text, "Hill");
  append_record(State().whole_map.labels, label);
  // Delete acts on the current label; selected_kind is set as well so that its clearing can be
  // seen.
  State().current_label = label;
  State().selected_kind = SK_LABEL;
  h_label_dialog dialog(0.0f, 0.0f);
  Open(dialog, LABEL_DIALOG_TEMPLATE, {[&] { Click(EDITOR_ID_DELETE); }});
  EXPECT_EQ(State().whole_map.labels.count, 0u);
  EXPECT_EQ(State().selected_kind, SK_NONE);
}

// A catalogue of three building files, as the start-up lists it.
class BuildingDialogTest : public MapDialogTest {
 protected:
  void SetUp() override {
    MapDialogTest::SetUp();
    // at points at the link to fill next, so the entries end up in the order of the names and an
    // entry's index equals its place in the list.
    t_folder_entry** at = &State().building_catalogue;
    const char* names[] = {"barn.bld", "house.bld", "tower.bld"};
    for (uint32_t i = 0; i < 3; ++i) {
      auto* e = new t_folder_entry{};
      e->index = i;
      copy_field(e->name, sizeof e->name, names[i]);
      // The sizes differ by entry, half-widths 2, 3, 4 and half-depths 3, 4, 5, so the size stored
      // in a building tells which file it was taken from.
      e->half_width = 2.0f + static_cast<float>(i);
      e->half_depth = 3.0f + static_cast<float>(i);
      *at = e;
      at = &e->next;
    }
  }
  t_building_node* AddBuilding(float angle) {
    auto* b = new t_building_node{};
    b->Angle = angle;
    // Refers to catalogue entry 1, house.bld, with a half-width of 3.
    b->building = 1;
    return append_record(State().whole_map.buildings, b);
  }
};

TEST_F(BuildingDialogTest, RotationIsChosenByTheExactBitsOfTheAngle) {
  const struct {
    uint32_t bits;
    const char* shown;
    float stored;
  } cases[] = {
      {0x40490FDBu, "0 degrees", 0.0f},  // pi itself is not the stored 180 degrees
      {0x40490FDCu, "180 degrees", 3.1415930f},
      {0x3FC90FDBu, "90 degrees", 1.5707964f},
      {0x4096CBE4u, "270 degrees", 4.712389f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // Made from bits because the first two cases are neighbouring floats, one step apart, which a
    // decimal constant makes hard to tell apart. An angle that is not one of the known ones shows
    // as 0 degrees, and OK then writes 0 over it.
    State().current_building = AddBuilding(std::bit_cast<float>(c.bits));
    h_building_dialog dialog(0.0f, 0.0f);
    std::string shown;
    Open(dialog, BUILDING_DIALOG_TEMPLATE, {[&] {
           shown = Text(BUILDING_ID_ROTATION);
           Click(EDITOR_ID_OK);
         }});
    EXPECT_EQ(shown, c.shown);
    // Compared as bits, since EXPECT_FLOAT_EQ accepts values up to four steps apart and would take
    // pi for the stored 180 degrees.
    EXPECT_EQ(std::bit_cast<uint32_t>(State().current_building->Angle), std::bit_cast<uint32_t>(c.stored));
    EXPECT_FLOAT_EQ(State().current_building->SizeX, 3.0f);  // the chosen file's half-width
  }
}

TEST_F(BuildingDialogTest, NewBuildingShowsItsNumberAndStoresMaterialAndSound) {
  // Three buildings are there first, so the new one is number 3, counted from 0, and the map ends
  // with four.
  for (int i = 0; i < 3; ++i) AddBuilding(0.0f);
  for (int i = 0; i < 3; ++i) append_record(State().whole_map.sounds, new t_sound_node{});
  State().view_settings.show_buildings = 0;
  h_building_dialog dialog(5.0f, 6.0f);
  // Constructing the dialog is enough to switch the buildings on, even before it is opened.
  EXPECT_EQ(State().view_settings.show_buildings, 1);
  std::string number;
  Open(dialog, BUILDING_DIALOG_TEMPLATE,
       {[&] {
          number = Text(BUILDING_ID_NUMBER);
          Pick(BUILDING_ID_MATERIAL, 2);
        },
        [&] { Pick(BUILDING_ID_SOUND, 3); }, [&] { Pick(BUILDING_ID_FILE, 2); }, [&] { Click(EDITOR_ID_OK); }});
  EXPECT_EQ(number, "3");
  ASSERT_EQ(State().whole_map.buildings.count, 4u);
  const t_building_node* made = State().current_building;
  ASSERT_NE(made, nullptr);
  // One number holds both choices: the sound, 3, in the upper 16 bits and the material, 2, in the
  // lower 16.
  EXPECT_EQ(made->Material, 0x00030002u);
  EXPECT_EQ(made->building, 2);
  // Entry 2 of the catalogue, tower.bld: half-width 2 + 2 = 4 and half-depth 3 + 2 = 5.
  EXPECT_FLOAT_EQ(made->SizeX, 4.0f);
  EXPECT_FLOAT_EQ(made->SizeZ, 5.0f);
  EXPECT_FLOAT_EQ(made->PosX, 5.0f);
  EXPECT_EQ(State().selected_kind, SK_BUILDING);
  // The material is also remembered in the editor, outside the dialog, which is about to go away.
  EXPECT_EQ(editor->DialogMemory().building_material, 2);
}

TEST_F(BuildingDialogTest, WithoutCatalogueANewBuildingIsNotStored) {
  free_folder_list(State().building_catalogue);
  // The pointer is cleared as well, or the dialog would walk entries that have just been freed.
  State().building_catalogue = nullptr;
  h_building_dialog dialog(0.0f, 0.0f);
  Open(dialog, BUILDING_DIALOG_TEMPLATE, {[&] { Click(EDITOR_ID_OK); }});
  EXPECT_EQ(State().whole_map.buildings.count, 0u);
}

TEST_F(BuildingDialogTest, EditorButtonHandsOverTheFileAndAngleAndStartsTheHost) {
  // A host of the test's own that writes down what it was started with, and whether it was lent
  // the start-up lock that this host holds: it must not wait for the missions editor to end.
  std::filesystem::create_directories("out");
  // The script writes its arguments one to a line, then "lent" if CORE_STARTUP_LOCK is set and not
  // empty. It writes to a .tmp file and renames it, so the wait below cannot find a half-written
  // started.txt.
  test_support::write_file("bin/core",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" \"${CORE_STARTUP_LOCK:+lent}\" > out/started.tmp && "
                           "mv out/started.tmp out/started.txt\n");
  // The lock's file in a runtime folder of the test's own; afterwards the lock is nobody's to
  // lend and the folder is the user's again.
  struct t_restore {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv below may invalidate the text that getenv returned; after
    // that the pointer serves only to tell whether the variable was set.
    std::string saved = runtime ? runtime : "";
    ~t_restore() {
      plat::t_startup_lock::set_lendable(nullptr);
      if (runtime)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
      else
        unsetenv("XDG_RUNTIME_DIR");
    }
  } restore;
  // Has to come before the lock is made, so that its file lands in this folder and not in the
  // user's.
  setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
  plat::t_startup_lock lock("handover_test_lock");
  // The lock must really be held before it is offered for lending.
  ASSERT_TRUE(lock.try_acquire());
  plat::t_startup_lock::set_lendable(&lock);
  // A newly written file is not executable, and the button could not start it.
  std::filesystem::permissions("bin/core", std::filesystem::perms::owner_all);
  State().current_building = AddBuilding(1.5707964f);
  h_building_dialog dialog(0.0f, 0.0f);
  bool still_open = false;
  Open(dialog, BUILDING_DIALOG_TEMPLATE, {[&] { Click(BUILDING_ID_EDITOR); }, StillOpen(still_open)});
  EXPECT_TRUE(still_open);
  std::string building, angle;
  ASSERT_TRUE(plat::settings_get_string(BUILDINGS_EDITOR_KEY, "Building", building));
  ASSERT_TRUE(plat::settings_get_string(BUILDINGS_EDITOR_KEY, "Rotation angle Y", angle));
  EXPECT_EQ(building, std::filesystem::current_path().string() + "/data/buildings/house.bld");
  // The angle is handed over as text with two decimals, so 1.5707964 becomes "1.57".
  EXPECT_EQ(angle, "1.57");
  // The host runs as a process of its own, so its output is polled for, up to 100 times 50 ms or 5
  // seconds; if it never comes, the comparison below fails.
  for (int i = 0; i < 100 && !std::filesystem::exists("out/started.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(test_support::read_file("out/started.txt"),
            "i_startmode:startmode, bin,-p:cache\\buildingseditor.ca\nlent\n");
}

}  // namespace
