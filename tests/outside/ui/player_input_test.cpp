// The player at the input object: the level's user object seats him in a vehicle (a test unit
// that records the commands it is given), the profile of the user object's prefix gives his keys
// through the modes module's profile service, and the keys nobody holds drive the vehicle; a
// hand-over row's key still hands the input over.
#include <gtest/gtest.h>

#include <vector>

#include "i_keybinp.h"
#include "i_window.h"
#include "t_input_event.h"
#include "t_menu_records.h"
#include "t_unit_channel.h"
#include "temp_dir.h"
#include "testunit.h"
#include "ui_window.h"
#include "world_fixture.h"

namespace {

// The profile: W drives in the driver's seat, F2 takes the gunner's, the mouse across traverses.
const char* PROFILE =
    "#include defs.pd\r\n{_user;\r\nname = Tester;\r\navail_missions = 0x1;\r\n}\r\n{_controls;\r\n"
    "{_common;\r\n\t\tseat_gunner_1, key, %VK_F2%, 0, 0x0, 0x0, 0, 0, 0, 0, Gunner seat;\r\n//\r\n}\r\n"
    "{_driver;\r\n\t\tforward_1, key, %VK_W%, 0, 0x0, 0x0, 0, 0, 0, 0, Forward;\r\n//\r\n}\r\n"
    "{_gunner;\r\n\t\taim_x_1, analog, 1, 0, 0x0, 0x0, 0, 0, 0.002, 0, Traverse;\r\n//\r\n}\r\n"
    "}\r\n{_vars;\r\n#include vars.pd\r\n}\r\n";

class PlayerInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = test_support::make_temp_dir("bin");
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", bin + "/outside.so");
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/modes.so", bin + "/modes.so");
    test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", bin + "/testunit.so");
    const std::string data = test_support::make_relative_temp_dir("data");
    test_support::write_file(data + "/user_.pd", PROFILE);
    for (const char* f : {"defs.pd", "vars.pd"})
      test_support::copy_file(std::string(CORE_SOURCE_DIR "/data/demo/data/") + f, data + "/" + f);
    const std::string settings = test_support::make_relative_temp_dir("env") + "/env.pd";
    test_support::write_file(settings, "{i_env:env;\n  data_folder = " + data + ";\n}\n");
    man = std::make_unique<h_objman>("", bin);
    ASSERT_NE(CreateEnv(*man, settings, ""), nullptr);
    for (const char* spec : {"i_physprior:physprior", "i_timer:timer"}) ASSERT_NE(CreateWith(*man, spec), nullptr);
    unit = dynamic_cast<i_test_unit*>(CreateWith(*man, "i_testunit:tank"));
    ASSERT_NE(unit, nullptr);
    h_object* user = CreateWith(*man, "i_user:user");
    ASSERT_NE(user, nullptr);
    t_msg_user seat;
    seat.vehicle = "i_testunit:tank";
    seat.seat = "driver";
    seat.prefix = "user_";
    ASSERT_EQ(user->Message(MSG_SET_EDIT, &seat), 0);
    input =
        dynamic_cast<i_keybinp*>(CreateWith(*man, "i_keybinp:keybinp", t_stream_builder({"i_window:none"}).Dword(0)));
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->Message(MSG_LINK, nullptr), 0);
  }

  void Tick() {
    t_msg_data dt = t_msg_data::Float(0.025f);
    input->Message(MSG_TICK, &dt);
  }
  void Window(uint32_t message, uintptr_t wparam, intptr_t lparam = 0) {
    t_msg_window w(nullptr, message, wparam, lparam);
    input->Message(MSG_WINDOW, &w);
  }
  // The commands the unit was given since the last look, as {channel, value}.
  std::vector<std::vector<double>> Commands() {
    std::vector<std::vector<double>> out;
    for (const t_unit_call& c : unit->calls_of("command")) out.push_back(c.values);
    unit->clear_calls();
    return out;
  }

  std::unique_ptr<h_objman> man;
  i_test_unit* unit = nullptr;
  i_keybinp* input = nullptr;
};

TEST_F(PlayerInputTest, TheProfilesKeysDriveTheUserObjectsVehicleFromItsSeat) {
  // The first tick reads the profile and takes the user object's seat: the driver's, with the
  // chassis's gearbox not automatic (the driver changes gears himself), braked, the starter
  // held (the test unit answers no channel: its engine never runs).
  Tick();
  EXPECT_EQ(Commands(), (std::vector<std::vector<double>>{{CH_USER_DRIVER, 1},
                                                          {CH_AUTO_GEARBOX, 0},
                                                          {CH_THROTTLE, 0},
                                                          {CH_BRAKE, 1},
                                                          {CH_LEFT_DRIVE, 1},
                                                          {CH_RIGHT_DRIVE, 1},
                                                          {CH_ENGINE, 1}}));
  Window(plat::WM_KEYDOWN, 'W', 1);
  EXPECT_EQ(Commands(), (std::vector<std::vector<double>>{
                            {CH_GEAR, 2}, {CH_BRAKE, 0}, {CH_THROTTLE, 1}, {CH_LEFT_DRIVE, 1}, {CH_RIGHT_DRIVE, 1}}));
  // The starter is held each tick.
  Tick();
  EXPECT_EQ(Commands(), (std::vector<std::vector<double>>{{CH_ENGINE, 1}}));
  // F2: the gunner's seat; the mouse moved 50 pixels across traverses by 0.1 rad.
  Window(plat::WM_KEYDOWN, 0x71, 1);
  EXPECT_EQ(
      Commands(),
      (std::vector<std::vector<double>>{
          {CH_USER_DRIVER, 0}, {CH_USER_GUNNER, 1}, {CH_FIRE_CONTROL, 1}, {CH_MAIN_TRIGGER, 0}, {CH_COAX_TRIGGER, 0}}));
  Window(plat::WM_MOUSEMOVE, 0, (100 << 16) | 100);
  Window(plat::WM_MOUSEMOVE, 0, (100 << 16) | 150);
  const std::vector<std::vector<double>> aimed = Commands();
  ASSERT_EQ(aimed.size(), 1u);
  EXPECT_EQ(aimed[0][0], CH_GUNNER_TRAVERSE);
  EXPECT_NEAR(aimed[0][1], 0.1, 1e-6);
}

TEST_F(PlayerInputTest, AHandOverKeyStillHandsTheInputOverAndTheHolderGetsTheKeys) {
  Tick();
  Commands();
  auto* table = dynamic_cast<i_keybinp*>(
      CreateWith(*man, "i_keybinp:menu",
                 t_stream_builder({"i_window:none"}).Dword(1).Dword('W').String("i_testunit:tank").Dword(0).Dword(0)));
  ASSERT_NE(table, nullptr);
  // This input object has its own player (the same user object): W is its hand-over key and
  // drives nothing.
  ASSERT_EQ(table->Message(MSG_LINK, nullptr), 0);
  t_msg_window w(nullptr, plat::WM_KEYDOWN, 'W', 1);
  table->Message(MSG_WINDOW, &w);
  EXPECT_EQ(table->get_holder(), unit);
  // While a screen holds the input, the player's keys are the screen's.
  input->hand_input(unit);
  Window(plat::WM_KEYDOWN, 'W', 1);
  Tick();
  for (const std::vector<double>& c : Commands()) EXPECT_NE(c[0], CH_GEAR);
}

}  // namespace
