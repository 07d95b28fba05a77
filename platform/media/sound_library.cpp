/*
 * Keeps the tables of named sounds and the list of voices that play them, and turns each request
 * into changes that the mixer picks up on its next pass. Files go from Matches through Clip into
 * m_sounds or m_music, and Start then adds a voice that points back at its table entry. Operations
 * that change what is heard call CatchUp first, so time already passed is mixed with the old
 * settings. Voices hold plain pointers to entries, so an entry's voices are stopped before it is
 * overwritten. Until init succeeds CatchUp does nothing, and voices started earlier wait at their
 * first frame.
 */
#include "sound_library.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kernel.h"
#include "settings.h"
#include "sound_library_impl.h"

namespace plat {

namespace {

// Only the letters a to z change, by the fixed ASCII distance of 32 ('a' 97 becomes 'A' 65); other
// bytes stay as they are, whatever the locale.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// NaN has to be caught first because clamp would let it through, and it would then spoil every
// gain computed from it. Otherwise -5 gives 0 and 150 gives 100.
float level(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 100.0f); }

// Building a std::string from a null pointer is undefined, so null names become empty ones, which
// Matches answers with no files.
std::string text(const char* s) { return s ? s : ""; }

}  // namespace

t_sound_clock steady_sound_clock() {
  return [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

std::string sound_sink_setting() {
  std::string path;
  // Clearing on failure makes the result empty whatever the getter left in path, and an empty path
  // selects the screen sink in init.
  if (!settings_get_string(SOUND_SETTINGS_KEY, SOUND_SINK_VALUE, path)) path.clear();
  return path;
}

t_sound_root* make_sound_library(t_sound_clock clock, std::string sink_path) {
  return new t_sound_library(std::move(clock), std::move(sink_path));
}

t_sound_library::t_sound_library(t_sound_clock clock, std::string sink_path)
    : m_clock(clock ? std::move(clock) : steady_sound_clock()), m_sink_path(std::move(sink_path)) {}

t_sound_library::~t_sound_library() = default;

// Mixes up to the present before the sink is finished, so the last stretch of sound is not lost.
// The sink is null when init never succeeded. The object deletes itself, so it must come from new
// and must not be touched afterwards.
void t_sound_library::release() {
  CatchUp();
  if (m_sink) m_sink->finish();
  delete this;
}

int32_t t_sound_library::init(t_window window, int32_t, int32_t, int32_t rate, int32_t bits, int32_t, int32_t,
                              int32_t) {
  // The mix is always 44.1 HZ, 16 bits, stereo. The game asks for that, the editors' preview for
  // 22050 Hz, which the mix holds exactly (half its rate); any other format is refused rather than
  // ignored.
  if ((rate != static_cast<int32_t>(SOUND_MIX_RATE) && rate != static_cast<int32_t>(SOUND_MIX_RATE / 2)) || bits != 16)
    return Refuse("only 44100 or 22050 Hz 16-bit output is supported");
  // A repeated init with an accepted format keeps the first window, sink and start time, so the
  // count of mixed frames stays in step with the clock.
  if (m_ready) return 1;
  if (m_sink_path.empty()) {
    m_sink = make_screen_sink();
  } else {
    std::string error;
    m_sink = make_wav_sink(m_sink_path, error);
    if (!m_sink) return Refuse(error);
  }
  m_window = window;
  // CatchUp measures from this moment: frames due are the elapsed seconds times the mix rate, less
  // m_mixed. Both are set before m_ready lets mixing begin.
  m_start = m_clock();
  m_mixed = 0;
  m_ready = true;
  return 1;
}

bool t_sound_library::Fail(std::string message) {
  m_error = std::move(message);
  return false;
}

// The int32_t twin of Fail, for operations that answer 0 on failure. The text stays in m_error
// after later successes here, so it means something only right after a failed call.
int32_t t_sound_library::Refuse(std::string message) {
  Fail(std::move(message));
  return 0;
}

// Null or empty selects the current folder. A missing folder is refused before m_folder changes,
// so the old one stays in use. Sounds already loaded are not affected.
int32_t t_sound_library::set_folder(const char* folder) {
  CatchUp();
  std::string path = native_path(text(folder));
  if (!path.empty() && !folder_exists(path)) return Refuse("no folder " + path);
  // Clip joins folder and file name without a separator, so "snd" has to become "snd/".
  if (!path.empty() && path.back() != '/') path += '/';
  m_folder = path;
  return 1;
}

std::vector<std::string> t_sound_library::Matches(const std::string& pattern) {
  std::vector<std::string> out;
  if (pattern.empty()) return out;
  for (const t_find_entry& e : find_files(m_folder, pattern))
    if (e.is_regular) out.push_back(e.name);
  return out;
}

// The cache key includes the folder, so equal file names in two folders are separate clips. A path
// found in the cache is not read from disk again, while a failed read is not stored and is tried
// again next time.
std::shared_ptr<const t_wav_clip> t_sound_library::Clip(const std::string& file) {
  const std::string path = m_folder + file;
  auto it = m_clips.find(path);
  if (it != m_clips.end()) return it->second;
  auto clip = std::make_shared<t_wav_clip>();
  std::string error;
  if (!read_wav_file(path, *clip, error)) {
    Fail(error);
    return nullptr;
  }
  m_clips[path] = clip;
  return clip;
}

// Loads every file that matches into the table, each under its own name, or (one_per_file
// false) all of them as one group under the pattern.
bool t_sound_library::LoadInto(std::map<std::string, t_named_sound>& table, const std::string& pattern,
                               bool one_per_file) {
  const std::vector<std::string> files = Matches(pattern);
  if (files.empty()) return Fail(pattern + ": no such file in " + (m_folder.empty() ? "./" : m_folder));
  bool any = false;
  // The group is gathered apart from the table, so if no file can be read an existing group of
  // that name stays whole and keeps playing.
  t_named_sound group;
  for (const std::string& f : files) {
    std::shared_ptr<const t_wav_clip> clip = Clip(f);
    // An unreadable file is skipped and the rest still load; the call succeeds if at least one
    // clip was read, though m_error then holds the skipped file's message.
    if (!clip) continue;
    any = true;
    if (one_per_file) {
      t_named_sound& s = table[upper(f)];
      // Voices of the old entry must go before its clips and settings are replaced, since they
      // point at this very object. Reloading a file therefore silences it and puts its volume and
      // frequency back to the defaults.
      StopVoices(&s);
      s = t_named_sound{};
      s.clips = {clip};
      s.files = {f};
    } else {
      // Clip and file name are added together, so the same index in both lists means the same
      // file, which Start relies on for its count.
      group.clips.push_back(clip);
      group.files.push_back(f);
    }
  }
  if (!one_per_file && any) {
    t_named_sound& s = table[pattern];
    StopVoices(&s);
    s = std::move(group);
  }
  return any;
}

// The pointer stays good while other names are added, because std::map does not move its elements.
t_named_sound* t_sound_library::Sound(const char* name) {
  auto it = m_sounds.find(text(name));
  return it == m_sounds.end() ? nullptr : &it->second;
}

t_named_sound* t_sound_library::Music(const char* name) {
  auto it = m_music.find(upper(text(name)));
  return it == m_music.end() ? nullptr : &it->second;
}

// Takes the clip at next and moves next on, wrapping at the end: with three clips, successive
// calls play 0, 1, 2, 0. The returned reference points into m_voices, so it is valid only until
// that vector changes; callers set fades and flags on it at once.
t_voice& t_sound_library::Start(t_named_sound& sound, const std::string& key, t_stream stream, bool loop) {
  t_voice v;
  // Callers always get a voice they can write to; this one is outside m_voices and so is never
  // heard.
  if (sound.clips.empty()) return m_spare = t_voice{};
  v.sound = &sound;
  v.key = key;
  const size_t file = sound.next % sound.clips.size();
  v.clip = sound.clips[file];
  if (file < sound.files.size()) ++m_played[sound.files[file]];
  sound.next = (sound.next + 1) % sound.clips.size();
  v.stream = stream;
  v.loop = loop;
  m_voices.push_back(std::move(v));
  return m_voices.back();
}

// Removes the voices without going through EndVoice, so a spoken phrase stopped this way posts no
// notification.
void t_sound_library::StopVoices(const t_named_sound* sound) {
  for (t_voice& v : m_voices)
    if (v.sound == sound) v.done = true;
  std::erase_if(m_voices, [](const t_voice& v) { return v.done; });
}

// Builds a text such as "a.wav 2, b.wav 1", in name order. It counts starts, not completed plays,
// and the pointer holds only until the next call rebuilds the text.
const char* t_sound_library::played_files() {
  m_played_text.clear();
  for (const auto& [file, count] : m_played) {
    if (!m_played_text.empty()) m_played_text += ", ";
    m_played_text += file + " " + std::to_string(count);
  }
  return m_played_text.c_str();
}

// ---- music and speech ------------------------------------------------------------------------

int32_t t_sound_library::load_music(const char* file, int32_t) {
  CatchUp();
  return LoadInto(m_music, text(file), true) ? 1 : 0;
}

// Speech shares the table with music; what sets the two apart is the stream a voice is given when
// it starts.
int32_t t_sound_library::load_speech(const char* file, int32_t, int32_t) {
  CatchUp();
  return LoadInto(m_music, text(file), true) ? 1 : 0;
}

int32_t t_sound_library::play_music(const char* file, int32_t loop) {
  CatchUp();
  t_named_sound* s = Music(file);
  if (!s) return Refuse(text(file) + ": music not loaded");
  // A music that is under way (or paused) goes on where it is.
  for (t_voice& v : m_voices) {
    if (v.sound != s) continue;
    v.paused = false;
    v.loop = loop != 0;
    v.fade = 1.0f;
    // Clearing the step and the stop flag cancels a crossfade in progress, which would otherwise
    // still end the voice at silence.
    v.fade_step = 0;
    v.stop_at_silence = false;
    return 1;
  }
  Start(*s, upper(text(file)), t_stream::MUSIC, loop != 0);
  return 1;
}

// Plays only the first match, and loads it afresh each time, which stops any voice of that file
// and starts it from the beginning. The voice is speech without the notify flag, so its end is not
// reported.
int32_t t_sound_library::play_file(const char* file, int32_t) {
  CatchUp();
  const std::vector<std::string> files = Matches(text(file));
  if (files.empty()) return Refuse(text(file) + ": no such file");
  if (!LoadInto(m_music, files.front(), true)) return 0;
  Start(*Music(files.front().c_str()), upper(files.front()), t_stream::SPEECH, false);
  return 1;
}

int32_t t_sound_library::speak(const char* file, int32_t) {
  CatchUp();
  const std::string pattern = text(file);
  // The loaded files that match, else those of the current folder.
  std::vector<std::string> names;
  for (const auto& [name, sound] : m_music)
    if (wildcard_match(pattern, name)) names.push_back(name);
  if (names.empty()) {
    if (!LoadInto(m_music, pattern, true)) return 0;
    // Matches is asked again because some files may have failed to load; only those now in the
    // table may be spoken.
    for (const std::string& f : Matches(pattern))
      if (Music(f.c_str())) names.push_back(upper(f));
    if (names.empty()) return 0;
  }
  // A pattern's files are spoken in turn; one phrase at a time.
  size_t& turn = m_turns[upper(pattern)];
  // The remainder is taken before use because the number of matches may have shrunk since the last
  // call: a turn of 4 with three names left picks index 1.
  const std::string name = names[turn % names.size()];
  turn = (turn + 1) % names.size();
  // The phrase being spoken is cut off without EndVoice, so no end is posted for it.
  for (t_voice& v : m_voices)
    if (v.notify) v.done = true;
  std::erase_if(m_voices, [](const t_voice& v) { return v.done; });
  t_named_sound& s = m_music[name];
  t_voice& v = Start(s, name, t_stream::SPEECH, false);
  v.notify = true;
  m_voice_state = SOUND_VOICE_PLAYING;
  // An end that was posted but not yet processed is forgotten, so its late message cannot mark the
  // new phrase as finished.
  m_notified = false;
  m_voice_name = s.files.empty() ? name : s.files.front();
  // The pointer leads into m_voice_name, so it has to be taken again after each assignment, which
  // may move the characters.
  m_info.name = m_voice_name.c_str();
  m_info.frames = v.clip->frames;
  m_info.sample_rate = v.clip->sample_rate;
  return 1;
}

int32_t t_sound_library::stop_music(const char* file) {
  CatchUp();
  t_named_sound* s = Music(file);
  if (!s) return 0;
  StopVoices(s);
  return 1;
}

// Goes by stream and not by table, so spoken phrases, whose files are also in m_music, play on.
int32_t t_sound_library::stop_all_music() {
  CatchUp();
  std::erase_if(m_voices, [](const t_voice& v) { return v.stream == t_stream::MUSIC; });
  return 1;
}

int32_t t_sound_library::pause_music() {
  CatchUp();
  for (t_voice& v : m_voices)
    if (v.stream == t_stream::MUSIC) v.paused = true;
  return 1;
}

int32_t t_sound_library::set_music_volume(const char* file, float volume) {
  CatchUp();
  t_named_sound* s = Music(file);
  if (!s) return 0;
  s->level = level(volume);
  return 1;
}

int32_t t_sound_library::get_music_volume(const char* file, float* out) {
  CatchUp();
  t_named_sound* s = Music(file);
  if (!s || !out) return 0;
  *out = s->level;
  return 1;
}

// 1 selects the music volume; any other value selects speech.
int32_t t_sound_library::set_stream_volume(float volume, int32_t which) {
  CatchUp();
  (which == 1 ? m_music_volume : m_speech_volume) = level(volume);
  return 1;
}

// A file that is not loaded is idle, one loaded without a voice is finished, and a paused one
// gives 3.
int32_t t_sound_library::get_music_state(const char* file, int32_t) {
  CatchUp();
  t_named_sound* s = Music(file);
  if (!s) return SOUND_VOICE_IDLE;
  int32_t state = SOUND_VOICE_FINISHED;
  for (const t_voice& v : m_voices)
    if (v.sound == s) state = v.paused ? 3 : SOUND_VOICE_PLAYING;
  return state;
}

int32_t t_sound_library::crossfade_music(const char* from, const char* to, int32_t milliseconds, float, int32_t) {
  CatchUp();
  t_named_sound* target = Music(to);
  if (!target) return Refuse(text(to) + ": music not loaded");
  // Mix changes the fade once per frame, so 500 ms become 22050 steps. The floor of one frame
  // keeps a zero or negative time from dividing by zero or reversing the fade.
  const float frames = std::max(1.0f, static_cast<float>(milliseconds) * SOUND_MIX_RATE / 1000.0f);
  if (t_named_sound* source = Music(from); source && source != target) {
    for (t_voice& v : m_voices) {
      if (v.sound != source) continue;
      // Starting from the current fade makes the voice reach silence in the requested time even
      // when it is already half faded: at 0.5 the step is half as large.
      v.fade_step = -v.fade / frames;
      v.stop_at_silence = true;
    }
  }
  // A target that is under way (fading out, say) rises back to full level.
  bool running = false;
  for (t_voice& v : m_voices) {
    if (v.sound != target) continue;
    running = true;
    v.paused = false;
    v.stop_at_silence = false;
    v.fade_step = (1.0f - v.fade) / frames;
  }
  if (!running) {
    t_voice& v = Start(*target, upper(text(to)), t_stream::MUSIC, true);
    v.fade = 0.0f;
    v.fade_step = 1.0f / frames;
  }
  return 1;
}

// ---- notification --------------------------------------------------------------------------

int32_t t_sound_library::register_notify(int32_t* handle) {
  CatchUp();
  if (!handle) return 0;
  *handle = SOUND_NOTIFY_HANDLE;
  m_registered = true;
  return 1;
}

int32_t t_sound_library::unregister_notify(int32_t handle) {
  CatchUp();
  if (handle != SOUND_NOTIFY_HANDLE || !m_registered) return 0;
  m_registered = false;
  return 1;
}

int32_t t_sound_library::get_voice_state(int32_t handle, int32_t) {
  CatchUp();
  return handle == SOUND_NOTIFY_HANDLE ? m_voice_state : SOUND_VOICE_IDLE;
}

// Acknowledges the end of a phrase, and only here does the voice state turn from playing to
// finished. A second call for the same end returns 0.
int32_t t_sound_library::process_notification(int32_t handle) {
  CatchUp();
  if (handle != SOUND_NOTIFY_HANDLE || !m_notified) return 0;
  m_notified = false;
  m_voice_state = SOUND_VOICE_FINISHED;
  return 1;
}

// The result points at the library's own record, which the next speak overwrites.
const t_voice_info* t_sound_library::get_voice_info(int32_t handle) {
  CatchUp();
  return handle == SOUND_NOTIFY_HANDLE ? &m_info : nullptr;
}

// ---- effect sounds ---------------------------------------------------------------------------

int32_t t_sound_library::create_sound_2d(const char* file, int32_t, uint32_t, t_sound_reserved, float min_distance,
                                         float max_distance) {
  CatchUp();
  const std::string name = text(file);
  std::shared_ptr<const t_wav_clip> clip = Clip(name);
  if (!clip) return 0;
  t_named_sound& s = m_sounds[name];
  StopVoices(&s);
  s = t_named_sound{};
  s.clips = {clip};
  s.files = {name};
  s.min_distance = min_distance;
  s.max_distance = max_distance;
  return 1;
}

// A second sound of a file is named after the file and the caller's number.
int32_t t_sound_library::create_sound(const char* file, int32_t id, int32_t, uint32_t flags, t_sound_reserved reserved,
                                      float min_distance, float max_distance) {
  CatchUp();
  const std::string name = text(file);
  // With "hit.wav" already present, id 7 makes the key "hit.wav7", and later calls must use that
  // name. A key already taken is replaced.
  const std::string key = m_sounds.count(name) ? name + std::to_string(id) : name;
  const std::vector<std::string> files = Matches(name);
  if (files.empty()) return Refuse(name + ": no such file");
  std::shared_ptr<const t_wav_clip> clip = Clip(files.front());
  if (!clip) return 0;
  t_named_sound& s = m_sounds[key];
  StopVoices(&s);
  s = t_named_sound{};
  s.clips = {clip};
  s.files = files;
  // Only the first match was loaded, so the names are cut to one to stay in line with the single
  // clip.
  s.files.resize(1);
  s.positioned = (flags & SOUND_CREATE_3D) != 0;
  s.min_distance = min_distance;
  s.max_distance = max_distance;
  (void)reserved;
  return 1;
}

int32_t t_sound_library::create_group(const char* name, int32_t, int32_t, uint32_t flags, t_sound_reserved,
                                      float min_distance, float max_distance) {
  CatchUp();
  const std::string key = text(name);
  if (!LoadInto(m_sounds, key, false)) return 0;
  // The settings come after LoadInto because it replaces the whole entry, which would put them
  // back to their defaults.
  t_named_sound& s = m_sounds[key];
  s.positioned = (flags & SOUND_CREATE_3D) != 0;
  s.min_distance = min_distance;
  s.max_distance = max_distance;
  return 1;
}

int32_t t_sound_library::find_sound(const char* file, int32_t) {
  CatchUp();
  return Sound(file) ? 1 : 0;
}

int32_t t_sound_library::prepare(int32_t) {
  CatchUp();
  return 1;
}

// A single sound starts again from its beginning.
int32_t t_sound_library::play(const char* name, int32_t loop, int32_t, uint32_t) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return Refuse(text(name) + ": no such sound");
  StopVoices(s);
  Start(*s, text(name), t_stream::EFFECT, loop != 0);
  return 1;
}

// A group adds a voice of its next file; earlier ones play on.
int32_t t_sound_library::play_group(const char* name, int32_t loop, int32_t, uint32_t) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return Refuse(text(name) + ": no such sound");
  Start(*s, text(name), t_stream::EFFECT, loop != 0);
  return 1;
}

