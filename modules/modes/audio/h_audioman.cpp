/*
 * Plays the sound of one world through the library root shared in audio::Binding(). get_device
 * creates or joins the root, and ShutDown gives up this manager's hold on it. Ticks drive the
 * rest: the first one with a device loads the files, a later one after MSG_ENABLE starts the
 * world, and from then on the listener follows the camera while a slower ambient clock picks the
 * fight or movement music and schedules the patterns. set_music_state moves between menu, mission
 * and result music, and mission_music in the binding remembers what to return to. Methods that use
 * Root() instead of get_device() do nothing useful until a root exists.
 */
#include "h_audioman.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "audio_binding.h"
#include "audio_tables.h"
#include "h_factory.h"
#include "h_pdfile.h"
#include "h_prop_dialog.h"
#include "h_unit.h"
#include "i_camera.h"
#include "i_env.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "i_objman.h"
#include "i_timer.h"
#include "i_window.h"
#include "kernel.h"
#include "notice.h"
#include "t_field_list.h"

namespace {

h_object* CreateAudioman(t_create_ctx* ctx) { return new h_audioman(ctx); }

// Sound kinds read from the level parameter file, at most.
constexpr size_t MAX_KINDS = 10;
// Seconds the fight music holds after the last fire.
constexpr float FIGHT_HOLD = 10.0f;

// Serves both as the start value of each parsed kind and as the object Kind() can return by
// reference when the list is empty, so it must outlive every manager.
const t_sound_kind DEFAULT_KIND{};

std::string MovementMusic(uint32_t index) { return "Move" + std::to_string(index) + ".wav"; }

}  // namespace

REGISTER_CLASS("i_audioman", CreateAudioman);

h_audioman::h_audioman(t_create_ctx* ctx) : i_audioman(ctx->objman, "i_audioman:" + ctx->instance, OF_CACHED) {
  // Nothing of the library is touched here: the binding belongs to the managers that hold it.
  SetDefaults();
  LoadFields(ctx);
  // LoadFields may have replaced the index set by SetDefaults, so the file name derived from it is
  // made again: index 2 gives "Move2.wav".
  m_movement_music = MovementMusic(m_move_music_index);
  const t_link links[] = {
      Link(m_timer_name, &m_timer, LF_CRITICAL), Link(m_camera_name, &m_camera, LF_CRITICAL),
      Link(m_landman_name, &m_landman),          Link(m_generprior_name, &m_generprior),
      Link(m_env_name, &m_env, LF_CRITICAL),     Link(m_window_name, &m_window, LF_CRITICAL),
  };
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_EDIT, Handler(&h_audioman::OnEdit), 0},        {MSG_DEFAULTS, Handler(&h_audioman::OnDefaults), 0},
      {MSG_LINK, Handler(&h_audioman::OnLink), 0},        {MSG_TICK, Handler(&h_audioman::OnTick), 0},
      {MSG_ENABLE, Handler(&h_audioman::OnEnable), 0},    {MSG_GET_EDIT, Handler(&h_audioman::OnGetEdit), 0},
      {MSG_SET_EDIT, Handler(&h_audioman::OnSetEdit), 0}, {MSG_WINDOW, Handler(&h_audioman::OnWindow), 0},
  };
  AddHandlers(table, std::size(table));
}

// Without this the binding would keep the address of a dead manager among its holders, and the
// library would never be let go.
h_audioman::~h_audioman() { ShutDown(); }

// Runs both in the constructor, before the stored fields are read, and on MSG_DEFAULTS. Setting
// the two pending flags makes the next ticks load the files and start the world again.
void h_audioman::SetDefaults() {
  m_sound_dir = "data\\sounds\\";
  m_recalc_period = 1.0f;
  m_gen_priority = -1;
  m_move_music_index = 1;
  m_movement_music = MovementMusic(1);
  m_reload_pending = true;
  m_start_pending = true;
  m_restart = false;
  m_near = -1;
}

// The movement music's file name is not a field: it follows from the index, and whoever changes
// the index has to rebuild it.
void h_audioman::DescribeFields(t_field_list& f) {
  f.links({&m_timer_name, &m_camera_name, &m_landman_name, &m_generprior_name, &m_env_name, &m_window_name})
      .str("Sound directory", m_sound_dir)
      .f32("Ambient recalc period", m_recalc_period)
      .i32("Generation's priority", m_gen_priority)
      .custom(
          "patterns", [this](t_bin_reader& in) { ReadPatterns(in); }, [this](t_bin_writer& out) { WritePatterns(out); })
      .u32("Move music index", m_move_music_index)
      .range(1, 2, 1);
}

