// The missions editor's AI dialogs under test: the editor among the outside stand-ins, its
// mission world loading the outside module from a game folder of the test's own, an empty map
// and AI script, and helpers that add records and read controls back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "i_resman.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor_fixture.h"
#include "temp_dir.h"
#include "ui_controls.h"
#include "ui_user.h"
#include "ui_window.h"

namespace ai_dialog_test {

class AiDialogTest : public MissionsEditorWorldTest {
 protected:
  void SetUp() override {
    MissionsEditorWorldTest::SetUp();
    game = test_support::make_temp_dir("game");
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", game + "/bin/outside.so");
    before = std::filesystem::current_path();
    // The mission world loads the modules of the game folder's "bin".
    std::filesystem::current_path(game);
    ResetState();
    man = std::make_unique<h_objman>("", bin);
    editor = static_cast<h_missionseditor*>(MakeWorld(*man));
    ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
    ASSERT_EQ(missions_editor, editor);
    resman = editor->Resources();
    ASSERT_NE(resman, nullptr);
    State().editor_window = window->Handle();
  }
  void TearDown() override {
    ResetState();
    State().editor_window = nullptr;
    man.reset();
    std::filesystem::current_path(before);
    MissionsEditorWorldTest::TearDown();
  }
  void ResetState() {
    free_whole_map(State(), true);
    clear_selection(State());
    State().ai_scripts = t_ai_scripts{};
    State().ai_scripts_changed = 0;
    State().current_order = nullptr;
    State().current_ai_object = nullptr;
    State().selected_kind = SK_NONE;
    State().selected_x = State().selected_z = 0.0f;
    State().dialog_open = 0;
    State().editor_path.clear();
    State().current_cache_name.clear();
    State().view_settings = t_view_settings{};
  }

  // ---- records --------------------------------------------------------------------------------
  t_ai_order* AddOrder(const char* label, uint32_t type, const char* trigger = AI_NO_TRIGGER,
                       std::vector<const char*> slots = {}, float x = 0.0f, float z = 0.0f) {
    auto* o = new t_ai_order{};
    copy_field(o->Label, sizeof o->Label, label);
    o->Type = type;
    copy_field(o->Trigger, sizeof o->Trigger, trigger);
    for (size_t i = 0; i < slots.size(); ++i) copy_field(o->Slot(static_cast<int32_t>(i + 1)), AI_ORDER_TEXT, slots[i]);
    o->PosX = x;
    o->PosZ = z;
    return append_record(State().whole_map.orders, o);
  }
  t_ai_object_node* AddAiObject(const char* name, const char* boss = "", const char* link = "") {
    auto* a = new t_ai_object_node{};
    copy_field(a->Name, sizeof a->Name, name);
    copy_field(a->Boss, sizeof a->Boss, boss);
    copy_field(a->LinkName, sizeof a->LinkName, link);
    return append_record(State().whole_map.ai_objects, a);
  }
  t_technic_node* AddTechnic(const char* name, float x = 0.0f, float z = 0.0f) {
    auto* t = new t_technic_node{};
    copy_field(t->Name, sizeof t->Name, name);
    t->PosX = x;
    t->PosZ = z;
    return append_record(State().whole_map.technics, t);
  }
  // Creates the named object in the mission world too, as the map's records stand for objects.
  h_object* CreateInWorld(const std::string& name) {
    t_msg_create create(name, editor, nullptr, 1);
    EXPECT_EQ(editor->MissionWorld().Message(MSG_CREATE, &create), 0) << name;
    return InWorld(name);
  }
  h_object* InWorld(const std::string& name) {
    h_object* object = nullptr;
    if (editor->MissionWorld().FindObject(name, &object) != 0) return nullptr;
    return object;
  }

  // ---- controls of the dialog that waits for the user -----------------------------------------
  // The dialog window of that caption: "AI object", "Find AI object", "AI order", "Find AI order",
  // "Order lists" or "Script text".
  static plat::t_window Dialog(const char* caption) { return plat::find_window(plat::UI_CLASS_DIALOG, caption); }
  static plat::t_window Item(plat::t_window dialog, uint32_t id) { return plat::get_dlg_item(dialog, id); }
  static std::string Text(plat::t_window dialog, uint32_t id) { return plat::get_window_text(Item(dialog, id)); }
  static void SetText(plat::t_window dialog, uint32_t id, const std::string& text) {
    plat::set_window_text(Item(dialog, id), text);
  }
  static bool Enabled(plat::t_window dialog, uint32_t id) { return plat::is_window_enabled(Item(dialog, id)); }
  static bool Visible(plat::t_window dialog, uint32_t id) { return plat::is_window_visible(Item(dialog, id)); }
  static int32_t Selection(plat::t_window dialog, uint32_t id) {
    const bool combo = plat::get_class_name(Item(dialog, id)) == plat::UI_CLASS_COMBOBOX;
    return static_cast<int32_t>(
        plat::send_message(Item(dialog, id), combo ? uint32_t{plat::CB_GETCURSEL} : uint32_t{plat::LB_GETCURSEL}));
  }
  // The lines of a combo box or list box.
  static std::vector<std::string> Lines(plat::t_window dialog, uint32_t id) {
    plat::t_window list = Item(dialog, id);
    const bool combo = plat::get_class_name(list) == plat::UI_CLASS_COMBOBOX;
    const auto count = plat::send_message(list, combo ? uint32_t{plat::CB_GETCOUNT} : uint32_t{plat::LB_GETCOUNT});
    std::vector<std::string> out;
    for (plat::t_lresult i = 0; i < count; ++i) {
      const auto length =
          plat::send_message(list, combo ? uint32_t{plat::CB_GETLBTEXTLEN} : uint32_t{plat::LB_GETTEXTLEN},
                             static_cast<plat::t_wparam>(i));
      std::string text(static_cast<size_t>(length) + 1, '\0');
      plat::send_message(list, combo ? uint32_t{plat::CB_GETLBTEXT} : uint32_t{plat::LB_GETTEXT},
                         static_cast<plat::t_wparam>(i), reinterpret_cast<plat::t_lparam>(text.data()));
      text.resize(static_cast<size_t>(length));
      out.push_back(text);
    }
    return out;
  }
  // A click on a button of the dialog.
  static void Click(plat::t_window dialog, uint32_t id) { plat::user_click(Item(dialog, id)); }
  // Picks the line of a combo box or a list box as a user's click would.
  static void Pick(plat::t_window dialog, uint32_t id, int32_t index) {
    plat::t_window list = Item(dialog, id);
    if (plat::get_class_name(list) == plat::UI_CLASS_COMBOBOX) {
      plat::user_pick_combo(list, index);
      return;
    }
    plat::send_message(list, plat::LB_SETTOPINDEX, 0);
    plat::user_click_at(list, plat::t_point{2, index * 16 + 2});
  }

  static bool Shown(const std::string& what) {
    for (const std::string& line : plat::ui_shown_log())
      if (line.find(what) != std::string::npos) return true;
    return false;
  }
  static void AnswerOpen(const std::string& path, bool ok = true) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::OPEN_FILE;
    a.ok = ok;
    a.path = path;
    plat::push_ui_answer(a);
  }
  static void AnswerSave(const std::string& path, bool ok = true) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::SAVE_FILE;
    a.ok = ok;
    a.path = path;
    plat::push_ui_answer(a);
  }

  std::string game;
  std::filesystem::path before;
  std::unique_ptr<h_objman> man;
  h_missionseditor* editor = nullptr;
  i_resman* resman = nullptr;
};

}  // namespace ai_dialog_test

using ai_dialog_test::AiDialogTest;
