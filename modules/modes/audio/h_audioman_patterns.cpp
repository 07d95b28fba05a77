// The audio manager's ambient sound patterns: the table in the creation stream and the edit
// records, the library groups made for them, and the scheduler that runs once per period.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio_binding.h"
#include "byte_order.h"
#include "crt32.h"
#include "h_audioman.h"
#include "i_env.h"
#include "i_landman.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"

namespace {

// A stored count above this is taken as no pattern at all.
constexpr uint32_t MAX_PATTERNS = 1000;
// Bytes of the smallest stored pattern: twelve words and two empty strings.
constexpr size_t MIN_STORED_PATTERN = 12 * 4 + 2 * 4;

// A stored text cut to what its field holds, always terminated.
void CopyText(char (&field)[SOUND_PATTERN_TEXT], const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), SOUND_PATTERN_TEXT - 1);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), n);
}

std::string Text(const char (&field)[SOUND_PATTERN_TEXT]) {
  return std::string(field, strnlen(field, SOUND_PATTERN_TEXT));
}

bool ReadPattern(t_bin_reader& in, t_sound_pattern& p) {
  std::string name, comment;
  in.read_float(p.PosX, "PosX");
  in.read_float(p.PosZ, "PosZ");
  in.read_u32(p.AbsolutePosition, "AbsolutePosition");
  in.read_float(p.Radius, "Radius");
  in.read_string(name, t_bin_reader::NO_LIMIT, "SoundName");
  in.read_u32(p.EAXEnvironment, "EAXEnvironment");
  in.read_u32(p.Sound3D, "3DSound");
  in.read_u32(p.Looped, "Looped");
  in.read_float(p.Volume, "Volume");
  in.read_float(p.MinDistance, "MinDistance");
  in.read_float(p.MaxDistance, "MaxDistance");
  in.read_float(p.Time, "Time");
  in.read_float(p.LifeTime, "LifeTime");
  in.read_float(p.Variance, "Variance");
  in.read_string(comment, t_bin_reader::NO_LIMIT, "Comment");
  CopyText(p.SoundName, name);
  CopyText(p.Comment, comment);
  return in.ok();
}

}  // namespace

void h_audioman::ReadPatterns(t_bin_reader& in) {
  uint32_t count = 0;
  if (!in.read_u32(count, "pattern count")) return;
  std::vector<t_sound_pattern> table;
  if (count > MAX_PATTERNS) {
    // Too many to keep: they are read past and dropped, so the fields after them stay in place.
    t_sound_pattern scratch;
    for (uint32_t i = 0; i < count && ReadPattern(in, scratch); ++i) {}
  } else {
    table.reserve(std::min<size_t>(count, in.remaining() / MIN_STORED_PATTERN));
    for (uint32_t i = 0; i < count; ++i) {
      t_sound_pattern p;
      if (!ReadPattern(in, p)) return;
      table.push_back(p);
    }
  }
  if (in.ok()) SetPatterns(table.data(), table.size());
}

void h_audioman::WritePatterns(t_bin_writer& out) const {
  out.write_u32(static_cast<uint32_t>(m_patterns.size()));
  for (const t_sound_pattern& p : m_patterns) {
    out.write_float(p.PosX);
    out.write_float(p.PosZ);
    out.write_u32(p.AbsolutePosition);
    out.write_float(p.Radius);
    out.write_string(Text(p.SoundName));
    out.write_u32(p.EAXEnvironment);
    out.write_u32(p.Sound3D);
    out.write_u32(p.Looped);
    out.write_float(p.Volume);
    out.write_float(p.MinDistance);
    out.write_float(p.MaxDistance);
    out.write_float(p.Time);
    out.write_float(p.LifeTime);
    out.write_float(p.Variance);
    out.write_string(Text(p.Comment));
  }
}

// Replaces the table; each pause timer starts at Time - LifeTime.
void h_audioman::SetPatterns(const t_sound_pattern* table, size_t count) {
  m_patterns.assign(table, table + count);
  m_pauses.clear();
  for (t_sound_pattern& p : m_patterns) {
    p.SoundName[SOUND_PATTERN_TEXT - 1] = 0;
    p.Comment[SOUND_PATTERN_TEXT - 1] = 0;
    m_pauses.push_back(p.Time - p.LifeTime);
  }
}

int32_t h_audioman::OnGetEdit(t_msg* msg) {
  if (!msg || msg->size != t_msg_data::two_word_size()) return 1;
  auto* data = static_cast<t_msg_data*>(msg);
  data->word[0] = m_patterns.size();
  data->word[1] = reinterpret_cast<uintptr_t>(m_patterns.empty() ? nullptr : m_patterns.data());
  return 0;
}

