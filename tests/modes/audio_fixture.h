// Fixtures of the audio manager tests: a recording sound library root, fakes of the camera,
// timer, window and terrain, and an audio manager wired to them through a logging object
// manager.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_binding.h"
#include "audio/h_audioman.h"
#include "fake_ground.h"
#include "fakes.h"
#include "i_camera.h"
#include "i_landman.h"
#include "i_timer.h"
#include "i_window.h"
#include "net_fixture.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "temp_dir.h"

// Every call as "op(arg,arg,...)"; results come from the answers table (1 by default).
class t_fake_root final : public plat::t_sound_root {
 public:
  // Tests compare these texts literally, so a change to the recorded arguments or their formatting
  // changes the expected strings throughout the audio tests.
  std::vector<std::string> calls;
  // An entry stays in force until it is erased; 0 makes most operations look failed to the
  // manager.
  std::map<std::string, int32_t> answers;  // by operation name
  std::set<std::string> known;             // names find_sound knows
  // Kept apart from the answers table because it changes during a notification:
  // process_notification sets it to 2.
  int32_t voice_state = 4;                 // get_voice_state before process_notification
  std::string voice_name;                  // get_voice_info's name
  int32_t frequency = 22050;
  float music_volume = 80.0f;
  // Counts release calls, so tests can tell a root that is still held (0) from one let go once
  // (1).
  int released = 0;
  std::map<std::string, plat::t_loaded_sound> loaded;  // what find_loaded_sound answers, by file

