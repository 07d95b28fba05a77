// The menu's settings screens: the settings page, the volumes (heard while the sliders move), the
// video mode and the quality presets, the key bindings of the current user, and the network
// port. Each shows what the configuration or the user's profile holds and writes it back when
// the player applies.
#include <algorithm>
#include <cstdlib>

#include "config/i_cfgmode.h"
#include "h_menumode.h"
#include "i_audioman.h"
#include "i_cfguser.h"
#include "net/h_netclientmenu.h"
#include "utils.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;

// Arguments go by position and nearly all share one type, so two swapped values still compile. The
// fields set to constants inside are the same in every preset, and since apply_video copies the
// whole record, taking a preset resets them as well.
t_cfg_effects MakeEffects(uint32_t tracks, uint32_t tree_shadows, uint32_t dyn_shadows, uint32_t shadow_dist,
                          uint32_t pillar_dist, uint32_t lod1, uint32_t lod2, uint32_t flares, uint32_t grass,
                          uint32_t clouds, uint32_t cloud_shadows, float particles, uint32_t mirrors,
                          uint32_t mirrors_ts, uint32_t parts_sort, uint32_t parts_vol, uint32_t post, uint32_t trees,
                          uint32_t dust, uint32_t rt_size, uint32_t low_end, uint32_t grass_poly, uint32_t track_poly) {
  t_cfg_effects e;
  e.tracks = tracks;
  e.horizont = 2048;
  e.tree_shadows = tree_shadows;
  e.dyn_shadows = dyn_shadows;
  e.shadow_dist = shadow_dist;
  e.pillar_dist = pillar_dist;
  e.lod1_dist = lod1;
  e.lod2_dist = lod2;
  e.lens_flares = flares;
  e.grass_dist = grass;
  e.clouds = clouds;
  e.clouds_shadows = cloud_shadows;
  e.particles = particles;
  e.mirrors = mirrors;
  e.mirrors_ts = mirrors_ts;
  e.draw_fps = 0;
  e.no_console = 0;
  e.no_messages = 0;
  e.parts_sort = parts_sort;
  e.parts_vol = parts_vol;
  e.post_process = post;
  e.hi_quality_trees = trees;
  e.add_dust = dust;
  e.rt_size = rt_size;
  e.low_end_video = low_end;
  e.hi_poly_grass = grass_poly;
  e.low_poly_tracks = track_poly;
  return e;
}

// The index is the value of the effects choice on the video screen, so the order here must follow
// the texts from 6550 on. The fourth text, index 3, has no preset.
const t_cfg_effects EFFECTS_PRESETS[3] = {
    MakeEffects(0, 0, 0, 0, 20, 10, 25, 0, 0, 1, 0, 0.25f, 0, 32, 0, 1, 0, 0, 0, 256, 1, 0, 1),
    MakeEffects(0, 0, 1, 30, 50, 25, 50, 1, 25, 8, 0, 0.75f, 1, 64, 1, 1, 0xFFFF, 1, 0, 512, 0, 1, 0),
    MakeEffects(1, 1, 1, 50, 150, 50, 150, 1, 50, 16, 1, 1.0f, 1, 256, 1, 4, 0xFFFF, 1, 1, 1024, 0, 1, 0),
};

