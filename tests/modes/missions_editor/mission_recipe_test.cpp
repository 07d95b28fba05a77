// The demo's mission made in the missions editor: a scripted user opens the demo level in the
// editor, places a label, a ze9 with its executor, a commander and an observer with the mission's
// AI script, and a move order in the commander's script, then saves the script and the mission's
// program cache and leaves. data/demo/cache/mission.ca and data/demo/data/scripts/mission.pd are
// what this recipe writes (run it with CORE_WRITE_DEMO=1 to write them anew after a class changes
// what it saves). Reopened, the mission lists what was placed; the host runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../missions_editor_fixture.h"
#include "editors/editor_tools.h"
#include "host_fixture.h"
#include "log.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/dialogs/map/h_label_dialog.h"
#include "missions_editor/dialogs/orders/h_ai_order_dialog.h"
#include "missions_editor/dialogs/orders/h_order_list_dialog.h"
#include "missions_editor/dialogs/orders/order_dialog_fields.h"
#include "missions_editor/dialogs/units/h_ai_object_dialog.h"
#include "missions_editor/dialogs/units/h_technic_dialog.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/files/mission_cache.h"
#include "missions_editor/input/editor_input.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/view/map_view.h"
#include "ui_controls.h"
#include "ui_mouse.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

const std::string DEMO_FOLDER = CORE_SOURCE_DIR "/data/demo";
const std::string SHIPPED_CACHE = DEMO_FOLDER + "/cache/mission.ca";
const std::string SHIPPED_SCRIPT = DEMO_FOLDER + "/data/scripts/mission.pd";

// The names the recipe gives what it places.
constexpr char MISSION_COMMANDER[] = "i_aicommander:aicommander";
constexpr char MISSION_EXECUTOR[] = "i_aiexecutor:ze9";
constexpr char MISSION_VEHICLE[] = "i_ze9:ze9";
constexpr char MISSION_ORDER[] = "advance";
constexpr char MISSION_SCRIPT[] = "data/scripts/mission.pd";