  // The calls of one operation, in order.
  std::vector<std::string> Of(const std::string& op) const {
    std::vector<std::string> out;
    // The opening bracket is part of the comparison, so asking for "play" does not also return
    // play_music or play_group calls.
    for (const std::string& c : calls)
      if (c.compare(0, op.size() + 1, op + "(") == 0) out.push_back(c);
    return out;
  }
  size_t Count(const std::string& op) const { return Of(op).size(); }
  // Looks for the complete text with its arguments, unlike Of and Count, which go by the
  // operation.
  bool Has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  // Counts without freeing anything: the root is a member of the test fixture, not an object of
  // its own on the heap.
  void release() override { ++released, Rec("release"); }
  // The window is left out of the record, because its handle differs from run to run; the seven
  // numbers after it are kept.
  int32_t init(plat::t_window, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) override {
    return Rec("init", a, b, c, d, e, f, g);
  }
  int32_t set_folder(const char* f) override { return Rec("set_folder", f); }
  const char* get_error_text() override { return "fake error"; }
  int32_t load_music(const char* f, int32_t s) override { return Rec("load_music", f, s); }
  int32_t load_speech(const char* f, int32_t t, int32_t u) override { return Rec("load_speech", f, t, u); }
  int32_t play_music(const char* f, int32_t l) override { return Rec("play_music", f, l); }
  int32_t play_file(const char* f, int32_t u) override { return Rec("play_file", f, u); }
  int32_t speak(const char* f, int32_t u) override { return Rec("speak", f, u); }
  int32_t stop_music(const char* f) override { return Rec("stop_music", f); }
  int32_t stop_all_music() override { return Rec("stop_all_music"); }
  int32_t pause_music() override { return Rec("pause_music"); }
  int32_t set_music_volume(const char* f, float v) override { return Rec("set_music_volume", f, v); }
  int32_t set_stream_volume(float v, int32_t w) override { return Rec("set_stream_volume", v, w); }
  // The volume is the same for any file. Credits music reads it here and later sends it back as
  // the menu's volume.
  int32_t get_music_volume(const char* f, float* out) override {
    if (out) *out = music_volume;
    return Rec("get_music_volume", f);
  }
  // Answers from voice_state and not from the answers table, so an entry under this name has no
  // effect.
  int32_t get_voice_state(int32_t h, int32_t) override {
    Rec("get_voice_state", h);
    return voice_state;
  }
  // The result of Rec is dropped, because the default here is 2 and not 1.
  int32_t get_music_state(const char* f, int32_t u) override {
    Rec("get_music_state", f, u);
    return Answer("get_music_state", 2);
  }
  // Moves the voice on from the state the test set, so a manager that asks again after processing
  // sees 2.
  int32_t process_notification(int32_t h) override {
    voice_state = 2;
    return Rec("process_notification", h);
  }
  int32_t crossfade_music(const char* a, const char* b, int32_t ms, float s, int32_t m) override {
    return Rec("crossfade_music", a, b, ms, s, m);
  }
  // The speech tests send their window messages with this same number.
  uint32_t get_notify_message() override { return 0x8123; }
  // The returned record belongs to the fake, and its name points into voice_name. It is valid
  // until voice_name is changed, and a second call fills the same record again.
  const plat::t_voice_info* get_voice_info(int32_t h) override {
    Rec("get_voice_info", h);
    m_info.name = voice_name.c_str();
    return &m_info;
  }
  // The flags are recorded in hexadecimal and the reserved argument is left out, here and in the
  // two creating calls below.
  int32_t create_sound_2d(const char* f, int32_t id, uint32_t fl, plat::t_sound_reserved, float a, float b) override {
    return Rec("create_sound_2d", f, id, Hex(fl), a, b);
  }
  int32_t create_group(const char* n, int32_t id, int32_t u, uint32_t fl, plat::t_sound_reserved, float a,
                       float b) override {
    return Rec("create_group", n, id, u, Hex(fl), a, b);
  }
  int32_t create_sound(const char* f, int32_t id, int32_t u, uint32_t fl, plat::t_sound_reserved, float a,
                       float b) override {
    return Rec("create_sound", f, id, u, Hex(fl), a, b);
  }
  int32_t play(const char* n, int32_t l, int32_t f2, uint32_t v) override { return Rec("play", n, l, f2, v); }
  int32_t resume_all(int32_t u) override { return Rec("resume_all", u); }
  int32_t play_group(const char* n, int32_t l, int32_t f2, uint32_t v) override {
    return Rec("play_group", n, l, f2, v);
  }
  // Two of the seven arguments are not recorded, so the text has five fields, as in
  // fade_in(Birds.wav,3000,1,2,40).
  int32_t fade_in(const char* n, int32_t ms, int32_t l, int32_t, float s, int32_t, float v) override {
    return Rec("fade_in", n, ms, l, s, v);
  }
  int32_t stop(const char* n, int32_t a) override { return Rec("stop", n, a); }
  int32_t prepare(int32_t u) override { return Rec("prepare", u); }
  int32_t fade_out(const char* n, int32_t ms) override { return Rec("fade_out", n, ms); }
  int32_t stop_group(const char* n) override { return Rec("stop_group", n); }
  int32_t pause_all() override { return Rec("pause_all"); }
  int32_t is_playing(const char* n) override {
    Rec("is_playing", n);
    return Answer("is_playing", 0);
  }
  // Not playing by default, so impacts and patterns may start; a test sets 1 to keep a group busy.
  int32_t is_group_playing(const char* n) override {
    Rec("is_group_playing", n);
    return Answer("is_group_playing", 0);
  }
  int32_t set_master_volume(float v) override { return Rec("set_master_volume", v); }
  int32_t unregister_notify(int32_t h) override { return Rec("unregister_notify", h); }
  // The fixed handle 7 comes back in unregister_notify(7) and in the notifications the speech
  // tests send.
  int32_t register_notify(int32_t* h) override {
    if (h) *h = 7;
    return Rec("register_notify");
  }
  int32_t set_sound_level(const char* n, float v) override { return Rec("set_sound_level", n, v); }
  int32_t set_group_volume(const char* n, float v) override { return Rec("set_group_volume", n, v); }
  int32_t set_effects_volume(float v) override { return Rec("set_effects_volume", v); }
  int32_t set_frequency(const char* n, int32_t f) override { return Rec("set_frequency", n, f); }
  // Hands out the one frequency field whatever the name is; the result itself still comes from the
  // answers table.
  int32_t get_frequency(const char* n, int32_t* out) override {
    if (out) *out = frequency;
    return Rec("get_frequency", n);
  }
  // The result depends on the known set alone; an entry in the answers table is ignored.
  int32_t find_sound(const char* f, int32_t) override {
    Rec("find_sound", f);
    return known.count(f) ? 1 : 0;
  }
  // The last argument is not recorded, here and in the other calls that place or move sounds and
  // the listener.
  int32_t set_position(const char* n, float x, float y, float z, int32_t) override {
    return Rec("set_position", n, x, y, z);
  }
  int32_t set_group_position(const char* n, float x, float y, float z, int32_t) override {
    return Rec("set_group_position", n, x, y, z);
  }
  int32_t set_velocity(const char* n, float x, float y, float z, int32_t) override {
    return Rec("set_velocity", n, x, y, z);
  }
  int32_t set_group_velocity(const char* n, float x, float y, float z, int32_t) override {
    return Rec("set_group_velocity", n, x, y, z);
  }
  int32_t set_listener_position(float x, float y, float z, int32_t) override {
    return Rec("set_listener_position", x, y, z);
  }
  int32_t set_listener_orientation(float a, float b, float c, float d, float e, float f, int32_t) override {
    return Rec("set_listener_orientation", a, b, c, d, e, f);
  }
  int32_t is_eax_supported(const char* n) override {
    Rec("is_eax_supported", n);
    return Answer("is_eax_supported", 0);
  }
  // Records the size field the caller filled in, or 0 for a null pointer. The status is not
  // written, so the caller reads back its own values.
  int32_t query_status(plat::t_sound_status* status) override { return Rec("query_status", status ? status->size : 0); }
  int32_t load_sound(const char* f, int32_t flag) override { return Rec("load_sound", f, flag); }
  // A null name is looked up as an empty one, since a string cannot be built from null. The
  // pointer leads into the map and holds as long as that entry stays there.
  const plat::t_loaded_sound* find_loaded_sound(const char* f) override {
    Rec("find_loaded_sound", f);
    auto it = loaded.find(f ? f : "");
    return it == loaded.end() ? nullptr : &it->second;
  }
  int32_t unload_sound(const char* f) override { return Rec("unload_sound", f); }
  int32_t set_reverb(const plat::t_eax_preset* p) override { return Rec("set_reverb", p ? p->environment : 0u); }
  int32_t stop_all(int32_t at_once) override { return Rec("stop_all", at_once); }
  const char* played_files() override { return ""; }

