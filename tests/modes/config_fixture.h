// Fixtures of the configuration and profile tests: an environment whose data folder is a
// temporary folder holding the shipped defs.pd and vars.pd, a resource object, and helpers that
// build, link and save the two services.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "config/h_cfgmode.h"
#include "config/h_cfguser.h"
#include "fakes.h"
#include "gfx.h"
#include "h_pdfile.h"
#include "i_resman.h"
#include "i_timer.h"
#include "kernel.h"
#include "net_fixture.h"
#include "saved_bytes.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "temp_dir.h"

class t_fake_resman final : public i_resman {
 public:
  explicit t_fake_resman(i_objman* man) : i_resman(man, "i_resman:resman", 0) {}
  int32_t find_resource(uint32_t, uint32_t, plat::t_instance* module) override {
    if (module) *module = nullptr;
    return 1;
  }
};

// A timer whose wait of a second measures exactly 1,000,000 microseconds (the hardware report's
// clock measurement); it adds up what it was asked to wait.
class t_second_timer final : public i_timer {
 public:
  explicit t_second_timer(i_objman* man) : i_timer(man, "i_timer:timer", 0) {}
  uint64_t get_ticks() override { return 0; }
  int32_t add_group(void*, const std::string*) override { return 0; }
  void wait(uint64_t microseconds) override { waited += microseconds; }
  void mark(uint64_t* record) override { *record = 0; }
  void elapsed(uint64_t* record) override { *record = 1000000; }
  uint64_t get_frequency() override { return 1000000; }
  float get_speed() override { return 1; }
  float set_speed(float) override { return 1; }
  float set_frame_time(float) override { return 0; }
  int32_t tick(float) override { return 0; }
  double get_time() override { return 0; }
  uint64_t waited = 0;
};

class ConfigFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_adapter();
    folder = test_support::make_temp_dir("data");
    test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/defs.pd", folder + "/defs.pd");
    test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/vars.pd", folder + "/vars.pd");
    env = std::make_unique<t_fake_env>(&man, &grids);
    env->params.data_folder = folder;
    resman = std::make_unique<t_fake_resman>(&man);
    man.Add(env.get());
    man.Add(resman.get());
  }
  void TearDown() override { plat::reset_adapter(); }

  // A service made from saved bytes (none: a new object), linked unless told not to.
  template <class T>
  std::unique_ptr<T> Make(const std::string& instance, const std::string* saved = nullptr, bool link = true) {
    t_bin_reader reader(saved ? std::string_view(*saved) : std::string_view());
    t_create_ctx ctx(instance, &man, nullptr, saved ? &reader : nullptr);
    auto object = std::make_unique<T>(&ctx);
    if (link) object->Message(MSG_LINK, nullptr);
    return object;
  }

  // What MSG_SAVE writes.
  static std::string Saved(h_object& object) {
    int32_t result = -1;
    std::string bytes = SavedBytes(&object, &result);
    EXPECT_EQ(result, 0);
    return bytes;
  }

  std::string File(const std::string& name) const { return test_support::read_file(folder + "/" + name); }
  std::string Fixture(const std::string& name) const {
    return test_support::read_file(CORE_TEST_DATA_DIR "/config/" + name);
  }

  t_log_objman man;
  t_grid_store grids;
  std::unique_ptr<t_fake_env> env;
  std::unique_ptr<t_fake_resman> resman;
  std::string folder;
};

// The saved bytes of a service: its link names, then its profile name.
inline std::string SavedBytes(std::initializer_list<const char*> links, const std::string& profile) {
  t_bin_writer out;
  out.write_u32(static_cast<uint32_t>(links.size()));
  for (const char* l : links) out.write_string(l);
  out.write_string(profile);
  return std::string(out.view());
}
