// The menu's widgets, each drawn and answering the mouse in one call per frame: sprites and
// brief pictures, scrolling lists, the slider, check boxes, choice lists, the mission, career and
// crew lists, the career and brief panels, and the program-cache chooser.
#include <cmath>
#include <filesystem>

#include "gfx.h"
#include "h_menumode.h"
#include "i_audioman.h"
#include "i_cursor.h"
#include "i_fastfont.h"
#include "i_texman.h"
#include "i_text.h"
#include "i_window.h"
#include "ui_dialogs.h"
#include "ui_window.h"
#include "utils.h"

namespace {

// Side of a scroll arrow. update_menu_list takes it off the list's right and bottom edges to place
// the two arrows.
constexpr float ARROW = 41.0f;
constexpr uint32_t GREY = 0xFF808080u;
// A check box's square, in reference units.
constexpr float CHECKBOX_SIZE = 26.0f;

// Builds a 4x4 matrix that scales first and then moves. The shift in elements 12 and 13 is not
// scaled, so callers pass x and y already in screen pixels.
void Transform(float* m, float scale_x, float scale_y, float x, float y) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = scale_x;
  m[5] = scale_y;
  m[10] = 1.0f;
  m[12] = x;
  m[13] = y;
  m[15] = 1.0f;
}

bool InSquare(int32_t mx, int32_t my, float left, float top) {
  return mx >= left && mx < left + ARROW && my >= top && my < top + ARROW;
}

}  // namespace

// Counts the index down while walking, so index 2 is compared as 2, 1, 0 and yields the third
// string. An index past the end gives an empty string.
std::string list_string_at(std::list<std::string> list, size_t index) {
  for (const std::string& s : list)
    if (index-- == 0) return s;
  return std::string();
}

std::string crew_seat_line(const std::string& seat_text, const std::string& occupant) {
  std::string shortened;
  ShortenText(occupant, shortened, 23);
  return "  " + seat_text + "\t" + shortened;
}

namespace {

// The captions of the polygon buttons' sprites (normal and highlighted) and of the screen
// titles: the text-table number each is captioned with.
struct t_sprite_caption {
  uint32_t sprite;
  uint32_t text;
};
constexpr t_sprite_caption SPRITE_CAPTIONS[] = {
    {4, 9400},  {5, 9400},  {6, 9401},  {7, 9401},  {8, 9402},  {9, 9402},  {10, 9403}, {11, 9403}, {12, 9404},
    {13, 9404}, {14, 9414}, {15, 9415}, {16, 9416}, {17, 9417}, {18, 9418}, {25, 9425}, {26, 9426}, {30, 9430},
};

// Screens that share another screen's title sprite but carry a title of their own.
struct t_screen_caption {
  uint32_t screen, sprite, text;
};
constexpr t_screen_caption SCREEN_CAPTIONS[] = {
    {MENU_CAREER, 14, 9419}, {MENU_CAREERS, 14, 9419}, {MENU_VIDEO, 15, 9420}};

constexpr float CAPTION_SCALE[3] = {1.0f, 1.0f, 1.0f};

// The highlighted polygon buttons' sprites: their captions take the highlight colour.
bool LitButton(uint32_t sprite) { return sprite >= 4 && sprite <= 13 && (sprite & 1) == 1; }

}  // namespace

bool polygon_button_sprite(uint32_t index) { return index >= 4 && index <= 13; }

