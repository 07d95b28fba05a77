// The missions editor object: its saved stream, its property dialog, and how it runs among the
// outside stand-ins (links, groups, the per-frame programs, the menu, ticks and the window).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../outside/world_fixture.h"
#include "dialog_fixture.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_program.h"
#include "i_window.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "prop_dialog_user.h"
#include "saved_bytes.h"
#include "t_bin_reader.h"
#include "ui_menu.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

const std::vector<std::string> kEditorLinks = {
    "i_renderman:renderman", "i_timer:timer",     "i_sysfont:sysfont", "i_texman:texman",
    "i_meshman:meshman",     "i_text:text",       "i_window:window",   "i_effman:effman",
    "i_crossman:crossman",   "i_resman:resman",   "i_effprior:effprior", "i_env:env",
    "i_treegen:treegen",     "i_program:render",  "i_program:physic"};

h_object* MakeEditor(i_objman& man, const std::string* bytes = nullptr) {
  t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
  t_create_ctx ctx("missionseditor", &man, nullptr, bytes ? &reader : nullptr);
  return GetFactory()->Create("i_missionseditor", &ctx);
}

std::string EditorStream(const std::vector<std::string>& links, uint32_t priority, const std::string& texture,
                         const std::string& mesh) {
  return t_stream_builder(links).Dword(priority).String(texture).String(mesh).Bytes();
}

TEST(MissionsEditorTest, SavedStreamAndDefaults) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  h_object* fresh = MakeEditor(man);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetName(), "i_missionseditor:missionseditor");
  int32_t result = -1;
  const std::string saved = SavedBytes(fresh, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(saved.size(), 319u);
  EXPECT_EQ(saved, EditorStream(kEditorLinks, 555, "me", "blocks"));
  fresh->Message(MSG_DELETE, nullptr);

  h_object* again = MakeEditor(man, &saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SavedBytes(again), saved);
  again->Message(MSG_DELETE, nullptr);

  // Three link names: the other twelve keep their defaults.
  const std::string three = EditorStream({"i_renderman:r2", "i_timer:t2", "i_sysfont:f2"}, 600, "tex", "mesh");
  h_object* partial = MakeEditor(man, &three);
  ASSERT_NE(partial, nullptr);
  std::vector<std::string> links = kEditorLinks;
  links[0] = "i_renderman:r2";
  links[1] = "i_timer:t2";
  links[2] = "i_sysfont:f2";
  EXPECT_EQ(SavedBytes(partial), EditorStream(links, 600, "tex", "mesh"));
  t_msg_data priority = t_msg_data::One(0);
  EXPECT_EQ(partial->Message(MSG_GET_PRIORITY, &priority), 0);
  EXPECT_EQ(priority.word[0], 600u);
  EXPECT_EQ(partial->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(SavedBytes(partial), EditorStream(links, 555, "me", "blocks"));
  partial->Message(MSG_DELETE, nullptr);
}

class MissionsEditorDialogTest : public dialog_test::UiFixture, protected dialog_test::t_prop_dialog_user {};

TEST_F(MissionsEditorDialogTest, PropertyDialogSetsThePriority) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  h_object* editor = MakeEditor(man);
  ASSERT_NE(editor, nullptr);
  dialog_test::t_test_resman res;
  plat::t_window app = dialog_test::make_app_window();
  plat::set_active_window(app);
  std::vector<std::string> labels;
  plat::set_user_steps({
      [&] {
        for (int32_t row = 0; row < 3; ++row) labels.push_back(Cell(row, 1));
      },
      [] { TypeInto(0, "600"); },
      [] { plat::user_click(plat::get_dlg_item(Dialog(), PROP_OK_ID)); },
  });
  EXPECT_EQ(SendEdit(editor, &res, app), 0);
  EXPECT_EQ(labels, (std::vector<std::string>{"Priority", "Missions Editor texture", "Buildings mesh file"}));
  t_msg_data priority = t_msg_data::One(0);
  editor->Message(MSG_GET_PRIORITY, &priority);
  EXPECT_EQ(priority.word[0], 600u);
  editor->Message(MSG_DELETE, nullptr);
}