// The realism presets by column, field order as in t_cfg_realism.
t_cfg_realism MakeRealism(int column) {
  const int c = column;
  // Both helpers pick by column: 0 takes the first value, 1 the second, anything else the third.
  // For repcp_time that gives 30, 120 or 3000. Column 0 gives the player the most help and column
  // 2 the least.
  auto u = [c](uint32_t a, uint32_t b, uint32_t d) { return c == 0 ? a : c == 1 ? b : d; };
  auto f = [c](float a, float b, float d) { return c == 0 ? a : c == 1 ? b : d; };
  t_cfg_realism r;
  r.use_arm_normals = u(0, 1, 1);
  r.view_all = u(1, 0, 0);
  r.auto_plc = u(1, 1, 0);
  r.sound_as_is = u(0, 1, 1);
  r.our_tank_arm = f(5.0f, 1.0f, 1.0f);
  r.our_tank_firepow = f(3.0f, 1.0f, 1.0f);
  r.enemy_expir = f(2.0f, 5.0f, 8.0f);
  r.alied_expir = f(7.0f, 5.0f, 3.0f);
  r.stop_engine = u(0, 0, 1);
  r.god_mode = 0;
  r.real_rf = u(0, 1, 1);
  r.knock_down = 1;
  r.collision_damage = u(0, 1, 1);
  r.enable_ext_cam = u(1, 1, 0);
  r.real_view = u(0, 0, 1);
  r.auto_transm = u(1, 1, 0);
  r.simple_start = u(1, 0, 0);
  r.auto_ext_cam = u(1, 0, 0);
  r.shell_scale = f(5.0f, 2.0f, 1.0f);
  r.iznos = u(0, 0, 1);
  r.tracers_always = u(1, 0, 0);
  r.fov_scale = f(2.0f, 1.0f, 1.0f);
  r.use_career = u(0, 0, 1);
  r.no_table = u(0, 0, 1);
  r.global_realizm = u(0, 0, 1);
  r.auto_fov = 0;
  r.near_ext_cam = u(0, 0, 1);
  r.transp_objs = u(1, 1, 0);
  r.map_autoctrl = u(1, 0, 0);
  r.one_console = u(0, 0, 1);
  r.inf_fuel = u(1, 0, 0);
  r.inf_shells = u(1, 0, 0);
  r.cp_enable = u(1, 1, 0);
  r.targ_enable = u(1, 1, 0);
  r.no_accum = u(1, 1, 0);
  r.repcp_time = f(30.0f, 120.0f, 3000.0f);
  r.integral_ctrl = 0;
  r.our_global_damage = u(0, 0, 1);
  r.no_abuse = u(1, 0, 0);
  r.net_compress = 1;
  // The joystick fields are the same in all columns, and taking a preset writes them along with
  // the rest of the record.
  r.no_joy = 0;
  r.invert_joy_yaxis = 0;
  r.turn_off_ext_voices = 0;
  return r;
}

const t_cfg_realism REALISM_PRESETS[3] = {MakeRealism(0), MakeRealism(1), MakeRealism(2)};

// The colour depth texts the video screen recognises, with the back-buffer format each sets;
// the first match wins.
struct t_depth_format {
  uint32_t text;
  uint32_t format;
};
constexpr t_depth_format DEPTH_FORMATS[] = {{6600, 23}, {6600, 24}, {6601, 22}, {6601, 35}};

// Volume channels of the four sliders.
constexpr uint32_t SLIDER_CHANNELS[4] = {VOL_MUSIC, VOL_EFFECTS, VOL_SPEECH, VOL_MASTER};

// Both ends are included: 6500 to 6504 gives five texts.
std::list<std::string> TextRange(h_menumode* menu, uint32_t first, uint32_t last) {
  std::list<std::string> out;
  for (uint32_t n = first; n <= last; ++n) out.push_back(menu->menu_text(n));
  return out;
}

}  // namespace

// An index past the end, including the 3 that stands for no preset, gives the last preset.
const t_cfg_effects& effects_preset(uint32_t index) { return EFFECTS_PRESETS[std::min<uint32_t>(index, 2)]; }
const t_cfg_realism& realism_preset(uint32_t index) { return REALISM_PRESETS[std::min<uint32_t>(index, 2)]; }

// Returns 3 when the settings equal no preset. The video screen shows that as the fourth text, and
// apply_video then leaves the effects as stored.
uint32_t effects_preset_choice(const t_cfg_effects& effects) {
  for (uint32_t i = 0; i < 3; ++i)
    if (EFFECTS_PRESETS[i] == effects) return i;
  return 3;
}

uint32_t realism_preset_choice(const t_cfg_realism& realism) {
  for (uint32_t i = 0; i < 3; ++i)
    if (REALISM_PRESETS[i] == realism) return i;
  return 3;
}

// Finds the one quality shared by the groups, ignoring those at 0, and returns it less one for the
// choice list. Qualities 0, 2, 2 give 1. A mix such as 1 and 3 matches nothing, so i reaches 5 and
// the result is 4, the fifth text. With no groups, or all at 0, the first test passes and the
// result is 0.
uint32_t texture_quality_choice(const std::vector<t_texture_group>& groups) {
  uint32_t i = 1;
  while (i < 5) {
    const bool all = std::all_of(groups.begin(), groups.end(),
                                 [i](const t_texture_group& g) { return g.quality == 0 || g.quality == i; });
    if (all) break;
    ++i;
  }
  return i - 1;
}

