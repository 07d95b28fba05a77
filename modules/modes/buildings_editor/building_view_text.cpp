/*
 * Builds the buildings editor's overlay as one string from the editor's state and view, and draws
 * it with the editor's font. The text function only reads the state and needs no font, so the
 * string can be had without drawing. The drawing function opens the font, asks for the string once
 * and draws it in five passes before closing the font. Numbers go through small fixed buffers,
 * while text of open length is appended directly.
 */
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "buildings_editor/building_view.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "i_camera.h"
#include "i_meshman.h"
#include "i_sysfont.h"

namespace {

// Appended as it is, never used as a format, so it may hold any character and is not bound by the
// Format buffers. The literals join into one string, so a line ends only where a literal has its
// own \n.
constexpr const char* HELP =
    "F - fill mode, A - axises on/off, O - local axises on/off, G - show/hide grid, I - init camera,\n"
    "D - detail on/off, T - text on/off, Cursor,PgUp,PgDn - move block(s), B - show/hide bounding boxes\n"
    "NUMPAD - move block(s)+rotate around z axis, -/+ (on NUMPAD)- move camera, +/- - change grid step\n"
    "Space - add block(s) to the building, Backspace - delete block(s), [/] - change current block\n"
    "Tab - rotation mode on/off, M - moving mode on/off, Ins/Del - select texture, Ctrl - apply texture,\n"
    "R - relink all blocks, K - edit link inflexibility, N - recalculate AABB, W - show neighbours,\n"
    "` - select all blocks, Shift + mouse select blocks, </>, '/?, L/; - rotate block(s), numbers - select angle\n"
    "S - select similar blocks, Z/X - building cyclic rotate, P - set block position, Y - set block(s) type, E - "
    "reset cursor\n"
    "V - show links, U - set/remove shading flag, Q - remove blocks' links\n\n";

// Indexed directly by view.fill_mode, so the order must match the FILL_MODE_ values.
constexpr const char* FILL_MODES[] = {"MIXED", "POINT", "WIREFRAME", "SOLID"};
// The overlay's names of the block types 0..7; other types show nothing.
constexpr const char* TYPE_NAMES[] = {"ceiling",      "overlap",      "base",         "wall, type 1",
                                      "wall, type 2", "wall, type 3", "wall, type 4", "other"};
// Turns the stored radians into degrees for display: 0.087266475 shows as 5.0000.
constexpr double DEGREES = 180.0 / 3.141593;

// The overloads cut a result that is too long to the buffer and still terminate it.
std::string Format(const char* format, double a, double b, double c) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}
// Integers need this overload even for a single value: one int alone would pick the double
// overload and not match %i. Callers with one value pass 0 as the second, which printf formatting
// ignores.
std::string Format(const char* format, int32_t a, int32_t b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}
std::string Format(const char* format, double a) {
  char text[96];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

}  // namespace

std::string building_view_text(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  const t_building_view_state& view = editor->View();
  std::string text = "Buildings Editor\n";
  text += state.show_help ? HELP : "H - help\n\n";
  text += "fill mode:";
  // The range check guards the table; a mode outside it leaves the rest of the line blank.
  if (view.fill_mode >= FILL_MODE_MIXED && view.fill_mode <= FILL_MODE_SOLID) text += FILL_MODES[view.fill_mode];
  t_vec3 camera;
  if (editor->Camera()) editor->Camera()->get_position(&camera, 0);
  text += Format("\ncamera x:%.4f, y:%.4f, z:%.4f", camera.x, camera.y, camera.z);
  text += Format("\nangles x:%.4f, y:%.4f, z:%.4f", view.view_angles.x * DEGREES, view.view_angles.y * DEGREES,
                 view.view_angles.z * DEGREES);
  const t_building_block* block = state.current_block;
  std::string part_name;
  // The name is fetched while block may still be null, so without a current block the quotes stay
  // empty.
  if (block && editor->Meshes()) editor->Meshes()->get_part_name(view.mesh, block->part, &part_name);
  text += "\n\ncurrent block: '" + part_name + "' " + state.status_word;
  // Both forms show an index counted from 0 and the last valid index: the first of five blocks
  // reads [0 of 4].
  if (state.status_word == STATUS_FROM_BUILDING)
    text += Format(" [%i of %i]", state.current_index, static_cast<int32_t>(state.edited_building.block_count) - 1);
  else
    text += Format(" [%i of %i]", state.current_template, state.template_count - 1);
  // Stands in for a missing current block so that the lines below need no null checks. It must
  // live as long as block is used.
  const t_building_block empty;
  if (!block) block = &empty;
  text += Format("\nblock links: %i", static_cast<int32_t>(block->neighbour_count), 0);
  text += "\nblock type: ";
  // Type 3 prints "wall, type 1"; type 8 is past the table and prints nothing.
  if (block->type < std::size(TYPE_NAMES)) text += TYPE_NAMES[block->type];
  text += Format("\nblock angles x:%.4f, y:%.4f, z:%.4f", block->pitch * DEGREES, block->yaw * DEGREES,
                 block->roll * DEGREES);
  text += Format("\nblock position x:%.4f, y:%.4f, z:%.4f", block->position.x, block->position.y, block->position.z);
  text += Format("\nCurrent texture: %i, mini: %i", state.current_texture, state.current_cell);
  text += Format("\nblocks in building: %i", static_cast<int32_t>(state.edited_building.block_count), 0);
  text += Format("\nselected blocks:%i", state.selected_count, 0);
  text += Format("\nscale:%.4f", view.scale);
  if (state.snap_moves) text += Format("\nmove step:%.4f", state.move_step);
  text += "\n";
  text += Format("\ngrid step:%.4f", state.grid_step);
  if (state.rotation_mode) text += "\n\nrotating...";
  if (state.moving_mode) text += "\n\nmoving...";
  return text;
}

void building_view_draw_text(h_buildingseditor* editor) {
  i_sysfont* font = editor->Font();
  // A font that fails to begin is left without an end call, and the text is not built at all.
  if (!font || font->begin() != 0) return;
  const std::string text = building_view_text(editor);
  // A black outline a pixel wide under the light text, so that it reads over the blocks, the
  // grid and the sky alike.
  font->set_color(BUILDING_TEXT_OUTLINE);
  // With the text at (10, 10) the passes land at (9, 9), (11, 9), (9, 11) and (11, 11).
  for (const auto& [dx, dy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{1, 1}})
    font->draw_text(text.c_str(), BUILDING_TEXT_X + dx, BUILDING_TEXT_Y + dy);
  // The light pass has to come last, or the outline would cover it.
  font->set_color(BUILDING_TEXT_COLOUR);
  font->draw_text(text.c_str(), BUILDING_TEXT_X, BUILDING_TEXT_Y);
  font->end();
}