int32_t h_audioman::OnEdit(t_msg* msg) {
  // The dialog edits a signed integer while the field is unsigned, so it works on a copy. On the
  // way back anything but 2 becomes 1, which keeps the index within the two values the field
  // allows.
  int32_t index = static_cast<int32_t>(m_move_music_index);
  t_prop_item items[] = {
      {PT_STRING, &m_sound_dir, "Sound directory"},
      {PT_FLOAT, &m_recalc_period, "Ambient recalc period", PF_RANGE, 0.0f, 10000.0f},
      {PT_INT, &m_gen_priority, "Generation's priority"},
      {PT_INT, &index, "Move music index", PF_RANGE, 1.0f, 2.0f},
  };
  const int32_t result = EditProperties(this, msg, items, std::size(items));
  m_move_music_index = index == 2 ? 2u : 1u;
  m_movement_music = MovementMusic(m_move_music_index);
  return result;
}

int32_t h_audioman::OnDefaults(t_msg*) {
  SetDefaults();
  return 0;
}

int32_t h_audioman::OnLink(t_msg*) {
  // The timer and the window fill in their group names here, so each add_group call has to come
  // before the AddToGroup that uses the name.
  if (m_timer) m_timer->add_group(nullptr, &m_timer_group);
  if (m_owner) m_owner->AddToGroup(this, m_timer_group.c_str());
  if (m_window) m_window->add_group(&m_window_group, nullptr);
  if (m_owner) m_owner->AddToGroup(this, m_window_group.c_str());
  if (m_generprior) m_generprior->add(&GetName(), m_gen_priority);
  ReadKinds();
  return 0;
}

// The block named after the object in the level parameter file, its block "patterns": one kind
// per statement ("volume, min distance, max distance, reserved, 3D").
void h_audioman::ReadKinds() {
  h_pdfile* pd = m_env ? m_env->get_level_params(0) : nullptr;
  t_pd_handle block, patterns;
  if (pd && pd->FindBlock(GetName(), nullptr, &block) && pd->FindBlock("patterns", &*block, &patterns)) {
    std::vector<std::string> lines;
    pd->ReadStatements(&*patterns, &lines);
    // Statements beyond the tenth are dropped; the kinds keep the order of the file because Kind()
    // finds them by position.
    if (lines.size() > MAX_KINDS) lines.resize(MAX_KINDS);
    for (const std::string& line : lines) {
      t_sound_kind k = DEFAULT_KIND;
      pd->Scan(line, "c4u", &k.volume, &k.min_distance, &k.max_distance, &k.reserved, &k.is_3d);
      m_kinds.push_back(k);
    }
  }
  // Leaves at least one kind in the list, so the fallback to kind 0 has something to return even
  // when the file or its block is absent.
  if (m_kinds.empty()) m_kinds.push_back(DEFAULT_KIND);
}

// The cast turns a negative index into a huge one, so -1 becomes 4294967295 and fails the same
// test as an index past the end; both give kind 0.
const t_sound_kind& h_audioman::Kind(int32_t index) const {
  if (m_kinds.empty()) return DEFAULT_KIND;
  const uint32_t i = static_cast<uint32_t>(index);
  return i < m_kinds.size() ? m_kinds[i] : m_kinds[0];
}

// Null without an environment or without its parameters; the callers test for it and fall back to
// defaults.
const t_env_params* h_audioman::Params() const { return m_env ? m_env->get_params() : nullptr; }

// Without a world the view counts as on.
uint32_t h_audioman::ViewFlag() const {
  const t_env_world* w = m_env ? m_env->get_world() : nullptr;
  return w ? w->view_flag : 1;
}

// Missing parameters mean that music is allowed.
bool h_audioman::MusicOff() const {
  const t_env_params* p = Params();
  return p && p->music_off != 0;
}

// A flat sound gets 0x80 alone. A 3D one gets 0x60090 with hardware sound and 0x20098 without it
// or without parameters.
uint32_t h_audioman::CreateFlags(bool is_3d) const {
  const t_env_params* p = Params();
  uint32_t flags = 0x80;
  if (is_3d) flags |= 0x20010u | (p && p->hardware_sound ? 0x40000u : 0x08u);
  return flags;
}

uint32_t h_audioman::VoiceFlags() const {
  const t_env_params* p = Params();
  return p && p->hardware_sound ? 0x10u : 0u;
}

