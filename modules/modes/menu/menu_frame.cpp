// The menu's frame: the one-time set-up of the first frame, the text primitives, the
// background with its polygon buttons, the cursor, the hover sound and the build label.
#include <cmath>

#include "config/i_cfgmode.h"
#include "gfx.h"
#include "h_menumode.h"
#include "i_audioman.h"
#include "i_cursor.h"
#include "i_effman.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_netclientmenu.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_text.h"
#include "i_window.h"
#include "net/h_netclientmenu.h"
#include "ui_gdi.h"

namespace {

// A polygon button: sprites, size, top-left and hit polygon in reference units.
struct t_polygon_button {
  // Both are numbers handed to draw_menu_sprite and draw_sprite_caption; lit replaces normal while
  // the pointer is inside the hit polygon.
  uint32_t normal, lit;
  float w, h, x, y;
  plat::t_point points[4];
  // Written to the menu's hover for the change-of-hover sound, so it must differ between buttons
  // and must not be 0, which stands for nothing hovered.
  uint32_t hover;
};

// The row index ties this table to POLYGON_STATES and POLYGON_CAPTIONS, and draw_polygon_buttons
// treats rows 3 and 4 specially, so reordering means changing all of them together.
constexpr t_polygon_button POLYGON_BUTTONS[5] = {
    {4, 5, 108, 55, 461, 591, {{417, 596}, {613, 590}, {616, 619}, {429, 668}}, 10049},
    {6, 7, 204, 126, 446, 636, {{438, 708}, {628, 638}, {641, 666}, {471, 774}}, 10048},
    {8, 9, 148, 143, 513, 697, {{490, 806}, {650, 681}, {672, 701}, {546, 857}}, 10047},
    {10, 11, 136, 207, 587, 710, {{571, 879}, {692, 711}, {716, 724}, {642, 917}}, 10046},
    {12, 13, 67, 152, 699, 767, {{676, 928}, {735, 734}, {763, 739}, {753, 940}}, 10045},
};
// The screen each of the first four buttons opens. The last 0 only fills the row of the exit
// button, which posts a close message and does not read this table.
constexpr uint32_t POLYGON_STATES[5] = {MENU_MAIN, MENU_SETTINGS, MENU_NETWORK, MENU_CREDITS, 0};
// Where each polygon button's caption is centred (reference units): the middle of its blade, the
// narrow exit blade's lower part, so that no caption runs into the next.
constexpr float POLYGON_CAPTIONS[5][2] = {{519, 618}, {545, 697}, {590, 761}, {655, 808}, {732, 880}};

// Virtual-key codes whose names are texts 6000 and on, in text order.
std::vector<uint32_t> KeyNameCodes() {
  // The position in this list picks the text: first_frame gives codes[k] the text TEXT_KEY_NAMES +
  // k. Code 32 is at index 10 and gets text 6010, code 65 is at index 31 and gets 6031. A code
  // inserted or dropped here shifts the names of all the codes after it.
  std::vector<uint32_t> codes = {1, 2, 3, 4, 8, 9, 13, 16, 17, 27};
  for (uint32_t k = 32; k <= 40; ++k) codes.push_back(k);
  codes.push_back(45);
  codes.push_back(46);
  for (uint32_t k = 48; k <= 57; ++k) codes.push_back(k);
  for (uint32_t k = 65; k <= 90; ++k) codes.push_back(k);
  for (uint32_t k = 96; k <= 135; ++k) codes.push_back(k);
  codes.push_back(144);
  codes.push_back(145);
  for (uint32_t k = 186; k <= 192; ++k) codes.push_back(k);
  for (uint32_t k = 219; k <= 222; ++k) codes.push_back(k);
  return codes;
}

// Averages two packed colours byte by byte, so no channel carries into the next. The half is cut
// off: 0xFF with 0x30 gives 151.5, stored as 151 (0x97).
uint32_t Blend(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(static_cast<float>(x + y) * 0.5f) << shift;
  }
  return out;
}

constexpr float UNIT_SCALE[3] = {1.0f, 1.0f, 1.0f};

}  // namespace