// Writes the sprite's caption centred on a point given in reference units. The screen table is
// searched last so that its entry wins: sprite 14 has text 9414, but on MENU_CAREER it ends up
// with 9419. A sprite in neither table keeps number 0 and gets no text.
void h_menumode::draw_sprite_caption(uint32_t index, float centre_x, float centre_y) {
  uint32_t number = 0;
  for (const t_sprite_caption& c : SPRITE_CAPTIONS)
    if (c.sprite == index) number = c.text;
  for (const t_screen_caption& c : SCREEN_CAPTIONS)
    if (c.screen == screen && c.sprite == index) number = c.text;
  if (number == 0 || !text || !font) return;
  // A table without the caption answers "#<number>": the sprite is then left as it is (its
  // picture may carry the caption).
  const std::string& caption = menu_text(number);
  if (caption.empty() || caption[0] == '#') return;
  if (font->begin() != 0) return;
  int32_t rect[4] = {};
  font->measure(rect, &caption, CAPTION_SCALE, 0, 0);
  const int32_t tw = std::abs(rect[2] - rect[0]), th = std::abs(rect[3] - rect[1]);
  // The centre is scaled to pixels before half the text's size comes off: centre 390 at sx 1.5
  // with a text 100 wide starts at 585 - 50 = 535.
  const int32_t cx = static_cast<int32_t>(centre_x * sx) - tw / 2, cy = static_cast<int32_t>(centre_y * sy) - th / 2;
  font->set_color(kind_color(index >= 14 || LitButton(index) ? 1 : 0, false));
  const int32_t target[4] = {cx, cy, cx + tw, cy + th};
  font->draw_in_rect(target, &caption, CAPTION_SCALE, 0);
  font->end();
}

int32_t h_menumode::draw_menu_sprite(uint32_t index, float w, float h, float x, float y, uint32_t color) {
  if (!sprite || !texman || index >= sprites.size()) return 0;
  t_texture_desc desc;
  // The width and height are divisors below, so a texture reporting zero for either is skipped.
  if (texman->get_info(sprites[index], &desc, 0) != 0 || desc.width == 0 || desc.height == 0) return 0;
  float m[16];
  // The scale is wanted pixels over texture pixels: 26 units at sx 1.5 from a 64-pixel texture
  // give 39 / 64, about 0.61.
  Transform(m, w * sx / static_cast<float>(desc.width), h * sy / static_cast<float>(desc.height), x * sx, y * sy);
  if (sprite->begin(plat::SPRITE_ALPHA_BLEND) != plat::GFX_OK) return 0;
  sprite->set_transform(m);
  sprite->draw(static_cast<plat::t_texture*>(texman->get_texture(sprites[index])), nullptr, nullptr, nullptr, color);
  sprite->end();
  // A polygon button's caption is drawn once every button is (draw_polygon_buttons): the blades
  // overlap, and a later one would cover an earlier one's caption.
  if (!polygon_button_sprite(index)) draw_sprite_caption(index, x + w / 2.0f, y + h / 2.0f);
  return 0;
}

// Stretches the mission's picture as draw_menu_sprite does, but reports the outcome: 0 when drawn,
// 1 when there was nothing to draw. Using find keeps a missing picture from adding an empty entry
// to the map.
int32_t h_menumode::draw_brief_picture(const t_mission_entry* mission, float w, float h, float x, float y) {
  if (!mission || !sprite) return 1;
  auto it = brief_textures.find(mission->brief_picture);
  if (it == brief_textures.end() || !it->second) return 1;
  plat::t_texture* texture = it->second;
  plat::t_surface_desc desc;
  if (texture->get_level_desc(0, &desc) != plat::GFX_OK || desc.width == 0 || desc.height == 0) return 1;
  float m[16];
  Transform(m, w * sx / static_cast<float>(desc.width), h * sy / static_cast<float>(desc.height), x * sx, y * sy);
  if (sprite->begin(0) != plat::GFX_OK) return 1;
  sprite->set_transform(m);
  sprite->draw(texture, nullptr, nullptr, nullptr, 0xFFFFFFFFu);
  sprite->end();
  return 0;
}

// Replaces the items and leaves list->first alone, so a list rebuilt on each frame keeps its
// scroll position.
void h_menumode::set_menu_list_items(t_menu_list* list, std::vector<t_menu_list_item> items) {
  list->items = std::move(items);
}

