// The buildings editor among the outside stand-ins of the built outside module: the mesh service
// reads a blocks mesh of eight box parts from a folder of the test's own, the game window is the
// test's counting window, and the settings store is a fresh one for each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../outside/world_fixture.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "dialog_fixture.h"
#include "gfx.h"
#include "gfx_picture.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_renderman.h"
#include "missions_editor_fixture.h"
#include "settings.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "temp_dir.h"
#include "ui_user.h"
#include "ui_window.h"

namespace buildings_test {

inline const std::vector<std::string> BUILDINGS_EDITOR_LINKS = {
    "i_renderman:renderman", "i_timer:timer",       "i_sysfont:sysfont", "i_texman:texman",  "i_meshman:meshman",
    "i_text:text",           "i_camera:camera",     "i_window:window",   "i_effman:effman",  "i_crossman:crossman",
    "i_resman:resman",       "i_effprior:effprior", "i_env:env",         "i_program:render", "i_program:physic"};

inline h_object* MakeBuildingsEditor(i_objman& man, const std::string* bytes = nullptr) {
  t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
  t_create_ctx ctx("buildingseditor", &man, nullptr, bytes ? &reader : nullptr);
  return GetFactory()->Create("i_buildingseditor", &ctx);
}

inline std::string BuildingsEditorStream(const std::vector<std::string>& links, uint32_t materials,
                                         const std::string& detail, const std::string& texture, const std::string& mesh,
                                         uint32_t priority) {
  return t_stream_builder(links).Dword(materials).String(detail).String(texture).String(mesh).Dword(priority).Bytes();
}

struct t_part_box {
  const char* name;
  float min[3], max[3];
};

// The eight parts block00 .. block07 of the building model's tests.
inline const std::vector<t_part_box>& EightParts() {
  static const std::vector<t_part_box> parts = {
      {"block00", {-1, 0, -0.1f}, {-0.8f, 2, 0.1f}},   {"block01", {-1, 1.8f, -0.1f}, {1, 2, 0.1f}},
      {"block02", {0.8f, 0, -0.1f}, {1, 2, 0.1f}},     {"block03", {-1, 0, -0.1f}, {1, 0.2f, 0.1f}},
      {"block04", {-1, 0, -0.1f}, {1, 2, 0.1f}},       {"block05", {-1, 0, -1}, {1, 0.2f, 1}},
      {"block06", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}}, {"block07", {0, 0, 0}, {1, 1, 1}},
  };
  return parts;
}

// The model-file text of the parts: one root node each, at rest where its box is.
inline std::string PartsModel(const std::vector<t_part_box>& parts) {
  std::string text;
  for (const t_part_box& p : parts) {
    char line[256];
    std::snprintf(line, sizeof line, "%s - 0 %g %g %g %g %g %g 0 0 0 0 0 0\n", p.name, double(p.min[0]),
                  double(p.min[1]), double(p.min[2]), double(p.max[0]), double(p.max[1]), double(p.max[2]));
    text.append(line);
  }
  return text;
}

// A picture of one colour (0xAARRGGBB), as the texture manager reads them.
inline void WritePicture(const std::string& path, uint32_t colour, int32_t side = 8) {
  plat::t_image image;
  image.width = image.height = side;
  image.pixels.assign(static_cast<size_t>(side * side), colour);
  ASSERT_TRUE(plat::write_bmp_file(path, image)) << path;
}

// The .bld bytes of a building of blocks (part, position), texture 0, no links.
struct t_bld_block {
  uint32_t part;
  float x, y, z;
};
inline std::string BldBytes(const std::vector<t_bld_block>& blocks) {
  t_bin_writer out;
  out.write_u32(1);
  out.write_u32(static_cast<uint32_t>(blocks.size()));
  for (const t_bld_block& b : blocks) {
    out.write_u32(b.part);
    for (float f : {0.625f, 0.0f, 0.0f, 0.0f, 0.0f, b.x, b.y, b.z}) out.write_float(f);
    for (uint32_t w : {0u, 0u, 0u, 0u}) out.write_u32(w);
  }
  return std::string(out.view());
}