// Builds the sound and video widgets from the stored configuration. The screens then work on these
// widgets alone until the player applies, so their array order is shared with screen_sound,
// drag_sliders and apply_video. Without cfgmode the default values of t_config are used.
void h_menumode::make_settings_widgets() {
  t_config config;
  if (cfgmode)
    cfgmode->get_config(&config.video, &config.effects, &config.texture_groups, &config.sound, &config.realism,
                        &config.port);
  const float volumes[4] = {config.sound.music_vol, config.sound.sfx_vol, config.sound.speech_vol,
                            config.sound.global_vol};
  for (int i = 0; i < 4; ++i) {
    t_menu_slider& s = sliders[i];
    s = t_menu_slider{};
    s.menu = this;
    s.x0 = 1232;
    s.x1 = 1483;
    // The same 100 step as the labels in screen_sound: slider 2 starts at 450, as does its label.
    s.y0 = 250 + 100 * i;
    s.y1 = 268 + 100 * i;
    // Screen pixels, worked out once for drag_sliders to compare with the mouse. If sx or sy
    // changes, the sliders must be built again.
    s.sx0 = static_cast<int32_t>(static_cast<float>(s.x0) * sx);
    s.sx1 = static_cast<int32_t>(static_cast<float>(s.x1) * sx);
    s.sy0 = static_cast<int32_t>(static_cast<float>(s.y0) * sy);
    s.sy1 = static_cast<int32_t>(static_cast<float>(s.y1) * sy);
    s.min = 0.0f;
    s.max = 1.0f;
    s.value = volumes[i];
    // The audio gets the stored volume too, so what is heard agrees with the slider.
    if (audio) audio->set_volume(volumes[i], SLIDER_CHANNELS[i]);
  }
  dragged_slider = -1;
  const uint32_t box_states[2] = {config.sound.no_sound ? 1u : 0u, config.sound.use_hard_sound ? 1u : 0u};
  for (int i = 0; i < 2; ++i) {
    sound_boxes[i].menu = this;
    sound_boxes[i].x = 1000;
    sound_boxes[i].y = 650 + 100 * i;
    sound_boxes[i].state = box_states[i];
    sound_boxes[i].text = menu_text(TEXT_SOUND_BOXES + static_cast<uint32_t>(i));
  }
  std::vector<t_display_mode> modes;
  if (cfgmode) cfgmode->get_display_modes(&modes);
  uint32_t resolution = 0, depth = 0;
  std::list<std::string> resolutions, depths;
  build_display_mode_choices(config.video, modes, &resolution, &depth, &resolutions, &depths);
  const std::list<std::string> lists[5] = {resolutions, depths, TextRange(this, 6500, 6504),
                                           TextRange(this, 6550, 6553), TextRange(this, 6700, 6703)};
  // Index order matters: resolution, depth, texture quality, effects, realism. apply_video reads
  // the choices back by these same numbers.
  const uint32_t values[5] = {resolution, depth, texture_quality_choice(config.texture_groups),
                              effects_preset_choice(config.effects), realism_preset_choice(config.realism)};
  static const int32_t TOPS[5] = {254, 409, 562, 715, 869};
  for (int i = 0; i < 5; ++i)
    init_menu_choice(&video_choices[i], 1232, TOPS[i], 1482, TOPS[i] + 26, static_cast<int32_t>(values[i]), 0,
                     static_cast<int32_t>(lists[i].size()) - 1, lists[i]);
}

void h_menumode::screen_settings() {
  draw_menu_sprite(15, 462, 102, 960, 0, WHITE);
  if (column_button(TEXT_SOUND, 0, 10030)) {
    play_menu_sound(1);
    screen = MENU_SOUND;
  } else if (column_button(TEXT_VIDEO, 1, 10029)) {
    play_menu_sound(1);
    screen = MENU_VIDEO;
  } else if (column_button(TEXT_CONTROLS, 2, 10028)) {
    play_menu_sound(1);
    screen = MENU_CONTROLS;
    // The controls page opens on seat 1 with both of its lists scrolled to the top.
    seat_index = 1;
    lists[2].first = 0;
    lists[3].first = 0;
  } else if (column_button(TEXT_NETWORK_PORT, 3, 10031)) {
    play_menu_sound(1);
    screen = MENU_PORT;
  }
}

