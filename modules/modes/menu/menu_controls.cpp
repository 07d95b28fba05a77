// The texts of the settings screens: the resolutions and colour depths the video screen offers,
// matched against the text table, and the key-binding screen's seat tabs, its list of actions
// with their keys, and the binding of a captured key.
#include <algorithm>

#include "h_menumode.h"
#include "i_text.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;

// The colour depth of the back-buffer formats, searched in this order.
struct t_depth_text {
  uint32_t format;
  uint32_t text;
};
// Formats that share a text give a single entry in the depth list: 23 and 24 both map to text
// 6600, and build_display_mode_choices adds a text just once.
constexpr t_depth_text DEPTH_TEXTS[] = {{23, 6600}, {24, 6600}, {22, 6601}, {35, 6601}};

// The depth text when no offered mode names one: "16 bit" in the game's own language, cp1251.
const char* const FALLBACK_DEPTH = "16 \xE1\xE8\xF2";

// When none of these bits is set in a binding's flags, binding_key_text shows the bare key name.
constexpr uint32_t MODIFIER_MASK = 0x3F;
constexpr uint32_t SEAT_TABS[5] = {TEXT_SEAT_COMMON, TEXT_SEAT_DRIVER, TEXT_SEAT_GUNNER, TEXT_SEAT_COMMANDER,
                                   TEXT_SEAT_AA_GUN};

bool Holds(const std::list<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Returns the list's size when the text is absent, so a result equal to the size means "not found"
// and must not be used as an index.
uint32_t PositionIn(const std::list<std::string>& list, const std::string& text) {
  return static_cast<uint32_t>(std::distance(list.begin(), std::find(list.begin(), list.end(), text)));
}

}  // namespace

// An unlisted resolution gives 2 whatever the list's length, so the result can lie past the end.
// build_display_mode_choices checks it against the size before using it as an index.
uint32_t find_resolution_choice(uint32_t width, uint32_t height, std::list<std::string> resolutions) {
  const std::string text = resolution_text(width, height);
  return Holds(resolutions, text) ? PositionIn(resolutions, text) : 2;
}

// A format outside DEPTH_TEXTS leaves the text empty, which no ordinary list holds, so the result
// is then the list's size.
uint32_t h_menumode::find_depth_choice(uint32_t format, std::list<std::string> depths) {
  std::string text;
  for (const t_depth_text& d : DEPTH_TEXTS)
    if (d.format == format) {
      text = menu_text(d.text);
      break;
    }
  return PositionIn(depths, text);
}

// Both lists are appended to and never cleared here, so entries already in them stay and count as
// duplicates. The resolution is settled first, because the depths are gathered just from the modes
// of that resolution.
void h_menumode::build_display_mode_choices(t_cfg_video video, std::vector<t_display_mode> modes,
                                            uint32_t* resolution_choice, uint32_t* depth_choice,
                                            std::list<std::string>* resolutions, std::list<std::string>* depths) {
  for (const t_display_mode& mode : modes) {
    const std::string text = resolution_text(mode.width, mode.height);
    // A mode is offered when its text equals one of six consecutive entries of the text table.
    // Modes that differ in format but not in size add their text once.
    for (uint32_t k = 0; k < 6; ++k)
      if (text == menu_text(TEXT_RESOLUTIONS + k) && !Holds(*resolutions, text)) resolutions->push_back(text);
  }
  if (resolutions->empty()) resolutions->push_back(menu_text(TEXT_RESOLUTIONS));
  *resolution_choice = find_resolution_choice(video.width, video.height, *resolutions);
  // A choice past the end falls back to the last resolution, so the depths still belong to a
  // listed entry.
  const std::string selected =
      *resolution_choice < resolutions->size() ? list_string_at(*resolutions, *resolution_choice) : resolutions->back();
  for (const t_display_mode& mode : modes) {
    if (resolution_text(mode.width, mode.height) != selected) continue;
    for (const t_depth_text& d : DEPTH_TEXTS) {
      if (d.format != mode.format) continue;
      const std::string& depth = menu_text(d.text);
      if (!Holds(*depths, depth)) depths->push_back(depth);
      // Sorting moves entries, so the depth's index is looked up after this loop has ended.
      depths->sort();
      break;
    }
  }
  if (depths->empty()) depths->push_back(FALLBACK_DEPTH);
  *depth_choice = find_depth_choice(video.format, *depths);
}