// Slides a page of credits up from below the band, holds it in the middle and slides it out at the
// top, fading over the first and last fifth. With sy 1, line height 30 and 10 lines, m is (1000 -
// 300 - 170) >> 1 = 265, so place.top is 1170 at time 0, 435 from time 2 to 8 and -190 at time 10.
t_credits_place credits_place(float time, float sy, int32_t line_height, int32_t lines) {
  // Times outside 0 to 10 are held at the ends, where the page is fully transparent.
  const float t = std::fmin(std::fmax(time, 0.0f), 10.0f) / 10.0f;
  float a = 1.0f;
  if (t > 0.8f)
    a = 1.0f - (t - 0.8f) / 0.2f;
  else if (t < 0.2f)
    a = t / 0.2f;
  const int32_t top = static_cast<int32_t>(170.0f * sy), bottom = static_cast<int32_t>(1000.0f * sy);
  // Signed: a page taller than the band starts above it, and the fade-out's T - 2m is below 0.
  const int32_t m = (bottom - line_height * lines - top) >> 1;
  // The root makes movement and fade differ: at alpha 0.25 the page is already halfway. It comes
  // in fast and settles, then leaves slowly and speeds up.
  const float s = std::sqrt(a);
  const float o = t > 0.8f ? (1.0f - s) * static_cast<float>(top - 2 * m) + static_cast<float>(m) * s
                           : (1.0f - s) * static_cast<float>(bottom) + static_cast<float>(m) * s;
  t_credits_place place;
  place.top = static_cast<int32_t>(static_cast<float>(top) + o);
  place.bottom = static_cast<int32_t>(static_cast<float>(bottom) + o);
  place.alpha = static_cast<uint32_t>(a * 255.0f);
  return place;
}

// Returns a reference, so the fallback for a missing text object is a static string that outlives
// the call.
const std::string& h_menumode::menu_text(uint32_t number) {
  static const std::string none;
  return text ? text->get(number) : none;
}

void h_menumode::play_menu_sound(int32_t index) {
  if (audio) audio->play_menu_sound(index, 1, 0);
}

void h_menumode::set_music_state(uint32_t state) {
  if (audio) audio->set_music_state(state, 0);
}

// Consumes the press, so one click sets off one widget in a frame. Callers do the hit test first;
// calling this for a widget that is not under the pointer would take the click from the right one.
bool h_menumode::take_click() {
  if (!button_down) return false;
  button_down = 0;
  return true;
}

// Kind 1 is lit at all times, 3 lights up under the pointer, 6 does the same in a darkened shade,
// and 4 and 5 take their colours from env. The rest, 0 and 2 among them, keep the normal colour,
// which is how labels and disabled buttons are drawn.
uint32_t h_menumode::kind_color(uint32_t kind, bool over) {
  switch (kind) {
    case 1: return highlight_color;
    case 3: return over ? highlight_color : normal_color;
    case 4: return env ? env->get_color(38) : normal_color;
    case 5: return env ? env->get_color(34) : normal_color;
    case 6: return Blend(over ? highlight_color : normal_color, 0xFF303030u);
    default: return normal_color;
  }
}

// Draws at a point in reference units and tells whether the pointer is on the text. A begin that
// returns non-zero means nothing is drawn and nothing is hit; once it succeeds, end has to follow.
bool h_menumode::draw_text_at(const std::string& line, float x, float y, uint32_t kind, uint32_t blend) {
  if (!font || font->begin() != 0) return false;
  int32_t rect[4] = {};
  // The measured rectangle is relative to the text's origin, hence X and Y are added to its edges
  // for both the hit test and the drawing.
  font->measure(rect, &line, UNIT_SCALE, 0, 0);
  const int32_t X = static_cast<int32_t>(x * sx), Y = static_cast<int32_t>(y * sy);
  const bool over =
      kind != 4 && mouse_x >= X + rect[0] && mouse_x < X + rect[2] && mouse_y >= Y + rect[1] && mouse_y < Y + rect[3];
  uint32_t color = kind_color(kind, over);
  // A blend of 0 means no blending, so it cannot be used to mix with a colour whose value is 0.
  if (blend) color = Blend(color, blend);
  font->set_color(color);
  font->draw_text(X + rect[0], Y + rect[1], &line, UNIT_SCALE, 0, 0, 0);
  font->end();
  return over;
}

