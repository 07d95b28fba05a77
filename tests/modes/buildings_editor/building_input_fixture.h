// The started buildings editor driven by scripted keys, menu commands, mouse and answers: the
// eye at (0, 2, -20) with angles 0, a client of 1024 x 768, a move step of 1.5 and snapping on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "building_model.h"
#include "buildings_editor/buildings_editor_input.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "buildings_editor_fixture.h"
#include "editors/editor_tools.h"
#include "h_objman.h"
#include "i_camera.h"
#include "ui_dialogs.h"
#include "ui_mouse.h"
#include "ui_user.h"
#include "ui_window.h"

namespace buildings_test {

class BuildingInputTest : public BuildingsEditorWorldTest {
 protected:
  void SetUp() override {
    BuildingsEditorWorldTest::SetUp();
    ReleaseKeys();
    man = std::make_unique<h_objman>("", bin);
    editor = StartEditor(*man);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(State().template_count, 8);
    ASSERT_EQ(State().move_step, 1.5f);
    ASSERT_EQ(State().snap_moves, SNAP_MOVES_ON);
    MarkShown();
  }
  void TearDown() override {
    ReleaseKeys();
    plat::release_capture();
    if (editor) Window(editor, plat::WM_CLOSE);
    editor_mouse_release();
    plat::reset_mouse();
    man.reset();
    BuildingsEditorWorldTest::TearDown();
  }
  static void ReleaseKeys() {
    for (uint32_t key : {plat::VK_SHIFT, plat::VK_CONTROL}) plat::set_key_down(key, false);
  }

  void Key(uint32_t vkey) { Window(editor, plat::WM_KEYDOWN, vkey); }
  void Keys(uint32_t vkey, int times) {
    for (int i = 0; i < times; ++i) Key(vkey);
  }
  // A key with Shift or Ctrl held.
  void KeyWith(uint32_t held, uint32_t vkey) {
    plat::set_key_down(held, true);
    Key(vkey);
    plat::set_key_down(held, false);
  }
  void Command(uint32_t id) { Window(editor, plat::WM_COMMAND, id); }
  static void Answer(int32_t button) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::MESSAGE_BOX;
    a.button = button;
    plat::push_ui_answer(a);
  }

  t_building& Building() { return State().edited_building; }
  // Appends a copy of template `part` at the position to the building; its number is its place.
  t_building_block* Put(uint32_t part, t_vec3 position, uint32_t type = BLOCK_CEILING) {
    t_building_block source = *State().block_templates.at(part);
    source.position = position;
    source.type = type;
    source.links = nullptr;
    source.next = nullptr;
    t_building_block* block = add_block_copy(&Building(), &source, false, false);
    block->index = block_position(&Building(), block);
    return block;
  }
  void Link(uint32_t a, uint32_t b, float inflexibility = 0.5f) {
    link_blocks(&Building(), find_block(&Building(), a), a, find_block(&Building(), b), b, inflexibility,
                inflexibility);
  }
  std::vector<uint32_t> Numbers() {
    std::vector<uint32_t> out;
    for (const t_building_block* b = Building().blocks; b; b = b->next) out.push_back(b->index);
    return out;
  }
  // The block's links as (neighbour, inflexibility) pairs.
  static std::vector<std::pair<uint32_t, float>> Links(const t_building_block* block) {
    std::vector<std::pair<uint32_t, float>> out;
    for (const t_block_link* l = block->links; l; l = l->next) out.emplace_back(l->neighbour, l->inflexibility);
    return out;
  }
  std::vector<t_building_block*> Selection() {
    return std::vector<t_building_block*>(State().block_selection, State().block_selection + State().selected_count);
  }
  void MakeCurrent(t_building_block* block) {
    clear_block_selection(State());
    State().current_block = block;
  }

  t_vec3 CameraPosition() {
    t_vec3 position;
    editor->Camera()->get_position(&position, 0);
    return position;
  }

  // A left click at the client point, the button released after it.
  void ClickAt(int32_t x, int32_t y) {
    plat::set_cursor_pos(x, y);
    Window(editor, plat::WM_LBUTTONDOWN);
    Window(editor, plat::WM_LBUTTONUP);
  }

  std::unique_ptr<h_objman> man;
  h_buildingseditor* editor = nullptr;
};

}  // namespace buildings_test

using buildings_test::BuildingInputTest;
