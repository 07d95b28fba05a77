// The map object dialog: flora and mesh kinds, the stored words, a new record's defaults and
// the mesh view's hand-over.
#include <gtest/gtest.h>

#include "../../map_dialog_fixture.h"
#include "missions_editor/dialogs/map/h_mapobject_dialog.h"
#include "settings.h"

namespace {

// The mesh list needs known entries, so the fixture builds the catalogue after the base set-up and
// before a test opens the dialog. Each test scripts its user steps through Open and then reads the
// stored record from State().
class MapObjectDialogTest : public MapDialogTest {
 protected:
  void SetUp() override {
    MapDialogTest::SetUp();
    // "at" is the address of the link to fill next: the list head first, then each entry's own
    // next. Entries therefore keep the order of the names, and index 2 is shouse.x.
    t_folder_entry** at = &State().mapobject_catalogue;
    const char* names[] = {"sbarrel.x", "scrate.x", "shouse.x"};
    for (uint32_t i = 0; i < 3; ++i) {
      auto* e = new t_folder_entry{};
      e->index = i;
      copy_field(e->name, sizeof e->name, names[i]);
      *at = e;
      at = &e->next;
    }
  }
};

TEST_F(MapObjectDialogTest, FloraChoiceGivesItsTypeAndTechnique) {
  h_mapobject_dialog dialog(1.0f, 2.0f);
  Open(dialog, MAPOBJECT_DIALOG_TEMPLATE,
       {[&] { Click(MAPOBJECT_ID_IS_FLORA); }, [&] { Pick(MAPOBJECT_ID_FLORA, 30); },
        [&] {
          Type(MAPOBJECT_ID_DENSITY, "2");
          Click(MAPOBJECT_ID_OPTION_2);
        },
        [&] { Pick(MAPOBJECT_ID_PLACEMENT, 1); }, [&] { Click(EDITOR_ID_OK); }});
  ASSERT_EQ(State().whole_map.mapobjects.count, 1u);
  const t_mapobject_node* m = State().whole_map.mapobjects.first;
  EXPECT_EQ(m->Type, 30);
  EXPECT_STREQ(m->Texture, "bushes");
  // The typed 2 is stored as 1.0, so the record doesn't simply repeat the field.
  EXPECT_FLOAT_EQ(m->Density, 1.0f);
  EXPECT_EQ(m->Flag, 0xFFFF0001u);
  // The corners are -1 and 1 on both axes although the dialog was given 1.0, 2.0.
  EXPECT_FLOAT_EQ(m->StartPointX, -1.0f);
  EXPECT_FLOAT_EQ(m->StartPointZ, -1.0f);
  EXPECT_FLOAT_EQ(m->EndPointX, 1.0f);
  EXPECT_FLOAT_EQ(m->EndPointZ, 1.0f);
  EXPECT_EQ(State().selected_kind, SK_MAP_OBJECT);

  // Opened again: "Points" disables the radius field.
  State().current_map_object = State().whole_map.mapobjects.first;
  h_mapobject_dialog again(0.0f, 0.0f);
  // Both flags start opposite to the expected result, so a step that never ran would fail the
  // test.
  bool radius_enabled = true, second = false;
  Open(again, MAPOBJECT_DIALOG_TEMPLATE, {[&] {
         radius_enabled = Enabled(MAPOBJECT_ID_RADIUS);
         second = Checked(MAPOBJECT_ID_OPTION_2);
       }});
  EXPECT_FALSE(radius_enabled);
  EXPECT_TRUE(second);
}

TEST_F(MapObjectDialogTest, MeshChoiceStoresTypeTechniqueAnglesAndOrientation) {
  append_record(State().whole_map.sounds, new t_sound_node{});
  append_record(State().whole_map.sounds, new t_sound_node{});
  h_mapobject_dialog dialog(1.0f, 2.0f);
  Open(dialog, MAPOBJECT_DIALOG_TEMPLATE,
       {[&] { Pick(MAPOBJECT_ID_MESH, 2); }, [&] { Pick(MAPOBJECT_ID_SOUND, 2); },
        [&] {
          Type(MAPOBJECT_ID_TECHNIQUE, "mapobjs_7");
          Type(MAPOBJECT_ID_ANGLE_X, "90");
          Type(MAPOBJECT_ID_ANGLE_Y, "0");
          Type(MAPOBJECT_ID_ANGLE_Z, "-45");
          Click(EDITOR_ID_OK);
        }});
  ASSERT_EQ(State().whole_map.mapobjects.count, 1u);
  const t_mapobject_node* m = State().whole_map.mapobjects.first;
  EXPECT_EQ(m->Type, 45);
  EXPECT_STREQ(m->Texture, "mapobjs_7");
  // Angles are typed in degrees and stored in radians: 90 gives about 1.5708 and -45 about
  // -0.7854.
  EXPECT_FLOAT_EQ(m->AngleX, 90.0f * 3.141593f / 180.0f);
  EXPECT_FLOAT_EQ(m->AngleY, 0.0f);
  EXPECT_FLOAT_EQ(m->AngleZ, -45.0f * 3.141593f / 180.0f);
  // The two halves of the word differ, 2 and 1, so a swap would be noticed.
  EXPECT_EQ(m->Orientation, 0x00020001u);
  // Density, age and width were never typed; these are the values a new mesh record starts with.
  EXPECT_FLOAT_EQ(m->Density, 0.007f);
  EXPECT_FLOAT_EQ(m->Age, 25.0f);
  EXPECT_FLOAT_EQ(m->Width, 1.0f);
}

TEST_F(MapObjectDialogTest, MeshViewHandsOverTheMeshNameAndAngles) {
  std::filesystem::create_directories("out");
  // The script exits with 0 at once, and it needs the execute permission set next before it can be
  // run as a program.
  test_support::write_file("bin/core", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions("bin/core", std::filesystem::perms::owner_all);
  h_mapobject_dialog dialog(0.0f, 0.0f);
  bool still_open = false;
  Open(dialog, MAPOBJECT_DIALOG_TEMPLATE,
       {[&] { Pick(MAPOBJECT_ID_MESH, 2); },
        [&] {
          Type(MAPOBJECT_ID_ANGLE_X, "10");
          Click(MAPOBJECT_ID_VIEW);
        },
        StillOpen(still_open)});
  EXPECT_TRUE(still_open);
  std::string object, x, y;
  ASSERT_TRUE(plat::settings_get_string(BUILDINGS_EDITOR_KEY, "Object", object));
  plat::settings_get_string(BUILDINGS_EDITOR_KEY, "Rotation angle X", x);
  plat::settings_get_string(BUILDINGS_EDITOR_KEY, "Rotation angle Y", y);
  // The catalogue name shouse.x arrives without its leading s and its extension. The angles arrive
  // as field text: "10" as typed, and "0.0" for the untouched one.
  EXPECT_EQ(object, "house");
  EXPECT_EQ(x, "10");
  EXPECT_EQ(y, "0.0");
}

}  // namespace