// The caption centred on its tab, narrowed to the tab's width less a margin when it is wider.
void h_menumode::draw_tab_caption(const std::string& caption, float left, float width, float y, uint32_t kind) {
  if (!font || font->begin() != 0) return;
  constexpr float MARGIN = 8.0f;  // reference units on each side
  const float plain[3] = {1.0f, 1.0f, 1.0f};
  int32_t rect[4] = {};
  font->measure(rect, &caption, plain, 0, 0);
  const float text_width = static_cast<float>(std::abs(rect[2] - rect[0]));
  // Room is in pixels, like the measured text. The width must exceed both margins together (16
  // units), or the scale below would not be positive.
  const float room = (width - 2.0f * MARGIN) * sx;
  // For a tab 120 wide at sx 0.5 the room is (120 - 16) * 0.5 = 52 pixels. A text of 80 pixels is
  // scaled by 0.65 to 52 and starts 4 pixels inside the tab; one of 40 pixels keeps scale 1.
  const float narrow = text_width > room && text_width > 0.0f ? room / text_width : 1.0f;
  const float scale[3] = {narrow, 1.0f, 1.0f};
  const float x = left * sx + (width * sx - text_width * narrow) / 2.0f;
  font->set_color(kind_color(kind, false));
  font->draw_text(static_cast<int32_t>(x), static_cast<int32_t>(y * sy) + rect[1], &caption, scale, 0, 0, 0);
  font->end();
}

// The hit test of draw_text_at without drawing, for the same line and position; unlike there, no
// kind is exempt from being hit.
bool h_menumode::text_hit(const std::string& line, float x, float y) {
  if (!font || font->begin() != 0) return false;
  int32_t rect[4] = {};
  font->measure(rect, &line, UNIT_SCALE, 0, 0);
  font->end();
  const int32_t X = static_cast<int32_t>(x * sx), Y = static_cast<int32_t>(y * sy);
  return mouse_x >= X + rect[0] && mouse_x < X + rect[2] && mouse_y >= Y + rect[1] && mouse_y < Y + rect[3];
}

// Draws the text in the given pixel rectangle and reports whether the pointer is on it. The box
// tested is worked out here apart from the drawing, so it has to follow what align does in the
// font: 0 to 2 hug the text at the left, middle or right, 3 takes the full width but one text
// height, and other values take the whole rectangle.
bool h_menumode::draw_text_in_rect(const std::string& line, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   uint32_t align, uint32_t kind) {
  if (!font || font->begin() != 0) return false;
  int32_t rect[4] = {};
  font->measure(rect, &line, UNIT_SCALE, 0, 0);
  const int32_t w = std::abs(rect[2] - rect[0]), h = std::abs(rect[3] - rect[1]);
  int32_t x0 = left, x1 = right, y0 = top, y1 = bottom;
  if (align <= 2) {
    // Centred between 800 and 1600, a text 200 wide is hit from 800 + (800 - 200) / 2 = 1100 up
    // to, but not including, 1300.
    x0 = align == 0 ? left : align == 1 ? left + (std::abs(right - left) - w) / 2 : left + std::abs(right - left) - w;
    x1 = x0 + w;
    y1 = top + h;
  } else if (align == 3) {
    y1 = top + h;
  }
  const bool over = kind != 4 && mouse_x >= x0 && mouse_x < x1 && mouse_y >= y0 && mouse_y < y1;
  font->set_color(kind_color(kind, over));
  const int32_t target[4] = {left, top, right, bottom};
  font->draw_in_rect(target, &line, UNIT_SCALE, align);
  font->end();
  return over;
}

void h_menumode::draw_text_box(const std::string& line, int32_t* rect, uint32_t kind) {
  // Scales the caller's own array from reference units to pixels, even when no font is there to
  // draw. Passing the same array again would scale it twice, so it must be refilled for each call.
  rect[0] = static_cast<int32_t>(static_cast<float>(rect[0]) * sx);
  rect[2] = static_cast<int32_t>(static_cast<float>(rect[2]) * sx);
  rect[1] = static_cast<int32_t>(static_cast<float>(rect[1]) * sy);
  rect[3] = static_cast<int32_t>(static_cast<float>(rect[3]) * sy);
  if (!font || font->begin() != 0) return;
  font->set_color(kind_color(kind, false));
  font->draw_in_rect(rect, &line, UNIT_SCALE, FONT_WRAP);
  font->end();
}

