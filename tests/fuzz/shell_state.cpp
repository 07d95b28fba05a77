// The impact sounds of the shell service arrive from other players: replaying any bytes through
// its MSG_UNPACK_STATE and the next tick must end without crash or overrun, and only plain file
// names (no path, drive, parent reference or control byte) may reach the sound loader.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "h_factory.h"
#include "h_objman.h"
#include "i_audioman.h"
#include "notice.h"
#include "quiet_audioman.h"
#include "scratch.h"
#include "t_state_buffer.h"
#include "world_objects.h"

namespace {

// An object that only answers to its name: the links the service resolves.
using test_support::t_named;

// A sound service that refuses to load anything but a plain file name by aborting.
class t_checking_audioman final : public test_support::t_quiet_audioman {
 public:
  explicit t_checking_audioman(i_objman* man) : t_quiet_audioman(man) {}
  t_sound_key load_sound(const std::string* name, uint32_t, int32_t) override {
    if (name->empty() || name->size() > 255 || name->find("..") != std::string::npos) std::abort();
    for (unsigned char c : *name)
      if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') std::abort();
    return &*m_keys.insert(m_keys.end(), *name);
  }
  int32_t play_sound(t_sound_key, const t_vec3*, const t_vec3*, uint32_t, float) override { return 0; }

 private:
  std::list<std::string> m_keys;
};

// The service in a replaying world, linked to placeholders and the checking sound service.
h_object* Service() {
  static h_object* service = [] {
    // The manager writes build.txt into the current folder: keep that out of the way.
    const std::string dir = ScratchFolder("fuzzshell");
    if (chdir(dir.c_str()) != 0) {}
    core::SetNotices(false);
    auto* man = new h_objman("", dir);
    for (const char* name : {"i_landman:landman", "i_matman:matman", "i_meshman:meshman", "i_camera:camera",
                             "i_timer:timer", "i_weapons:weapons", "i_explgen:explgen", "i_meshtech:meshtech",
                             "i_coldet:coldet", "i_physprior:physprior", "i_buildingseff:buildingseff",
                             "i_explman:explman", "i_env:env", "i_tracerseff:tracerseff", "i_random:random"})
      man->AddToGroup(new t_named(man, name), nullptr);
    man->AddToGroup(new t_checking_audioman(man), nullptr);
    t_create_ctx ctx("shellphys", man, nullptr, nullptr);
    h_object* o = GetFactory()->Create("i_shellphys", &ctx);
    man->AddToGroup(o, nullptr);
    o->Message(MSG_LINK, nullptr);
    t_msg_data mode = t_msg_data::One(1);
    o->Message(MSG_SET_MODE, &mode);
    t_msg_data tick = t_msg_data::Float(0.02f);
    o->Message(MSG_TICK, &tick);  // opens the stream
    return o;
  }();
  return service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  h_object* service = Service();
  t_state_buffer buffer(std::vector<uint8_t>(data, data + size));
  t_msg_data unpack = t_msg_data::One(reinterpret_cast<uintptr_t>(&buffer));
  service->Message(MSG_UNPACK_STATE, &unpack);
  t_msg_data tick = t_msg_data::Float(0.02f);
  service->Message(MSG_TICK, &tick);  // plays and empties the log
  return 0;
}