// The demo's game folder as the main job lays it out for the editor: the modules the level's
// objects come from, the level's program cache with its settings and weapons table, the building
// files and the AI scripts' includes.
void LayOutDemoGame(const std::string& game) {
  for (const char* m : {"modes.so", "outside.so", "lands.so", "physic.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, game + "/bin/" + m);
  for (const char* f : {"world.ca", "env.pd", "weapons.tbl"})
    test_support::copy_file(DEMO_FOLDER + "/" + f, game + "/" + f);
  std::filesystem::create_directories(game + "/data");
  std::filesystem::create_directories(game + "/cache");
  for (const char* folder : {"buildings", "scripts"})
    std::filesystem::copy(DEMO_FOLDER + "/data/" + folder, game + "/data/" + folder,
                          std::filesystem::copy_options::recursive);
  std::filesystem::remove(game + "/data/scripts/mission.pd");
}

// The counts of what a mission lists in the editor.
struct t_listed {
  size_t labels = 0, technics = 0, ai_objects = 0, orders = 0;
};
t_listed Listed(t_missions_editor_state& state) {
  return {state.whole_map.labels.count, state.whole_map.technics.count, state.whole_map.ai_objects.count,
          state.whole_map.orders.count};
}

const t_ai_object_node* AiObject(t_missions_editor_state& state, const std::string& name) {
  for (const t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next)
    if (name == a->Name) return a;
  return nullptr;
}

// The orders of a commander's script, by their labels.
std::vector<std::string> ScriptOrders(t_missions_editor_state& state, const std::string& commander) {
  std::vector<std::string> out;
  for (size_t s = 0; s < state.ai_scripts.count && s < AI_SCRIPT_SLOTS; ++s) {
    const t_ai_script& script = state.ai_scripts.slot[s];
    if (commander != script.Name) continue;
    for (size_t r = 0; r < script.count && r < AI_SCRIPT_REFERENCES; ++r)
      if (script.order[r]) out.emplace_back(script.order[r]->Label);
  }
  return out;
}

class MissionRecipeTest : public MissionsEditorWorldTest {
 protected:
  void SetUp() override {
    MissionsEditorWorldTest::SetUp();
    game = test_support::make_temp_dir("game");
    LayOutDemoGame(game);
    before = std::filesystem::current_path();
    // The mission world loads the modules of the game folder's "bin"; the paths are the game's.
    std::filesystem::current_path(game);
    core::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
    Reset();
    plat::set_screen_size(1024, 768);
    man = std::make_unique<h_objman>("", bin);
    editor = static_cast<h_missionseditor*>(MakeWorld(*man));
    ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
    Window(editor, WINDOW_MSG_READY);
    plat::set_active_window(window->Handle());
    // The first frame with a ready device runs the editor's start-up.
    editor->Message(MSG_DEVICE_RESET, nullptr);
    editor->Message(MSG_FRAME, nullptr);
  }
  void TearDown() override {
    editor_mouse_release();
    plat::reset_mouse();
    Reset();
    // The window and the menu the editor set up go with this test's world.
    State().editor_window = nullptr;
    State().editor_menu = nullptr;
    core::SetLogSink(nullptr);
    man.reset();
    std::filesystem::current_path(before);
    MissionsEditorWorldTest::TearDown();
  }
  void Reset() {
    free_whole_map(State(), true);
    clear_selection(State());
    State().ai_scripts = t_ai_scripts{};
    State().ai_scripts_changed = 0;
    State().current_order = nullptr;
    State().current_ai_object = nullptr;
    State().current_label = nullptr;
    State().current_technic = nullptr;
    State().selected_kind = SK_NONE;
    State().dialog_open = 0;
    State().current_cache_name.clear();
    State().editor_path.clear();
    State().view_settings = t_view_settings{};
  }

  // ---- the user at the editor's window ---------------------------------------------------------
  void Key(uint32_t vkey) { Window(editor, plat::WM_KEYDOWN, vkey); }
  void Command(uintptr_t id) { Window(editor, plat::WM_COMMAND, id); }
  // The cursor moved to a point of the window's client area; the next frame maps it onto the map.
  void MoveTo(int32_t x, int32_t y) {
    plat::set_cursor_pos(x, y);
    editor->Message(MSG_FRAME, nullptr);
  }
  // A left click at a client point: the press acts, the release ends it.
  void ClickAt(int32_t x, int32_t y) {
    MoveTo(x, y);
    Window(editor, plat::WM_LBUTTONDOWN);
    Window(editor, plat::WM_LBUTTONUP);
  }
  // The user's answers to a question and to the pickers, in the order they come.
  static void Answer(int32_t button) {
    plat::push_ui_answer({plat::t_ui_answer::MESSAGE_BOX, false, button, 0, "", {}});
  }
  static void AnswerFile(plat::t_ui_answer::t_kind kind, const std::string& path) {
    plat::push_ui_answer({kind, true, plat::IDOK, 0, path, {}});
  }
  static void AnswerColor(uint32_t win32) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::COLOR;
    a.ok = true;
    a.color = win32;
    plat::push_ui_answer(a);
  }

  // ---- the controls of the dialog that waits for the user --------------------------------------
  static plat::t_window Item(const char* caption, uint32_t id) {
    return plat::get_dlg_item(plat::find_window(plat::UI_CLASS_DIALOG, caption), id);
  }
  static void Type(const char* caption, uint32_t id, const std::string& text) {
    plat::set_window_text(Item(caption, id), text);
  }
  static void Press(const char* caption, uint32_t id) { plat::user_click(Item(caption, id)); }
  static void Pick(const char* caption, uint32_t id, int32_t index) { plat::user_pick_combo(Item(caption, id), index); }
  // Picks the line of a list box or combo box that reads the text; false when none does.
  static bool PickText(const char* caption, uint32_t id, const std::string& text) {
    plat::t_window list = Item(caption, id);
    const bool combo = plat::get_class_name(list) == plat::UI_CLASS_COMBOBOX;
    const auto found =
        plat::send_message(list, combo ? uint32_t{plat::CB_FINDSTRINGEXACT} : uint32_t{plat::LB_FINDSTRINGEXACT},
                           static_cast<plat::t_wparam>(-1), reinterpret_cast<plat::t_lparam>(text.c_str()));
    if (found < 0) return false;
    if (combo) {
      plat::user_pick_combo(list, static_cast<int32_t>(found));
    } else {
      plat::send_message(list, plat::LB_SETTOPINDEX, 0);
      plat::user_click_at(list, plat::t_point{2, static_cast<int32_t>(found) * 16 + 2});
    }
    return true;
  }

  // The recipe: what a user does in the editor to make the demo's mission, saved into the game
  // folder's cache/mission.ca and data/scripts/mission.pd.
  void MakeMission() {
    // Load cache: the demo level.
    AnswerFile(plat::t_ui_answer::OPEN_FILE, "world.ca");
    Command(CMD_LOAD_CACHE);
    ASSERT_EQ(State().current_cache_name, "world.ca");
    ASSERT_GT(State().whole_map.technics.count, 0u);

    // F5 and a click: the label "ford" in green.
    Key(plat::VK_F5);
    plat::set_user_steps({[] {
                            Type("Label", LABEL_ID_TEXT, "ford");
                            AnswerColor(0x00FF00);
                            Press("Label", LABEL_ID_COLOR);
                          },
                          [] { Press("Label", EDITOR_ID_OK); }});
    ClickAt(640, 320);
    ASSERT_EQ(plat::pending_user_steps(), 0u);

    // F4 and a click: a ze9 with its executor.
    Key(plat::VK_F4);
    plat::set_user_steps({[] {
      Press("Vehicle and crew", TECHNIC_ID_EXECUTOR);
      Type("Vehicle and crew", TECHNIC_ID_CREW, "ze9");
      Press("Vehicle and crew", EDITOR_ID_OK);
    }});
    ClickAt(560, 300);
    ASSERT_EQ(plat::pending_user_steps(), 0u);

    // F7: a commander of side 1; F7 again: an observer that runs the mission's script.
    plat::set_user_steps({[] { Pick("AI object", AI_OBJECT_ID_SIDE, 1); }, [] { Press("AI object", EDITOR_ID_OK); }});
    Key(plat::VK_F7);
    plat::set_user_steps({[] { Pick("AI object", AI_OBJECT_ID_TYPE, AI_TYPE_OBSERVER); },
                          [] {
                            Type("AI object", AI_OBJECT_ID_SCRIPT, MISSION_SCRIPT);
                            Press("AI object", EDITOR_ID_OK);
                          }});
    Key(plat::VK_F7);
    ASSERT_EQ(plat::pending_user_steps(), 0u);

    // A right click on the ze9's executor: the commander becomes its boss.
    const t_ai_object_node* executor = AiObject(State(), MISSION_EXECUTOR);
    ASSERT_NE(executor, nullptr);
    editor->MapView().cursor_x = executor->PosX;
    editor->MapView().cursor_z = executor->PosZ;
    bool boss_listed = false;
    plat::set_user_steps({[&] { boss_listed = PickText("AI object", AI_OBJECT_ID_BOSS, MISSION_COMMANDER); },
                          [] { Press("AI object", EDITOR_ID_OK); }});
    Window(editor, plat::WM_RBUTTONDOWN);
    ASSERT_TRUE(boss_listed);
    ASSERT_EQ(plat::pending_user_steps(), 0u);

    // F11 and a click: the move order "advance" to the clicked point.
    Key(plat::VK_F11);
    plat::set_user_steps({[] {
      Type("AI order", ORDER_ID_LABEL, MISSION_ORDER);
      Press("AI order", EDITOR_ID_OK);
    }});
    ClickAt(700, 200);
    ASSERT_EQ(plat::pending_user_steps(), 0u);

    // The order lists (301): the order added to the commander's script.
    bool script_listed = false, order_listed = false;
    plat::set_user_steps({[&] { script_listed = PickText("Order lists", ORDER_LIST_ID_SCRIPT, MISSION_COMMANDER); },
                          [&] { order_listed = PickText("Order lists", ORDER_LIST_ID_ORDERS, MISSION_ORDER); },
                          [] { Press("Order lists", ORDER_LIST_ID_ADD); }});
    Command(CMD_ORDER_LISTS);
    ASSERT_TRUE(script_listed);
    ASSERT_TRUE(order_listed);
    ASSERT_EQ(ScriptOrders(State(), MISSION_COMMANDER), std::vector<std::string>{MISSION_ORDER});

    // Save cache: yes to saving the changed script under the observer's file, then the
    // mission's program cache.
    Answer(plat::IDYES);
    AnswerFile(plat::t_ui_answer::SAVE_FILE, MISSION_SCRIPT);
    AnswerFile(plat::t_ui_answer::SAVE_FILE, "cache/mission.ca");
    Command(CMD_SAVE_CACHE);
    ASSERT_EQ(State().current_cache_name, "cache/mission.ca");

    // Esc and Yes: the window closes on the next tick.
    Answer(plat::IDYES);
    Key(plat::VK_ESCAPE);
    editor->Message(MSG_TICK, nullptr);
    EXPECT_EQ(t_counting_window::closes, 1);
  }

  size_t Logged(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : log) n += line.find(text) != std::string::npos;
    return n;
  }

  std::string game;
  std::filesystem::path before;
  std::vector<std::string> log;
  std::unique_ptr<h_objman> man;
  h_missionseditor* editor = nullptr;
};