// A centred button in the right half of the screen, its rows 75 units apart. Only the text itself
// reacts, not the whole row. With top 300, row 2 and sy 0.5 it is drawn at y (300 + 150) * 0.5 =
// 225.
bool h_menumode::column_button(uint32_t number, uint32_t row, uint32_t hover_number, float top, uint32_t kind) {
  const int32_t y = static_cast<int32_t>((top + 75.0f * static_cast<float>(row)) * sy);
  const int32_t step = static_cast<int32_t>(75.0f * sy);
  // Off the text, both hover and the pending click are left alone for the widgets that come after.
  if (!draw_text_in_rect(menu_text(number), width / 2, y, width, y + step, 1, kind)) return false;
  hover = hover_number;
  return take_click();
}

// Two buttons share the right half: side 0 has the third quarter of the screen and side 1 the
// last, 800 to 1200 and 1200 to 1600 on a target 1600 wide.
bool h_menumode::pair_button(uint32_t number, uint32_t side, uint32_t hover_number, uint32_t kind, float top) {
  const int32_t y = static_cast<int32_t>(top * sy);
  const int32_t left = side == 0 ? width / 2 : 3 * width / 4, right = side == 0 ? 3 * width / 4 : width;
  if (!draw_text_in_rect(menu_text(number), left, y, right, y + static_cast<int32_t>(75.0f * sy), 1, kind))
    return false;
  hover = hover_number;
  return take_click();
}

// Expects the size and scales to be set by frame beforehand. The flag is cleared before any work,
// so the set-up is not begun a second time by the next frame.
void h_menumode::first_frame() {
  first_frame_due = 0;
  load_mission_blocks();
  if (renderman) renderman->show_loading_text(6804);
  if (audio) {
    audio->get_device();
    set_music_state(MUS_MENU);
  }
  ApplyDefaults();
  load_sprite_set(&sprites, texture_group, texture_count);
  load_sprite_set(&cursor_sprites, cursor_group, cursor_count);
  if (cursor && !cursor_sprites.empty()) {
    cursor->select(-1);
    cursor->show(1);
    t_cursor_state state;
    cursor->get_state(&state);
    cursor->load(cursor_sprites[0], 1.0f);
    const t_cursor_state spot{0.0f, 0.0f, 1.0f, 1.0f};
    cursor->set_state(&spot);
    cursor->Message(MSG_ENABLE, nullptr);
  }
  if (effman) {
    effect = effman->get_effect("menu");
    technique = effman->get_handle(effect, EFFECT_TECHNIQUE, "dx9_0", 0, 0);
    // Falls back to another technique when the named one is not found or the effect manager
    // rejects it on validation.
    if (technique == 0 || effman->validate(effect, technique) != 0) technique = effman->next_valid(effect, technique);
    view_proj = effman->get_handle(effect, EFFECT_PARAMETER, "m_view_proj", 0, 0);
    world = effman->get_handle(effect, EFFECT_PARAMETER, "m_world", 0, 0);
  }
  const std::vector<uint32_t> codes = KeyNameCodes();
  for (size_t k = 0; k < codes.size(); ++k) key_names[codes[k]] = menu_text(TEXT_KEY_NAMES + static_cast<uint32_t>(k));
  select_default_user();
  if (cfgmode) {
    uint32_t port = 0;
    // When the port cannot be read, net_port keeps the value it had.
    if (cfgmode->get_port(&port) == 0) net_port = port;
  }
  host_options[0].state = option_a ? 1 : 0;
  host_options[0].x = 1000;
  host_options[0].y = 990;
  host_options[0].text = menu_text(TEXT_HOST_OPTION_A);
  host_options[1].state = option_b ? 1 : 0;
  host_options[1].x = 957;
  host_options[1].y = 170;
  host_options[1].text = menu_text(TEXT_HOST_OPTION_B);
  make_settings_widgets();
  // Position, width and height of each list in reference units. The index is the list's identity
  // elsewhere: 5 shows the players in the lobby and 6 the hosts to join.
  static const float LISTS[7][4] = {{950, 332, 500, 480},  {937, 233, 506, 817}, {851, 188, 679, 793},
                                    {1320, 188, 679, 793}, {940, 238, 506, 617}, {940, 278, 506, 617},
                                    {940, 278, 506, 617}};
  for (int i = 0; i < 7; ++i) {
    lists[i].x = LISTS[i][0];
    lists[i].y = LISTS[i][1];
    lists[i].width = LISTS[i][2];
    lists[i].height = LISTS[i][3];
    lists[i].first = 0;
    // Whole rows only: a height of 480 gives 16 rows, and 817 gives 27 with the remainder left
    // empty.
    lists[i].rows = static_cast<int32_t>(lists[i].height / 30.0f);
    lists[i].row_height = 30;
    lists[i].menu = this;
  }
}