// A window object whose game window counts the WM_CLOSE it receives and stays open.
class t_counting_window final : public i_window {
 public:
  explicit t_counting_window(i_objman* man) : i_window(man, "i_window:window", 0) {
    plat::register_class("editor_test_window", &Proc);
    m_handle = plat::create_window("editor_test_window", "Missions Editor - a.ca", plat::WS_POPUP | plat::WS_VISIBLE,
                                   0, 0, 1024, 768, nullptr, 0);
  }
  ~t_counting_window() override { plat::destroy_window(m_handle); }
  plat::t_window add_group(const std::string* group, void*) override {
    if (group) groups.push_back(*group);
    return m_handle;
  }
  void set_title(const char*) override {}
  int32_t post(uint32_t, uintptr_t, intptr_t) override { return 0; }
  int32_t add_frame_group(const std::string*) override { return 0; }
  uint64_t get_frames() override { return 0; }
  double get_time() override { return 0.0; }
  const std::string& get_title() override { return m_title; }
  plat::t_window Handle() const { return m_handle; }

  static inline int closes = 0;
  std::vector<std::string> groups;

 private:
  static plat::t_lresult Proc(plat::t_window w, uint32_t msg, plat::t_wparam wp, plat::t_lparam lp) {
    if (msg == plat::WM_CLOSE) {
      ++closes;
      return 0;
    }
    return plat::def_window_proc(w, msg, wp, lp);
  }
  plat::t_window m_handle = nullptr;
  std::string m_title;
};

// The editor among the outside stand-ins (from the built outside module) and a counting window.
class MissionsEditorWorldTest : public dialog_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    bin = test_support::make_temp_dir("bin");
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", bin + "/outside.so");
    t_counting_window::closes = 0;
    editor_exit_request = 0;
  }
  void TearDown() override {
    editor_exit_request = 0;
    UiFixture::TearDown();
  }

  // The fifteen targets but those left out; the editor joins "all" so that the world owns it.
  h_object* MakeWorld(h_objman& man, const std::vector<std::string>& without = {}) {
    for (const std::string& spec : kEditorLinks) {
      if (spec == "i_window:window" || std::find(without.begin(), without.end(), spec) != without.end()) continue;
      EXPECT_NE(CreateWith(man, spec), nullptr) << spec;
    }
    window = new t_counting_window(&man);
    man.AddToGroup(window, nullptr);
    h_object* editor = MakeEditor(man);
    man.AddToGroup(editor, nullptr);
    return editor;
  }

  template <class T>
  T* Get(h_objman& man, const std::string& name) {
    return Find<T>(man, name);
  }

  int32_t Window(h_object* editor, uint32_t message, uintptr_t wparam = 0) {
    t_msg_window msg(window->Handle(), message, wparam, 0);
    return editor->Message(MSG_WINDOW, &msg);
  }

  std::string bin;
  t_counting_window* window = nullptr;
};

TEST_F(MissionsEditorWorldTest, LinksJoinsGroupsAndStartsTheRenderProgramOnce) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  EXPECT_TRUE(editor->LinksResolved());
  EXPECT_EQ(window->groups, (std::vector<std::string>{""}));
  t_strings members;
  man.ListObjects(members, "");
  EXPECT_EQ(members, (t_strings{"i_missionseditor:missionseditor"}));
  EXPECT_EQ(Get<h_object>(man, "i_effprior:effprior")->GetActivation(), 1);

  auto* render = Get<i_program>(man, "i_program:render");
  auto* physic = Get<i_program>(man, "i_program:physic");
  ASSERT_TRUE(render && physic);
  t_msg_data tick = t_msg_data::Float(0.025f);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);  // the device is not ready yet
  EXPECT_EQ(render->get_group(), "r_missioned");
  EXPECT_EQ(render->GetActivation(), 1);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(render->GetActivation(), 1);
  EXPECT_EQ(physic->GetActivation(), 0);

  plat::set_screen_size(1024, 768);
  EXPECT_EQ(editor->Message(MSG_DEVICE_RESET, nullptr), 0);
  plat::t_point cursor;
  ASSERT_TRUE(plat::get_cursor_pos(cursor));
  EXPECT_EQ(cursor.x, 512);
  EXPECT_EQ(cursor.y, 384);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 0);
  EXPECT_EQ(editor->Message(MSG_DEVICE_LOST, nullptr), 0);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(t_counting_window::closes, 0);
}