 private:
  // Returns text, which Rec then takes over unchanged; a plain number would be printed in decimal.
  static std::string Hex(uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
  }
  // Joins the arguments with commas, stores the text and returns the table's answer for the
  // operation, or 1. Rec("stop", "Birds.wav", 1) stores stop(Birds.wav,1). Callers with another
  // default call Answer themselves afterwards.
  template <class... A>
  int32_t Rec(const std::string& op, A... args) {
    std::ostringstream s;
    s << op << "(";
    // Counts the arguments written so far, so that the comma is left out before the first.
    int n = 0;
    ((s << (n++ ? "," : "") << Arg(args)), ...);
    s << ")";
    calls.push_back(s.str());
    return Answer(op, 1);
  }
  // A null text is recorded as null, since writing a null pointer to a stream is not allowed.
  static std::string Arg(const char* v) { return v ? v : "null"; }
  static std::string Arg(const std::string& v) { return v; }
  // Uses the stream's default format with six significant digits: 80.0 gives 80, 12.5 stays 12.5
  // and a thousand million gives 1e+09. Expected texts have to be written in that form.
  template <class T>
  static std::string Arg(T v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  // The fallback is the answer without an entry: 1 from Rec, 0 for the playing queries, 2 for the
  // music state.
  int32_t Answer(const std::string& op, int32_t fallback) const {
    auto it = answers.find(op);
    return it == answers.end() ? fallback : it->second;
  }
  plat::t_voice_info m_info;
};

class t_fake_camera final : public i_camera {
 public:
  // The name is the one the manager's links ask for; with another name the link would not find the
  // camera.
  explicit t_fake_camera(i_objman* man) : i_camera(man, "i_camera:camera", 0) {}
  int32_t get_view(t_matrix* out) override {
    *out = view;
    return 0;
  }
  int32_t get_position(t_vec3* out, int32_t) override {
    *out = position;
    return 0;
  }
  // Sets both values without an entry in calls, so a test can tell it from set_position.
  void set_placement(const t_matrix& v, const t_vec3& p) override {
    view = v;
    position = p;
  }
  // The placing operations are recorded by name; set_position moves the camera.
  int32_t set_projection(float, float, float, float, h_object*) override { return Note("set_projection"); }
  int32_t get_matrix(t_matrix* out, int32_t) override {
    *out = view;
    return 0;
  }
  // The position must not be null. It becomes the current position, the last one set and a further
  // entry of placed.
  int32_t set_position(const t_vec3* p, h_object*) override {
    position = set_at = *p;
    placed.push_back(*p);
    return Note("set_position");
  }
  int32_t set_angles(const t_vec3*) override { return 0; }
  int32_t set_zoom(float zoom) override {
    zooms.push_back(zoom);
    return Note("set_zoom");
  }
  // A null matrix still counts as a call but adds nothing to targets, so the two lists can differ
  // in length.
  int32_t set_target(const t_matrix* m, h_object*) override {
    if (m) targets.push_back(*m);
    return Note("set_target");
  }
  int32_t apply() override { return Note("apply"); }
  int32_t attach(h_object*) override { return Note("attach"); }
  int32_t detach(int32_t request) override {
    detached.push_back(request);
    return Note("detach");
  }
  h_object* get_attached() override { return nullptr; }
  int32_t is_visible(const t_vec3*, float) override { return 0; }
  float distance_to(const t_vec3*) override { return 0.0f; }
  // Keeps the order of the operations across their kinds and reports success.
  int32_t Note(const char* call) {
    calls.push_back(call);
    return 0;
  }
  t_matrix view;
  t_vec3 position;
  t_vec3 set_at;               // the last set_position
  std::vector<t_vec3> placed;  // every set_position
  std::vector<float> zooms;
  std::vector<t_matrix> targets;
  std::vector<int32_t> detached;
  std::vector<std::string> calls;
};

class t_fake_timer final : public i_timer {
 public:
  // The clock stands still: time reaches the manager through the seconds of the ticks the test
  // sends.
  explicit t_fake_timer(i_objman* man) : i_timer(man, "i_timer:timer", 0) {}
  uint64_t get_ticks() override { return 0; }
  int32_t add_group(void*, const std::string* g) override {
    groups.push_back(g ? *g : "null");
    return 0;
  }
  void wait(uint64_t) override {}
  void mark(uint64_t*) override {}
  void elapsed(uint64_t*) override {}
  uint64_t get_frequency() override { return 1000000; }
  float get_speed() override { return 1; }
  float set_speed(float) override { return 1; }
  float set_frame_time(float seconds) override {
    frame_times.push_back(seconds);
    return 0;
  }
  int32_t tick(float) override { return 0; }
  double get_time() override { return 0; }
  std::vector<std::string> groups;
  std::vector<float> frame_times;  // every set_frame_time
};

class t_fake_window final : public i_window {
 public:
  explicit t_fake_window(i_objman* man) : i_window(man, "i_window:window", 0) {}
  // Returns the handle whether or not a group is named. It is null unless a test stores a real
  // window there before the manager asks for it.
  plat::t_window add_group(const std::string* g, void*) override {
    if (g) groups.push_back(*g);
    return handle;
  }
  void set_title(const char*) override {}
  // Keeps the message number alone; its two parameters are dropped and nothing is delivered.
  int32_t post(uint32_t message, uintptr_t, intptr_t) override {
    posted.push_back(message);
    return 0;
  }
  int32_t add_frame_group(const std::string*) override { return 0; }
  uint64_t get_frames() override { return 0; }
  double get_time() override { return 0; }
  const std::string& get_title() override { return title; }
  plat::t_window handle = nullptr;
  std::vector<std::string> groups;
  std::vector<uint32_t> posted;  // the messages posted to the window
  std::string title;
};

// The fake root that the binding's opener hands out, and the export that returns it.
inline t_fake_root*& FakeRootSlot() {
  // The export is a plain function and cannot capture the fixture's root, so it finds it through
  // this one pointer, which SetUp fills and TearDown clears.
  static t_fake_root* root = nullptr;
  return root;
}
inline plat::t_sound_root* FakeMakeObject(const uintptr_t*) { return FakeRootSlot(); }

// One stored pattern as the creation stream holds it.
inline void WritePattern(t_bin_writer& out, const t_sound_pattern& p, const std::string& name,
                         const std::string& comment = "") {
  // The order of these writes is the stored format and has to match what the manager reads. It is
  // not a copy of the structure.
  out.write_float(p.PosX);
  out.write_float(p.PosZ);
  out.write_u32(p.AbsolutePosition);
  out.write_float(p.Radius);
  // The name comes from the argument, not from the pattern's SoundName, so a test can store a text
  // longer than that field.
  out.write_string(name);
  out.write_u32(p.EAXEnvironment);
  out.write_u32(p.Sound3D);
  out.write_u32(p.Looped);
  out.write_float(p.Volume);
  out.write_float(p.MinDistance);
  out.write_float(p.MaxDistance);
  out.write_float(p.Time);
  out.write_float(p.LifeTime);
  out.write_float(p.Variance);
  out.write_string(comment);
}

// The creation stream of an audio manager: links, sound folder, period, priority, patterns,
// movement music index.
struct t_audio_stream {
  std::string sound_dir = "data\\sounds\\";
  float period = 1.0f;
  int32_t priority = -1;
  // Each pattern with the name to store for it; the name inside the pattern itself is not written.
  std::vector<std::pair<t_sound_pattern, std::string>> patterns;
  uint32_t stored_count = UINT32_MAX;  // the count word when not the number of patterns
  uint32_t move_index = 1;