// The volume is stored in the sound and stays for later plays, while the fade belongs to this
// voice alone. Over 1000 ms the step is 1/44100, and Mix clears it once the fade reaches 1.
int32_t t_sound_library::fade_in(const char* name, int32_t milliseconds, int32_t loop, int32_t, float, int32_t,
                                 float volume) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return Refuse(text(name) + ": no such sound");
  s->level = level(volume);
  StopVoices(s);
  t_voice& v = Start(*s, text(name), t_stream::EFFECT, loop != 0);
  v.fade = 0.0f;
  v.fade_step = 1.0f / std::max(1.0f, static_cast<float>(milliseconds) * SOUND_MIX_RATE / 1000.0f);
  return 1;
}

// Succeeds for any known sound, even when none of its voices is playing. The voices stay in the
// list until Mix sees the fade reach 0.
int32_t t_sound_library::fade_out(const char* name, int32_t milliseconds) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return 0;
  const float frames = std::max(1.0f, static_cast<float>(milliseconds) * SOUND_MIX_RATE / 1000.0f);
  for (t_voice& v : m_voices) {
    if (v.sound != s) continue;
    v.fade_step = -v.fade / frames;
    v.stop_at_silence = true;
  }
  return 1;
}

int32_t t_sound_library::stop(const char* name, int32_t) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return 0;
  StopVoices(s);
  return 1;
}

