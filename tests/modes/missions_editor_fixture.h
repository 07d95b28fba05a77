// The missions editor among the outside stand-ins of the built outside module, with a game window
// of the test's own that counts the WM_CLOSE it receives: the fixture the editor's tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../outside/world_fixture.h"
#include "dialog_fixture.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_window.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/sound_preview.h"
#include "t_bin_reader.h"
#include "temp_dir.h"
#include "ui_window.h"

namespace editor_test {

inline const std::vector<std::string> EDITOR_LINKS = {
    "i_renderman:renderman", "i_timer:timer",   "i_sysfont:sysfont", "i_texman:texman",     "i_meshman:meshman",
    "i_text:text",           "i_window:window", "i_effman:effman",   "i_crossman:crossman", "i_resman:resman",
    "i_effprior:effprior",   "i_env:env",       "i_treegen:treegen", "i_program:render",    "i_program:physic"};

inline h_object* MakeEditor(i_objman& man, const std::string* bytes = nullptr) {
  t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
  t_create_ctx ctx("missionseditor", &man, nullptr, bytes ? &reader : nullptr);
  return GetFactory()->Create("i_missionseditor", &ctx);
}

inline std::string EditorStream(const std::vector<std::string>& links, uint32_t priority, const std::string& texture,
                                const std::string& mesh) {
  return t_stream_builder(links).Dword(priority).String(texture).String(mesh).Bytes();
}

// A window object whose game window counts the WM_CLOSE it receives and stays open.
class t_counting_window final : public i_window {
 public:
  explicit t_counting_window(i_objman* man) : i_window(man, "i_window:window", 0) {
    plat::register_class("editor_test_window", &Proc);
    m_handle = plat::create_window("editor_test_window", "Missions Editor - a.ca", plat::WS_POPUP | plat::WS_VISIBLE, 0,
                                   0, 1024, 768, nullptr, 0);
  }
  ~t_counting_window() override { plat::destroy_window(m_handle); }
  plat::t_window add_group(const std::string* group, void*) override {
    if (group) groups.push_back(*group);
    return m_handle;
  }
  void set_title(const char* text) override { title = text ? text : ""; }
  int32_t post(uint32_t, uintptr_t, intptr_t) override { return 0; }
  int32_t add_frame_group(const std::string*) override { return 0; }
  uint64_t get_frames() override { return 0; }
  double get_time() override { return 0.0; }
  const std::string& get_title() override { return m_title; }
  plat::t_window Handle() const { return m_handle; }

  static inline int closes = 0;
  std::vector<std::string> groups;
  std::string title;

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
    // A copy of the built module: loaded fresh, with its own module-wide state.
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", bin + "/outside.so");
    t_counting_window::closes = 0;
    // The editor keeps its settings in the user's store: a fresh one for each test.
    setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  }

  // The fifteen targets but those left out; the editor joins "all" so that the world owns it.
  h_object* MakeWorld(h_objman& man, const std::vector<std::string>& without = {}) {
    for (const std::string& spec : EDITOR_LINKS) {
      if (spec == "i_window:window" || std::find(without.begin(), without.end(), spec) != without.end()) continue;
      EXPECT_NE(CreateWith(man, spec), nullptr) << spec;
    }
    window = new t_counting_window(&man);
    man.AddToGroup(window, nullptr);
    h_object* editor = MakeEditor(man);
    man.AddToGroup(editor, nullptr);
    // The sound library is looked for in this bin folder's lib/, where a test may put it.
    if (auto* missions = dynamic_cast<h_missionseditor*>(editor))
      missions->SoundPreview().set_library(bin + "/lib/Dorarid.so");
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

  // The map model and editing state the test works on: the running editor's, else the fixture's
  // own record (for the model's routines run without an editor).
  t_missions_editor_state& State() { return missions_editor ? missions_editor->State() : m_state; }

  std::string bin;
  t_counting_window* window = nullptr;
  t_missions_editor_state m_state;
};

}  // namespace editor_test

using editor_test::EDITOR_LINKS;
using editor_test::EditorStream;
using editor_test::MakeEditor;
using editor_test::MissionsEditorWorldTest;
using editor_test::t_counting_window;