// Draws the visible rows, then the arrows, and reports the clicked item or -1. The index counts
// from the start of the list, not of the view: with first at 5, a click on row 2 gives 7.
void h_menumode::update_menu_list(t_menu_list* list, bool arrows, int32_t* clicked) {
  *clicked = -1;
  const int32_t count = static_cast<int32_t>(list->items.size());
  for (int32_t r = 0; r < list->rows && list->first + r < count; ++r) {
    const t_menu_list_item& item = list->items[static_cast<size_t>(list->first + r)];
    if (draw_text_at(item.text, list->x, list->y + static_cast<float>(r * list->row_height), item.kind, item.blend)) {
      hover = 100003u + static_cast<uint32_t>(r);
      if (take_click()) {
        play_menu_sound(1);
        *clicked = list->first + r;
      }
    }
  }
  if (!arrows || count <= list->rows) return;
  const float ax = list->x + list->width - ARROW;
  const float up_y = list->y, down_y = list->y + list->height - ARROW;
  const bool over_up = InSquare(mouse_x, mouse_y, std::trunc(ax * sx), std::trunc(up_y * sy));
  const bool over_down = InSquare(mouse_x, mouse_y, std::trunc(ax * sx), std::trunc(down_y * sy));
  draw_menu_sprite(36, ARROW, ARROW, ax, up_y, over_up ? 0xFFFFFFFFu : GREY);
  draw_menu_sprite(37, ARROW, ARROW, ax, down_y, over_down ? 0xFFFFFFFFu : GREY);
  if (over_up && button_down) {
    // Uses the press up, even at the end of the list, so that the next frame does not count it
    // again.
    button_down = 0;
    if (list->first > 0) --list->first;
  } else if (over_down && button_down) {
    button_down = 0;
    // Scrolling stops once the last item is on the bottom row: 12 items in 10 rows let first reach
    // 2 and no further.
    if (list->first + list->rows < count) ++list->first;
  }
}

void h_menumode::draw_menu_slider(t_menu_slider* slider) {
  if (!slider->menu) return;
  draw_menu_sprite(21, 251, 4, static_cast<float>(slider->x0),
                   static_cast<float>(slider->y0 + ((slider->y1 - slider->y0) - 4) / 2), 0xFFFFFFFFu);
  // An empty range would divide by zero, so the knob then stays at x0. With a range of 0 to 100
  // and a track from 200 to 440, a value of 25 moves it 60 units right.
  const float range = std::fabs(slider->max - slider->min);
  const float along = range > 0 ? slider->value / range * static_cast<float>(std::abs(slider->x1 - slider->x0)) : 0;
  draw_menu_sprite(22, 6, 18, static_cast<float>(slider->x0) + along, static_cast<float>(slider->y0), 0xFFFFFFFFu);
  if (!font || font->begin() != 0) return;
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  const struct {
    const char* text;
    int32_t x, y;
  } labels[] = {{"0", slider->x0 - 7, slider->y0 - 22}, {"100%", slider->x1 - 15, slider->y0 - 22}};
  font->set_color(normal_color);
  for (const auto& l : labels) {
    const std::string t = l.text;
    int32_t rect[4] = {};
    font->measure(rect, &t, scale, 0, 0);
    font->draw_text(static_cast<int32_t>(static_cast<float>(l.x) * sx) + rect[0],
                    static_cast<int32_t>(static_cast<float>(l.y) * sy) + rect[1], &t, scale, 0, 0, 0);
  }
  font->end();
}

// Treats the square, the label and the tick as one target. State 0 is unticked, 1 ticked and 2
// disabled. The result says that the box was clicked, not that it changed, so a caller has to look
// at state.
bool h_menumode::update_menu_checkbox(t_menu_checkbox* box) {
  if (!box->menu) return false;
  const float x = static_cast<float>(box->x), y = static_cast<float>(box->y);
  draw_menu_sprite(23, CHECKBOX_SIZE, CHECKBOX_SIZE, x, y, 0xFFFFFFFFu);
  bool over = false;
  // A disabled box's text is drawn in the disabled colour, which reports no hover; the box
  // still answers a click on it, and keeps its state.
  const bool on_text = draw_text_at(box->text, x + 31, y - 2, box->state == 2 ? 4 : 3, 0);
  if (on_text || (box->state == 2 && text_hit(box->text, x + 31, y - 2))) {
    hover = 10043;
    over = true;
  }
  // The call that tests the mouse also draws the tick, so it has to run even when the label was
  // already hit.
  if (box->state == 1 && draw_text_at("v", x + 5, y - 2, 3, 0)) {
    hover = 10044;
    over = true;
  }
  // The box itself answers the mouse as its label does, ticked or not.
  const int32_t left = static_cast<int32_t>(x * sx), top = static_cast<int32_t>(y * sy);
  const int32_t right = static_cast<int32_t>((x + CHECKBOX_SIZE) * sx),
                bottom = static_cast<int32_t>((y + CHECKBOX_SIZE) * sy);
  if (mouse_x >= left && mouse_x < right && mouse_y >= top && mouse_y < bottom) {
    if (!over) hover = 10044;
    over = true;
  }
  // take_click is asked only with the mouse over the widget; otherwise a click meant for another
  // widget could be taken here.
  if (!over || !take_click()) return false;
  play_menu_sound(1);
  if (box->state != 2) box->state = box->state == 1 ? 0 : 1;
  return true;
}