// Touches effects only; music is paused by pause_music and resumed by play_music.
int32_t t_sound_library::pause_all() {
  CatchUp();
  for (t_voice& v : m_voices)
    if (v.stream == t_stream::EFFECT) v.paused = true;
  return 1;
}

int32_t t_sound_library::resume_all(int32_t) {
  CatchUp();
  for (t_voice& v : m_voices)
    if (v.stream == t_stream::EFFECT) v.paused = false;
  return 1;
}

// A paused voice does not count as playing, though resume_all can still continue it.
int32_t t_sound_library::is_playing(const char* name) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return 0;
  for (const t_voice& v : m_voices)
    if (v.sound == s && !v.paused) return 1;
  return 0;
}

int32_t t_sound_library::set_sound_level(const char* name, float volume) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return 0;
  s->level = level(volume);
  return 1;
}

int32_t t_sound_library::set_master_volume(float volume) {
  CatchUp();
  m_master = level(volume);
  return 1;
}

int32_t t_sound_library::set_effects_volume(float volume) {
  CatchUp();
  m_effects = level(volume);
  return 1;
}

// Mix reads the rate on each pass, so voices under way change pitch without losing their place. A
// 22050 Hz clip set to 44100 advances one frame per mixed frame instead of half a frame.
int32_t t_sound_library::set_frequency(const char* name, int32_t frequency) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s || frequency < static_cast<int32_t>(WAV_MIN_RATE) || frequency > static_cast<int32_t>(WAV_MAX_RATE)) return 0;
  s->frequency = frequency;
  return 1;
}

