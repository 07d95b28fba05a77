// The user-profile service: profile files, key names, action groups and the profile numbers.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "child_process.h"
#include "config_fixture.h"

namespace {

// The parameters stand in the order of the fields on a binding line: name, kind, key, param,
// flags, mask, the two range ends, sensitivity, device, label. Several neighbours share a type, so
// a swapped pair compiles and shows up only as a wrong line.
t_key_binding Binding(const std::string& name, uint32_t kind, uint32_t key, uint32_t param, uint32_t flags,
                      uint32_t mask, float from, float to, float sensitivity, uint32_t device,
                      const std::string& label) {
  t_key_binding b;
  b.name = name;
  b.kind = kind;
  b.key = key;
  b.param = param;
  b.flags = flags;
  b.mask = mask;
  b.range_from = from;
  b.range_to = to;
  b.sensitivity = sensitivity;
  b.device = device;
  b.label = label;
  return b;
}

// Key 32 has the name VK_SPACE, and the range ends and the sensitivity all differ, so fields
// written in the wrong order are noticed.
t_key_binding Fire1() { return Binding("fire_1", BIND_KEY, 32, 0, 0x4, 0x4, 1.0f, 2.5f, 0.5f, 0, "Space"); }

// The profile of the golden file user_7.pd.
void GoldenProfile(t_user_info& user, t_controls& controls) {
  user = {"Ivan Petrov", 300};
  // Clearing first matters because the caller's record is filled in place: seats not named below,
  // such as SEAT_COMMANDER, must have no groups.
  controls = t_controls{};
  // The outer braces are the seat's list of groups, the inner ones a group's bindings. fire_1 and
  // fire_0 share the base name fire, so they belong in one group; the driver's turn_1 and look_0_1
  // do not, and get a group each.
  controls.seats[SEAT_COMMON] = {{Fire1(), Binding("fire_0", BIND_KEY, 32, 0, 0x40, 0, 0, 1, 1, 0, "Space")}};
  controls.seats[SEAT_DRIVER] = {{Binding("turn_1", BIND_ANALOG_KEY, 37, 0, 0, 0, -1, 1, 0.25f, 1, "Left")},
                                 {Binding("look_0_1", BIND_KEY, 112, 3, 0x201, 0x1, 0, 0, 0, 0, "F1 raw")}};
  // One group without bindings, which is not the same as no group. A seat block without lines
  // reads back in this form, so the seat compares equal after the round trip.
  controls.seats[SEAT_GUNNER] = {{}};
  controls.seats[SEAT_AAMG] = {{Binding("aim", BIND_ANALOG_NORANGE, 0, 0, 0, 0, 0, 0, 1.5f, 2, "Mouse")}};
}

class ProfileTest : public ConfigFilesTest {
 protected:
  std::unique_ptr<h_cfguser> Service(bool link = true) { return Make<h_cfguser>("cfguser", nullptr, link); }
  // seats is the text of the blocks inside _controls, and an empty one leaves that section without
  // seats. The user is the same each time, Anna with 0x5, and the _vars block is there so that
  // names such as %VK_LEFT% can be resolved.
  void WriteProfile(const std::string& name, const std::string& seats) {
    test_support::write_file(
        folder + "/" + name,
        "#include defs.pd\r\n{_user;\r\nname = Anna;\r\navail_missions = 0x5;\r\n}\r\n{_controls;\r\n" + seats +
            "}\r\n{_vars;\r\n#include vars.pd\r\n}\r\n");
  }
  // The binding line the service writes.
  static std::string Line(h_cfguser& s, const t_key_binding& b) {
    std::string out;
    s.write_binding(out, b);
    return out;
  }
};

TEST_F(ProfileTest, BindingLines) {
  auto s = Service();
  t_key_binding raw = Fire1();
  // Beside the 0x4 that Fire1 already has, this adds the bit 0x200, which makes the key go out as
  // the number 32 instead of its name.
  raw.flags = 0x204;
  t_key_binding analog = Fire1();
  analog.kind = BIND_ANALOG_KEY;
  t_key_binding unnamed = Fire1();
  // No name exists for 255, and the line then carries 0: this code is not kept through a write,
  // unlike a raw key.
  unnamed.key = 255;
  t_key_binding odd_kind = Fire1();
  // An unknown kind is written as its number. Its key stays decimal as well, since names are used
  // for plain keys only.
  odd_kind.kind = 7;
  t_key_binding broken = Fire1();
  // One underscore per character: "a;b{c}" becomes "a_b_c_", and in the label the percent sign and
  // both slashes are replaced.
  broken.name = "a;b{c}";
  broken.label = "x%y // z";
  struct {
    const char* name;
    t_key_binding binding;
    const char* line;
  } cases[] = {
      {"named key", Fire1(), "\t\tfire_1, key, %VK_SPACE%, 0, 0x4, 0x4, 1, 2.5, 0.5, 0, Space;\r\n"},
      {"raw key in decimal", raw, "\t\tfire_1, key, 32, 0, 0x204, 0x4, 1, 2.5, 0.5, 0, Space;\r\n"},
      {"analog key in decimal", analog, "\t\tfire_1, analog_key, 32, 0, 0x4, 0x4, 1, 2.5, 0.5, 0, Space;\r\n"},
      {"a code without a name", unnamed, "\t\tfire_1, key, 0, 0, 0x4, 0x4, 1, 2.5, 0.5, 0, Space;\r\n"},
      {"a kind without a name", odd_kind, "\t\tfire_1, 7, 32, 0, 0x4, 0x4, 1, 2.5, 0.5, 0, Space;\r\n"},
      {"file characters in texts", broken, "\t\ta_b_c_, key, %VK_SPACE%, 0, 0x4, 0x4, 1, 2.5, 0.5, 0, x_y __ z;\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(*s, c.binding), c.line) << c.name;
}

TEST_F(ProfileTest, AProfileIsWrittenAsTheGoldenFileAndReadBack) {
  auto s = Service();
  t_user_info user;
  t_controls controls;
  GoldenProfile(user, controls);
  ASSERT_EQ(s->set_profile(7, &user, &controls), 0);
  EXPECT_EQ(File("user_7.pd"), Fixture("user_7.pd"));

  // The service that wrote the profile still holds it in memory, so a new one is used to make the
  // values come from the file.
  auto again = Service();
  t_user_info got_user;
  t_controls got;
  ASSERT_EQ(again->get_profile(7, &got_user, &got), 0);
  EXPECT_EQ(got_user, user);  // 0x12c reads back as 300
  // A seat block without lines reads as one empty group.
  controls.seats[SEAT_COMMANDER] = {{}};
  // The seats are compared one by one, so that a failure names the seat by its number.
  for (uint32_t seat = 0; seat < SEAT_COUNT; ++seat) EXPECT_EQ(got.seats[seat], controls.seats[seat]) << seat;
}

TEST_F(ProfileTest, LinesFormGroupsByTheirBaseNames) {
  WriteProfile("user_0.pd",
               "{_driver;\r\n"
               "turn_1, key, %VK_LEFT%, 0, 0, 0, 0, 0, 0, 0, L;\r\n"
               "turn_0, key, %VK_LEFT%, 0, 0, 0, 0, 0, 0, 0, L;\r\n"
               "//\r\n"
               "turn_stop_1, key, %VK_LEFT%, 0, 0, 0, 0, 0, 0, 0, L;\r\n"
               "fire_1, key, %VK_SPACE%, 0, 0, 0, 0, 0, 0, 0, F;\r\n"
               "fire_0, analog, 4, 0, 0x1, 0, -1, 1, 0.5, 0, F;\r\n"
               "}\r\n"
               "{_gunner;\r\n}\r\n"
               "{_commander;\r\nsingle, key, %VK_A%, 0, 0, 0, 0, 0, 0, 0, A;\r\n}\r\n");
  auto s = Service();
  EXPECT_EQ(s->user(), (t_user_info{"Anna", 5}));
  const t_controls& c = s->controls();
  ASSERT_EQ(c.seats[SEAT_DRIVER].size(), 2u);
  const t_key_group& turn = c.seats[SEAT_DRIVER].front();
  const t_key_group& fire = c.seats[SEAT_DRIVER].back();
  // turn_1, turn_0 and turn_stop_1 share the base name turn. The comment line between them does
  // not end the group; the next group starts where the base name changes to fire.
  ASSERT_EQ(turn.size(), 3u);
  EXPECT_EQ(turn.back().name, "turn_stop_1");
  EXPECT_EQ(turn.front().key, 37u);
  ASSERT_EQ(fire.size(), 2u);
  // Grouping goes by name alone: fire_0 is analog and still joins the key binding fire_1.
  EXPECT_EQ(fire.back().kind, BIND_ANALOG);
  EXPECT_EQ(fire.back().range_from, -1.0f);
  EXPECT_EQ(fire.back().sensitivity, 0.5f);
  ASSERT_EQ(c.seats[SEAT_GUNNER].size(), 1u);  // an empty block: one empty group
  EXPECT_TRUE(c.seats[SEAT_GUNNER].front().empty());
  ASSERT_EQ(c.seats[SEAT_COMMANDER].size(), 1u);
  // single has no number at its end and so an empty base name, yet it still gets a group with its
  // one binding.
  EXPECT_EQ(c.seats[SEAT_COMMANDER].front().size(), 1u);
  EXPECT_TRUE(c.seats[SEAT_COMMON].empty());  // missing blocks: no groups
  EXPECT_TRUE(c.seats[SEAT_AAMG].empty());
}

TEST(ProfileNamesTest, BaseNamesAndProfileNumbers) {
  struct {
    const char* name;
    const char* base;
  } bases[] = {{"turn_1", "turn"},  {"turn_stop_0", "turn"}, {"look_0_1", "look_0"},
               {"a_stop_1_0", "a"}, {"plain", ""},           {"_1", ""}};
  // The number at the end goes first, then a _stop part with what follows it: turn_stop_0 gives
  // turn and a_stop_1_0 gives a. look_0_1 loses just its last number, and a name without one has
  // an empty base.
  for (const auto& b : bases) EXPECT_EQ(h_cfguser::base_name(b.name), b.base) << b.name;
  struct {
    int32_t number;
    const char* profile;
  } numbers[] = {{3, "user_3"},   {100, "user_"},      {0, "user_0"},
                 {-5, "user_-5"}, {1000, "user_1000"}, {-2147483647 - 1, "user_-2147483648"}};
  // 100 is the one number here that gives a name without digits, user_; 1000 and the negative
  // numbers are written out as they are. The smallest value is spelled as a subtraction because
  // 2147483648 does not fit an int32_t.
  for (const auto& n : numbers) EXPECT_EQ(h_cfguser::profile_of(n.number), n.profile) << n.number;
}

TEST_F(ProfileTest, NumbersSelectTheirFilesInTheDataFolder) {
  WriteProfile("user_3.pd", "");
  WriteProfile("user_.pd", "");
  test_support::write_file(folder + "/user_.pd", "{_user;\r\nname = Working;\r\n}\r\n");
  auto s = Service();
  t_user_info user;
  ASSERT_EQ(s->get_user(3, &user), 0);
  EXPECT_EQ(user.name, "Anna");
  // Reading by number also moves the service to that profile: path and name follow the last number
  // asked for.
  EXPECT_EQ(s->file_path(), folder + "\\user_3.pd");
  ASSERT_EQ(s->get_user(100, &user), 0);
  EXPECT_EQ(user.name, "Working");
  EXPECT_EQ(s->profile_name(), "user_");
}

TEST_F(ProfileTest, SaveProfileWritesOnlyWithBothSections) {
  const std::string path = folder + "/menu_user.pd";
  t_user_info user{"Olga", 2};
  t_controls controls;
  controls.seats[SEAT_GUNNER] = {{Fire1()}};
  struct {
    const char* name;
    const t_user_info* user;
    const t_controls* controls;
    int32_t result;
    bool written;
  } cases[] = {{"user only", &user, nullptr, 1, false},
               {"controls only", nullptr, &controls, 1, false},
               {"both", &user, &controls, 0, true}};
  // Each case has a fresh service but the same path, so the case that writes must stay last.
  // Before it, the file's absence proves that nothing was written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Service();
    EXPECT_EQ(s->save_profile(&path, c.user, c.controls), c.result);
    EXPECT_EQ(plat::file_exists(path), c.written);
    if (c.user) {
      // The section that was given is kept in memory even when the answer is 1 and no file is
      // made.
      EXPECT_EQ(s->user(), user);
    }
    if (c.controls) {
      EXPECT_EQ(s->controls(), controls);
    }
  }
  auto s = Service();
  EXPECT_EQ(s->save_profile(nullptr, &user, &controls), 1);
  t_user_info got;
  t_controls got_controls;
  // Loading works the same way: 1 reports the missing pointer, while the other section is still
  // filled from the file.
  EXPECT_EQ(s->load_profile(&path, &got, nullptr), 1);
  EXPECT_EQ(got, user);
  EXPECT_EQ(s->load_profile(&path, nullptr, &got_controls), 1);
  EXPECT_EQ(got_controls.seats[SEAT_GUNNER], controls.seats[SEAT_GUNNER]);
}

TEST_F(ProfileTest, ANumberedSetNeverCarriesAnotherProfilesSection) {
  t_user_info five{"Five", 5};
  t_controls five_controls;
  five_controls.seats[SEAT_DRIVER] = {{Fire1()}};
  t_user_info three{"Three", 3};
  t_controls three_controls;
  three_controls.seats[SEAT_AAMG] = {{Binding("aim", BIND_ANALOG, 1, 0, 0, 0, 0, 1, 1, 0, "A")}};
  {
    auto s = Service();
    ASSERT_EQ(s->set_profile(5, &five, &five_controls), 0);
    ASSERT_EQ(s->set_profile(3, &three, &three_controls), 0);
  }
  auto s = Service();
  t_controls got;
  t_user_info got_user;
  // Each get of profile 5 loads its sections into the service on purpose. A set that took the
  // other half from memory, and not from the numbered file, would write Five's data into profile 2
  // or 3.
  ASSERT_EQ(s->get_controls(5, &got), 0);
  t_user_info two{"Two", 2};
  ASSERT_EQ(s->set_user(2, &two), 0);  // profile 2 has no file: its bindings start empty
  ASSERT_EQ(s->get_controls(5, &got), 0);
  ASSERT_EQ(s->set_user(3, &two), 0);  // profile 3 keeps its own bindings
  ASSERT_EQ(s->get_user(5, &got_user), 0);
  t_controls three_new;
  three_new.seats[SEAT_COMMON] = {{Fire1()}};
  ASSERT_EQ(s->set_controls(3, &three_new), 0);  // and its own user

  auto check = Service();
  t_user_info user;
  t_controls controls;
  ASSERT_EQ(check->get_profile(2, &user, &controls), 0);
  EXPECT_EQ(user, two);
  // Profile 2 was made by set_user alone, so its seat blocks were written without lines, and each
  // reads back as one empty group.
  for (const t_seat_list& seat : controls.seats) {
    ASSERT_EQ(seat.size(), 1u);
    EXPECT_TRUE(seat.front().empty());
  }
  ASSERT_EQ(check->get_profile(3, &user, &controls), 0);
  // Two and not Three: set_user replaced the user of profile 3 earlier, and the later set_controls
  // had to read that back and keep it.
  EXPECT_EQ(user, two);
  EXPECT_EQ(controls.seats[SEAT_COMMON], three_new.seats[SEAT_COMMON]);
  ASSERT_EQ(check->get_profile(5, &user, &controls), 0);  // profile 5 untouched
  EXPECT_EQ(user, five);
  EXPECT_EQ(controls.seats[SEAT_DRIVER], five_controls.seats[SEAT_DRIVER]);
}

// A numbered set reads the profile to keep its other section: a profile that is there but
// cannot be read whole is left as it was, and the set fails with a word of why.
TEST_F(ProfileTest, ASetNeverWritesOverAProfileItCouldNotRead) {
  const std::string path = folder + "/user_5.pd";
  struct t_case {
    const char* what;
    std::string text;  // empty: a folder stands at the path
  } const cases[] = {
      {"a stray brace", "{_user;\r\nname = Anna;\r\n}\r\n{_controls;\r\n{_common;\r\nfire_1, key, 32;\r\n}\r\n{\r\n"},
      {"a stray closing brace", "}\r\n{_user;\r\nname = Anna;\r\n}\r\n"},
      {"no file but a folder", ""},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all takes away a file as well as a folder, so each case starts from an empty path
    // whatever the one before left there.
    std::filesystem::remove_all(path);
    if (c.text.empty())
      std::filesystem::create_directories(path);
    else
      test_support::write_file(path, c.text);
    auto s = Service();
    // Cleared after the link, so that the message looked for below can come only from the three
    // sets.
    man.log.clear();
    t_user_info user{"Bob", 1};
    t_controls controls;
    controls.seats[SEAT_DRIVER] = {{Fire1()}};
    EXPECT_EQ(s->set_user(5, &user), 1);
    EXPECT_EQ(s->set_controls(5, &controls), 1);
    // set_profile brings both sections and would need nothing from the old file, but it is refused
    // as well.
    EXPECT_EQ(s->set_profile(5, &user, &controls), 1);
    if (c.text.empty())
      EXPECT_TRUE(std::filesystem::is_directory(path));
    else
      EXPECT_EQ(test_support::read_file(path), c.text);
    EXPECT_TRUE(man.Has("i_cfguser: the profile " + folder + "\\user_5.pd cannot be read whole: it is left as it was"));
  }
  // A missing profile is made by the first set.
  std::filesystem::remove_all(path);
  auto s = Service();
  t_user_info user{"Bob", 1};
  EXPECT_EQ(s->set_user(5, &user), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

// A binding whose name begins with '#' would read back as a directive and vanish: its '#' is
// written as '_', and the binding comes back.
TEST_F(ProfileTest, ABindingNamedWithAHashComesBack) {
  auto s = Service();
  t_key_binding hashed = Fire1();
  hashed.name = "#fire_1";
  // rfind with position 0 can match only at the start, so this asks whether the line begins with
  // the given text.
  EXPECT_EQ(Line(*s, hashed).rfind("\t\t_fire_1, key, ", 0), 0u) << Line(*s, hashed);
  t_controls controls;
  controls.seats[SEAT_COMMON] = {{hashed}};
  ASSERT_EQ(s->set_controls(5, &controls), 0);
  t_controls back;
  // The temporary service lives to the end of this statement, long enough to read the file anew
  // into back.
  ASSERT_EQ(Service()->get_controls(5, &back), 0);
  ASSERT_EQ(back.seats[SEAT_COMMON].size(), 1u);
  ASSERT_EQ(back.seats[SEAT_COMMON].front().size(), 1u);
  EXPECT_EQ(back.seats[SEAT_COMMON].front().front().name, "_fire_1");
}

// A profile that is a link is replaced by the written file: what the link leads to is neither
// written nor made writable.
TEST_F(ProfileTest, AWriteReplacesALinkAndLeavesItsTargetAlone) {
  const std::string victim = test_support::make_temp_dir("victim") + "/victim.txt";
  test_support::write_file(victim, "mine");
  // Owner read is an unusual permission for a new file, so a write that made the target writable
  // would show in the check further down.
  std::filesystem::permissions(victim, std::filesystem::perms::owner_read);
  std::filesystem::create_symlink(victim, folder + "/user_5.pd");
  auto s = Service();
  t_user_info user{"Bob", 1};
  EXPECT_EQ(s->set_user(5, &user), 0);
  // The path must hold a file of its own now. A write through the link would have kept the link
  // and changed "mine".
  EXPECT_FALSE(std::filesystem::is_symlink(folder + "/user_5.pd"));
  EXPECT_EQ(test_support::read_file(victim), "mine");
  EXPECT_EQ(std::filesystem::status(victim).permissions(), std::filesystem::perms::owner_read);
  t_user_info back;
  ASSERT_EQ(s->get_user(5, &back), 0);
  EXPECT_EQ(back.name, "Bob");
}

// A numbered set holds the profile's lock from its read to its write: a set in another process
// waits for the holder and keeps what the holder wrote in the meantime.
TEST_F(ProfileTest, ASetWaitsForTheProfilesLockAndKeepsTheOtherWritersSection) {
  const std::string path = folder + "/user_5.pd";
  WriteProfile("user_5.pd", "{_common;\r\nold_1, key, 32;\r\n}\r\n");
  auto s = Service();
  // The first function is the waiting set, the second the change made by the holder of the lock.
  // The helper brings the two together, so that the set starts while the lock is held.
  ASSERT_TRUE(test_support::write_against_held_lock(
      path,
      [&] {
        t_user_info kid{"Kid", 9};
        return s->set_user(5, &kid) == 0;
      },
      // Another writer's change while the lock is held: new bindings.
      [&] { WriteProfile("user_5.pd", "{_common;\r\nnew_1, key, 32;\r\n}\r\n"); }));
  auto check = Service();
  t_user_info user;
  t_controls controls;
  ASSERT_EQ(check->get_profile(5, &user, &controls), 0);
  // The holder wrote Anna again along with its bindings, so finding Kid shows that the waiting set
  // wrote last.
  EXPECT_EQ(user.name, "Kid");
  ASSERT_EQ(controls.seats[SEAT_COMMON].size(), 1u);
  ASSERT_EQ(controls.seats[SEAT_COMMON].front().size(), 1u);
  // Had the set read the profile before it got the lock, it would have put old_1 back over the
  // holder's new_1.
  EXPECT_EQ(controls.seats[SEAT_COMMON].front().front().name, "new_1");
}

TEST_F(ProfileTest, TheLinkLoadsTheNamedProfileOnceAndTheNameIsSaved) {
  WriteProfile("pilot.pd", "");
  const std::string bytes = SavedBytes({"i_resman:resman", "i_env:env"}, "pilot");
  auto s = Make<h_cfguser>("cfguser", &bytes);
  EXPECT_EQ(s->user().name, "Anna");
  EXPECT_EQ(Saved(*s), bytes);
  // The file changes after the first link, so a second read would give Other. Anna shows that the
  // later MSG_LINK leaves the loaded profile alone.
  test_support::write_file(folder + "/pilot.pd", "{_user;\r\nname = Other;\r\n}\r\n");
  s->Message(MSG_LINK, nullptr);
  EXPECT_EQ(s->user().name, "Anna");
}

}  // namespace