// Returns the shared root without creating it or becoming a holder, even when another manager took
// it. Use get_device() where the manager must keep the root alive.
plat::t_sound_root* h_audioman::Root() const { return audio::Binding().root; }

// Call it straight after the failing library call, since the text is whatever error the root
// reports at that moment.
void h_audioman::LogFailure(const std::string& what) {
  plat::t_sound_root* root = Root();
  const char* text = root ? root->get_error_text() : nullptr;
  Log(what + (text ? text : ""));
}

// The root keeps one current folder, which the loads that follow use. Each loading step therefore
// selects its own first, and an empty sub selects the sound folder itself.
bool h_audioman::Folder(const char* sub) {
  plat::t_sound_root* root = Root();
  return root && root->set_folder((m_sound_dir + sub).c_str()) != 0;
}

// ---- binding ---------------------------------------------------------------------------------

plat::t_sound_root* h_audioman::get_device() {
  // Switched-off sound gives null even when another manager already has a root. Failures to load,
  // create or initialise throw m_failure instead, so null means "no sound wanted" and not
  // "broken".
  const t_env_params* p = Params();
  if (!p || p->sound_off) return nullptr;
  audio::t_audio_binding& b = audio::Binding();
  if (b.root) {
    // The holders are a set, so calling this on every tick still counts the manager once and a
    // single LetGo releases it.
    b.holders.insert(this);
    return b.root;
  }
  std::string error;
  plat::t_sound_make_object make = audio::OpenLibrary(&error);
  if (!make) {
    Log("sound library: " + error);
    throw m_failure;
  }
  const uintptr_t self = reinterpret_cast<uintptr_t>(this);
  b.root = make(&self);
  if (!b.root) throw m_failure;
  plat::t_window window = m_window ? m_window->add_group(nullptr, nullptr) : nullptr;
  // This manager is not a holder yet, so LetGo would not clean up after a failed init; the branch
  // has to release the root itself.
  if (!b.root->init(window, 1, 2, 44100, 16, 500, 1, 0)) {
    // The root is let go, so that a later call tries again.
    Log(std::string("sound library: ") + b.root->get_error_text());
    b.root->release();
    b.root = nullptr;
    throw m_failure;
  }
  // OnWindow recognises the end of a phrase by this message number, and LetGo needs the handle to
  // end the notification.
  b.notify_message = b.root->get_notify_message();
  b.notify_handle = 0;
  b.root->register_notify(&b.notify_handle);
  b.holders.insert(this);
  // Units load their sounds as they link, before the first tick loads the vocabulary: a new root
  // starts in the sound folder, so that their files are found there and not in the current one.
  Folder("");
  return b.root;
}

void h_audioman::ShutDown() {
  audio::t_audio_binding& b = audio::Binding();
  // Makes a second call harmless: after WM_CLOSE has shut the sound down, the destructor comes
  // through here again and finds nothing to do.
  if (!b.holders.count(this)) return;
  // The last holder says what the world made heard before the library goes.
  if (b.holders.size() == 1 && b.root) Log(std::string("played: ") + b.root->played_files());
  audio::LetGo(this);
  m_patterns.clear();
  m_pauses.clear();
}

// ---- loading ---------------------------------------------------------------------------------