// Without a set frequency this is the file's own rate; a group answers for its first clip.
int32_t t_sound_library::get_frequency(const char* name, int32_t* out) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s || !out || s->clips.empty()) return 0;
  *out = s->frequency ? s->frequency : static_cast<int32_t>(s->clips.front()->sample_rate);
  return 1;
}

// Voices under way follow the new position, since Gain reads it from the sound on each pass; only
// sounds created with SOUND_CREATE_3D are affected.
int32_t t_sound_library::set_position(const char* name, float x, float y, float z, int32_t) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return Refuse(text(name) + ": no such sound");
  s->position = {x, y, z};
  return 1;
}

int32_t t_sound_library::set_velocity(const char* name, float x, float y, float z, int32_t) {
  CatchUp();
  t_named_sound* s = Sound(name);
  if (!s) return Refuse(text(name) + ": no such sound");
  s->velocity = {x, y, z};
  return 1;
}

int32_t t_sound_library::set_listener_position(float x, float y, float z, int32_t) {
  CatchUp();
  m_listener = {x, y, z};
  return 1;
}

// Gain takes top x front as the right-hand direction: front (0,0,1) and top (0,1,0) give (1,0,0),
// so a sound at +x is heard on the right only. The lengths do not matter, but parallel vectors
// give no direction and so no panning.
int32_t t_sound_library::set_listener_orientation(float fx, float fy, float fz, float tx, float ty, float tz, int32_t) {
  CatchUp();
  m_front = {fx, fy, fz};
  m_top = {tx, ty, tz};
  return 1;
}

}  // namespace plat