// Stores the reference corners, their rounded pixel positions and a copy of the choices. The pixel
// corners are worked out from the scale at this moment, so they do not follow a later change of sx
// or sy. Setting menu is what lets update_menu_choice run.
void h_menumode::init_menu_choice(t_menu_choice* choice, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t value,
                                  int32_t min, int32_t max, const std::list<std::string>& choices) {
  choice->menu = this;
  choice->x0 = x0;
  choice->y0 = y0;
  choice->x1 = x1;
  choice->y1 = y1;
  choice->sx0 = RoundToInt(static_cast<float>(x0) * sx);
  choice->sy0 = RoundToInt(static_cast<float>(y0) * sy);
  choice->sx1 = RoundToInt(static_cast<float>(x1) * sx);
  choice->sy1 = RoundToInt(static_cast<float>(y1) * sy);
  choice->value = value;
  choice->min = min;
  choice->max = max;
  choice->choices = choices;
}

// A negative value is caught before the cast, which would turn it into a huge index.
std::string h_menumode::menu_choice_text(const t_menu_choice* choice) {
  return choice->value < 0 ? std::string() : list_string_at(choice->choices, static_cast<size_t>(choice->value));
}

// Draws an arrow box at each end with the current choice between them, and moves the value by one
// for a click on an arrow. The text is drawn before the change, so the new choice shows from the
// next frame.
void h_menumode::update_menu_choice(t_menu_choice* choice) {
  if (!choice->menu) return;
  const float x0 = static_cast<float>(choice->x0), y0 = static_cast<float>(choice->y0);
  const float x1 = static_cast<float>(choice->x1);
  draw_menu_sprite(23, 26, 26, x0, y0, 0xFFFFFFFFu);
  draw_menu_sprite(23, 26, 26, x1 - 26, y0, 0xFFFFFFFFu);
  int32_t step = 0;
  if (draw_text_at("<", x0 + 5, y0 - 2, 3, 0)) {
    hover = 10042;
    if (take_click()) step = -1;
  }
  draw_text_at(menu_choice_text(choice), x0 + 31, y0 - 2, 1, 0);
  if (draw_text_at(">", x1 - 21, y0 - 2, 3, 0)) {
    hover = 10044;
    if (take_click()) step = 1;
  }
  if (step == 0) return;
  play_menu_sound(1);
  const int32_t next = choice->value + step;
  // A step out of range is dropped, with no wrapping round: with 0 to 2 allowed, a click on the
  // right arrow at 2 gives 3 and the value stays.
  if (next >= choice->min && next <= choice->max) choice->value = next;
}

// Rebuilds the list of open missions on each call, so one opened or finished since the last frame
// shows up at once. The result is -1 on both paths; the choice is left in current_mission, which
// points into the caller's vector and holds only while that vector is not reallocated.
int32_t h_menumode::update_mission_list(std::vector<t_mission_entry>* missions) {
  if (current_mission) draw_mission_brief(current_mission);
  // The brief just drawn may have switched to its enlarged picture, mode 2, which replaces the
  // list; the test therefore comes after the draw.
  if (cursor_mode == 2) return -1;
  std::vector<t_menu_list_item> items;
  // Runs parallel to items, because skipped missions shift the rows: with the second of three
  // missions closed, row 1 is the third mission.
  std::vector<t_mission_entry*> refs;
  for (t_mission_entry& m : *missions) {
    if (!m.open) continue;
    t_menu_list_item item;
    item.text = text ? text->get(static_cast<uint32_t>(m.title)) : std::string();
    item.kind = &m == current_mission ? 1 : m.done ? 6 : 3;
    item.size = 24;
    items.push_back(std::move(item));
    refs.push_back(&m);
  }
  t_menu_list* list = &lists[4];
  set_menu_list_items(list, std::move(items));
  int32_t clicked = -1;
  update_menu_list(list, true, &clicked);
  if (clicked >= 0 && static_cast<size_t>(clicked) < refs.size()) current_mission = refs[static_cast<size_t>(clicked)];
  return -1;
}