void h_audioman::LoadSounds() {
  // The speech, fight and credits state is reset before the root is tested, so nothing of an
  // earlier world carries over into this one.
  audio::ClearSpeech();
  m_fight_timer = 0.0f;
  audio::Binding().credits_volume = 0.0f;
  // Takes the fourth kind when the file defines at least four, otherwise the first.
  m_kind3_volume = Kind(m_kinds.size() >= 4 ? 3 : 0).volume;
  plat::t_sound_root* root = Root();
  if (!root) return;

  root->stop_all_music();
  const bool music_folder = Folder(audio::MUSIC_FOLDER);
  // A run without the music the user expects says why; the menus' other music is optional.
  if (!music_folder && !MusicOff()) {
    const std::string folder = plat::native_path(m_sound_dir + audio::MUSIC_FOLDER);
    std::error_code ec;
    core::Notice("the music folder " + folder + " cannot be used (" +
                 (std::filesystem::is_directory(folder, ec) ? "the sound library refused it" : "no such folder") +
                 "): no music is played");
  }
  if (music_folder && !MusicOff()) {
    std::vector<std::string> files;
    // A mission loads seven files, the five listed here and the two menu ones; any other state
    // loads just those two.
    if (m_music_state == MUS_MISSION)
      files = {m_movement_music, audio::MUSIC_FIGHT, audio::MUSIC_WIN, audio::MUSIC_FAILED, audio::MUSIC_BRIEFING};
    else
      Log("loading music for menu:");
    files.push_back(audio::MUSIC_MENU);
    files.push_back(audio::MUSIC_CREDITS);
    try {
      // A file that fails to load is logged and the loop goes on to the next. An exception ends
      // the music loading, but speech and the rest are still loaded.
      for (const std::string& f : files)
        if (!root->load_music(f.c_str(), 1)) {
          LogFailure("try load media " + f + " ");
          if (m_music_state == MUS_MISSION && f == m_movement_music)
            core::Notice("the level's music " + plat::native_path(m_sound_dir + audio::MUSIC_FOLDER + f) +
                         " cannot be loaded (" + root->get_error_text() + ")");
        }
    } catch (...) {
      Log("unable to load media!");
    }
  }

  if (Folder(audio::SPEECH_FOLDER)) {
    for (int32_t i = 0; i < audio::SPEECH_PHRASES; ++i) {
      // The index stays within the table, so phrase is never null and can be joined to a string;
      // the empty phrases pass through here as well.
      const char* phrase = audio::SpeechPhrase(i);
      Log(std::string("load ") + phrase);
      root->load_speech(phrase, 0, 0);
      Log("sucess!");
    }
  }

  if (Folder(audio::TASKS_FOLDER) && m_music_state == MUS_MISSION) {
    const t_env_params* p = Params();
    const std::string& path = p ? p->level_path : std::string();
    const size_t at = path.find("levels\\");
    if (at != std::string::npos) {
      // Skips the seven characters of the search text: a path ending in "levels\m01" gives the
      // level "m01", the prefix "m01_" and the load pattern "m01*".
      const std::string level = path.substr(at + 7);
      audio::Binding().task_prefix = level + "_";
      Log("loading tasks...");
      root->load_speech((level + "*").c_str(), 1, 0);
    }
  }

  // The steps above left the root in a sub-folder, so it goes back to the sound folder before the
  // patterns and the vocabulary are created.
  if (!Folder("")) return;
  root->prepare(1);
  if (m_music_state == MUS_MISSION) CreatePatterns();
  CreateVocabulary();
}

// The first tick after MSG_ENABLE: volumes, 3D patterns on the ground, the movement music.
void h_audioman::StartWorld() {
  GatherAndSetVolume(this);
  // Cleared before the early return below, so a world without music is also started just once.
  m_start_pending = false;
  // Comes before the music test because the patterns have to be placed whether or not music is
  // switched on.
  PlacePatterns();
  plat::t_sound_root* root = Root();
  if (!root || MusicOff()) return;
  if (!root->play_music(m_movement_music.c_str(), 1)) LogFailure("");
  // set_music_state plays this name when the player returns from the in-game menu, and
  // AmbientUpdate changes it with each crossfade.
  audio::Binding().mission_music = m_movement_music;
  // The fight music is started at volume 0 and stopped at once, so none of it is heard before
  // AmbientUpdate fades it in.
  root->set_music_volume(audio::MUSIC_FIGHT, 0.0f);
  if (!root->play_music(audio::MUSIC_FIGHT, 0)) LogFailure("");
  root->stop_music(audio::MUSIC_FIGHT);
}

// ---- ticks -----------------------------------------------------------------------------------

int32_t h_audioman::OnTick(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  const float elapsed = data ? data->GetFloat(0) : 0.0f;
  // Asked for on every tick, so the manager takes the root as soon as sound is allowed and does
  // nothing while it is off.
  if (!get_device()) return 0;
  // Loading and starting exclude each other within a tick: StartWorld needs the loaded files and
  // runs on the next tick at the earliest.
  if (m_reload_pending) {
    m_reload_pending = false;
    LoadSounds();
  } else if (m_enabled && m_start_pending) {
    StartWorld();
  }
  UpdateListener();
  // Outside a mission the clocks below stand still, so a pause in the menu does not use up the
  // fight music's hold time.
  if (m_music_state != MUS_MISSION) return 0;
  // One NaN added to a clock would stay there and make every later comparison false, so such a
  // tick is left out.
  if (std::isfinite(elapsed)) {
    m_ambient_clock += elapsed;
    if (m_fight_timer > 0.0f) m_fight_timer -= elapsed;
  }
  // With a period of 1.0 and ticks of 0.25 the fourth tick reaches exactly 1.0 and does not pass;
  // the fifth, at 1.25, does. The clock then restarts from 0.
  if (m_enabled && m_ambient_clock > m_recalc_period) {
    m_ambient_clock = 0.0f;
    t_vec3 listener;
    if (m_camera) m_camera->get_position(&listener, 0);
    AmbientUpdate(listener, m_recalc_period);
  }
  return 0;
}

