// The hardware report: its findings for injected graphics caps, memory, clock, codecs and SSE,
// the exact bytes of a report without graphics, the finding lines, and the operating-system
// labels of the version records.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/h_autodetect.h"
#include "config_fixture.h"
#include "gfx.h"
#include "machine.h"
#include "movie.h"
#include "net_fixture.h"
#include "temp_dir.h"

namespace {

// A test injects machine facts through process-wide plat settings, then Run drives a fresh report
// object through link and run and reads back the file it wrote. SetUp describes a healthy machine
// whose report holds just the three standing findings, so a test changes only the fact it studies.
// The report goes to the current directory, so the fixture moves into a temporary folder and
// TearDown moves back. The last test calls the text functions directly, without the fixture.
class AutodetectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before = std::filesystem::current_path();
    folder = test_support::make_temp_dir("autodetect");
    // Run reads autodetect.txt by its bare name, so the working directory must be the temporary
    // folder before a report is made.
    std::filesystem::current_path(folder);
    plat::reset_adapter();
    // The 64-bit operand matters: 4096 shifted left by 20 is 2^32, which does not fit a 32-bit
    // integer.
    plat::set_physical_memory(uint64_t{4096} << 20);
    plat::set_system_release("Linux", "6.1.0-test");
    ticks = 0;
    // Each read moves the counter on by 2.5e9, so two successive reads differ by that much however
    // long the test really takes.
    plat::set_cycle_counter([this] { return ticks += 2500000000ull; });  // 2500 MHz
    plat::set_sse(1);
    plat::set_system_folder(folder + "/lib");
    man.Add(&timer);
  }
  void TearDown() override {
    plat::reset_adapter();
    plat::set_physical_memory(0);
    plat::set_system_release("", "");
    // The installed lambda holds this fixture's address, so it must be gone before the fixture is
    // destroyed.
    plat::set_cycle_counter(nullptr);
    plat::set_sse(-1);
    plat::set_system_folder("");
    plat::set_mpeg4_decoder_hidden(false);
    std::error_code error;
    // The error-code overload keeps a failed change of directory from throwing out of TearDown.
    std::filesystem::current_path(before, error);
  }
  // Runs a report and gives back its text.
  std::string Run() {
    t_create_ctx ctx("autodetect", &man, nullptr, nullptr);
    // A new object for each call lets one test change the facts and run again; linking has to come
    // before running.
    h_autodetect object(&ctx);
    EXPECT_EQ(object.Message(MSG_LINK, nullptr), 0);
    EXPECT_EQ(object.Message(MSG_RUN, nullptr), 0);
    return test_support::read_file("autodetect.txt");
  }
  // The finding lines ("INFO: 2", ...) of a report, in order.
  static std::vector<std::string> Findings(const std::string& report) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < report.size()) {
      const size_t end = report.find("\r\n", at);
      // For "ERROR: 0\r\nDirectX..." the first end is 8, the line is "ERROR: 0" and the next
      // search starts at 10. A last line without a line break is still examined before the loop
      // stops.
      const std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
      for (const char* s : {"ERROR: ", "WARNING: ", "INFO: "})
        if (line.rfind(s, 0) == 0) out.push_back(line);
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return out;
  }
  void SetCaps(const plat::t_device_caps& caps) {
    // Starting from the headless adapter keeps its other properties, so differing findings come
    // from the caps alone.
    plat::t_adapter adapter = plat::headless_adapter();
    adapter.caps = caps;
    plat::set_adapter(adapter);
  }

  std::filesystem::path before;
  std::string folder;
  uint64_t ticks = 0;
  t_log_objman man;
  // Declared after the manager because it is constructed with the manager's address.
  t_second_timer timer{&man};
};

TEST_F(AutodetectTest, WithoutGraphicsTheReportIsOneFinding) {
  plat::set_graphics_available(false);
  const std::string report = Run();
  EXPECT_EQ(report, "ERROR: 0\r\nDirectX 9.0c is not installed.\r\n\r\n");
  EXPECT_EQ(report.size(), 44u);
  EXPECT_EQ(man.executed.size(), 1u);
  EXPECT_NE(man.executed[0].find("notepad"), std::string::npos);
  EXPECT_NE(man.executed[0].find("autodetect.txt"), std::string::npos);
}

TEST_F(AutodetectTest, TheHeadlessMachineGetsOnlyTheAlwaysFindings) {
  const std::string report = Run();
  EXPECT_EQ(Findings(report), (std::vector<std::string>{"INFO: 2", "INFO: 3", "INFO: 4"}));
  EXPECT_NE(report.find("Operating system Linux 6.1.0-test\r\n\r\n"), std::string::npos);
  EXPECT_NE(report.find("CPU clock rate 2500 MHz\r\n\r\n"), std::string::npos);
  // Over this wait of 1000000 the counter gains 2500000000, and the quotient is the 2500 MHz
  // expected above.
  EXPECT_EQ(timer.waited, 1000000u);
  // The first newline must belong to a CRLF pair. The check also fails if the report has no
  // newline at all, because npos + 1 wraps to 0.
  EXPECT_EQ(report.find('\n'), report.find("\r\n") + 1);
  for (size_t at = report.find('\n'); at != std::string::npos; at = report.find('\n', at + 1))
    EXPECT_EQ(report[at - 1], '\r');
}