  // With the default values this gives an empty table and index 1. The bytes are returned as a
  // copy, because the view ends with the local writer.
  std::string Bytes() const {
    t_bin_writer out;
    const char* links[] = {"i_timer:timer",           "i_camera:camera", "i_landman:landman",
                           "i_generprior:generprior", "i_env:env",       "i_window:window"};
    // Must equal the number of names in links, as the reader takes that many texts before the
    // sound folder.
    out.write_u32(6);
    for (const char* l : links) out.write_string(l);
    out.write_string(sound_dir);
    out.write_float(period);
    out.write_i32(priority);
    // The largest value stands for "not set"; another one is written as it is, even if it
    // disagrees with the patterns that follow.
    out.write_u32(stored_count == UINT32_MAX ? static_cast<uint32_t>(patterns.size()) : stored_count);
    for (const auto& [p, name] : patterns) WritePattern(out, p, name);
    // Stays last: the test of too many patterns takes off the final four bytes as the index.
    out.write_u32(move_index);
    return std::string(out.view());
  }
};

// An audio manager with its fakes, bound to a recording root.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The binding is shared by the whole process, so a root or a queue left from an earlier test
    // would show up in this one.
    audio::Binding() = audio::t_audio_binding{};
    FakeRootSlot() = &root;
    audio::Binding().opener = [](std::string*) { return &FakeMakeObject; };
    env = new t_fake_env(&man, &grids);
    env->params.effects_volume = 0.8f;
    env->params.music_volume = 0.6f;
    env->params.speech_volume = 0.7f;
    env->params.master_volume = 0.9f;
    // The last part, level01, is what the names of the task speech files are built from.
    env->params.level_path = "levels\\level01";
    env->level = &level;
    camera = new t_fake_camera(&man);
    timer = new t_fake_timer(&man);
    window = new t_fake_window(&man);
    ground = new t_fake_ground(&man);
    // Registered before a manager is made, so that its links can be looked up by name.
    for (h_object* o : std::initializer_list<h_object*>{env, camera, timer, window, ground}) man.Add(o);
  }

  void TearDown() override {
    // The manager goes first: while it ends it may still release the root and use the objects it
    // is linked to, which are deleted on the next line.
    audio_.reset();
    for (h_object* o : std::initializer_list<h_object*>{env, camera, timer, window, ground}) delete o;
    audio::Binding() = audio::t_audio_binding{};
    FakeRootSlot() = nullptr;
  }

  // Makes the audio manager (from a creation stream when given) and links it.
  h_audioman* Make(const std::string* stream = nullptr, bool link = true) {
    // When a manager already exists, the new one is built before the old one is destroyed, so for
    // a moment both are there. Tests that need a fresh binding reset audio_ first.
    audio_ = MakeManager(stream);
    if (link) audio_->Message(MSG_LINK, nullptr);
    return audio_.get();
  }

  std::unique_ptr<h_audioman> MakeManager(const std::string* stream, const std::string& instance = "audioman") {
    // The reader views the caller's bytes and ends with this function, so the manager has to take
    // what it needs while it is constructed. Without a stream the context carries no reader and
    // the manager starts from its defaults.
    t_bin_reader reader(stream ? std::string_view(*stream) : std::string_view());
    t_create_ctx ctx(instance, &man, nullptr, stream ? &reader : nullptr);
    return std::make_unique<h_audioman>(&ctx);
  }

  // One tick of the given seconds.
  void Tick(float seconds = 0.1f) {
    // The seconds travel as a float in the message's data; the manager's periods are measured by
    // them.
    t_msg_data tick = t_msg_data::Float(seconds);
    audio_->Message(MSG_TICK, &tick);
  }

  // Linked, sounds loaded, enabled and started: the state of a running mission.
  h_audioman* Running(const std::string* stream = nullptr) {
    // The order counts: the first tick loads, and the world starts in a tick after MSG_ENABLE. One
    // tick alone would leave the mission unstarted.
    Make(stream);
    Tick();  // loads the sounds
    audio_->Message(MSG_ENABLE, nullptr);
    Tick();  // volumes, patterns placed, movement music
    // Drops the calls of loading and starting, so a test sees what it causes itself.
    root.calls.clear();
    return audio_.get();
  }

  t_log_objman man;
  t_grid_store grids;
  h_pdfile level;
  t_fake_env* env = nullptr;
  t_fake_camera* camera = nullptr;
  t_fake_timer* timer = nullptr;
  t_fake_window* window = nullptr;
  t_fake_ground* ground = nullptr;
  // Declared before audio_, so it is destroyed after it and outlives the manager's last calls.
  t_fake_root root;
  std::unique_ptr<h_audioman> audio_;
};
