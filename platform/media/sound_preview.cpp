// The sound library's operations for the editors' preview of sound files: the status record,
// files loaded to learn their length, the reverb taken (not mixed) and stopping every effect.
#include <string>

#include "sound_library_impl.h"

namespace plat {

int32_t t_sound_library::query_status(t_sound_status* status) {
  CatchUp();
  // A fresh t_sound_status has size 0, so the caller must set it first; a refused record is left
  // untouched.
  if (!status || status->size != sizeof(t_sound_status)) return 0;
  status->voices = static_cast<uint32_t>(m_voices.size());
  status->sounds = static_cast<uint32_t>(m_sounds.size());
  status->loaded = static_cast<uint32_t>(m_loaded.size());
  status->mix_rate = m_ready ? SOUND_MIX_RATE : 0;
  return 1;
}

int32_t t_sound_library::load_sound(const char* file, int32_t) {
  CatchUp();
  const std::string name = file ? file : "";
  const std::vector<std::string> files = Matches(name);
  // A null file counts as the empty name and is refused here.
  if (name.empty() || files.empty()) return Refuse(name + ": no such file");
  std::shared_ptr<const t_wav_clip> clip = Clip(files.front());
  if (!clip) return 0;
  // The entry is kept under the name as the caller gave it, not under the file that matched. A
  // pattern such as "a*.wav" loads only its first match and must be looked up and unloaded by the
  // same pattern text. Loading a name again overwrites its entry.
  t_loaded_sound& loaded = m_loaded[name];
  loaded.duration = static_cast<float>(clip->seconds());
  loaded.frames = clip->frames;
  loaded.sample_rate = clip->sample_rate;
  loaded.channels = clip->channels;
  return 1;
}

const t_loaded_sound* t_sound_library::find_loaded_sound(const char* file) {
  CatchUp();
  auto it = m_loaded.find(file ? file : "");
  return it == m_loaded.end() ? nullptr : &it->second;
}

int32_t t_sound_library::unload_sound(const char* file) {
  CatchUp();
  return m_loaded.erase(file ? file : "") ? 1 : 0;
}

int32_t t_sound_library::set_reverb(const t_eax_preset* preset) {
  CatchUp();
  if (!preset) return 0;
  m_reverb = *preset;
  return 1;
}

int32_t t_sound_library::stop_all(int32_t) {
  CatchUp();
  for (t_voice& v : m_voices)
    if (v.stream == t_stream::EFFECT) v.done = true;
  // Erasing goes by the done mark alone, so a music or speech voice that was already marked done
  // is removed in the same pass.
  std::erase_if(m_voices, [](const t_voice& v) { return v.done; });
  return 1;
}

}  // namespace plat