// The editor among the outside stand-ins and a counting window.
class BuildingsEditorWorldTest : public dialog_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    bin = test_support::make_temp_dir("bin");
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", bin + "/outside.so");
    meshes = test_support::make_temp_dir("meshes");
    test_support::write_file(meshes + "/blocks.mdl", PartsModel(EightParts()));
    textures = test_support::make_temp_dir("textures");
    for (int i = 0; i < 5; ++i)
      WritePicture(textures + "/blocks" + std::to_string(i) + ".bmp",
                   0xFF204080u + static_cast<uint32_t>(i) * 0x101010u);
    WritePicture(textures + "/detail.bmp", 0xFFFFFFFFu);
    WritePicture(textures + "/mapobjs_0.bmp", 0xFF80C040u);
    editor_test::t_counting_window::closes = 0;
    setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  }
  void TearDown() override {
    made_editor = nullptr;
    UiFixture::TearDown();
  }

  // The fifteen targets but those left out; the editor joins "all" so that the world owns it.
  h_object* MakeWorld(h_objman& man, const std::vector<std::string>& without = {}) {
    for (const std::string& spec : BUILDINGS_EDITOR_LINKS) {
      if (spec == "i_window:window" || std::find(without.begin(), without.end(), spec) != without.end()) continue;
      h_object* made = nullptr;
      if (spec == "i_meshman:meshman")
        made = CreateWith(man, spec, t_stream_builder().String(meshes));
      else if (spec == "i_texman:texman")
        made = CreateWith(man, spec, t_stream_builder().String(textures).Dword(256));
      else if (spec == "i_effman:effman")
        made = CreateWith(man, spec, t_stream_builder({"i_renderman:renderman"}).String("buildings"));
      else if (spec == "i_renderman:renderman")
        made = CreateWith(man, spec, RendererStream(320, 240));
      else
        made = CreateWith(man, spec);
      EXPECT_NE(made, nullptr) << spec;
    }
    window = new editor_test::t_counting_window(&man);
    man.AddToGroup(window, nullptr);
    h_object* editor = MakeBuildingsEditor(man);
    man.AddToGroup(editor, nullptr);
    made_editor = dynamic_cast<h_buildingseditor*>(editor);
    return editor;
  }

  // The editing state of the editor the last MakeWorld made (the world owns the editor).
  t_buildings_editor_state& State() const {
    EXPECT_NE(made_editor, nullptr) << "no editor was made";
    return made_editor->State();
  }

  // The editor of a world whose links are resolved, after its window set-up, a device reset and
  // the first frame (its result in *first when given).
  h_buildingseditor* StartEditor(h_objman& man, int32_t* first = nullptr) {
    auto* editor = dynamic_cast<h_buildingseditor*>(MakeWorld(man));
    EXPECT_NE(editor, nullptr);
    if (!editor) return nullptr;
    man.Broadcast(MSG_LINK, nullptr, nullptr);
    Window(editor, WINDOW_MSG_READY);
    editor->Message(MSG_DEVICE_RESET, nullptr);
    const int32_t result = editor->Message(MSG_FRAME, nullptr);
    if (first) *first = result;
    return editor;
  }

  static plat::t_device* Device(h_object* editor) {
    auto* e = dynamic_cast<h_buildingseditor*>(editor);
    return e && e->Renderer() ? e->Renderer()->add_group(nullptr, nullptr) : nullptr;
  }

  static void Hand(const char* name, const std::string& value) {
    ASSERT_TRUE(plat::settings_set_string("SOFTWARE\\Ferrum\\BuildingsEditor", name, value)) << name;
  }
  static std::string Stored(const char* name) {
    std::string value = "<missing>";
    plat::settings_get_string("SOFTWARE\\Ferrum\\BuildingsEditor", name, value);
    return value;
  }

  // Scripted answers of the user.
  static void AnswerFile(bool save, const std::string& path) {
    plat::t_ui_answer a;
    a.kind = save ? plat::t_ui_answer::SAVE_FILE : plat::t_ui_answer::OPEN_FILE;
    a.ok = !path.empty();
    a.path = path;
    plat::push_ui_answer(a);
  }
  // What was shown since the last mark.
  void MarkShown() { shown_mark = plat::ui_shown_log().size(); }
  bool Shown(const std::string& line) const {
    const auto& log = plat::ui_shown_log();
    return std::find(log.begin() + static_cast<std::ptrdiff_t>(std::min(shown_mark, log.size())), log.end(), line) !=
           log.end();
  }
  size_t ShownStarting(const std::string& prefix) const {
    size_t n = 0;
    const auto& log = plat::ui_shown_log();
    for (size_t i = std::min(shown_mark, log.size()); i < log.size(); ++i) n += log[i].rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  template <class T>
  T* Get(h_objman& man, const std::string& name) {
    return Find<T>(man, name);
  }

  int32_t Window(h_object* editor, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0) {
    t_msg_window msg(window->Handle(), message, wparam, lparam);
    return editor->Message(MSG_WINDOW, &msg);
  }

  std::string bin;
  std::string meshes;
  std::string textures;
  size_t shown_mark = 0;
  editor_test::t_counting_window* window = nullptr;
  h_buildingseditor* made_editor = nullptr;
};

}  // namespace buildings_test

using buildings_test::BUILDINGS_EDITOR_LINKS;
using buildings_test::BuildingsEditorStream;
using buildings_test::BuildingsEditorWorldTest;
using buildings_test::MakeBuildingsEditor;