// Lists the blocks from index 2 on, so a click adds 2 back: row 3 selects blocks[5]. It shares
// lists[4], and with it the scroll position, with the mission list.
int32_t h_menumode::update_career_list() {
  if (current_block) draw_career_panel(current_block);
  std::vector<t_menu_list_item> items;
  for (size_t b = 2; b < blocks.size(); ++b) {
    t_menu_list_item item;
    item.text = blocks[b].title;
    item.kind = &blocks[b] == current_block ? 1 : 3;
    item.size = 24;
    items.push_back(std::move(item));
  }
  t_menu_list* list = &lists[4];
  set_menu_list_items(list, std::move(items));
  int32_t clicked = -1;
  update_menu_list(list, true, &clicked);
  if (clicked >= 0 && static_cast<size_t>(clicked) + 2 < blocks.size())
    current_block = &blocks[static_cast<size_t>(clicked) + 2];
  return -1;
}

// Gives each vehicle four lines, a numbered header and three seats, and turns a clicked line back
// into vehicle and seat by division. A change in the lines per vehicle has to change the 4 below
// as well.
void h_menumode::update_crew_list() {
  std::vector<t_menu_list_item> items;
  const std::string seats[3] = {menu_text(TEXT_SEAT_COMMANDER), menu_text(TEXT_SEAT_GUNNER),
                                menu_text(TEXT_SEAT_DRIVER)};
  uint32_t count = 0;
  for (const t_techn_entry& e : techn) {
    ++count;
    items.push_back({std::to_string(count) + ". " + e.type_label + " " + e.unit_label, 1, e.color, 20});
    // Has to keep the order of seats, since one index picks both the caption and the name.
    const std::string* occupants[3] = {&e.commander, &e.gunner, &e.driver};
    for (int s = 0; s < 3; ++s) items.push_back({crew_seat_line(seats[s], *occupants[s]), 3, 0, 14});
  }
  t_menu_list* list = &lists[1];
  set_menu_list_items(list, std::move(items));
  int32_t clicked = -1;
  update_menu_list(list, true, &clicked);
  // A clicked line asks every menu for that seat (the header line for none), unless the host's
  // option A keeps the seats as the level has them.
  if (clicked < 0 || option_a) return;
  const size_t vehicle = static_cast<size_t>(clicked) / 4, line = static_cast<size_t>(clicked) % 4;
  if (vehicle >= techn.size()) return;
  const std::string seat = line == 0 ? std::string() : seats[line - 1];
  send_crew_role(techn[vehicle], &seat);
}

// The panel has a head from 0 to 420 and a body from 420 to 1200. Text sits 50 units inside each
// part, so the body text runs from 470 to 1150.
void h_menumode::draw_career_panel(const t_mission_block* block) {
  draw_menu_sprite(34, 780, 420, 0, 0, 0xFFFFFFFFu);
  draw_menu_sprite(35, 780, 420, 0, 0, 0xFFFFFFFFu);
  draw_menu_sprite(34, 780, 780, 0, 420, 0xFFFFFFFFu);
  draw_menu_sprite(35, 780, 780, 0, 420, 0xFFFFFFFFu);
  int32_t head[4] = {50, 50, 730, 370};
  draw_text_box(block->title + "\n" + block->subtitle1 + "  " + block->subtitle2, head, 5);
  int32_t body[4] = {50, 470, 730, 1150};
  draw_text_box("\t" + block->description, body, 5);
}

