// Mixing: the voices that play, added into the sink frame by frame as the clock advances.
#include <algorithm>
#include <cmath>

#include "frame_costs.h"
#include "sound_library_impl.h"
#include "ui_window.h"

namespace plat {

namespace {

// Frames mixed in one piece.
constexpr uint32_t PIECE = 4096;

float length(const t_sound_point& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

}  // namespace

void t_sound_library::CatchUp() {
  if (!m_ready) return;
  const double elapsed = m_clock() - m_start;
  if (!(elapsed > 0)) return;
  const uint64_t due = static_cast<uint64_t>(std::floor(elapsed * SOUND_MIX_RATE));
  if (m_mixed >= due) return;
  const double start = frame_cost_clock();
  while (m_mixed < due) Mix(static_cast<uint32_t>(std::min<uint64_t>(due - m_mixed, PIECE)));
  add_frame_cost(t_frame_cost::SOUND, frame_cost_clock() - start);
}

// The voice's gain, and its share on the left (pan[0]) and the right (pan[1]).
float t_sound_library::Gain(const t_voice& v, float* pan) const {
  pan[0] = pan[1] = 1.0f;
  float gain = m_master / 100.0f * v.sound->level / 100.0f;
  switch (v.stream) {
    case t_stream::MUSIC: return gain * m_music_volume / 100.0f;
    case t_stream::SPEECH: return gain * m_speech_volume / 100.0f;
    case t_stream::EFFECT: break;
  }
  gain *= m_effects / 100.0f;
  if (!v.sound->positioned) return gain;
  // Full level within the minimum distance, then falling with the distance, held from the
  // maximum distance on.
  const t_sound_point d{v.sound->position.x - m_listener.x, v.sound->position.y - m_listener.y,
                        v.sound->position.z - m_listener.z};
  const float dist = length(d);
  const float near = std::max(v.sound->min_distance, 1e-3f);
  const float far = std::max(v.sound->max_distance, near);
  if (dist > near) gain *= near / std::min(dist, far);
  // Left and right from the listener's right-hand direction (top x front).
  const t_sound_point right{m_top.y * m_front.z - m_top.z * m_front.y, m_top.z * m_front.x - m_top.x * m_front.z,
                            m_top.x * m_front.y - m_top.y * m_front.x};
  const float rl = length(right);
  if (dist > 1e-3f && rl > 1e-6f) {
    const float side = std::clamp((d.x * right.x + d.y * right.y + d.z * right.z) / (dist * rl), -1.0f, 1.0f);
    pan[0] = std::min(1.0f, 1.0f - side);
    pan[1] = std::min(1.0f, 1.0f + side);
  }
  return gain;
}

void t_sound_library::EndVoice(t_voice& v) {
  v.done = true;
  if (!v.notify || !m_registered) return;
  // The state stays "playing" until the caller processes the notification.
  m_notified = true;
  if (m_window) post_message(m_window, SOUND_NOTIFY_MESSAGE, 0, SOUND_NOTIFY_HANDLE);
}

void t_sound_library::Mix(uint32_t frames) {
  const bool wanted = m_sink->wants_samples();
  if (wanted) m_accumulator.assign(size_t(frames) * 2, 0);
  for (size_t n = 0; n < m_voices.size(); ++n) {
    t_voice& v = m_voices[n];
    if (v.paused || v.done || !v.clip || v.clip->frames == 0) continue;
    const t_wav_clip& clip = *v.clip;
    const int32_t rate = v.sound->frequency ? v.sound->frequency : static_cast<int32_t>(clip.sample_rate);
    const double step = static_cast<double>(rate) / SOUND_MIX_RATE;
    float pan[2];
    const float gain = wanted ? Gain(v, pan) : 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
      if (wanted) {
        const size_t at = static_cast<size_t>(v.position) * clip.channels;
        const float left = clip.samples[at];
        const float right = clip.channels == 2 ? clip.samples[at + 1] : left;
        const float g = gain * v.fade;
        m_accumulator[2 * i] += static_cast<int32_t>(left * g * pan[0]);
        m_accumulator[2 * i + 1] += static_cast<int32_t>(right * g * pan[1]);
      }
      if (v.fade_step != 0.0f) {
        v.fade = std::clamp(v.fade + v.fade_step, 0.0f, 1.0f);
        if (v.fade_step > 0 && v.fade >= 1.0f) v.fade_step = 0;
      }
      // A fade out ends the voice at silence (also one that was silent when the fade began).
      if (v.stop_at_silence && v.fade <= 0.0f) {
        v.done = true;
        break;
      }
      v.position += step;
      if (v.position >= clip.frames) {
        if (!v.loop) {
          EndVoice(v);
          break;
        }
        v.position = std::fmod(v.position, static_cast<double>(clip.frames));
      }
    }
  }
  std::erase_if(m_voices, [](const t_voice& v) { return v.done; });
  if (wanted) {
    m_out.resize(size_t(frames) * 2);
    for (size_t i = 0; i < m_out.size(); ++i)
      m_out[i] = static_cast<int16_t>(std::clamp<int32_t>(m_accumulator[i], INT16_MIN, INT16_MAX));
    m_sink->write(m_out.data(), frames);
  } else {
    m_sink->write(nullptr, frames);
  }
  m_mixed += frames;
}

}  // namespace plat
