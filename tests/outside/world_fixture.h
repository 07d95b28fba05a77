// Shared fixtures of the outside tests: a world made of the outside stand-ins and the probe
// module, objects created with creation streams written here.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "h_objman.h"
#include "i_env.h"
#include "streams.h"
#include "t_bin_reader.h"
#include "temp_dir.h"

// A creation stream: link names first, then parameters, as the classes read them.
class t_stream_builder {
 public:
  explicit t_stream_builder(const std::vector<std::string>& links = {}) {
    WriteDword(m_out, static_cast<uint32_t>(links.size()));
    for (const std::string& l : links) WriteString(m_out, l);
  }
  t_stream_builder& Dword(uint32_t v) {
    WriteDword(m_out, v);
    return *this;
  }
  t_stream_builder& Float(float v) {
    WriteFloat(m_out, v);
    return *this;
  }
  t_stream_builder& String(const std::string& v) {
    WriteString(m_out, v);
    return *this;
  }
  std::string Bytes() const { return m_out.str(); }

 private:
  std::ostringstream m_out;
};

// A bin folder with the real outside module and the probe module.
inline std::string MakeWorldBin() {
  std::string bin = test_support::make_temp_dir("bin");
  test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", bin + "/outside.so");
  test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/worldprobe.so", bin + "/worldprobe.so");
  return bin;
}

// Creates an object from a spec and, when given, the bytes of its creation stream.
inline h_object* CreateWith(i_objman& man, const std::string& spec, const std::string* bytes = nullptr) {
  t_bin_reader reader(bytes ? std::string_view(*bytes) : std::string_view());
  t_msg_create c(spec, nullptr, bytes ? &reader : nullptr, 1);
  if (man.Message(MSG_CREATE, &c) != 0) return nullptr;
  return c.created;
}

inline h_object* CreateWith(i_objman& man, const std::string& spec, const t_stream_builder& b) {
  std::string bytes = b.Bytes();
  return CreateWith(man, spec, &bytes);
}

// The environment object with the given settings file, its level folder set through its edit
// record as the editor sets it; null when it is not made or refuses the record.
inline i_env* CreateEnv(i_objman& man, const std::string& settings, const std::string& level_dir) {
  i_env* env = dynamic_cast<i_env*>(CreateWith(man, "i_env:env", t_stream_builder({"i_timer:timer"}).String(settings)));
  if (!env) return nullptr;
  t_msg_env edit;
  if (env->Message(MSG_GET_EDIT, &edit) != 0) return nullptr;
  edit.level_dir = level_dir;
  if (env->Message(MSG_SET_EDIT, &edit) != 0) return nullptr;
  return env;
}

template <class T>
T* Find(i_objman& man, const std::string& name) {
  h_object* o = nullptr;
  if (man.FindObject(name, &o) != 0) return nullptr;
  return dynamic_cast<T*>(o);
}

// Parameters of a probe object (see the probe module).
struct t_probe_params {
  std::vector<int32_t> priorities;
  std::string phys_group = "-";
  std::string timer_group = "-";
  std::string window_group = "-";
  std::string frame_group = "-";
  int32_t answer = 0;
  bool answers = false;
  uint32_t close_after = 0;
  std::string log_file;
  std::string render_group = "-";

  t_stream_builder Stream() const {
    t_stream_builder b({"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer", "i_window:window"});
    b.Dword(static_cast<uint32_t>(priorities.size()));
    for (int32_t p : priorities) b.Dword(static_cast<uint32_t>(p));
    b.String(phys_group).String(timer_group).String(window_group).String(frame_group);
    b.Dword(static_cast<uint32_t>(answer))
        .Dword(answers ? 1 : 0)
        .Dword(close_after)
        .String(log_file)
        .String(render_group);
    return b;
  }
};

// Parameters of the window: step, frame limit, seconds limit, real-time flag, title.
inline t_stream_builder WindowStream(float step, uint32_t frames, float seconds, bool real_time = false) {
  t_stream_builder b({"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer"});
  b.Float(step).Dword(frames).Float(seconds).Dword(real_time ? 1 : 0).String("world");
  return b;
}

// Parameters of the renderer: width, height, picture format, snapshot path, the folder of the
// frame pictures and their period in frames.
inline t_stream_builder RendererStream(uint32_t width, uint32_t height, uint32_t picture_format = 0,
                                       const std::string& snapshot = "", const std::string& frame_folder = "",
                                       uint32_t frame_period = 0) {
  t_stream_builder b({"i_window:window"});
  b.Dword(width).Dword(height).Dword(picture_format).String(snapshot).String(frame_folder).Dword(frame_period);
  return b;
}

// The outside services of a world: schedulers, timer and random service with default streams.
inline void CreateServices(i_objman& man, float physics_step = 0.025f) {
  CreateWith(man, "i_generprior:generprior");
  CreateWith(man, "i_physprior:physprior", t_stream_builder().Float(physics_step));
  CreateWith(man, "i_timer:timer");
  CreateWith(man, "i_random:random");
}