void h_audioman::UpdateListener() {
  plat::t_sound_root* root = Root();
  if (!root || !m_camera) return;
  t_vec3 position;
  t_matrix view, inverse;
  m_camera->get_position(&position, 0);
  m_camera->get_view(&view);
  // The view matrix leads from world to camera, so its inverse turns the camera's own forward (0,
  // 0, 1) and up (0, 1, 0) into world directions. A matrix that cannot be inverted leaves these
  // axes unchanged.
  if (!matrix_inverse(&inverse, nullptr, &view)) matrix_identity(&inverse);
  root->set_listener_position(position.x, position.y, position.z, 0);
  const t_vec3 front = vec3_transform_normal(t_vec3(0, 0, 1), inverse);
  const t_vec3 top = vec3_transform_normal(t_vec3(0, 1, 0), inverse);
  root->set_listener_orientation(front.x, front.y, front.z, top.x, top.y, top.z, 0);
}

void h_audioman::AmbientUpdate(const t_vec3& listener, float period) {
  plat::t_sound_root* root = Root();
  if (!root) return;
  const t_env_world* world = m_env ? m_env->get_world() : nullptr;
  if (!MusicOff() && world && world->player_unit) {
    audio::t_audio_binding& b = audio::Binding();
    // Adding zero leaves the activity as it is and only reads its value.
    const float fire = world->player_unit->add_fire_activity(0.0f);
    if (fire > 0.1f) {
      // Each update that still sees fire sets the hold back to 10 seconds, so short breaks in the
      // shooting do not switch the music to and fro.
      m_fight_timer = FIGHT_HOLD;
      if (root->get_music_state(audio::MUSIC_FIGHT, 1) != 4) {
        root->crossfade_music(m_movement_music.c_str(), audio::MUSIC_FIGHT, 3000, 10.0f, 0);
        b.mission_music = audio::MUSIC_FIGHT;
      }
    } else if (m_fight_timer < 0.0f) {
      if (root->get_music_state(m_movement_music.c_str(), 1) != 4) {
        root->crossfade_music(audio::MUSIC_FIGHT, m_movement_music.c_str(), 5000, 1.0f, 1);
        b.mission_music = m_movement_music;
      }
      // Zero means that no fight is running out. OnTick lowers the timer only while it is
      // positive, so a hold that ran down to -0.2 waits there for this branch, and resetting it
      // keeps the branch from running again.
      m_fight_timer = 0.0f;
    }
  }
  // The patterns are scheduled even when music is off or there is no player unit.
  SchedulePatterns(listener, period);
}

int32_t h_audioman::OnEnable(t_msg*) {
  // Only notes the event; the work is left to StartWorld in a later tick, when the files have been
  // loaded.
  m_enabled = 1;
  return 0;
}

int32_t h_audioman::OnWindow(t_msg* msg) {
  auto* w = AsRecord<t_msg_window>(msg);
  // Without a root notify_message is 0, so leaving here also keeps a window message numbered 0
  // from passing for the end of a phrase.
  if (!w || !Root()) return 0;
  if (w->message == plat::WM_CLOSE) {
    ShutDown();
  } else if (w->message == audio::Binding().notify_message) {
    OnSpeechEnd(w->lparam);
  }
  return 0;
}

// ---- volumes ---------------------------------------------------------------------------------

int32_t h_audioman::set_volume(float value, uint32_t channel) {
  // May create the root, and so may throw. The result is 0 for success and for an unknown channel,
  // 1 when there is no device or the library refuses the value.
  plat::t_sound_root* root = get_device();
  if (!root) return 1;
  // clamp would let NaN through, so it is replaced first. The library takes percent: 0.75 becomes
  // 75 and 1.5 is cut to 100.
  const float v = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f) * 100.0f;
  int32_t done = 1;
  switch (channel) {
    case VOL_MUSIC: done = root->set_stream_volume(v, 1); break;
    case VOL_SPEECH: done = root->set_stream_volume(v, 0); break;
    case VOL_EFFECTS: done = root->set_effects_volume(v); break;
    case VOL_MASTER: done = root->set_master_volume(v); break;
    default: return 0;
  }
  return done ? 0 : 1;
}

