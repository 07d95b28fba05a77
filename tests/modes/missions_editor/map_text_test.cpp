// The map-objects text file: the bytes the export writes, and the import of them back into the
// whole map (labels' blanks, building angles, shifted coordinates, merged names, missing
// sections, unknown meshes, stated counts that the text does not hold, the generators' records).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../missions_editor_fixture.h"
#include "editors/editor_tools.h"
#include "file_size_limit.h"
#include "i_env.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/files/map_text.h"
#include "missions_editor/map_objects.h"
#include "t_map_records.h"
#include "temp_dir.h"
#include "ui_user.h"

namespace {

// Takes map records through their text form and back: a test fills the whole map or the selection,
// format_map_objects turns it into text, import_map_objects_text reads that text, at times altered
// on the way, and the lists are compared. The export and import by file add the path, the dialog
// and the messages to this. An editor with a mission world stands behind it, since importing
// technics and AI records creates objects there under numbered names. The editing state is emptied
// around each test, while the editor's name counter runs on within one. The text below is what
// follows the labels section when the other lists are empty.
const char EMPTY_SECTIONS[] =
    "\nBuildings:0\n-----\n\nTechnics:0\n-----\n\nAI:0\n-----\n\nMapObjects:0\n-----\n\nRoads:0\n-----\n"
    "\nTrenches:0\n-----\n\nZones:0\n-----\n\nSounds:0\n-----\n";

class MapTextTest : public MissionsEditorWorldTest {
 protected:
  // The base fixture comes first, since the steps after it use its bin folder and its state. The
  // former working folder is noted before the change so that TearDown can go back to it, and the
  // editor is made last, with the game folder current.
  void SetUp() override {
    MissionsEditorWorldTest::SetUp();
    game = test_support::make_temp_dir("game");
    // The mission world loads the modules of the game folder's "bin": the fixture's own copy.
    std::filesystem::create_directory_symlink(bin, game + "/bin");
    before = std::filesystem::current_path();
    // The mission world loads the modules of the game folder's "bin".
    std::filesystem::current_path(game);
    free_whole_map(State(), true);
    clear_selection(State());
    State().view_settings = t_view_settings{};
    man = std::make_unique<h_objman>("", bin);
    editor = static_cast<h_missionseditor*>(MakeWorld(*man));
  }
  // The records go first, then the manager while the game folder is still the current one, and
  // only then does the process return to its former folder. The editor pointer must not be used
  // after man.reset().
  void TearDown() override {
    free_whole_map(State(), true);
    clear_selection(State());
    State().view_settings = t_view_settings{};
    man.reset();
    std::filesystem::current_path(before);
    MissionsEditorWorldTest::TearDown();
  }

