// User profiles come from disk and hold names the player typed: loading any bytes as a profile
// (with the shipped names of defs.pd and vars.pd beside it), grouping its binding lines and
// writing the profile again must never crash, hang or read out of bounds.
#include <cstdint>
#include <cstdio>
#include <string>

#include "config/h_cfguser.h"
#include "scratch.h"
#include "t_msg.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string f = ScratchFolder("fuzzprofile");
    for (const char* name : {"defs.pd", "vars.pd"}) {
      FILE* in = std::fopen((std::string(CORE_SOURCE_DIR "/data/demo/data/") + name).c_str(), "rb");
      FILE* out = std::fopen((f + "/" + name).c_str(), "wb");
      if (in && out) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
      }
      if (in) std::fclose(in);
      if (out) std::fclose(out);
    }
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/user_1.pd";
  const std::string copy = Folder() + "/user_2.pd";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  t_create_ctx ctx("cfguser", nullptr, nullptr, nullptr);
  h_cfguser service(&ctx);
  t_user_info user;
  t_controls controls;
  service.load_profile(&path, &user, &controls);
  service.save_profile(&copy, &user, &controls);
  service.load_profile(&copy, &user, &controls);
  return 0;
}