// Draws the five tabs and handles a click on them in one pass. Returns true when a click moved the
// seat, not when the clamp did.
bool h_menumode::update_seat_tabs(uint32_t* seat) {
  *seat = std::clamp<uint32_t>(*seat, 1, 5);
  draw_menu_sprite(19, 719, 833, 831, 168, WHITE);
  bool changed = false;
  for (uint32_t i = 0; i < 5; ++i) {
    // The seat is compared afresh for each tab: with seat 5 and a click on tab 2, tab 5 is already
    // drawn unselected in this same pass.
    const bool selected = *seat == i + 1;
    const float x = 833.0f + 143.0f * static_cast<float>(i), h = selected ? 45.0f : 41.0f;
    draw_menu_sprite(29, 143, h, x, 129, WHITE);
    draw_tab_caption(menu_text(SEAT_TABS[i]), x, 143.0f, 141.0f, selected ? 1 : 3);
    if (selected) continue;
    // The layout is scaled by sx and sy to mouse units. The left edge counts and the right does
    // not, so neighbouring tabs never both match: tab 1 covers 833 up to 976, where tab 2 begins.
    const bool over = mouse_x >= static_cast<int32_t>(x * sx) && mouse_x < static_cast<int32_t>((x + 143.0f) * sx) &&
                      mouse_y >= static_cast<int32_t>(129.0f * sy) && mouse_y < static_cast<int32_t>((129.0f + h) * sy);
    if (!over) continue;
    hover = 10023 + i;
    if (take_click()) {
      play_menu_sound(1);
      *seat = i + 1;
      changed = true;
    }
  }
  return changed;
}

std::string binding_key_text(const t_key_binding& binding, const std::string& key_name) {
  if ((binding.flags & MODIFIER_MASK) == 0) return key_name;
  std::string prefix;
  // Each match replaces the prefix, so one modifier is shown: Alt wins over Shift, and Shift over
  // Ctrl.
  if (binding.flags & (KEYBIND_LCTRL | KEYBIND_RCTRL)) prefix = "Ctrl+";
  if (binding.flags & (KEYBIND_LSHIFT | KEYBIND_RSHIFT)) prefix = "Shift+";
  if (binding.flags & (KEYBIND_LALT | KEYBIND_RALT)) prefix = "Alt+";
  return prefix + key_name;
}

// Builds two parallel lists, action labels and key texts, where row n of one belongs to row n of
// the other. Any path that adds a name must therefore add a key too.
void h_menumode::update_controls_list(uint32_t seat) {
  t_menu_user* user = current_user();
  std::vector<t_menu_list_item> names, keys;
  if (user && seat >= 1 && seat <= SEAT_COUNT) {
    uint32_t group_index = 0;
    for (const t_key_group& group : user->controls.seats[seat - 1]) {
      // The index counts skipped groups as well, since binding_group is a position in the seat's
      // whole list. With key, empty, key, the third group is row 1 but index 2.
      const uint32_t index = group_index++;
      if (group.empty() || group.front().kind != BIND_KEY) continue;
      const t_key_binding& binding = group.front();
      names.push_back({binding.label, 3, 0, 18});
      if (capture && index == binding_group) {
        keys.push_back({blink ? "_" : "", 2, 0, 18});
        continue;
      }
      auto name = key_names.find(binding.key);
      const std::string& key_name = name != key_names.end() ? name->second : menu_text(TEXT_UNKNOWN_KEY);
      keys.push_back({binding_key_text(binding, key_name), 2, 0, 18});
    }
  }
  // The names are copied here, not moved like the keys below, because the clicked row is looked up
  // in them afterwards.
  set_menu_list_items(&lists[2], names);
  int32_t clicked = -1;
  update_menu_list(&lists[2], true, &clicked);
  // The key list takes the label list's scroll position after its update, which keeps the rows
  // side by side.
  lists[3].first = lists[2].first;
  set_menu_list_items(&lists[3], std::move(keys));
  int32_t key_row = -1;
  update_menu_list(&lists[3], false, &key_row);
  // An invalid seat leaves the names empty, so this size check also guards the seats[seat - 1]
  // index below.
  if (clicked < 0 || !user || static_cast<size_t>(clicked) >= names.size()) return;
  capture = 1;
  // The row is turned back into a group index through its label, so of two actions with the same
  // label the first is chosen.
  const int32_t group = find_binding_group(names[static_cast<size_t>(clicked)].text, user->controls.seats[seat - 1]);
  binding_group = group < 0 ? 0 : static_cast<uint32_t>(group);
}

int32_t find_binding_group(const std::string& label, t_seat_list seat) {
  int32_t index = 0;
  for (const t_key_group& group : seat) {
    if (!group.empty() && group.front().kind == BIND_KEY && group.front().label == label) return index;
    ++index;
  }
  return -1;
}

// A captured key binds the selected group of the current seat: its first binding (and its third,
// the stop binding, when it has one) takes the key; the first binding's flags and mask take the
// modifier. A group index past the seat's groups, or no user, binds nothing.
void h_menumode::bind_captured_key(uint32_t key, uint32_t modifier) {
  // The pair is recorded before the checks, so it is kept even when nothing gets bound.
  captured.emplace_back(key, modifier);
  t_menu_user* user = current_user();
  if (!user || seat_index < 1 || seat_index > SEAT_COUNT) return;
  t_seat_list& seat = user->controls.seats[seat_index - 1];
  if (binding_group >= seat.size()) return;
  t_key_group& group = *std::next(seat.begin(), binding_group);
  if (group.empty()) return;
  group.front().key = key;
  if (group.size() > 2) std::next(group.begin(), 2)->key = key;
  // Any modifier other than 16 or 17 gives 0, which clears the flags and mask of the earlier
  // binding.
  const uint32_t m = modifier == 16 ? KEYBIND_LSHIFT : modifier == 17 ? KEYBIND_LCTRL : 0u;
  group.front().flags = m;
  group.front().mask = m;
}