// Moves cursor_mode between three states: 0 with the mouse off the picture, 1 over it, 2 with the
// picture enlarged. A press on the small picture leads to 2, and a press in the enlarged view
// leads back to 0. The layout is picked before the change, so the new one shows from the next
// call.
void h_menumode::draw_mission_brief(const t_mission_entry* mission) {
  draw_menu_sprite(34, 780, 420, 0, 0, 0xFFFFFFFFu);
  draw_menu_sprite(35, 780, 420, 0, 0, 0xFFFFFFFFu);
  if (cursor_mode == 2) {
    const float mx = 72 * sx, my = 92 * sy;
    draw_brief_picture(mission, 1200 - 2 * mx, 1200 - 2 * my, 200 + mx, my);
    draw_menu_sprite(35, 1200, 1200, 200, 0, 0xFFFFFFFFu);
    if (picture_button_down) {
      cursor_mode = 0;
      // Left set, the same press could enlarge the picture again on a later frame.
      picture_button_down = 0;
    }
  } else {
    const float mx = 45 * sx, my = 60 * sy;
    draw_brief_picture(mission, 780 - 2 * mx, 780 - 2 * my, mx, 420 + my);
    draw_menu_sprite(35, 780, 780, 0, 420, 0xFFFFFFFFu);
    const bool inside = mouse_x >= 0 && static_cast<float>(mouse_x) <= 780 * sx &&
                        static_cast<float>(mouse_y) >= 420 * sy && static_cast<float>(mouse_y) <= 1200 * sy;
    if (!inside) {
      cursor_mode = 0;
    } else if (picture_button_down) {
      cursor_mode = 2;
      picture_button_down = 0;
    } else {
      cursor_mode = 1;
    }
  }
  int32_t rect[4] = {50, 50, 730, 370};
  draw_text_box(text ? text->get(static_cast<uint32_t>(mission->brief_text)) : std::string(), rect, 5);
}

// Opens the system's file dialog with *name as the starting file. On success *name becomes the
// bare file name with its extension, without the folder; on cancel or failure it is emptied.
bool h_menumode::choose_cache_file(std::string* name) {
  plat::t_open_file_name ofn;
  std::string source = "Cache files *.ca, *.ca, All files *.*, *.*", part;
  // The dialog takes pairs of label and pattern, each piece ended by a zero, with a further zero
  // closing the list. The commas mark where the pieces end.
  while (NextToken(source, part, ",", " \t")) {
    ofn.filter.insert(ofn.filter.end(), part.begin(), part.end());
    ofn.filter.push_back('\0');
  }
  ofn.filter.push_back('\0');
  ofn.filter.push_back('\0');
  ofn.file_max = 2048;
  ofn.file = name->substr(0, ofn.file_max - 1);
  ofn.owner = window ? window->add_group(nullptr, nullptr) : nullptr;
  ofn.flags = plat::OFN_EXPLORER | plat::OFN_PATHMUSTEXIST;
  // The dialog needs the system pointer, so the menu's own cursor is disabled meanwhile. Both are
  // switched back before the result is tested, so a cancel restores them too.
  plat::show_cursor(true);
  if (cursor) cursor->Message(MSG_DISABLE, nullptr);
  std::error_code error;
  // A file dialog can change the process's working folder, which would upset relative paths, so it
  // is saved and put back. If it can't be read, the path is empty and the restore is skipped.
  const std::filesystem::path folder = std::filesystem::current_path(error);
  const bool ok = plat::get_open_file_name(ofn);
  plat::show_cursor(false);
  if (cursor) cursor->Message(MSG_ENABLE, nullptr);
  if (!folder.empty()) std::filesystem::current_path(folder, error);
  if (!ok) {
    name->clear();
    return false;
  }
  std::string base, extension;
  SplitPathParts(ofn.file, nullptr, nullptr, &base, &extension);
  *name = base + extension;
  return true;
}

// Loads base_0, base_1 and so on, so a sprite's index is the number in its texture name. Without a
// texture manager the vector still gets count entries, all 0.
void h_menumode::load_sprite_set(std::vector<int32_t>* out, const std::string& base, uint32_t count) {
  out->clear();
  for (uint32_t i = 0; i < count; ++i)
    out->push_back(texman ? texman->load_texture(base + "_" + std::to_string(i), 0, 1) : 0);
}