// Works from the button's state on each pass. The first slider found under the mouse is held until
// release, so the drag goes on when the mouse leaves the bar. A button pressed elsewhere and moved
// onto a bar takes hold of it as well.
void h_menumode::drag_sliders() {
  if (!button_down) {
    dragged_slider = -1;
    return;
  }
  if (dragged_slider < 0) {
    for (int i = 0; i < 4; ++i) {
      const t_menu_slider& s = sliders[i];
      if (mouse_x >= s.sx0 && mouse_x <= s.sx1 && mouse_y >= s.sy0 && mouse_y <= s.sy1) {
        dragged_slider = i;
        break;
      }
    }
  }
  if (dragged_slider < 0) return;
  t_menu_slider& s = sliders[dragged_slider];
  const int32_t span = s.sx1 - s.sx0;
  // With pixels 1232 to 1483 the span is 251: a mouse at 1357 gives 125/251, about 0.5, and one at
  // 1100 gives a negative value that is clamped to 0. The span test avoids dividing by zero.
  const float value = span > 0 ? static_cast<float>(mouse_x - s.sx0) / static_cast<float>(span) : 0.0f;
  s.value = std::clamp(value, 0.0f, 1.0f);
  // The slider has already moved by now; without audio just the sound is left out.
  if (!audio) return;
  audio->set_volume(s.value, SLIDER_CHANNELS[dragged_slider]);
  // A sample lets the player hear the new level. It starts again only once the last one has ended,
  // as this runs on every pass of the drag. The music slider, index 0, plays none.
  if (dragged_slider == 1 && audio->is_menu_sound_playing(1) == 0) play_menu_sound(1);
  if (dragged_slider >= 2 && audio->is_menu_sound_playing(6) == 0) audio->play_menu_sound(6, 1, 0);
}

void h_menumode::screen_sound() {
  draw_menu_sprite(18, 462, 102, 960, 0, WHITE);
  if (pair_button(TEXT_APPLY, 0, 10024)) {
    play_menu_sound(3);
    t_config config;
    // set_config takes the complete configuration, so it is read afresh and just the sound fields
    // are replaced; the other sections go back as stored.
    if (cfgmode)
      cfgmode->get_config(&config.video, &config.effects, &config.texture_groups, &config.sound, &config.realism,
                          &config.port);
    config.sound.music_vol = sliders[0].value;
    config.sound.sfx_vol = sliders[1].value;
    config.sound.speech_vol = sliders[2].value;
    config.sound.global_vol = sliders[3].value;
    // State 2 is neither on nor off, and the stored setting is kept.
    if (sound_boxes[0].state != 2) config.sound.no_sound = sound_boxes[0].state == 1 ? 1 : 0;
    if (sound_boxes[1].state != 2) config.sound.use_hard_sound = sound_boxes[1].state == 1 ? 1 : 0;
    if (cfgmode)
      cfgmode->set_config(&config.video, &config.effects, &config.texture_groups, &config.sound, &config.realism,
                          &config.port);
    dragged_slider = -1;
    screen = MENU_SETTINGS;
    return;
  }
  for (t_menu_slider& s : sliders) draw_menu_slider(&s);
  // Runs after the sliders are drawn, so a move shows on the next pass.
  drag_sliders();
  static const uint32_t LABELS[4] = {TEXT_MUSIC, TEXT_EFFECTS, TEXT_SPEECH, TEXT_MASTER};
  for (uint32_t i = 0; i < 4; ++i)
    if (draw_text_at(menu_text(LABELS[i]), 891, 250.0f + 100.0f * static_cast<float>(i), 3, 0)) hover = 10024 + i;
  update_menu_checkbox(&sound_boxes[0]);
  update_menu_checkbox(&sound_boxes[1]);
  if (pair_button(TEXT_BACK, 1, 10042)) {
    play_menu_sound(4);
    // Drops the hold, so that a drag does not carry over to the next visit.
    dragged_slider = -1;
    screen = MENU_SETTINGS;
  }
}

void h_menumode::screen_video() {
  draw_menu_sprite(15, 462, 102, 960, 0, WHITE);
  static const float LABEL_TOPS[5] = {242, 397, 549, 700, 854};
  for (uint32_t i = 0; i < 5; ++i) {
    if (draw_text_at(menu_text(TEXT_SETTINGS_LABELS + i), 891, LABEL_TOPS[i], 2, 0)) hover = 10024 + i;
    // Updated ahead of the Apply button, so a choice changed in this pass is already counted.
    // Until then the choices live only in the widgets, and Back writes nothing.
    update_menu_choice(&video_choices[i]);
  }
  if (pair_button(TEXT_APPLY, 0, 10024)) {
    play_menu_sound(3);
    apply_video();
    screen = MENU_SETTINGS;
    return;
  }
  if (pair_button(TEXT_BACK, 1, 10042)) {
    play_menu_sound(4);
    screen = MENU_SETTINGS;
  }
}