TEST_F(MissionRecipeTest, ShippedMissionIsMadeByTheRecipe) {
  MakeMission();
  if (HasFatalFailure()) return;
  // The user saw the editor propose the observer's script file for the script.
  bool proposed = false;
  for (const std::string& line : plat::ui_shown_log()) proposed |= line == std::string("save_file: ") + MISSION_SCRIPT;
  EXPECT_TRUE(proposed);
  const std::pair<std::string, std::string> files[] = {{game + "/cache/mission.ca", SHIPPED_CACHE},
                                                       {game + "/" + MISSION_SCRIPT, SHIPPED_SCRIPT}};
  for (const auto& [made, shipped] : files) {
    ASSERT_TRUE(std::filesystem::exists(made)) << made;
    if (std::getenv("CORE_WRITE_DEMO")) {
      std::filesystem::create_directories(std::filesystem::path(shipped).parent_path());
      test_support::copy_file(made, shipped);
    }
    EXPECT_TRUE(test_support::read_file(made) == test_support::read_file(shipped))
        << shipped << " is out of date: run this test with CORE_WRITE_DEMO=1";
  }
}

TEST_F(MissionRecipeTest, ReopenedMissionListsWhatWasPlaced) {
  State().editor_path = "world.ca";
  ASSERT_TRUE(load_mission_cache(editor, true, false));
  const t_listed level = Listed(State());

  test_support::copy_file(SHIPPED_CACHE, game + "/cache/mission.ca");
  test_support::copy_file(SHIPPED_SCRIPT, game + "/" + MISSION_SCRIPT);
  AnswerFile(plat::t_ui_answer::OPEN_FILE, "cache/mission.ca");
  Command(CMD_LOAD_CACHE);
  const t_listed mission = Listed(State());
  EXPECT_EQ(mission.labels, level.labels + 1);
  EXPECT_EQ(mission.technics, level.technics + 1);
  EXPECT_EQ(mission.ai_objects, level.ai_objects + 3);
  ASSERT_NE(State().whole_map.labels.first, nullptr);
  EXPECT_STREQ(State().whole_map.labels.first->Text, "ford");
  EXPECT_EQ(State().whole_map.labels.first->Color, 0xFF00FF00u);

  bool vehicle = false;
  for (const t_technic_node* t = State().whole_map.technics.first; t; t = t->next)
    vehicle |= std::string(t->Name) == MISSION_VEHICLE;
  EXPECT_TRUE(vehicle);
  const t_ai_object_node* executor = AiObject(State(), MISSION_EXECUTOR);
  ASSERT_NE(executor, nullptr);
  EXPECT_STREQ(executor->LinkName, MISSION_VEHICLE);
  EXPECT_STREQ(executor->Boss, MISSION_COMMANDER);
  EXPECT_EQ(Logged(std::string(MISSION_EXECUTOR) + " has no commander defined!"), 0u);
  ASSERT_NE(AiObject(State(), MISSION_COMMANDER), nullptr);
  EXPECT_EQ(AiObject(State(), MISSION_COMMANDER)->Side, 1);
  const t_ai_object_node* observer = nullptr;
  for (const t_ai_object_node* a = State().whole_map.ai_objects.first; a; a = a->next)
    if (std::string(a->Script) == MISSION_SCRIPT) observer = a;
  ASSERT_NE(observer, nullptr);
  EXPECT_EQ(std::string(observer->Name).rfind("i_aiobserver:", 0), 0u) << observer->Name;

  // The observer's script came back with the mission: the order first (the reader adds the
  // default orders after it), in the commander's script.
  ASSERT_GT(State().whole_map.orders.count, 0u);
  EXPECT_STREQ(State().whole_map.orders.first->Label, MISSION_ORDER);
  EXPECT_EQ(State().whole_map.orders.first->Type, static_cast<uint32_t>(OT_MOVEMOD));
  EXPECT_EQ(ScriptOrders(State(), MISSION_COMMANDER), std::vector<std::string>{MISSION_ORDER});
}