TEST_F(MissionsEditorWorldTest, WithoutTheOptionalTargetsNothingIsStarted) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man, {"i_program:render", "i_program:physic", "i_treegen:treegen"});
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  t_msg_data tick = t_msg_data::Float(0.025f);
  EXPECT_EQ(editor->Message(MSG_TICK, &tick), 1);
  EXPECT_EQ(Window(editor, WINDOW_MSG_READY), 0);
  EXPECT_NE(plat::get_menu(window->Handle()), nullptr);
  // A critical target missing fails the link.
  h_objman other("", bin);
  h_object* unlinked = MakeWorld(other, {"i_env:env"});
  try {
    unlinked->Message(MSG_LINK, nullptr);
    ADD_FAILURE() << "the link did not fail";
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_LINK);
  }
}

TEST_F(MissionsEditorWorldTest, WindowSetUpAttachesTheMenuAndStartsThePhysicsProgram) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  EXPECT_EQ(Window(editor, WINDOW_MSG_READY), 0);
  plat::t_menu menu = plat::get_menu(window->Handle());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(editor_menu, menu);
  EXPECT_EQ(editor_window, window->Handle());
  for (uint32_t id : {208u, 236u, 251u, 273u, 301u})
    EXPECT_FALSE(plat::get_menu_string(menu, id, 0).empty()) << id;
  auto* physic = Get<i_program>(man, "i_program:physic");
  EXPECT_EQ(physic->get_group(), "p_missioned");
  EXPECT_EQ(physic->GetActivation(), 1);
  // Every window message answers 0, handled or not.
  for (uint32_t message : {uint32_t{plat::WM_ACTIVATE}, uint32_t{plat::WM_KEYDOWN}, uint32_t{plat::WM_COMMAND},
                           uint32_t{plat::WM_TIMER}, 0x7777u})
    EXPECT_EQ(Window(editor, message, 1), 0) << message;
  editor_window = nullptr;
  editor_menu = nullptr;
}

TEST_F(MissionsEditorWorldTest, AfterAnExitRequestEveryTickClosesTheWindow) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  t_msg_data tick = t_msg_data::Float(0.025f);
  editor->Message(MSG_TICK, &tick);
  EXPECT_EQ(t_counting_window::closes, 0);
  editor_exit_request = 1;
  editor->Message(MSG_TICK, &tick);
  editor->Message(MSG_TICK, &tick);
  editor->Message(MSG_TICK, &tick);
  EXPECT_EQ(t_counting_window::closes, 3);
}

TEST_F(MissionsEditorWorldTest, ClosingFreesBothSets) {
  h_objman man("", bin);
  h_object* editor = MakeWorld(man);
  ASSERT_EQ(editor->Message(MSG_LINK, nullptr), 0);
  append_record(whole_map.labels, new t_label_node{});
  current_label = append_record(whole_map.labels, new t_label_node{});
  append_record(selection.technics, new t_technic_node{});
  append_record(whole_map.orders, new t_ai_order{});
  EXPECT_EQ(Window(editor, plat::WM_CLOSE), 0);
  EXPECT_EQ(whole_map.labels.count, 0u);
  EXPECT_EQ(whole_map.orders.count, 0u);
  EXPECT_EQ(selection.technics.count, 0u);
  EXPECT_EQ(current_label, nullptr);
}

}  // namespace