// Starts from the stored configuration and replaces what the five choices name. A choice whose
// value stands for no preset or a mixed quality leaves its part untouched.
void h_menumode::apply_video() {
  t_config config;
  if (cfgmode)
    cfgmode->get_config(&config.video, &config.effects, &config.texture_groups, &config.sound, &config.realism,
                        &config.port);
  // Records that a choice was taken over, not that its value differs: an effects preset equal to
  // the stored one sets it as well.
  bool changed = false;
  const std::string resolution = menu_choice_text(&video_choices[0]);
  if (resolution != resolution_text(config.video.width, config.video.height)) {
    parse_resolution(resolution, &config.video.width, &config.video.height);
    changed = true;
  }
  const std::string depth = menu_choice_text(&video_choices[1]);
  // The depth is recognised by its shown text, so it must be compared with the same menu texts the
  // list was built from. With no match the stored format stays.
  for (const t_depth_format& d : DEPTH_FORMATS)
    if (depth == menu_text(d.text)) {
      config.video.format = d.format;
      changed = true;
      break;
    }
  const int32_t effects = video_choices[3].value;
  if (effects >= 0 && effects <= 2) {
    config.effects = EFFECTS_PRESETS[effects];
    changed = true;
  }
  const int32_t quality = video_choices[2].value;
  // The reverse of texture_quality_choice: choice 2 is stored as quality 3. Choice 4, the mixed
  // case, is skipped, and groups at 0 stay at 0.
  if (quality >= 0 && quality <= 3) {
    for (t_texture_group& g : config.texture_groups)
      if (g.quality != 0) g.quality = static_cast<uint32_t>(quality) + 1;
    changed = true;
  }
  const int32_t realism = video_choices[4].value;
  const bool realism_taken = realism >= 0 && realism <= 2;
  if (realism_taken) config.realism = REALISM_PRESETS[realism];
  if ((realism_taken || changed) && cfgmode)
    cfgmode->set_config(&config.video, &config.effects, &config.texture_groups, &config.sound, &config.realism,
                        &config.port);
}

void h_menumode::screen_controls() {
  draw_menu_sprite(30, 462, 102, 960, 0, WHITE);
  // While a key is being captured the buttons are drawn in another kind and their clicks are
  // ignored, so the page cannot be left in the middle of a binding.
  const uint32_t kind = capture ? 4 : 3;
  if (pair_button(TEXT_APPLY, 0, 10028, kind) && !capture) {
    play_menu_sound(3);
    if (t_menu_user* user = current_user()) {
      // The open missions go in with the name, so that saving the controls keeps the user's
      // progress in the profile.
      const t_user_info info{user->name, user->open_missions};
      if (cfguser) cfguser->save_profile(&user->file, &info, &user->controls);
      // Must follow the save, as it copies the file just written.
      CopyFileData(user->file, data_folder() + "user_.pd");
    }
    screen = MENU_SETTINGS;
    return;
  }
  if (pair_button(TEXT_BACK, 1, 10052, kind) && !capture) {
    play_menu_sound(4);
    screen = MENU_SETTINGS;
    return;
  }
  // Another seat has its own bindings, so both lists return to the top.
  if (update_seat_tabs(&seat_index)) {
    lists[2].first = 0;
    lists[3].first = 0;
  }
  update_controls_list(seat_index);
}

void h_menumode::screen_port() {
  draw_menu_sprite(16, 462, 102, 960, 0, WHITE);
  draw_text_at(menu_text(TEXT_PORT), 919, 218, 2, 0);
  // The field under the label, holding the typed port.
  draw_menu_sprite(28, 546, 53, 919, 290, WHITE);
  // Runs on the first pass of a visit. Later passes must not reload the field, or they would wipe
  // what is being typed; both ways out clear the flag so that the next visit reads the port again.
  // A stored 0 shows as an empty field.
  if (!port_entry) {
    port_entry = 1;
    uint32_t port = 0;
    if (cfgmode) cfgmode->get_port(&port);
    port_text = port ? value_to_text(port) : std::string();
  }
  draw_text_at(port_text + (blink ? "_" : ""), 937, 300, 2, 0);
  if (pair_button(TEXT_APPLY, 0, 10024)) {
    play_menu_sound(3);
    // Text without leading digits, such as an empty field, gives 0, and a number outside the port
    // range, such as 70000, becomes 0 too.
    int32_t value = std::atoi(port_text.c_str());
    if (value < 0 || value > 65535) value = 0;
    uint32_t stored = 0;
    if (cfgmode) cfgmode->get_port(&stored);
    const uint32_t port = static_cast<uint32_t>(value);
    // An unchanged port is not written again. net_port takes the value in either case, even
    // without cfgmode.
    if (cfgmode && port != stored) cfgmode->set_port(&port);
    net_port = port;
    screen = MENU_SETTINGS;
    port_entry = 0;
    return;
  }
  if (pair_button(TEXT_BACK, 1, 10042)) {
    play_menu_sound(4);
    screen = MENU_SETTINGS;
    port_entry = 0;
  }
}