// The new table takes effect when the world is saved and loaded again: the library's sounds
// are not touched.
int32_t h_audioman::OnSetEdit(t_msg* msg) {
  if (!msg || msg->size != t_msg_data::two_word_size()) return 1;
  auto* data = static_cast<t_msg_data*>(msg);
  const auto* table = data->Ptr<const t_sound_pattern>(1);
  const size_t count = data->word[0];
  if (count == 0 || !table) {
    SetPatterns(nullptr, 0);
    return 0;
  }
  // The caller's table may be this one: copy it before replacing.
  std::vector<t_sound_pattern> copy(table, table + count);
  SetPatterns(copy.data(), copy.size());
  return 0;
}

int32_t h_audioman::stop_pattern(int32_t index) {
  plat::t_sound_root* root = Root();
  if (!root || index < 0 || static_cast<size_t>(index) >= m_patterns.size() || !m_patterns[size_t(index)].SoundName[0])
    return 1;
  t_sound_pattern& p = m_patterns[size_t(index)];
  root->stop(p.SoundName, 1);
  p.SoundName[0] = 0;
  return 0;
}

// One library group per pattern, in table order (empty names too; the library refuses them).
void h_audioman::CreatePatterns() {
  plat::t_sound_root* root = Root();
  if (!root) return;
  const plat::t_sound_reserved zero{};
  for (size_t i = 0; i < m_patterns.size(); ++i) {
    const t_sound_pattern& p = m_patterns[i];
    if (p.EAXEnvironment && root->is_eax_supported(p.SoundName)) audio::Binding().eax_used = 1;
    const uint32_t flags = p.Sound3D ? CreateFlags(true) : 0x80u;
    root->create_group(p.SoundName, static_cast<int32_t>(i), 0, flags, zero, p.MinDistance, p.MaxDistance);
  }
}

// The first tick after MSG_ENABLE: 3D patterns on the ground, every pattern at its volume. A
// world without terrain places its 3D patterns at height 0.
void h_audioman::PlacePatterns() {
  plat::t_sound_root* root = Root();
  if (!root) return;
  for (const t_sound_pattern& p : m_patterns) {
    if (!p.SoundName[0]) continue;
    if (p.Sound3D) {
      t_vec3 point(p.PosX, 0.0f, p.PosZ);
      if (m_landman) m_landman->get_heights(&point, 1);
      root->set_group_position(p.SoundName, point.x, point.y, point.z, 0);
    }
    root->set_group_volume(p.SoundName, m_effects100 * p.Volume);
  }
}

void h_audioman::RestartConstantPatterns() {
  plat::t_sound_root* root = Root();
  if (!root) return;
  for (const t_sound_pattern& p : m_patterns)
    if (p.SoundName[0] && p.Radius <= 0.0f && p.Time == p.LifeTime) root->play(p.SoundName, p.Looped, 0, VoiceFlags());
}

void h_audioman::SchedulePatterns(const t_vec3& listener, float period) {
  plat::t_sound_root* root = Root();
  if (!root) return;
  const uint32_t view = ViewFlag();
  const uint32_t voice = VoiceFlags();
  bool visited = false;
  for (size_t n = m_patterns.size(); n-- > 0;) {
    const t_sound_pattern& p = m_patterns[n];
    const int32_t i = static_cast<int32_t>(n);
    if (!p.SoundName[0]) continue;
    if (view == 0) {
      root->stop_group(p.SoundName);
      m_restart = true;
      m_near = -1;
      continue;
    }
    if (m_restart && p.Radius <= 0.0f && p.Time == p.LifeTime) root->play(p.SoundName, p.Looped, 0, voice);
    visited = true;
    if (p.Radius > 0.0f) {
      const float d = std::hypot(p.PosX - listener.x, p.PosZ - listener.z);
      if (d < p.Radius && m_near < i) {
        root->fade_in(p.SoundName, 3000, p.Looped, 0, 2.0f, 0, m_effects100 * p.Volume);
        if (m_near != -1) root->fade_out(m_patterns[size_t(m_near)].SoundName, 2000);
        m_near = i;
      } else if (d >= p.Radius && m_near == i) {
        root->fade_out(p.SoundName, 2000);
        m_near = -1;
      }
    }
    if (p.Time != p.LifeTime && p.Looped) {
      if (root->is_group_playing(p.SoundName)) continue;
      float& pause = m_pauses[n];
      if (pause > 0.0f) {
        pause -= period;
        continue;
      }
      root->play_group(p.SoundName, 0, 1, voice);
      const float x = p.Time - p.LifeTime;
      if (FloatBits(p.Variance) == FloatBits(1.0f) || !(p.Variance > 0.0f)) {
        // A fixed pause; a variance of 0 or below has no random one either.
        pause = x;
      } else {
        // A random pause: the random term needs a whole second of pause to draw from.
        const int32_t whole = crt::trunc_to_int32(x);
        const float term = whole >= 1 ? static_cast<float>(crt::rand() % whole) : 0.0f;
        pause = (2.0f * term + x) * period / p.Variance;
      }
    }
  }
  if (visited) m_restart = false;
}