// Runs one tick of the menu: sizes, then drawing and input together, then the sound for what the
// pointer has moved onto. Widgets are hit-tested while they are drawn, so the drawing order is
// also the order in which they may take the click.
int32_t h_menumode::frame() {
  plat::t_device* device = renderman ? renderman->add_group(nullptr, nullptr) : nullptr;
  if (!device_ready) return 1;
  // The scales are taken from the target before first_frame runs. A failed query or an empty
  // target leaves the earlier values in place.
  if (first_frame_due) {
    plat::t_surface_desc desc;
    if (renderman && renderman->get_target_desc(&desc) == 0 && desc.width && desc.height) {
      width = static_cast<int32_t>(desc.width);
      height = static_cast<int32_t>(desc.height);
      sx = static_cast<float>(width) / 1600.0f;
      sy = static_cast<float>(height) / 1200.0f;
    }
    first_frame();
  }
  if (effman) {
    static const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    effman->set_value(effect, world, IDENTITY, 0);
    effman->set_value(effect, view_proj, IDENTITY, 0);
  }
  // Tried again each frame until it succeeds. Until then the background, buttons and screen are
  // skipped, while the cursor and the build label are still handled.
  if (!sprite && device) plat::create_sprite(device, &sprite);
  plat::t_surface_desc desc;
  // Read again each frame, so a resized target changes drawing and hit tests together. Positions
  // refer to a 1600 by 1200 layout: a target of 800 by 600 gives 0.5 for both scales.
  if (renderman && renderman->get_target_desc(&desc) == 0 && desc.width && desc.height) {
    width = static_cast<int32_t>(desc.width);
    height = static_cast<int32_t>(desc.height);
    sx = static_cast<float>(width) / 1600.0f;
    sy = static_cast<float>(height) / 1200.0f;
  }
  // Starts empty each frame; the widgets under the pointer fill it in, and when several do, the
  // last one drawn stands.
  hover = 0;
  if (sprite) {
    draw_background();
    // The page buttons come before the screen, so a click on them is used up first and can change
    // the screen within this frame.
    if (screen == MENU_MAIN || screen == MENU_NETWORK || screen == MENU_SETTINGS || screen == MENU_CREDITS)
      draw_polygon_buttons();
    draw_screen();
  }
  // The mode is an index into the loaded sprites; one out of range leaves the cursor as it is.
  if (cursor && cursor_mode < cursor_sprites.size()) cursor->load(cursor_sprites[cursor_mode], 1.0f);
  // Sounds once on entering a widget, not on each frame spent over it. Leaving for empty space is
  // silent but recorded, so coming back to the same widget sounds again.
  if (hover != previous_hover) {
    if (hover != 0) play_menu_sound(0);
    previous_hover = hover;
  }
  draw_text_at(build_label, label_x, label_y, 0, label_color);
  return 1;
}

