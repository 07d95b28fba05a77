// The missions editor's map-record dialogs as the map opens them: an editor among the outside
// stand-ins, run from a game folder whose bin holds the unit and outside modules (the mission
// world creates units and AI executors from them), with the map emptied before and after.
// Steps of the scripted user reach the open dialog through Item().
#pragma once

#include <filesystem>
#include <string>

#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/sound_preview.h"
#include "missions_editor_fixture.h"
#include "ui_controls.h"
#include "ui_user.h"
#include "ui_window.h"

class MapDialogTest : public MissionsEditorWorldTest {
 protected:
  void SetUp() override {
    MissionsEditorWorldTest::SetUp();
    game = test_support::make_temp_dir("game");
    // Copies of the built modules: a copy is a library of its own, loaded fresh with its own
    // module-wide state (a link would be the one already loaded by an earlier test).
    for (const char* m : {"outside.so", "physic.so"})
      test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, game + "/bin/" + m);
    before = std::filesystem::current_path();
    std::filesystem::current_path(game);
    free_whole_map(State(), true);
    clear_selection(State());
    State().editor_window = nullptr;
    man = std::make_unique<h_objman>("", bin);
    editor = static_cast<h_missionseditor*>(MakeWorld(*man));
    ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
    ResetCurrent();
    State().selected_kind = SK_NONE;
  }
  void TearDown() override {
    free_whole_map(State(), true);
    clear_selection(State());
    ResetCurrent();
    if (editor) editor->SoundPreview().set_root(nullptr);
    man.reset();
    std::filesystem::current_path(before);
    MissionsEditorWorldTest::TearDown();
  }
  void ResetCurrent() {
    State().current_label = nullptr;
    State().current_building = nullptr;
    State().current_technic = nullptr;
    State().current_map_object = nullptr;
    State().current_ai_object = nullptr;
    State().current_sound = nullptr;
    State().current_road = nullptr;
    State().current_road_point = nullptr;
    State().current_trench = nullptr;
    State().current_trench_point = nullptr;
    State().current_zone = nullptr;
    State().current_zone_point = nullptr;
  }

  // Runs the dialog as the map opens it; the steps address its controls through Item().
  template <class D>
  void Open(D& dialog, uint32_t template_id, std::vector<plat::t_user_step> steps) {
    open = &dialog;
    plat::set_user_steps(std::move(steps));
    ASSERT_EQ(run_map_dialog(dialog, template_id), 0);
    open = nullptr;
    EXPECT_EQ(State().dialog_open, 0);
  }
  plat::t_window Item(uint32_t id) const { return open->GetItem(id); }
  std::string Text(uint32_t id) const { return plat::get_window_text(Item(id)); }
  void Type(uint32_t id, const std::string& text) const { plat::set_window_text(Item(id), text); }
  void Click(uint32_t id) const { plat::user_click(Item(id)); }
  bool Checked(uint32_t id) const { return plat::send_message(Item(id), plat::BM_GETCHECK, 0, 0) == 1; }
  bool Enabled(uint32_t id) const { return plat::is_window_enabled(Item(id)); }
  bool Shown(uint32_t id) const { return plat::is_window_visible(Item(id)); }
  int32_t Choice(uint32_t id) const {
    return static_cast<int32_t>(plat::send_message(Item(id), plat::CB_GETCURSEL, 0, 0));
  }
  // Picks a combo entry as the user does: the list opened and the entry clicked.
  void Pick(uint32_t id, int32_t index) const { plat::user_pick_combo(Item(id), index); }
  // A step that records whether the dialog is still open when the steps reach it.
  plat::t_user_step StillOpen(bool& flag) const {
    return [this, &flag] { flag = open && open->GetWindow() != nullptr; };
  }

  static void AnswerColor(uint32_t win32) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::COLOR;
    a.ok = true;
    a.color = win32;
    plat::push_ui_answer(a);
  }
  // A colour chooser answer that cancels after the user set one custom colour.
  static void AnswerCustomColor(int index, uint32_t win32) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::COLOR;
    a.custom = {{index, win32}};
    plat::push_ui_answer(a);
  }
  static bool ShownBox(const std::string& line) {
    for (const std::string& l : plat::ui_shown_log())
      if (l == line) return true;
    return false;
  }

  std::string game;
  std::filesystem::path before;
  std::unique_ptr<h_objman> man;
  h_missionseditor* editor = nullptr;
  h_editor_dialog* open = nullptr;
};
