// The configurator's rows: each field of the configuration shown as a text with the editor and
// choices of its kind, and the texts parsed back, group by group (Video, Effects, Textures,
// Sound, Realism, and the port in the unnamed sixth group).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <span>

#include "display_modes.h"
#include "h_cfgmode.h"

namespace {

// Both ends are included: Numbers(1, 15) gives 15 entries. The upper end must stay below the
// largest uint32_t, or the loop condition could never turn false.
std::list<std::string> Numbers(uint32_t from, uint32_t to) {
  std::list<std::string> out;
  for (uint32_t n = from; n <= to; ++n) out.push_back(value_to_text(n));
  return out;
}

// Keeps the order of first appearance. Many display modes share a size or a rate, and each should
// be offered once.
void AddOnce(std::list<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// The name of a format in a format list; the list's last name when it is not there.
std::string FormatName(std::span<const t_format_name> list, uint32_t format) {
  for (const t_format_name& f : list)
    if (f.format == format) return f.name;
  // The last entry serves as the catch-all, here and in FormatOf, so the list must not be empty.
  return list.back().name;
}

// The format of the first name equal to the text; the list's last format when none is.
uint32_t FormatOf(std::span<const t_format_name> list, const std::string& text) {
  for (const t_format_name& f : list)
    if (text == f.name) return f.format;
  return list.back().format;
}

// "20000" with the limits 0 and 10000 gives 10000, and "-5" or a text without a number gives 0.
// The low limit must not be negative, or the cast would turn it into a huge number.
uint32_t Limited(const std::string& text, int32_t low, int32_t high) {
  return static_cast<uint32_t>(std::clamp(text_to_int(text), low, high));
}

// The effects rows in field order.
struct t_effects_row {
  t_row_kind kind;
  uint32_t t_cfg_effects::*word;
};
// The index in this table is the row number on screen, so the order matters to both directions of
// the conversion and to the two row constants below. Its 27 entries must agree with
// group_row_count. The particles entry has no word pointer because that field is a float; both
// loops handle the row before they use the pointer.
const t_effects_row EFFECTS_ROWS[] = {
    {RK_NO_YES, &t_cfg_effects::tracks},
    {RK_EDIT, &t_cfg_effects::horizont},
    {RK_NO_YES, &t_cfg_effects::tree_shadows},
    {RK_NO_YES, &t_cfg_effects::dyn_shadows},
    {RK_EDIT, &t_cfg_effects::shadow_dist},
    {RK_EDIT, &t_cfg_effects::pillar_dist},
    {RK_EDIT, &t_cfg_effects::lod1_dist},
    {RK_EDIT, &t_cfg_effects::lod2_dist},
    {RK_NO_YES, &t_cfg_effects::lens_flares},
    {RK_EDIT, &t_cfg_effects::grass_dist},
    {RK_CLOUDS, &t_cfg_effects::clouds},
    {RK_NO_YES, &t_cfg_effects::clouds_shadows},
    {RK_FLOAT, nullptr},
    {RK_NO_YES, &t_cfg_effects::mirrors},
    {RK_TEX_SIZE, &t_cfg_effects::mirrors_ts},
    {RK_NO_YES, &t_cfg_effects::draw_fps},
    {RK_NO_YES, &t_cfg_effects::no_console},
    {RK_NO_YES, &t_cfg_effects::no_messages},
    {RK_NO_YES, &t_cfg_effects::parts_sort},
    {RK_PARTS_VOL, &t_cfg_effects::parts_vol},
    {RK_NO_YES, &t_cfg_effects::post_process},
    {RK_NO_YES, &t_cfg_effects::hi_quality_trees},
    {RK_NO_YES, &t_cfg_effects::add_dust},
    {RK_TEX_SIZE, &t_cfg_effects::rt_size},
    {RK_NO_YES, &t_cfg_effects::low_end_video},
    {RK_NO_YES, &t_cfg_effects::hi_poly_grass},
    {RK_NO_YES, &t_cfg_effects::low_poly_tracks},
};
// Positions counted from 0 in EFFECTS_ROWS. Inserting a row above either of them means changing
// the constant; otherwise a loop would use the null pointer of the particles row.
constexpr size_t PARTICLES_ROW = 12;
constexpr size_t POST_PROCESS_ROW = 20;

// The realism rows in field order: a yes/no word, a float, or the network compression.
struct t_realism_row {
  t_row_kind kind;
  uint32_t t_cfg_realism::*word;
  float t_cfg_realism::*real;
};
// Each macro fills just one of the two member pointers, and the kind tells the loops which one to
// use: real for RK_FLOAT, word for the others.
#define YES_NO(f) \
  { RK_NO_YES, &t_cfg_realism::f, nullptr }
#define REAL(f) \
  { RK_FLOAT, nullptr, &t_cfg_realism::f }
// The 43 entries must agree with group_row_count, and their index is the row number.
const t_realism_row REALISM_ROWS[] = {
    YES_NO(use_arm_normals),
    YES_NO(view_all),
    YES_NO(auto_plc),
    YES_NO(sound_as_is),
    REAL(our_tank_arm),
    REAL(our_tank_firepow),
    REAL(enemy_expir),
    REAL(alied_expir),
    YES_NO(stop_engine),
    YES_NO(god_mode),
    YES_NO(real_rf),
    YES_NO(knock_down),
    YES_NO(collision_damage),
    YES_NO(enable_ext_cam),
    YES_NO(real_view),
    YES_NO(auto_transm),
    YES_NO(simple_start),
    YES_NO(auto_ext_cam),
    REAL(shell_scale),
    YES_NO(iznos),
    YES_NO(tracers_always),
    REAL(fov_scale),
    YES_NO(use_career),
    YES_NO(no_table),
    YES_NO(global_realizm),
    YES_NO(auto_fov),
    YES_NO(near_ext_cam),
    YES_NO(transp_objs),
    YES_NO(map_autoctrl),
    YES_NO(one_console),
    YES_NO(inf_fuel),
    YES_NO(inf_shells),
    YES_NO(cp_enable),
    YES_NO(targ_enable),
    YES_NO(no_accum),
    REAL(repcp_time),
    YES_NO(integral_ctrl),
    YES_NO(our_global_damage),
    YES_NO(no_abuse),
    {RK_NET_COMPRESS, &t_cfg_realism::net_compress, nullptr},
    YES_NO(no_joy),
    YES_NO(invert_joy_yaxis),
    YES_NO(turn_off_ext_voices),
};
#undef YES_NO
#undef REAL

}  // namespace

// Works by exclusion: a new row kind counts as a combo unless it is added here.
bool row_uses_combo(t_row_kind kind) { return kind != RK_EDIT && kind != RK_PERCENT && kind != RK_FLOAT; }

// A number past the end gives an empty text rather than an invalid access, so a stored value
// without a name shows as blank.
std::string choice_text(const std::list<std::string>& list, uint32_t n) {
  if (n >= list.size()) return std::string();
  return *std::next(list.begin(), n);
}

// Looks the number up by its text, not by position, for lists whose entries are the values
// themselves: 256 finds "256", while 300 gives an empty text.
std::string choice_text_of_number(const std::list<std::string>& list, uint32_t v) {
  const std::string text = value_to_text(v);
  std::string found;
  for (const std::string& entry : list)
    if (entry == text) found = entry;
  return found;
}

// A text that is not in the list gives the list's size, for example 2 for an empty text in No/Yes.
// choice_text shows that index as blank again.
uint32_t choice_index(const std::list<std::string>& list, const std::string& text) {
  return static_cast<uint32_t>(std::distance(list.begin(), std::find(list.begin(), list.end(), text)));
}

int32_t text_to_int(const std::string& text) {
  // strtoll skips leading spaces and stops at the first character that is no digit: "12abc" gives
  // 12 and "abc" gives 0. Too long a number saturates in strtoll and the clamp brings it into 32
  // bits, so "3000000000" becomes 2147483647.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The fixed counts must follow the rows that config_to_texts fills. The texture groups are capped
// at CONFIG_ROW_COUNT, because the row arrays have that fixed size; groups past it get no row and
// keep their quality.
uint32_t h_cfgmode::group_row_count() const {
  switch (m_group) {
    case 0: return 10;
    case 1: return 27;
    case 2: return std::min<uint32_t>(static_cast<uint32_t>(m_config.texture_groups.size()), CONFIG_ROW_COUNT);
    case 3: return 7;
    case 4: return 43;
    default: return CONFIG_ROW_COUNT;
  }
}

void h_cfgmode::config_to_texts() {
  // All rows are reset first, so that a shorter group does not leave texts or choices of the
  // previous one in the rows it does not fill.
  for (uint32_t r = 0; r < CONFIG_ROW_COUNT; ++r) {
    row_texts[r].clear();
    row_choices[r].clear();
    row_kinds[r] = RK_EDIT;
  }
  // The arguments are taken by value and then moved, so a shared list such as NO_YES is copied for
  // each row and stays intact.
  auto row = [this](uint32_t r, t_row_kind kind, std::list<std::string> choices, std::string text) {
    row_kinds[r] = kind;
    row_choices[r] = std::move(choices);
    row_texts[r] = std::move(text);
  };
  static const std::list<std::string> NO_YES = {"No", "Yes"};
  const t_cfg_video& v = m_config.video;
  switch (m_group) {
    case 0: {
      std::list<std::string> adapters(m_adapters.begin(), m_adapters.end());
      std::list<std::string> sizes, rates = {"Default"}, backs, depths, aa;
      // The choices narrow step by step. Every mode adds its size; only modes of the stored size
      // add a rate and a back buffer format; only those that also have the stored format add depth
      // formats and antialiasing types. With 800x600 stored, a 1024x768 mode adds nothing but its
      // size. The lists follow the stored configuration, so a changed size affects them only when
      // this function runs again.
      for (const t_display_mode& m : m_modes) {
        AddOnce(sizes, resolution_text(m.width, m.height));
        if (m.width != v.width || m.height != v.height) continue;
        AddOnce(rates, value_to_text(m.refresh));
        AddOnce(backs, FormatName(back_buffer_formats(), m.format));
        if (m.format != v.format) continue;
        for (uint32_t d : m.depth_formats) AddOnce(depths, FormatName(depth_formats(), d));
        static const char* const AA_NAMES[3] = {"None", "Nonemaskable", "Multisampling"};
        // Only supported types enter the list, so aa_type is a position among these and not the
        // number t. With "None" and "Multisampling" supported, 1 shows "Multisampling";
        // texts_to_config stores the same kind of position.
        for (int t = 0; t < 3; ++t)
          if (m.multisample[t]) AddOnce(aa, AA_NAMES[t]);
      }
      row(0, RK_ADAPTER, adapters, choice_text(adapters, v.video_card));
      row(1, RK_RESOLUTION, sizes, resolution_text(v.width, v.height));
      // A refresh of 0 stands for "Default", which is always the first choice.
      row(2, RK_REFRESH, rates, v.refresh == 0 ? std::string("Default") : value_to_text(v.refresh));
      row(3, RK_BACK_BUFFER, backs, FormatName(back_buffer_formats(), v.format));
      row(4, RK_DEPTH, depths, FormatName(depth_formats(), v.depth_buffer));
      const std::list<std::string> proc = {"Software", "Hardware"};
      row(5, RK_VERTEX_PROC, proc, choice_text(proc, v.vertex_processing));
      row(6, RK_AA_TYPE, aa, choice_text(aa, v.aa_type));
      // Starts at 0, so position and value are equal and choice_index gives the number itself.
      const std::list<std::string> quality = Numbers(0, 16);
      row(7, RK_AA_QUALITY, quality, choice_text(quality, v.aa_quality));
      row(8, RK_NO_YES, NO_YES, choice_text(NO_YES, v.managed));
      row(9, RK_NO_YES, NO_YES, choice_text(NO_YES, v.compressed));
      break;
    }
    case 1: {
      const t_cfg_effects& e = m_config.effects;
      for (uint32_t r = 0; r < std::size(EFFECTS_ROWS); ++r) {
        const t_effects_row& d = EFFECTS_ROWS[r];
        // Must come before the word is read: this row's member pointer is null.
        if (r == PARTICLES_ROW) {
          row(r, RK_FLOAT, {}, float_to_text(e.particles));
          continue;
        }
        const uint32_t value = e.*d.word;
        switch (d.kind) {
          // The post processing row is "Yes" only for exactly 0xFFFF; the other yes/no rows use
          // the word as a position in NO_YES.
          case RK_NO_YES:
            row(r, d.kind, NO_YES,
                r == POST_PROCESS_ROW ? std::string(value == 0xFFFF ? "Yes" : "No") : choice_text(NO_YES, value));
            break;
          case RK_EDIT: row(r, d.kind, {}, value_to_text(value)); break;
          case RK_CLOUDS: {
            const std::list<std::string> levels = Numbers(0, 16);
            row(r, d.kind, levels, choice_text(levels, value));
            break;
          }
          case RK_TEX_SIZE: {
            const std::list<std::string> sizes = {"32", "64", "128", "256", "512", "1024"};
            row(r, d.kind, sizes, choice_text_of_number(sizes, value));
            break;
          }
          case RK_PARTS_VOL: {
            const std::list<std::string> volumes = Numbers(1, 15);
            // The list begins at 1, so the position is one less than the value: 4 is at position
            // 3.
            row(r, d.kind, volumes, choice_text(volumes, value - 1));
            break;
          }
          default: break;
        }
      }
      break;
    }
    case 2: {
      // The position is the stored quality, the same numbering the configuration file writes as
      // q_unk to q_highest.
      static const std::list<std::string> QUALITY = {"Procedural", "Low", "Medium", "High", "Highest"};
      const uint32_t count = group_row_count();
      for (uint32_t r = 0; r < count; ++r)
        row(r, RK_QUALITY, QUALITY, choice_text(QUALITY, m_config.texture_groups[r].quality));
      break;
    }
    case 3: {
      const t_cfg_sound& s = m_config.sound;
      const float volumes[4] = {s.music_vol, s.sfx_vol, s.speech_vol, s.global_vol};
      // Volumes are stored as fractions and shown as whole percents, cut rather than rounded:
      // 0.756 shows as "75".
      for (uint32_t r = 0; r < 4; ++r)
        row(r, RK_PERCENT, {}, std::to_string(static_cast<int64_t>(std::trunc(volumes[r] * 100.0f))));
      row(4, RK_NO_YES, NO_YES, choice_text(NO_YES, s.no_sound));
      row(5, RK_NO_YES, NO_YES, choice_text(NO_YES, s.use_hard_sound));
      row(6, RK_NO_YES, NO_YES, choice_text(NO_YES, s.no_music));
      break;
    }
    case 4: {
      const t_cfg_realism& re = m_config.realism;
      // These entries are the values themselves, so they are matched by number: 255 shows "255",
      // while position 4 would mean nothing to the stored field.
      static const std::list<std::string> COMPRESS = {"0", "1", "2", "4", "255"};
      for (uint32_t r = 0; r < std::size(REALISM_ROWS); ++r) {
        const t_realism_row& d = REALISM_ROWS[r];
        if (d.kind == RK_FLOAT)
          row(r, d.kind, {}, float_to_text(re.*d.real));
        else if (d.kind == RK_NET_COMPRESS)
          row(r, d.kind, COMPRESS, choice_text_of_number(COMPRESS, re.*d.word));
        else
          row(r, d.kind, NO_YES, choice_text(NO_YES, re.*d.word));
      }
      break;
    }
    // Port 0 means none is set and shows as an empty text.
    default: row(0, RK_EDIT, {}, m_config.port ? value_to_text(m_config.port) : std::string()); break;
  }
}

// The inverse of config_to_texts for the current group. It looks the texts up in row_choices, so
// both must still belong to m_group: after a change of group, config_to_texts has to fill the rows
// before this runs, or one group's texts would be parsed into another's fields.
void h_cfgmode::texts_to_config() {
  t_cfg_video& v = m_config.video;
  const std::string* t = row_texts;
  const std::list<std::string>* c = row_choices;
  switch (m_group) {
    case 0:
      v.video_card = choice_index(c[0], t[0]);
      parse_resolution(t[1], &v.width, &v.height);
      v.refresh = t[2] == "Default" ? 0 : static_cast<uint32_t>(text_to_int(t[2]));
      v.format = FormatOf(back_buffer_formats(), t[3]);
      v.depth_buffer = FormatOf(depth_formats(), t[4]);
      v.vertex_processing = choice_index(c[5], t[5]);
      v.aa_type = choice_index(c[6], t[6]);
      v.aa_quality = choice_index(c[7], t[7]);
      v.managed = choice_index(c[8], t[8]);
      v.compressed = choice_index(c[9], t[9]);
      break;
    case 1: {
      t_cfg_effects& e = m_config.effects;
      for (uint32_t r = 0; r < std::size(EFFECTS_ROWS); ++r) {
        const t_effects_row& d = EFFECTS_ROWS[r];
        // As in config_to_texts, the float row is taken out before its null member pointer could
        // be used.
        if (r == PARTICLES_ROW) {
          e.particles = static_cast<float>(std::atof(t[r].c_str()));
          continue;
        }
        uint32_t& word = e.*d.word;
        switch (d.kind) {
          case RK_NO_YES:
            // For post processing only the first choice, "No", gives 0; anything else gives
            // 0xFFFF, the value config_to_texts shows as "Yes".
            word = r == POST_PROCESS_ROW ? (choice_index(c[r], t[r]) == 0 ? 0u : 0xFFFFu) : choice_index(c[r], t[r]);
            break;
          case RK_EDIT: word = Limited(t[r], 0, 10000); break;
          case RK_CLOUDS: word = choice_index(c[r], t[r]); break;
          // Parsed as a number and not as a position: "256" is stored as 256, where its position
          // would be 3.
          case RK_TEX_SIZE: word = Limited(t[r], 0, 1024); break;
          // Undoes the shift of the list that begins at 1: "4" is at position 3 and is stored as
          // 4.
          case RK_PARTS_VOL: word = choice_index(c[r], t[r]) + 1; break;
          default: break;
        }
      }
      break;
    }
    case 2: {
      const uint32_t count = group_row_count();
      for (uint32_t r = 0; r < count; ++r) m_config.texture_groups[r].quality = choice_index(c[r], t[r]);
      break;
    }
    case 3: {
      t_cfg_sound& s = m_config.sound;
      float* volumes[4] = {&s.music_vol, &s.sfx_vol, &s.speech_vol, &s.global_vol};
      // Back from percent to fraction: "75" gives 0.75, and a text without a number gives 0.
      for (uint32_t r = 0; r < 4; ++r) *volumes[r] = static_cast<float>(std::atof(t[r].c_str()) / 100.0);
      s.no_sound = choice_index(c[4], t[4]);
      s.use_hard_sound = choice_index(c[5], t[5]);
      s.no_music = choice_index(c[6], t[6]);
      break;
    }
    case 4: {
      t_cfg_realism& re = m_config.realism;
      // The kind picks the parser: floats by atof, the compression as a number from 0 to 255 and
      // not as a position, and the rest as a position in No/Yes.
      for (uint32_t r = 0; r < std::size(REALISM_ROWS); ++r) {
        const t_realism_row& d = REALISM_ROWS[r];
        if (d.kind == RK_FLOAT)
          re.*d.real = static_cast<float>(std::atof(t[r].c_str()));
        else if (d.kind == RK_NET_COMPRESS)
          re.*d.word = Limited(t[r], 0, 255);
        else
          re.*d.word = choice_index(c[r], t[r]);
      }
      break;
    }
    default: {
      const int32_t port = text_to_int(t[0]);
      // A port outside 0 to 65535 becomes 0, as an empty text does: "70000" is stored as 0 and
      // next shows as blank.
      m_config.port = port < 0 || port > 65535 ? 0 : static_cast<uint32_t>(port);
      break;
    }
  }
}