int32_t h_audioman::GatherAndSetVolume(i_audioman* source) {
  // The volumes come from the source's environment, which may belong to another manager. A null
  // source or one of another class changes nothing.
  auto* from = dynamic_cast<h_audioman*>(source);
  const t_env_params* p = from ? from->Params() : nullptr;
  if (!p) return 0;
  m_music_volume = p->music_volume;
  m_speech_volume = p->speech_volume;
  m_master_volume = p->master_volume;
  m_effects_volume = p->effects_volume;
  m_effects100 = m_effects_volume * 100.0f;
  // The members are already updated at this point, so the volumes are remembered even without a
  // root to apply them to.
  plat::t_sound_root* root = Root();
  if (!root) return 0;
  root->set_stream_volume(m_music_volume * 100.0f, 1);
  root->set_stream_volume(m_speech_volume * 100.0f, 0);
  root->set_master_volume(m_master_volume * 100.0f);
  root->set_effects_volume(m_effects100);
  Log("\n---\nGatherAndSetVolume()\n----");
  return 0;
}

// ---- music -----------------------------------------------------------------------------------

int32_t h_audioman::set_music_state(uint32_t state, int32_t quiet) {
  plat::t_sound_root* root = Root();
  if (!root) return 1;
  // Asking for the current state again must not restart its music.
  if (state == m_music_state) return 0;
  audio::t_audio_binding& b = audio::Binding();
  const uint32_t old = m_music_state;
  if (old == MUS_MISSION || old == MUS_WIN || old == MUS_FAILED) {
    // On a win or a failure the other sounds play on and only the music is paused; any other way
    // out of these states silences everything.
    if (state != MUS_WIN && state != MUS_FAILED) root->pause_all();
    root->pause_music();
  } else if (old == MUS_MENU || old == MUS_BRIEFING || old > MUS_SILENT) {
    root->stop_all_music();
  } else if (old == MUS_INGAME_MENU && state == MUS_MISSION && !b.mission_music.empty()) {
    // Back from the in-game menu the pause is undone: the briefing music gives way to the
    // remembered mission music, be it movement or fight, the current phrase is spoken and the
    // paused sounds go on.
    if (!MusicOff()) {
      root->stop_music(audio::MUSIC_BRIEFING);
      root->play_music(b.mission_music.c_str(), 1);
    }
    SpeakCurrent();
    root->resume_all(0);
    m_near = -1;
    if (ViewFlag()) RestartConstantPatterns();
  }
  m_music_state = state;
  // A quiet change still leaves the old state as above, but starts no new music.
  if (quiet) return 0;
  const char* music = nullptr;
  int32_t loop = 1;
  switch (state) {
    case MUS_MENU:
      // The volumes are read again first, so the menu music starts at the current settings.
      // MUS_MISSION has no case here: its music comes from StartWorld or from the return branch
      // above.
      GatherAndSetVolume(this);
      music = audio::MUSIC_MENU;
      break;
    case MUS_INGAME_MENU: music = audio::MUSIC_BRIEFING; break;
    case MUS_WIN: music = audio::MUSIC_WIN, loop = 0; break;
    case MUS_FAILED: music = audio::MUSIC_FAILED, loop = 0; break;
    case MUS_BRIEFING: music = audio::MUSIC_BRIEFING; break;
    default: break;
  }
  if (music && !MusicOff()) root->play_music(music, loop);
  return 0;
}

int32_t h_audioman::set_credits_music(int32_t on) {
  plat::t_sound_root* root = Root();
  if (!root || MusicOff()) return 0;
  audio::t_audio_binding& b = audio::Binding();
  if (on) {
    // The saved volume doubles as the "credits are on" mark, with 0 for off. A second call with on
    // set is ignored, since it would save the lowered volume as the original: 55 is lowered to 50,
    // and switching off must restore 55.
    if (b.credits_volume == 0.0f) {
      root->get_music_volume(audio::MUSIC_MENU, &b.credits_volume);
      root->set_music_volume(audio::MUSIC_MENU, b.credits_volume / 1.1f);
      root->play_music(audio::MUSIC_CREDITS, 1);
    }
  } else if (b.credits_volume != 0.0f) {
    root->stop_music(audio::MUSIC_CREDITS);
    root->set_music_volume(audio::MUSIC_MENU, b.credits_volume);
    b.credits_volume = 0.0f;
  }
  return 0;
}