// The host runs the shipped mission: its window closed by a scripted user after a few frames (the
// level's generation and the objects' start are what is checked here, not the battle), on a small
// map without the radiosity, so that the run stays short.
class MissionRunTest : public HostTest {};

TEST_F(MissionRunTest, HostRunsTheShippedMission) {
  for (const char* m : {"outside.so", "lands.so", "physic.so", "lib/Dorarid.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  std::filesystem::create_directories(game + "/cache");
  test_support::copy_file(SHIPPED_CACHE, game + "/cache/mission.ca");
  for (const char* f : {"mission.pd", "defs.pd", "vars.pd"})
    test_support::copy_file(DEMO_FOLDER + "/data/scripts/" + f, game + "/data/scripts/" + f);
  test_support::write_file(game + "/env.pd", "{i_env:env;\n  map_size = 256;\n}\n");
  std::filesystem::create_directories(game + "/levels/level01");
  test_support::write_file(game + "/levels/level01/level.pd", "{i_matman:matman; { shadows; 0, 4, 100, 16; } }\n");
  test_support::write_file(game + "/user.script", "[mission.ca]\nwait 10\nclose\n");
  setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
  setenv("CORE_LOG", (game + "/run.log").c_str(), 1);
  const int status = WaitHost(StartHost({"i_startmode:startmode, bin,-p:cache/mission.ca"}, game, Err()), 200000);
  unsetenv("CORE_USER_SCRIPT");
  unsetenv("CORE_LOG");
  ASSERT_EQ(status, 0) << Read("err.txt");
  const std::string run = Read("run.log");
  EXPECT_NE(run.find(std::string(": script ") + MISSION_SCRIPT + ": 1 orders, 1 AI blocks"), std::string::npos) << run;
}

}  // namespace