  t_label_node* Label(t_map_objects& set, const char* text, float x, float z, uint32_t color) {
    auto* r = new t_label_node{};
    copy_field(r->Text, sizeof r->Text, text);
    r->PosX = x;
    r->PosZ = z;
    r->Color = color;
    return append_record(set.labels, r);
  }
  t_technic_node* Technic(const char* name, float x, float z) {
    // The object has to exist in the mission world under the record's name. create_object works on
    // a string of the test's own, and the record takes the name as it stands after the call.
    std::string made = name;
    EXPECT_TRUE(editor->create_object(made));
    auto* r = new t_technic_node{};
    copy_field(r->Name, sizeof r->Name, made);
    r->PosX = x;
    r->PosZ = z;
    r->Angle = 90.0f;
    return append_record(State().whole_map.technics, r);
  }
  t_ai_object_node* Ai(const char* name, const char* boss) {
    std::string made = name;
    EXPECT_TRUE(editor->create_object(made));
    auto* r = new t_ai_object_node{};
    copy_field(r->Name, sizeof r->Name, made);
    copy_field(r->Boss, sizeof r->Boss, boss);
    r->Experience = 0.5f;
    r->Side = 2;
    return append_record(State().whole_map.ai_objects, r);
  }
  // One record of every kind that the file carries.
  void FillEveryKind() {
    // Buildings are written by the file name that their number finds in the catalogue. Without
    // this entry 0 the building below would be left out of the text.
    State().building_catalogue = new t_folder_entry{};
    copy_field(State().building_catalogue->name, sizeof State().building_catalogue->name, "tower.bld");
    Label(State().whole_map, "north gate", 10.0f, 20.0f, 0xFF00FF00u);
    auto* b = append_record(State().whole_map.buildings, new t_building_node{});
    b->building = 0;
    b->PosX = 30.0f;
    b->Angle = 1.57f;
    Technic("i_text:tank", 1.0f, 2.0f);
    Ai("i_aicommander:boss", "");
    auto* m = append_record(State().whole_map.mapobjects, new t_mapobject_node{});
    m->Type = 3;
    m->PosX = 4.0f;
    m->Density = 0.125f;
    auto* road = append_record(State().whole_map.roads, new t_road{});
    for (float x : {100.0f, 150.0f}) {
      auto* p = new t_road_point_node{};
      p->PosX = x;
      p->Gutters = 1;
      p->Posts = 1;
      t_counted_list<t_road_point_node> list{road->count, road->first};
      append_record(list, p);
      road->count = list.count;
      road->first = list.first;
    }
    auto* trench = append_record(State().whole_map.trenches, new t_trench{});
    trench->first = new t_trench_point_node{};
    trench->first->PosX = 7.0f;
    trench->first->Depth = 2.0f;
    // The point is hung on directly, without append_record, so the count has to be set to match.
    trench->count = 1;
    auto* zone = append_record(State().whole_map.zones, new t_zone{});
    zone->first = new t_zone_point_node{};
    zone->first->PosZ = 9.0f;
    zone->first->Height = 3.0f;
    zone->first->TillageHeight = 4.0f;
    zone->count = 1;
    auto* s = append_record(State().whole_map.sounds, new t_sound_node{});
    s->PosX = 11.0f;
    copy_field(s->SoundName, sizeof s->SoundName, "wind.wav");
  }
  std::vector<uint32_t> Counts(const t_map_objects& set) {
    return {set.labels.count, set.buildings.count, set.technics.count, set.ai_objects.count, set.mapobjects.count,
            set.roads.count,  set.trenches.count,  set.zones.count,    set.sounds.count};
  }
  // Looks through the whole log of what was shown, so a message from earlier in the same test
  // counts as well.
  bool Shown(const std::string& text) {
    for (const std::string& line : plat::ui_shown_log())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<h_objman> man;
  h_missionseditor* editor = nullptr;
  std::string game;
  std::filesystem::path before;
};

TEST_F(MapTextTest, ExportWritesTheLabelSelectionByteForByte) {
  Label(State().selection, "north gate", 10.0f, 20.0f, 0xFF00FF00u);
  const std::string text = format_map_objects(State(), State().selection, nullptr);
  // The blank in the label becomes an underscore, so the text stays a single word; the import
  // turns it back.
  EXPECT_EQ(text, std::string("Exported map objects\n----------------\n\nLabels:1\n-----\n"
                              "PosX=10.00,PosZ=20.00\nColor=0xff00ff00\nText=north_gate\n") +
                      EMPTY_SECTIONS);
  // The label takes 22 + 17 + 16 = 55 bytes, on top of the 187 of the empty export checked below.
  EXPECT_EQ(text.size(), 242u);

  clear_selection(State());
  const std::string empty = format_map_objects(State(), State().selection, &editor->MissionWorld());
  EXPECT_EQ(empty, std::string("Exported map objects\n----------------\n\nLabels:0\n-----\n") + EMPTY_SECTIONS);
  EXPECT_EQ(empty.size(), 187u);

  // Through the file at the path buffer; the AI script counts as saved afterwards.
  Label(State().selection, "north gate", 10.0f, 20.0f, 0xFF00FF00u);
  State().editor_path = game + "/sel.txt";
  State().ai_scripts_changed = 1;
  ASSERT_TRUE(export_map_objects(State(), false));
  EXPECT_EQ(std::filesystem::file_size(State().editor_path), 242u);
  EXPECT_EQ(State().ai_scripts_changed, 0);
  State().editor_path = game + "/no/such/folder/x.txt";
  EXPECT_FALSE(export_map_objects(State(), false));
  EXPECT_TRUE(Shown("Unable to export cache"));
}

// An export that cannot be written whole (the disk fills up) is shown and leaves the file it was
// to replace as it was; the AI script is not marked saved.
TEST_F(MapTextTest, AFailedExportKeepsTheOldFile) {
  Label(State().selection, "north gate", 10.0f, 20.0f, 0xFF00FF00u);
  State().editor_path = game + "/sel.txt";
  test_support::write_file(State().editor_path, "the export of yesterday");
  State().ai_scripts_changed = 1;
  bool exported = true;
  {
    // 100 bytes are fewer than the 242 needed, so the write fails part of the way. The limit ends
    // with the block, before the old file is read and the export repeated.
    test_support::t_file_size_limit limit(100);
    exported = export_map_objects(State(), false);
  }
  EXPECT_FALSE(exported);
  EXPECT_TRUE(Shown("Unable to export cache"));
  EXPECT_EQ(test_support::read_file(State().editor_path), "the export of yesterday");
  EXPECT_EQ(State().ai_scripts_changed, 1);
  ASSERT_TRUE(export_map_objects(State(), false));
  EXPECT_EQ(std::filesystem::file_size(State().editor_path), 242u);
}

TEST_F(MapTextTest, EmptyNamesAreWrittenAsUnderscoresAndReadBackEmpty) {
  Ai("i_aicommander:boss", "");
  auto* s = append_record(State().whole_map.sounds, new t_sound_node{});
  s->Volume = 0.5f;  // no sound name
  const std::string text = format_map_objects(State(), State().whole_map, nullptr);
  // An empty name is written as a lone underscore, which leaves a word in its place to read.
  // Without one the reader could take the start of the next line for the name.
  EXPECT_NE(text.find("Boss=_\nLinkName=_\nName=i_aicommander:boss\nScript=_\n"), std::string::npos);
  EXPECT_NE(text.find("SoundName=_\nEAXEnvironment=0"), std::string::npos);
  ASSERT_TRUE(import_map_objects_text(State(), text, true));
  ASSERT_EQ(State().whole_map.ai_objects.count, 1u);
  EXPECT_STREQ(State().whole_map.ai_objects.first->Boss, "");
  // The import makes the object anew and adds the editor's next number to the name, even when it
  // replaces the lists.
  EXPECT_STREQ(State().whole_map.ai_objects.first->Name, "i_aicommander:boss_0");
  ASSERT_EQ(State().whole_map.sounds.count, 1u);
  EXPECT_STREQ(State().whole_map.sounds.first->SoundName, "");
  EXPECT_FLOAT_EQ(State().whole_map.sounds.first->Volume, 0.5f);  // the record after the name was read whole
}

TEST_F(MapTextTest, ImportReadsEveryKindBackAndSnapsBuildingAngles) {
  FillEveryKind();
  const std::string text = format_map_objects(State(), State().whole_map, nullptr);
  // Replacing frees the records the text was made from, so what follows reads the lists again
  // through State() and keeps no pointer from before.
  ASSERT_TRUE(import_map_objects_text(State(), text, true));
  EXPECT_EQ(Counts(State().whole_map), (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_STREQ(State().whole_map.labels.first->Text, "north gate");
  EXPECT_EQ(State().whole_map.labels.first->Color, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(State().whole_map.buildings.first->Angle, 1.5707964f);
  EXPECT_FLOAT_EQ(State().whole_map.buildings.first->PosX, 30.0f);
  EXPECT_FLOAT_EQ(State().whole_map.mapobjects.first->Density, 0.125f);
  EXPECT_EQ(State().whole_map.mapobjects.first->Type, 3);
  const t_road* road = State().whole_map.roads.first;
  ASSERT_EQ(road->count, 2u);
  EXPECT_FLOAT_EQ(road->first->next->PosX, 150.0f);
  EXPECT_EQ(road->first->Gutters, 1);
  EXPECT_EQ(road->first->Posts, 1);
  // Left unset while two other flags of the point were set, so a value read into the wrong field
  // would show here.
  EXPECT_EQ(road->first->PlaneGround, 0);
  EXPECT_FLOAT_EQ(State().whole_map.trenches.first->first->Depth, 2.0f);
  EXPECT_FLOAT_EQ(State().whole_map.zones.first->first->Height, 3.0f);
  EXPECT_FLOAT_EQ(State().whole_map.zones.first->first->TillageHeight, 4.0f);
  EXPECT_STREQ(State().whole_map.sounds.first->SoundName, "wind.wav");

  // The angle snaps: each window is open at both ends.
  struct t_case {
    float written, read;
  };
  // 1.55 and 1.59 are the ends of the window around a quarter turn and stay as written. 3.14, 4.71
  // and 6.28 lie inside theirs and become pi, one and a half pi and two pi, which undoes the
  // rounding to two decimals. 0 comes back as 0.
  for (const t_case c : {t_case{1.55f, 1.55f}, t_case{0.0f, 0.0f}, t_case{3.14f, 3.141593f}, t_case{4.71f, 4.712389f},
                         t_case{6.28f, 6.2831855f}, t_case{1.59f, 1.59f}}) {
    // False keeps the building catalogue, which the export needs to write building 0.
    free_whole_map(State(), false);
    auto* b = append_record(State().whole_map.buildings, new t_building_node{});
    b->Angle = c.written;
    b->building = 0;
    ASSERT_TRUE(import_map_objects_text(State(), format_map_objects(State(), State().whole_map, nullptr), true));
    EXPECT_FLOAT_EQ(State().whole_map.buildings.first->Angle, c.read) << c.written;
  }
}

TEST_F(MapTextTest, ShiftedImportMovesEveryRecordAndPoint) {
  FillEveryKind();
  const std::string text = format_map_objects(State(), State().whole_map, nullptr);
  // Set after the text is written, so the shift comes from the import alone: it adds 5 to X and to
  // Z, and the label at 10, 20 lands at 15, 25.
  State().view_settings.shift_coords = 1;
  ASSERT_TRUE(import_map_objects_text(State(), text, true));
  EXPECT_FLOAT_EQ(State().whole_map.labels.first->PosX, 15.0f);
  EXPECT_FLOAT_EQ(State().whole_map.labels.first->PosZ, 25.0f);
  EXPECT_FLOAT_EQ(State().whole_map.buildings.first->PosX, 35.0f);
  EXPECT_FLOAT_EQ(State().whole_map.technics.first->PosZ, 7.0f);
  EXPECT_FLOAT_EQ(State().whole_map.ai_objects.first->PosX, 5.0f);
  EXPECT_FLOAT_EQ(State().whole_map.mapobjects.first->PosX, 9.0f);
  // Roads, trenches and zones have their places in their points. The second point is checked here,
  // 150 to 155, as moving just the first would not be enough.
  EXPECT_FLOAT_EQ(State().whole_map.roads.first->first->next->PosX, 155.0f);
  EXPECT_FLOAT_EQ(State().whole_map.trenches.first->first->PosZ, 5.0f);
  EXPECT_FLOAT_EQ(State().whole_map.zones.first->first->PosZ, 14.0f);
  EXPECT_FLOAT_EQ(State().whole_map.sounds.first->PosX, 16.0f);
}

TEST_F(MapTextTest, MergingTheExportDoublesEveryListUnderFreeNames) {
  FillEveryKind();
  // Technics are read before AI records, so the tank gets 4 and the boss 5. The records already
  // there keep their names and stay first, which is why the new ones are looked for at
  // first->next.
  editor->SetNameCounter(4);
  const std::string text = format_map_objects(State(), State().whole_map, nullptr);
  ASSERT_TRUE(import_map_objects_text(State(), text, false));
  EXPECT_EQ(Counts(State().whole_map), (std::vector<uint32_t>{2, 2, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_STREQ(State().whole_map.technics.first->next->Name, "i_text:tank_4");
  EXPECT_STREQ(State().whole_map.ai_objects.first->next->Name, "i_aicommander:boss_5");
  h_object* found = nullptr;
  EXPECT_EQ(editor->MissionWorld().FindObject("i_text:tank_4", &found), 0);
}

TEST_F(MapTextTest, MissingSectionStopsTheImportKeepingWhatWasRead) {
  FillEveryKind();
  std::string text = format_map_objects(State(), State().whole_map, nullptr);
  const size_t zones = text.find("\nZones:");
  ASSERT_NE(zones, std::string::npos);
  // Everything from the zones on is cut away. The seven kinds read before it stay, and the old
  // zone and sound are gone as well, because the replacing import had already emptied the lists.
  text.erase(zones);
  EXPECT_FALSE(import_map_objects_text(State(), text, true));
  EXPECT_TRUE(Shown("message_box: Error: Unable to import level."));
  EXPECT_EQ(Counts(State().whole_map), (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1, 0, 0}));
}

TEST_F(MapTextTest, CountsFollowTheRecordsPresentAndTextsFitTheirFields) {
  const std::string long_word(100, 'w');
  // The stated counts are higher than what follows: a million labels for two, two map objects for
  // one, three roads for one, nine points for one. Each list has to end with the last record
  // present and leave the next section's header to be found.
  const std::string text =
      "Exported map objects\n----------------\n\nLabels:1000000\n-----\n"
      "PosX=1.00,PosZ=2.00\nColor=0xff\nText=" +
      long_word +
      "\n"
      "PosX=3.00,PosZ=4.00\nColor=0xff\nText=b\n"
      "\nBuildings:0\n-----\n\nTechnics:0\n-----\n\nAI:0\n-----\n\nMapObjects:2\n-----\n"
      "PosX=1.00,PosZ=1.00\nFlag=0\nOrientation=0\nAge=0.00\nAngleX=0.0000,AngleY=0.0000,"
      "AngleZ=0.0000\nDensity=0.00000\nStartPointX=0.00,StartPointZ=0.00,EndPointX=0.00,"
      "EndPointZ=0.00\nRadius=0.00\nWidth=0.00\nTexture=" +
      long_word +
      "\nDestruction=0\n"
      "Material=0\nHeight=0.00\nName=nosuchmesh.x\nType=57\n"
      "\nRoads:3\n-----\nPoints=9\nPosX=1.00,PosZ=1.00\n"
      "\nTrenches:0\n-----\n\nZones:0\n-----\n";
  // The text stops after the zones and the import still succeeds: a missing sounds section is
  // accepted, unlike a missing zones section.
  ASSERT_TRUE(import_map_objects_text(State(), text, true));
  EXPECT_EQ(State().whole_map.labels.count, 2u);
  // One byte of the field goes to the closing null, so 63 of the 100 letters remain here and 31 in
  // the shorter texture field below.
  EXPECT_EQ(std::string(State().whole_map.labels.first->Text), long_word.substr(0, 63));
  ASSERT_EQ(State().whole_map.mapobjects.count, 1u);
  EXPECT_EQ(State().whole_map.mapobjects.first->Type, 57);  // an unknown mesh keeps its number
  EXPECT_EQ(std::string(State().whole_map.mapobjects.first->Texture), long_word.substr(0, 31));
  ASSERT_EQ(State().whole_map.roads.count, 1u);
  EXPECT_EQ(State().whole_map.roads.first->count, 1u);
}

// What an import leaves in the whole map, pinned over texts that an export gives and that a hand
// changed: the records of each list in order, the AI records with the texts they took.
TEST_F(MapTextTest, ImportResultsArePinnedOverATableOfTexts) {
  Label(State().whole_map, "one", 1.0f, 1.0f, 0xFFu);
  Label(State().whole_map, "two", 2.0f, 2.0f, 0xFFu);
  Technic("i_text:t1", 1.0f, 1.0f);
  Technic("i_text:t2", 2.0f, 2.0f);
  // The positions 1, 2 and 3 stay with their records even when the texts move, so the summary
  // shows which record took whose texts.
  Ai("i_aicommander:a", "")->PosX = 1.0f;
  Ai("i_aicommander:b", "i_aicommander:a")->PosX = 2.0f;
  Ai("i_aicommander:c", "i_aicommander:b")->PosX = 3.0f;
  for (int32_t type : {3, 5}) append_record(State().whole_map.mapobjects, new t_mapobject_node{})->Type = type;
  for (const char* name : {"wind.wav", "rain.wav"})
    copy_field(append_record(State().whole_map.sounds, new t_sound_node{})->SoundName, MAP_NAME_TEXT, name);
  const std::string exported = format_map_objects(State(), State().whole_map, nullptr);

  // The n-th (from 1) occurrence of a text replaced, or every one for n 0.
  auto replaced = [&](const std::string& what, int n, const std::string& with) {
    std::string text = exported;
    int seen = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
      if (++seen == n || n == 0) text.replace(at, what.size(), with);
    // seen counts on past the n-th, so this fails when the text has fewer than n occurrences and a
    // case would change nothing. With n 0 it cannot fail.
    EXPECT_GE(seen, n) << what;
    return text;
  };
  // One line for each record, with a letter for its list, in list order. Buildings, roads,
  // trenches and zones are not shown. x is cut to a whole number.
  auto summary = [this] {
    std::string out;
    for (const t_label_node* r = State().whole_map.labels.first; r; r = r->next)
      out += std::string("L ") + r->Text + "\n";
    for (const t_technic_node* r = State().whole_map.technics.first; r; r = r->next)
      out += std::string("T ") + r->Name + "\n";
    for (const t_ai_object_node* r = State().whole_map.ai_objects.first; r; r = r->next)
      out +=
          "A " + std::string(r->Name) + " boss=" + r->Boss + " x=" + std::to_string(static_cast<int>(r->PosX)) + "\n";
    for (const t_mapobject_node* r = State().whole_map.mapobjects.first; r; r = r->next)
      out += "M " + std::to_string(r->Type) + "\n";
    for (const t_sound_node* r = State().whole_map.sounds.first; r; r = r->next)
      out += std::string("S ") + r->SoundName + "\n";
    return out;
  };
  struct t_case {
    const char* name;
    // With its "Boss=" label spoiled, an AI record still gives its position, but the search for
    // its texts runs on to the next record that has them. That next record is then read again for
    // itself: with the second spoiled, c appears at x 2 and at x 3. Where no later record has the
    // label there is nothing to take, and the record is dropped.
    std::string text;
    // True drops the "kept" label put in before each case; false leaves it at the head of the
    // list.
    bool replace;
    const char* expected;
  };
  // The numbers after the names run on from case to case, as the counter is not set back between
  // them, so the cases depend on their order. A case uses one number for each technic and AI
  // record it makes: the first takes 0 to 4, the second 5 to 9, the third just 10 to 13 because
  // one record is left out. Adding, dropping or moving a case shifts the numbers of those after
  // it. The boss texts are not renamed: b_3 still names i_aicommander:a, though that record is now
  // a_2.
  const t_case cases[] = {
      {"as exported", exported, true,
       "L one\nL two\nT i_text:t1_0\nT i_text:t2_1\n"
       "A i_aicommander:a_2 boss= x=1\nA i_aicommander:b_3 boss=i_aicommander:a x=2\n"
       "A i_aicommander:c_4 boss=i_aicommander:b x=3\nM 3\nM 5\nS wind.wav\nS rain.wav\n"},
      {"a middle AI record without its texts takes the next one's", replaced("Boss=", 2, "Bxss="), true,
       "L one\n"
       "L two\n"
       "T i_text:t1_5\n"
       "T i_text:t2_6\n"
       "A i_aicommander:a_7 boss= x=1\n"
       "A i_aicommander:c_8 boss=i_aicommander:b x=2\n"
       "A i_aicommander:c_9 boss=i_aicommander:b x=3\n"
       "M 3\n"
       "M 5\n"
       "S wind.wav\n"
       "S rain.wav\n"},
      {"the last AI record without its texts is left out", replaced("Boss=", 3, "Bxss="), true,
       "L one\n"
       "L two\n"
       "T i_text:t1_10\n"
       "T i_text:t2_11\n"
       "A i_aicommander:a_12 boss= x=1\n"
       "A i_aicommander:b_13 boss=i_aicommander:a x=2\n"
       "M 3\n"
       "M 5\n"
       "S wind.wav\n"
       "S rain.wav\n"},
      {"the first AI record without its texts takes the second's", replaced("Boss=", 1, "Bxss="), true,
       "L one\n"
       "L two\n"
       "T i_text:t1_14\n"
       "T i_text:t2_15\n"
       "A i_aicommander:b_16 boss=i_aicommander:a x=1\n"
       "A i_aicommander:b_17 boss=i_aicommander:a x=2\n"
       "A i_aicommander:c_18 boss=i_aicommander:b x=3\n"
       "M 3\n"
       "M 5\n"
       "S wind.wav\n"
       "S rain.wav\n"},
      {"no AI record with its texts", replaced("Boss=", 0, "Bxss="), true,
       "L one\n"
       "L two\n"
       "T i_text:t1_19\n"
       "T i_text:t2_20\n"
       "M 3\n"
       "M 5\n"
       "S wind.wav\n"
       "S rain.wav\n"},
      {"an AI count above the records", replaced("AI:3", 1, "AI:7"), true,
       "L one\n"
       "L two\n"
       "T i_text:t1_21\n"
       "T i_text:t2_22\n"
       "A i_aicommander:a_23 boss= x=1\n"
       "A i_aicommander:b_24 boss=i_aicommander:a x=2\n"
       "A i_aicommander:c_25 boss=i_aicommander:b x=3\n"
       "M 3\n"
       "M 5\n"
       "S wind.wav\n"
       "S rain.wav\n"},
      {"an AI count below the records", replaced("AI:3", 1, "AI:2"), true,
       "L one\n"
       "L two\n"
       "T i_text:t1_26\n"
       "T i_text:t2_27\n"
       "A i_aicommander:a_28 boss= x=1\n"
       "A i_aicommander:b_29 boss=i_aicommander:a x=2\n"
       "M 3\n"
       "M 5\n"
       "S wind.wav\n"
       "S rain.wav\n"},
      {"merged into the lists", exported, false,
       "L kept\n"
       "L one\n"
       "L two\n"
       "T i_text:t1_30\n"
       "T i_text:t2_31\n"
       "A i_aicommander:a_32 boss= x=1\n"
       "A i_aicommander:b_33 boss=i_aicommander:a x=2\n"
       "A i_aicommander:c_34 boss=i_aicommander:b x=3\n"
       "M 3\n"
       "M 5\n"
       "S wind.wav\n"
       "S rain.wav\n"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    free_whole_map(State(), false);
    Label(State().whole_map, "kept", 0.0f, 0.0f, 0xFFu);
    EXPECT_TRUE(import_map_objects_text(State(), c.text, c.replace));
    EXPECT_EQ(summary(), c.expected);
  }
}

TEST_F(MapTextTest, KnownMeshNamesAndBuildingFilesGiveTheirCatalogueNumbers) {
  // A mesh's Type is 43 plus its index in this catalogue: sbarn.x at index 1 is 44, and after the
  // swap below, at index 0, it is 43.
  auto* houses = new t_folder_entry{};
  houses->index = 0;
  copy_field(houses->name, sizeof houses->name, "shouse.x");
  houses->next = new t_folder_entry{};
  houses->next->index = 1;
  copy_field(houses->next->name, sizeof houses->next->name, "sbarn.x");
  State().mapobject_catalogue = houses;
  auto* towers = new t_folder_entry{};
  copy_field(towers->name, sizeof towers->name, "tower.bld");
  towers->next = new t_folder_entry{};
  towers->next->index = 1;
  copy_field(towers->next->name, sizeof towers->next->name, "wall.bld");
  State().building_catalogue = towers;

  auto* m = append_record(State().whole_map.mapobjects, new t_mapobject_node{});
  m->Type = 44;
  auto* b = append_record(State().whole_map.buildings, new t_building_node{});
  b->building = 1;
  auto* lost = append_record(State().whole_map.buildings, new t_building_node{});
  lost->building = 7;  // no such file: left out, still counted
  std::string text = format_map_objects(State(), State().whole_map, nullptr);
  EXPECT_NE(text.find("Name=sbarn.x\nType=44\n"), std::string::npos);
  EXPECT_NE(text.find("Buildings:2\n"), std::string::npos);
  EXPECT_NE(text.find("Name=wall.bld\n"), std::string::npos);
  // Writing the text also fills in the record's own Name from the catalogue.
  EXPECT_STREQ(b->Name, "wall.bld");

  // The catalogue changed order: the names find the new numbers.
  copy_field(houses->name, sizeof houses->name, "sbarn.x");
  copy_field(houses->next->name, sizeof houses->next->name, "shouse.x");
  copy_field(towers->name, sizeof towers->name, "wall.bld");
  copy_field(towers->next->name, sizeof towers->next->name, "tower.bld");
  ASSERT_TRUE(import_map_objects_text(State(), text, true));
  EXPECT_EQ(State().whole_map.mapobjects.first->Type, 43);
  ASSERT_EQ(State().whole_map.buildings.count, 1u);
  EXPECT_EQ(State().whole_map.buildings.first->building, 0);
}

TEST_F(MapTextTest, WholeMapCarriesTheGeneratorsAndTheEnvironment) {
  h_objman& world = editor->MissionWorld();
  std::string name = "i_landgen:landgen";
  ASSERT_TRUE(editor->create_object(name));
  name = "i_errosgen:errosgen";
  ASSERT_TRUE(editor->create_object(name));
  h_object* landgen = nullptr;
  ASSERT_EQ(world.FindObject("i_landgen:landgen", &landgen), 0);
  // The present values are fetched first, so that setting seed and m leaves the generator's other
  // values as they were.
  t_msg_landgen_edit seed;
  ASSERT_EQ(landgen->Message(MSG_GET_EDIT, &seed), 0);
  seed.seed = 4321;
  seed.m = 0.25f;
  ASSERT_EQ(landgen->Message(MSG_SET_EDIT, &seed), 0);

  const std::string text = format_map_objects(State(), State().whole_map, &world);
  EXPECT_NE(text.find("\nLandgen\n-----\nsmooth="), std::string::npos);
  EXPECT_NE(text.find("seed=4321\n"), std::string::npos);
  EXPECT_NE(text.find("\nErrosgen\n-----\npass="), std::string::npos);
  EXPECT_EQ(text.find("\nEnvironment\n"), std::string::npos);  // no environment in this world
  // The last section is 16 bytes long, so this places the sounds at the very end, after the
  // generators.
  EXPECT_EQ(text.rfind("\nSounds:0\n-----\n"), text.size() - 16);

  // The import hands the section back to the generator.
  seed.seed = 1;
  seed.m = 0.0f;
  ASSERT_EQ(landgen->Message(MSG_SET_EDIT, &seed), 0);
  ASSERT_TRUE(import_map_objects_text(State(), text, true));
  t_msg_landgen_edit back;
  ASSERT_EQ(landgen->Message(MSG_GET_EDIT, &back), 0);
  EXPECT_EQ(back.seed, 4321);
  EXPECT_FLOAT_EQ(back.m, 0.25f);
}

TEST_F(MapTextTest, ImportFromAFileAsksForItAndChangesNothingWhenItCannotBeRead) {
  Label(State().whole_map, "kept", 1.0f, 1.0f, 0);
  // Cancelled.
  EXPECT_FALSE(import_map_objects(State(), true));
  EXPECT_EQ(State().whole_map.labels.count, 1u);
  EXPECT_EQ(State().editor_path, "exported.txt");
  // A file that is not there.
  plat::push_ui_answer({plat::t_ui_answer::OPEN_FILE, true, plat::IDOK, 0, game + "/missing.txt", {}});
  // Replacing is asked for here, yet the label survives: the lists may be emptied only once the
  // file has been read.
  EXPECT_FALSE(import_map_objects(State(), true));
  EXPECT_TRUE(Shown("Unable to import level"));
  EXPECT_EQ(State().whole_map.labels.count, 1u);
  // A file: replaced.
  test_support::write_file(game + "/map.txt", format_map_objects(State(), State().whole_map, nullptr));
  Label(State().whole_map, "dropped", 1.0f, 1.0f, 0);
  plat::push_ui_answer({plat::t_ui_answer::OPEN_FILE, true, plat::IDOK, 0, game + "/map.txt", {}});
  ASSERT_TRUE(import_map_objects(State(), true));
  ASSERT_EQ(State().whole_map.labels.count, 1u);
  EXPECT_STREQ(State().whole_map.labels.first->Text, "kept");
}

}  // namespace