// Paints back to front: sprite 0, the turning disc, then sprites 2 and 3 over it.
void h_menumode::draw_background() {
  draw_menu_sprite(0, 780, 626, 0, 573, 0xFFFFFFFFu);
  // The disc turns about its own centre, a tenth of a degree a frame.
  if (texman && sprites.size() > 1) {
    t_texture_desc desc;
    if (texman->get_info(sprites[1], &desc, 0) == 0 && desc.width && desc.height &&
        sprite->begin(plat::SPRITE_ALPHA_BLEND) == plat::GFX_OK) {
      // Stretches the texture, whatever its size, to 1163 reference units: at sx 0.5 a texture 512
      // wide is scaled by 581.5 / 512, about 1.14.
      const float kx = 1163.0f * sx / static_cast<float>(desc.width),
                  ky = 1163.0f * sy / static_cast<float>(desc.height);
      // Half the drawn size is the pivot. The matrix's last row cancels the turn at this point, so
      // the disc's centre stays at cx + 194 * sx, cy for each angle.
      const float cx = 1163.0f * sx / 2.0f, cy = 1163.0f * sy / 2.0f;
      const float r = disc_angle * MATH_PI / 180.0f, c = std::cos(r), s = std::sin(r);
      // scale, move the centre to the origin, turn, move to the place
      const float m[16] = {kx * c,
                           kx * s,
                           0,
                           0,
                           -ky * s,
                           ky * c,
                           0,
                           0,
                           0,
                           0,
                           1,
                           0,
                           -cx * c + cy * s + cx + 194.0f * sx,
                           -cx * s - cy * c + cy,
                           0,
                           1};
      sprite->set_transform(m);
      sprite->draw(static_cast<plat::t_texture*>(texman->get_texture(sprites[1])), nullptr, nullptr, nullptr,
                   0xFFFFFFFFu);
      sprite->end();
    }
  }
  // Advances even when the disc could not be drawn. A full turn takes 3600 frames, so its speed
  // follows the frame rate.
  disc_angle += 0.1f;
  draw_menu_sprite(2, 780, 574, 0, 0, 0xFFFFFFFFu);
  draw_menu_sprite(3, 820, 1200, 780, 0, 0xFFFFFFFFu);
}

// Draws and tests the buttons in one pass and adds the captions in a second, so that no
// neighbour's sprite covers a caption.
void h_menumode::draw_polygon_buttons() {
  bool lit[5] = {};
  for (int b = 0; b < 5; ++b) {
    const t_polygon_button& button = POLYGON_BUTTONS[b];
    plat::t_point points[4];
    for (int i = 0; i < 4; ++i) {
      points[i].x = static_cast<int32_t>(static_cast<float>(button.points[i].x) * sx);
      points[i].y = static_cast<int32_t>(static_cast<float>(button.points[i].y) * sy);
    }
    plat::t_region region = plat::create_polygon_region(points, 4, plat::WINDING);
    const bool over = plat::point_in_region(region, mouse_x, mouse_y);
    // A region is made for each button in each frame, so it must be released here before any of
    // the ways out of the loop body.
    plat::delete_region(region);
    lit[b] = over;
    draw_menu_sprite(over ? button.lit : button.normal, button.w, button.h, button.x, button.y, 0xFFFFFFFFu);
    if (!over) continue;
    hover = button.hover;
    if (b < 4) {
      // While a name is being typed the four page buttons still light up but ignore clicks; the
      // exit button does not have this check.
      if (name_entry || !button_down) continue;
      button_down = 0;
      // Only the credits page (index 3) turns its music on; each other button turns it off.
      if (audio) audio->set_credits_music(b == 3 ? 1 : 0);
      play_menu_sound(2);
      screen = POLYGON_STATES[b];
      if (b == 3) {
        credits_time = 0;
        credits_page = 0;
      }
      // Opening any of the four pages ends a network session that may be running, the network page
      // included.
      if (net) net->uninit();
    } else if (take_click()) {
      if (audio) audio->set_credits_music(0);
      play_menu_sound(4);
      if (window) window->post(WINDOW_MSG_CLOSE, 0, 0);
    }
  }
  for (int b = 0; b < 5; ++b) {
    const t_polygon_button& button = POLYGON_BUTTONS[b];
    draw_sprite_caption(lit[b] ? button.lit : button.normal, POLYGON_CAPTIONS[b][0], POLYGON_CAPTIONS[b][1]);
  }
}