TEST_F(AutodetectTest, CapsGiveTheirFindingsInOrder) {
  const plat::t_device_caps good = plat::headless_adapter().caps;
  // The video column lists only the findings caused by the caps; the loop appends the three
  // standing ones, which must come after them.
  const struct {
    const char* what;
    plat::t_device_caps caps;
    std::vector<std::string> video;
  } cases[] = {
      {"ps 1.1",
       [&] {
         auto c = good;
         c.pixel_shader_version = plat::pixel_shader_version(1, 1);
         return c;
       }(),
       {"INFO: 0"}},
      {"no ps",
       [&] {
         auto c = good;
         c.pixel_shader_version = 0;
         return c;
       }(),
       {"WARNING: 0", "INFO: 0"}},
      {"one texture",
       [&] {
         auto c = good;
         c.max_simultaneous_textures = 1;
         return c;
       }(),
       {"WARNING: 3", "ERROR: 2"}},
      {"poor",
       [] {
         // Default-constructed caps offer so little that the video checks pile up, which pins
         // their relative order.
         plat::t_device_caps c;
         return c;
       }(),
       {"WARNING: 0", "INFO: 0", "WARNING: 1", "WARNING: 2", "ERROR: 3", "WARNING: 3", "ERROR: 2", "INFO: 1"}},
  };
  for (const auto& c : cases) {
    SetCaps(c.caps);
    std::vector<std::string> expected = c.video;
    for (const char* always : {"INFO: 2", "INFO: 3", "INFO: 4"}) expected.push_back(always);
    EXPECT_EQ(Findings(Run()), expected) << c.what;
  }
}

TEST_F(AutodetectTest, MemoryClockCodecsAndSse) {
  plat::set_physical_memory(uint64_t{256} << 20);
  // 256 MiB earns the warning alone; 128 MiB below earns the error as well, placed before the
  // warning.
  EXPECT_EQ(Findings(Run()), (std::vector<std::string>{"INFO: 2", "WARNING: 4", "INFO: 3", "INFO: 4"}));
  plat::set_physical_memory(uint64_t{128} << 20);
  EXPECT_EQ(Findings(Run()), (std::vector<std::string>{"INFO: 2", "ERROR: 4", "WARNING: 4", "INFO: 3", "INFO: 4"}));
  plat::set_physical_memory(uint64_t{4096} << 20);

  // 1234500000 over 1000000 is 1234.5, so the expected 1235 shows that the rate is rounded and not
  // cut off.
  plat::set_cycle_counter([this] { return ticks += 1234500000ull; });
  std::string report = Run();
  EXPECT_NE(report.find("CPU clock rate 1235 MHz\r\n\r\nERROR: 6\r\n"), std::string::npos);

  // The fast clock returns here, or ERROR: 6 would join the list checked at the end.
  plat::set_cycle_counter([this] { return ticks += 2500000000ull; });
  // The relative path is the system folder named in SetUp, since the working directory is its
  // parent. Until now it did not exist, so the earlier runs could find no codec file there.
  std::filesystem::create_directories("lib");
  test_support::write_file("lib/MMSwitch.ax", "codec");
  plat::set_mpeg4_decoder_hidden(true);
  plat::set_sse(0);
  EXPECT_EQ(Findings(Run()),
            (std::vector<std::string>{"INFO: 2", "INFO: 3", "INFO: 4", "WARNING: 5", "WARNING: 6", "ERROR: 7"}));
}

TEST(AutodetectTexts, FindingLinesAndOperatingSystems) {
  // The top byte selects the severity, 1 for WARNING and 5 for INFO below, and the low part is
  // printed in decimal, so 0x0A becomes 10.
  EXPECT_EQ(finding_text(0x0100000A),
            "WARNING: 10\r\nTo play video install codec DIVX (you should find it on game CD).\r\n\r\n");
  EXPECT_EQ(finding_text(0x05000001),
            "INFO: 1\r\nYour video card is not support 2-window tracing.\r\nThermal sights will be displayed "
            "incorrect.\r\n\r\n");
  // The first number is the Windows platform id: 2 for the NT line, 1 for Windows 95 and its
  // successors, 0 for Win32s. The service text is joined with a space even when empty, hence the
  // trailing space in two labels. Support starts at NT 5.0.
  const struct {
    t_os_version version;
    const char* label;
    bool supported;
  } cases[] = {
      {{2, 5, 1, 2600, "Service Pack 2"}, "Windows XP Service Pack 2", true},
      {{2, 5, 0, 2195, "SP4"}, "Windows 2000 SP4", true},
      {{2, 5, 2, 3790, ""}, "Perspective OS on NT base :) ", true},
      {{2, 4, 0, 1381, "Service Pack 6"}, "Windows NT Service Pack 6", false},
      {{2, 6, 0, 6000, ""}, "Perspective OS from uncle Reraz :) ", true},
      {{1, 4, 0, 950, "A"}, "Windows 95 A", false},
      {{1, 4, 10, 2222, "SE"}, "Windows 98/SE/ME SE", false},
      {{0, 3, 0, 0, ""}, "Windows 32s", false},
      {{7, 0, 0, 0, ""}, "Unknown OS", false},
  };
  for (const auto& c : cases) {
    const t_os_label label = windows_label(c.version);
    EXPECT_EQ(label.label, c.label);
    EXPECT_EQ(label.supported, c.supported) << c.label;
  }
  EXPECT_TRUE(system_label().supported);
  // This test sets no release of its own, so only the prefix can be checked.
  EXPECT_EQ(system_label().label.rfind("Linux ", 0), 0u);
}

}  // namespace
