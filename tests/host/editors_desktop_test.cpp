// The buildings, script-block and program editors as a person uses them on a desktop: an X server
// of the test's own, the pointer and keys through it, the files the person saved read back. A
// screenshot of each step goes to the build's pictures folder. Skipped with a message where Xvfb
// or the X test libraries are missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "world_objects.h"

namespace {

using namespace desktop_test;

#ifdef CORE_HAVE_XTEST

// Types a text as a person does on a US keyboard: Shift for capitals and the shifted signs,
// Return for a line break.
void Write(t_xvfb& x, const std::string& text) {
  struct t_sign {
    char c;
    KeySym key;
    bool shift;
  };
  static constexpr t_sign SIGNS[] = {{' ', XK_space, false},  {'=', XK_equal, false}, {';', XK_semicolon, false},
                                     {'.', XK_period, false}, {',', XK_comma, false}, {'-', XK_minus, false},
                                     {'_', XK_minus, true},   {'(', XK_9, true},      {')', XK_0, true},
                                     {'\n', XK_Return, false}};
  for (char c : text) {
    KeySym key = static_cast<KeySym>(static_cast<unsigned char>(c));
    bool shift = false;
    if (c >= 'A' && c <= 'Z') {
      key = static_cast<KeySym>(c - 'A' + 'a');
      shift = true;
    }
    for (const t_sign& s : SIGNS)
      if (s.c == c) {
        key = s.key;
        shift = s.shift;
      }
    if (shift) x.KeyState(XK_Shift_L, true);
    x.Key(key);
    if (shift) x.KeyState(XK_Shift_L, false);
  }
}

// One block of a .bld file as the editor wrote it.
struct t_saved_block {
  uint32_t part = 0;
  float tu = 0, tv = 0, yaw = 0, pitch = 0, roll = 0, x = 0, y = 0, z = 0;
  uint32_t mirror = 0, texture = 0, type = 0, links = 0;
};

// The blocks of a .bld file: texture count, block count, then each block's 52 bytes and its
// links. Empty when the file is short of what its counts promise.
std::vector<t_saved_block> ReadBld(const std::string& bytes) {
  std::vector<t_saved_block> blocks;
  size_t at = 0;
  const auto u32 = [&](uint32_t& v) {
    if (at + 4 > bytes.size()) return false;
    std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return true;
  };
  const auto f32 = [&](float& v) {
    uint32_t bits = 0;
    if (!u32(bits)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
  };
  uint32_t textures = 0, count = 0;
  if (!u32(textures) || !u32(count)) return {};
  for (uint32_t i = 0; i < count; ++i) {
    t_saved_block b;
    if (!u32(b.part) || !f32(b.tu) || !f32(b.tv) || !f32(b.yaw) || !f32(b.pitch) || !f32(b.roll) || !f32(b.x) ||
        !f32(b.y) || !f32(b.z) || !u32(b.mirror) || !u32(b.texture) || !u32(b.type) || !u32(b.links))
      return {};
    if (at + 8ull * b.links > bytes.size()) return {};
    at += 8ull * b.links;
    blocks.push_back(b);
  }
  return blocks;
}

class EditorsOnDesktop : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A hand-over starts bin/core of the game folder, which the demo's folder has.
    m_game = MakeDemoGame();
  }

  pid_t Start(const std::vector<std::string>& args) {
    t_display_env env(m_xvfb->name(), false);
    return StartHost(args, m_game, m_game + "/err.txt");
  }
  std::string Err() const { return test_support::read_file(m_game + "/err.txt"); }
  t_xvfb::t_window_test TitledFrom(const std::string& start) const {
    return [this, start](Window w, const XWindowAttributes&) { return m_xvfb->Title(w).starts_with(start); };
  }
  bool Shown(Window w) const {
    return m_xvfb->ShownWindow([&](Window s, const XWindowAttributes&) { return s == w; }) != 0;
  }
  bool Gone(Window w, int timeout_ms = 120000) const {
    return WaitFor([&] { return !Shown(w); }, timeout_ms);
  }
  // Under a window manager, the frame round a shown window (its attributes in frame) holds the
  // window below its title bar, and the title bar is on the screen: the person can drag it and
  // reach its close button.
  void ExpectTitleBarOnScreen(Window w, const XWindowAttributes& at, XWindowAttributes& frame) {
    if (!m_xvfb->window_manager() || !m_xvfb->Placed(m_xvfb->Frame(w), frame)) return;
    EXPECT_GE(frame.x, 0);
    EXPECT_GE(frame.y, 0) << "the title bar lies above the screen";
    EXPECT_GT(at.y, frame.y) << "the frame has no title bar above the window";
    EXPECT_LT(frame.x, DisplayWidth(m_xvfb->display(), 0) - 40);
  }
  // Moves the pointer to a point and clicks there with the left button. The server has the
  // pointer there before the click, and delivers the events to the program in order: what the
  // click starts, the next step waits for where it needs it.
  void ClickAt(int x, int y) {
    EXPECT_TRUE(m_xvfb->MoveTo(x, y)) << "the pointer did not come to " << x << ", " << y;
    m_xvfb->Click(1);
  }
  // A click on a control of the window w whose answer the next step needs (a field that takes the
  // keys typed next, a button that enables or fills another): the window's picture changes and
  // holds still. The program learns of the click, and moves its keyboard focus, after the
  // toolkit's handler has returned: keys sent before would go to the control that had it.
  void ClickInto(pid_t host, Window w, int x, int y) {
    const std::vector<char> before = m_xvfb->Picture(w);
    ClickAt(x, y);
    m_xvfb->WaitForSteady(host, w, before);
  }
  // Gives a window the keyboard with the pointer over it; false when it never takes it.
  bool FocusAt(Window w, const XWindowAttributes& a) {
    m_xvfb->MoveTo(a.x + a.width / 2, a.y + a.height / 2);
    return m_xvfb->Focus(w);
  }
  // The picker of that title: the person types a name into its file field and presses Enter (the
  // first Enter may only complete the name); the picker, or 0 when none came.
  Window AnswerPicker(pid_t host, const std::string& title, const std::string& typed, const std::string& shot) {
    XWindowAttributes at{};
    const Window picker = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled(title), &at, 120000);
    if (!picker) return picker;
    m_xvfb->WaitForDrawn(host, picker);
    EXPECT_TRUE(FocusAt(picker, at)) << "the picker never took the keyboard";
    // The picture shows the typed name once it has changed and holds still.
    const std::vector<char> untyped = typed.empty() ? std::vector<char>() : m_xvfb->Picture(picker);
    m_xvfb->Type(typed);
    m_xvfb->WaitForSteady(host, picker, untyped);
    EXPECT_TRUE(WriteScreenshot(*m_xvfb, picker, shot));
    for (int i = 0; i < 3 && Shown(picker) && Running(host); ++i) {
      m_xvfb->Focus(picker);
      m_xvfb->Key(XK_Return);
      Gone(picker);
    }
    EXPECT_FALSE(Shown(picker)) << "the picker took no file";
    return picker;
  }
  // The message box of that title that is not the window other (a picker of the same title):
  // the person reads it and presses Enter (OK). False when none came.
  bool AcknowledgeBox(pid_t host, const std::string& title, Window other, const std::string& shot) {
    XWindowAttributes at{};
    const Window box = m_xvfb->WaitForShownWindow(
        host, [&](Window w, const XWindowAttributes&) { return w != other && m_xvfb->Title(w) == title; }, &at, 120000);
    if (!box) return false;
    m_xvfb->WaitForDrawn(host, box);
    EXPECT_TRUE(WriteScreenshot(*m_xvfb, box, shot));
    EXPECT_TRUE(FocusAt(box, at)) << "the box never took the keyboard";
    m_xvfb->Key(XK_Return);
    return Gone(box);
  }
  // The menu bar's popup under x, its row'th enabled item taken with the arrow keys once the
  // popup is shown (keys sent before go to the window under it). A click a busy editor never
  // answered with a popup is made again.
  void MenuItem(pid_t host, const XWindowAttributes& a, int bar, int x, int row) {
    Window popup = 0;
    for (int attempt = 0; attempt < 3 && !popup && Running(host); ++attempt) {
      ClickAt(a.x + x, a.y + bar / 2);
      popup = m_xvfb->WaitForPopup(host, 60000);
    }
    EXPECT_NE(popup, 0u) << "the menu bar opened no menu";
    for (int i = 0; i < row; ++i) m_xvfb->Key(XK_Down);
    m_xvfb->Key(XK_Return);
  }

  std::string m_game;
};

// The CPU time (user and system) a process has used so far, in seconds; negative when it is gone.
double CpuSeconds(pid_t pid) {
  const std::string stat = test_support::read_file("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the command's name (which ends at the last ')'): utime is the 12th, stime
  // the 13th of them.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i)
    if (i >= 12) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Each editor as a person meets it under a window manager: its frame's title bar lies on the
// screen, left alone it waits rather than drawing on and on, and the close button on its title
// bar ends it at the first press.
TEST_F(EditorsOnDesktop, EachEditorOpensWithItsTitleBarOnScreenIdlesAndClosesAtTheFirstPress) {
  if (!m_xvfb->window_manager())
    GTEST_SKIP() << "no window manager frames the windows: " << m_xvfb->no_window_manager();
  struct t_case {
    const char* start;
    const char* title;
    const char* shot;
  };
  static constexpr t_case CASES[] = {
      {"i_startmode:startmode, bin,-p:cache/missionseditor.ca", "Missions Editor", "desktop_frame_missions_editor.bmp"},
      {"i_startmode:startmode, bin,-p:cache/buildingseditor.ca", "Buildings Editor",
       "desktop_frame_buildings_editor.bmp"},
  };
  // The release build's host when there is one: its idle cost is the one a person meets. The
  // sanitised host spends several times the CPU on each frame it draws, so it gets a looser bound.
  const std::string release = ReleaseBin();
  const std::string game = release.empty() ? m_game : MakeDemoGame(release);
  const double idle_bound = release.empty() ? 0.15 : 0.02;
  if (release.empty()) std::printf("%s: the idle bound is %.0f %% of a core\n", NO_RELEASE_BUILD, 100.0 * idle_bound);
  for (const t_case& c : CASES) {
    SCOPED_TRACE(c.title);
    pid_t host = -1;
    {
      t_display_env env(m_xvfb->name(), false);
      host = StartGameHost(game, {c.start}, game + "/err.txt");
    }
    const auto host_err = [&] { return test_support::read_file(game + "/err.txt"); };
    XWindowAttributes at{};
    int bar = 0;
    const Window main = m_xvfb->WaitForMenuWindow(host, TitledFrom(c.title), &at, &bar, 180000);
    ASSERT_NE(main, 0u) << "no editor was shown with its menu bar: " << host_err();
    XWindowAttributes frame{};
    ExpectTitleBarOnScreen(main, at, frame);
    {
      // The whole frame in the picture: the root's pixels under it.
      const int width = std::min(frame.width, DisplayWidth(m_xvfb->display(), 0) - std::max(0, frame.x));
      const int height = std::min(frame.height, DisplayHeight(m_xvfb->display(), 0) - std::max(0, frame.y));
      const std::vector<uint32_t> shot = m_xvfb->Screenshot(std::max(0, frame.x), std::max(0, frame.y), width, height);
      plat::t_image image(width, height);
      for (size_t i = 0; i < shot.size() && i < image.pixels.size(); ++i) image.pixels[i] = 0xFF000000u | shot[i];
      std::filesystem::create_directories(CORE_PICTURES_DIR);
      EXPECT_TRUE(plat::write_bmp_file(std::string(CORE_PICTURES_DIR) + "/" + c.shot, image));
    }
    // Left alone, with nothing to redraw, the editor settles into waiting for the person: within
    // two minutes, a stretch of 10 s uses less than 2 % of a core (the release host; CPU time,
    // which the machine's load does not inflate). A busy loop, or frames drawn on and on, never
    // gets there.
    double cpu = 0, wall = 0;
    const bool settled = WaitFor(
        [&] {
          const double cpu_before = CpuSeconds(host);
          const auto wall_before = std::chrono::steady_clock::now();
          WaitFor([&] { return !Running(host); }, 10000);
          cpu = CpuSeconds(host) - cpu_before;
          wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
          return cpu < idle_bound * wall || !Running(host);
        },
        120000);
    ASSERT_TRUE(Running(host)) << host_err();
    std::printf("%s idle: %.2f s of CPU in %.2f s (%.1f %% of a core)\n", c.title, cpu, wall, 100.0 * cpu / wall);
    EXPECT_TRUE(settled) << "the idle editor still used " << cpu << " s of CPU in " << wall << " s";
    // The close button at the title bar's right end: one press ends the editor (the missions
    // editor asks "Are you sure?" first, as its Esc does, and Yes ends it).
    ClickAt(frame.x + frame.width - 12, frame.y + (at.y - frame.y) / 2);
    if (std::string(c.title) == "Missions Editor") {
      EXPECT_TRUE(AcknowledgeBox(host, "Exit", 0, "desktop_frame_missions_editor_close_asks.bmp")) << host_err();
    }
    EXPECT_EQ(WaitHost(host, 60000), 0) << "the editor did not end at the first close request: " << host_err();
  }
}

// A building by hand: in the missions editor's building dialog the person hands the first
// building of the catalogue to the buildings editor, which shows it as a preview. Then, in the
// buildings editor started afresh, they add three blocks with Space (moving the working block
// with Right between them), turn the second (key 1: a quarter turn) and texture the third
// (Ctrl applies the chosen texture and cell, here the first of each), and save it through File, Save
// building... and the picker. Reopened through File, Load building..., the building comes back
// as placed: saved again, its file holds the same bytes.
TEST_F(EditorsOnDesktop, APersonHandsABuildingOverThenBuildsOneSavesAndReopensIt) {
  // The missions editor, F3 (add building) and a press on the map: the building dialog.
  pid_t host = Start({"i_startmode:startmode, bin,-p:cache/missionseditor.ca"});
  // The editor's window with its menu bar (the plain window it may first come up as is replaced).
  XWindowAttributes missions{};
  int missions_bar = 0;
  Window main = m_xvfb->WaitForMenuWindow(host, TitledFrom("Missions Editor"), &missions, &missions_bar, 180000);
  ASSERT_NE(main, 0u) << "no missions editor was shown with its menu bar: " << Err();
  const int centre_x = missions.x + missions.width / 2, centre_y = missions.y + (missions.height + missions_bar) / 2;
  // A busy machine may take the first key before the editor is ready: the person tries again.
  XWindowAttributes box{};
  Window dialog = 0;
  for (int attempt = 0; attempt < 3 && !dialog && Running(host); ++attempt) {
    // The editor places what a click adds where it last drew the pointer (the map writes it), and
    // takes F3 and the click as messages, in the order the server sent them.
    m_xvfb->MoveOver(host, main, centre_x, centre_y);
    m_xvfb->Focus(main);
    m_xvfb->Key(XK_F3);
    ClickAt(centre_x, centre_y);
    dialog = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Building"), &box, 60000);
  }
  ASSERT_NE(dialog, 0u) << "no building dialog: " << Err();
  m_xvfb->WaitForSteady(host, dialog);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, dialog, "desktop_buildings_editor_1_building_dialog.bmp"));
  // "Buildings editor" (1110) at (8, 264), 120 x 24: a new host shows the building handed over
  // as a preview (that host is the missions editor's child, not the test's).
  ClickAt(box.x + 8 + 60, box.y + 264 + 12);
  XWindowAttributes preview_at{};
  int preview_bar = 0;
  const Window preview = m_xvfb->WaitForMenuWindow(
      host,
      [&](Window w, const XWindowAttributes&) {
        return m_xvfb->Title(w).find("[preview from Missions Editor]") != std::string::npos;
      },
      &preview_at, &preview_bar, 180000);
  ASSERT_NE(preview, 0u) << "no preview came: " << Err();
  XWindowAttributes preview_frame{};
  ExpectTitleBarOnScreen(preview, preview_at, preview_frame);
  EXPECT_NE(m_xvfb->Title(preview).find("data/buildings/box00.bld"), std::string::npos) << m_xvfb->Title(preview);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, preview, "desktop_buildings_editor_2_preview.bmp"));
  // Its view shows the building: more than the background's colour (the first frame may come late).
  {
    // The part of the view on the screen.
    const int width = std::min(preview_at.width, DisplayWidth(m_xvfb->display(), 0) - preview_at.x);
    const int height = std::min(preview_at.height, DisplayHeight(m_xvfb->display(), 0) - preview_at.y) - preview_bar;
    size_t colours = 0;
    WaitFor(
        [&] {
          const std::vector<uint32_t> view =
              m_xvfb->Screenshot(preview_at.x, preview_at.y + preview_bar, width, height);
          colours = std::set<uint32_t>(view.begin(), view.end()).size();
          return colours >= 3;
        },
        60000);
    EXPECT_GE(colours, 3u) << "the preview shows no frame";
  }
  m_xvfb->Close(preview);
  ASSERT_TRUE(Gone(preview, 120000)) << "the preview did not close";
  // The dialog stays open: Esc closes it; the person closes the missions editor.
  EXPECT_TRUE(FocusAt(dialog, box)) << "the building dialog never took the keyboard";
  m_xvfb->Key(XK_Escape);
  ASSERT_TRUE(Gone(dialog)) << "Esc did not close the building dialog";
  // The close box asks as Esc does ("Are you sure?"): No (Esc) keeps the editor, Yes (Return,
  // the default) ends it.
  m_xvfb->Close(main);
  {
    XWindowAttributes at{};
    const Window asked = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Exit"), &at, 60000);
    ASSERT_NE(asked, 0u) << "the close box did not ask: " << Err();
    m_xvfb->WaitForSteady(host, asked);
    EXPECT_TRUE(WriteScreenshot(*m_xvfb, asked, "desktop_missions_editor_close_asks.bmp"));
    EXPECT_TRUE(FocusAt(asked, at)) << "the question never took the keyboard";
    m_xvfb->Key(XK_Escape);
    ASSERT_TRUE(Gone(asked)) << "Esc did not answer the question";
  }
  // Still open after No: the close box asks again, and Yes ends it.
  m_xvfb->Close(main);
  EXPECT_TRUE(AcknowledgeBox(host, "Exit", 0, "desktop_missions_editor_close_asks_again.bmp")) << Err();
  ASSERT_EQ(WaitHost(host, 120000), 0) << Err();

  // The buildings editor on its own: the preview emptied the hand-over, so it edits freely.
  host = Start({"i_startmode:startmode, bin,-p:cache/buildingseditor.ca"});
  XWindowAttributes editor{};
  int bar = 0;
  main = m_xvfb->WaitForMenuWindow(host, TitledFrom("Buildings Editor"), &editor, &bar, 180000);
  ASSERT_NE(main, 0u) << "no buildings editor was shown with its menu bar over the view: " << Err();
  EXPECT_EQ(m_xvfb->Title(main).find("preview"), std::string::npos) << m_xvfb->Title(main);
  ASSERT_TRUE(FocusAt(main, editor)) << "the buildings editor never took the keyboard";
  m_xvfb->WaitForSteady(host, main);
  const std::vector<char> empty = m_xvfb->Picture(main);
  // The editor takes each key as a message, in the order the server sent them (Ctrl's press
  // applies the texture).
  m_xvfb->Key(XK_space);
  m_xvfb->Key(XK_Right);
  m_xvfb->Key(XK_1);
  m_xvfb->Key(XK_space);
  m_xvfb->Key(XK_0);
  m_xvfb->Key(XK_Right);
  m_xvfb->KeyState(XK_Control_L, true);
  m_xvfb->KeyState(XK_Control_L, false);
  m_xvfb->Key(XK_space);
  m_xvfb->Key(XK_Right);
  m_xvfb->WaitForSteady(host, main, empty);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_buildings_editor_3_three_blocks.bmp"));
  // File, Save building... (the second item).
  MenuItem(host, editor, bar, 15, 2);
  Window picker = AnswerPicker(host, "Saving building...", "made.bld", "desktop_buildings_editor_4_save.bmp");
  ASSERT_NE(picker, 0u) << "no picker: " << Err();
  EXPECT_TRUE(AcknowledgeBox(host, "Save", picker, "desktop_buildings_editor_5_saved.bmp")) << Err();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_game + "/made.bld"); }, 120000)) << Err();
  m_xvfb->Close(main);
  ASSERT_EQ(WaitHost(host, 120000), 0) << Err();

  const std::string made = test_support::read_file(m_game + "/made.bld");
  const std::vector<t_saved_block> blocks = ReadBld(made);
  ASSERT_EQ(blocks.size(), 3u) << made.size() << " bytes";
  // In the order the save sorts them (by texture): each block 1.5 (the move step) right of the
  // one before it, whatever their order in the file.
  std::vector<float> xs;
  int turned = 0, textured = 0;
  for (const t_saved_block& b : blocks) {
    xs.push_back(b.x);
    if (std::fabs(b.yaw - 1.5707964f) < 1e-5f) ++turned;
    // Textured with cell 0 of texture 0 (the template's own coordinates lie elsewhere).
    if (b.texture == 0 && b.tu < 0.125f && b.tv < 0.125f) ++textured;
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_NEAR(xs[1] - xs[0], 1.5f, 1e-4f);
  EXPECT_NEAR(xs[2] - xs[1], 1.5f, 1e-4f);
  const auto listed = [&] {
    std::string out;
    for (const t_saved_block& b : blocks)
      out += "x " + std::to_string(b.x) + " yaw " + std::to_string(b.yaw) + " tu " + std::to_string(b.tu) + " tv " +
             std::to_string(b.tv) + " mirror " + std::to_string(b.mirror) + " texture " + std::to_string(b.texture) +
             "\n";
    return out;
  };
  EXPECT_EQ(turned, 1) << listed();
  EXPECT_EQ(textured, 1) << listed();

  // Reopened: File, Load building... (the first item) takes the file; saved again under another
  // name, the building gives the same bytes.
  host = Start({"i_startmode:startmode, bin,-p:cache/buildingseditor.ca"});
  main = m_xvfb->WaitForMenuWindow(host, TitledFrom("Buildings Editor"), &editor, &bar, 180000);
  ASSERT_NE(main, 0u) << "no buildings editor was shown again: " << Err();
  MenuItem(host, editor, bar, 15, 1);
  ASSERT_NE(AnswerPicker(host, "Loading building...", "made.bld", "desktop_buildings_editor_6_load.bmp"), 0u)
      << "no picker: " << Err();
  EXPECT_TRUE(WaitFor([&] { return m_xvfb->Title(main).ends_with("made.bld") || !Running(host); }, 120000))
      << m_xvfb->Title(main);
  m_xvfb->WaitForSteady(host, main);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_buildings_editor_7_reopened.bmp"));
  MenuItem(host, editor, bar, 15, 2);
  picker = AnswerPicker(host, "Saving building...", "again.bld", "desktop_buildings_editor_8_save_again.bmp");
  ASSERT_NE(picker, 0u) << "no picker: " << Err();
  EXPECT_TRUE(AcknowledgeBox(host, "Save", picker, "desktop_buildings_editor_9_saved_again.bmp")) << Err();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_game + "/again.bld"); }, 120000)) << Err();
  m_xvfb->Close(main);
  EXPECT_EQ(WaitHost(host, 120000), 0) << Err();
  EXPECT_EQ(test_support::read_file(m_game + "/again.bld"), made);
}

// A script block by hand: in the script-block editor the person makes a new library block whose
// statement takes a number of seconds (the block dialog's Insert writes the placeholder), saves it
// into the library, adds an item of it to the script, fills the item's number in the filling
// dialog's grid and saves the script through the picker. The library on disk holds the block,
// the script the filled statement. The block's name ends in a Cyrillic letter (its code page 1251
// byte is what the files hold), the new block is taken in the list with End, and the number is
// entered with the keypad's Enter.
TEST_F(EditorsOnDesktop, APersonMakesALibraryBlockFillsAnItemOfItAndSavesTheScript) {
  // A library of one block: the new block becomes the list's second row.
  const std::string library = m_game + "/data/scripts/scrblock.sb";
  const std::string before = "#BLOCK Stop\r\nOT_STOP;\r\n";
  test_support::write_file(library, before);
  // The server's keyboard types the letter zhe (code page 1251: 0xE6) from a key of its own.
  ASSERT_TRUE(m_xvfb->BindSpareKey(XK_Cyrillic_zhe)) << "no key is free for a Cyrillic letter";
  const pid_t host = Start({"i_script:script, bin"});
  XWindowAttributes main_at{};
  const Window main = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Script editor"), &main_at, 120000);
  ASSERT_NE(main, 0u) << "no script-block editor was shown: " << Err();
  m_xvfb->WaitForSteady(host, main);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_script_editor_1_library.bmp"));

  // New block (403 at 524, 148): the block dialog starts with "#BLOCK ".
  ClickAt(main_at.x + 524 + 54, main_at.y + 148 + 12);
  XWindowAttributes block_at{};
  const Window block = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Block"), &block_at, 120000);
  ASSERT_NE(block, 0u) << "no block dialog: " << Err();
  // Its controls are drawn before the person clicks into them.
  m_xvfb->WaitForSteady(host, block);
  const int bx = block_at.x, by = block_at.y;
  const std::vector<char> untyped = m_xvfb->Picture(block);
  ClickInto(host, block, bx + 200, by + 360);  // the text's end
  m_xvfb->Key(XK_End);
  Write(*m_xvfb, "Wait a while ");
  m_xvfb->Key(XK_Cyrillic_zhe);
  Write(*m_xvfb, "\nOT_WAIT =");
  // The placeholder: label (490), minimum (435), maximum (436), Number is set; Insert (433).
  ClickInto(host, block, bx + 396 + 78, by + 8 + 12);
  Write(*m_xvfb, "seconds");
  ClickInto(host, block, bx + 396 + 38, by + 40 + 12);
  Write(*m_xvfb, "1");
  ClickInto(host, block, bx + 476 + 38, by + 40 + 12);
  Write(*m_xvfb, "60");
  // The program writes the placeholder into the text, which then shows it: the person types on
  // after it.
  ClickInto(host, block, bx + 396 + 78, by + 256 + 12);
  ClickInto(host, block, bx + 200, by + 360);
  m_xvfb->KeyState(XK_Control_L, true);
  m_xvfb->Key(XK_End);
  m_xvfb->KeyState(XK_Control_L, false);
  Write(*m_xvfb, ";");
  m_xvfb->WaitForSteady(host, block, untyped);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, block, "desktop_script_editor_2_block.bmp"));
  // Save (429).
  ClickAt(bx + 396 + 38, by + 336 + 12);
  ASSERT_TRUE(Gone(block)) << "Save did not close the block dialog";
  const std::string after = test_support::read_file(library);
  EXPECT_TRUE(after.starts_with(before)) << after;
  // The block comes last: its header line, then its statement.
  const size_t header = after.find("#BLOCK Wait a while \xE6\r");
  EXPECT_NE(header, std::string::npos) << after;
  EXPECT_TRUE(after.ends_with("OT_WAIT =%n(1-60)[seconds];\r\n")) << after;

  // The new block, the list's second and last row: the first row clicked, then End; then Add
  // item (422).
  ClickInto(host, main, main_at.x + 8 + 60, main_at.y + 8 + 8);
  m_xvfb->Key(XK_End);
  // The tree shows the added item before the person clicks it.
  ClickInto(host, main, main_at.x + 524 + 54, main_at.y + 8 + 12);
  // The item's node, the tree's first row; Fill item (426).
  ClickInto(host, main, main_at.x + 236 + 40, main_at.y + 8 + 9);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_script_editor_3_item.bmp"));
  ClickAt(main_at.x + 524 + 54, main_at.y + 92 + 12);
  XWindowAttributes fill_at{};
  const Window fill = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Fill"), &fill_at, 120000);
  ASSERT_NE(fill, 0u) << "no filling dialog: " << Err();
  m_xvfb->WaitForSteady(host, fill);
  // The grid at (8, 8): a 20-pixel header, 16-pixel rows, two equal columns of 464. One click on
  // the first row opens its value's editor (the program lays it over the cell: the keys go to it
  // once it shows); 25 and Enter; OK (451).
  ClickInto(host, fill, fill_at.x + 8 + 232 + 60, fill_at.y + 8 + 20 + 8);
  const std::vector<char> opened = m_xvfb->Picture(fill);
  m_xvfb->Type("25");
  m_xvfb->Key(XK_KP_Enter);
  m_xvfb->WaitForSteady(host, fill, opened);
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, fill, "desktop_script_editor_4_filled.bmp"));
  ClickAt(fill_at.x + 312 + 38, fill_at.y + 280 + 12);
  ASSERT_TRUE(Gone(fill)) << "OK did not close the filling dialog";

  // Save script (400) through the picker, then Exit (412).
  ClickAt(main_at.x + 524 + 54, main_at.y + 260 + 12);
  ASSERT_NE(AnswerPicker(host, "Save", "wait.pd", "desktop_script_editor_5_save.bmp"), 0u) << "no picker: " << Err();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_game + "/wait.pd"); }, 120000)) << Err();
  ClickAt(main_at.x + 524 + 54, main_at.y + 344 + 12);
  EXPECT_EQ(WaitHost(host, 120000), 0) << Err();
  EXPECT_EQ(test_support::read_file(m_game + "/wait.pd"),
            "#include \"defs.pd\"\r\n//Wait a while \xE6\r\n{\r\n\t\r\n\tOT_WAIT =25;\r\n\t\r\n}\r\n\r\n");
  EXPECT_NE(test_support::read_file(library).find("OT_WAIT =%n(1-60)[seconds];"), std::string::npos);
}

// The program editor's recent levels after a restart: the person opens world.ca and saves it (a
// recent level), closes the editor and starts it again. Its Level menu now holds one row more
// than before, and that row, taken with the keys, opens the level: the object's Parameters
// open its property editor.
TEST_F(EditorsOnDesktop, TheProgramEditorsRecentLevelAfterARestartIsInItsMenuAndOpensTheLevel) {
  // A level of one object (the environment) in the game folder.
  const std::string level = m_game + "/level.ca";
  {
    h_objman man("", m_game + "/bin");
    ASSERT_NE(test_support::create(man, "i_env:env"), nullptr);
    ASSERT_EQ(man.SaveCache(level, "i_env:env", nullptr), 0);
  }
  pid_t host = Start({});
  // The popup the Level menu opens: a new window on the screen; its height.
  const auto level_popup = [&](const XWindowAttributes& a, int bar, Window main, const std::string& shot) {
    std::set<Window> before;
    m_xvfb->ShownWindow([&](Window w, const XWindowAttributes&) {
      before.insert(w);
      return false;
    });
    ClickAt(a.x + 20, a.y + bar / 2);
    XWindowAttributes p{};
    const Window popup = m_xvfb->WaitForShownWindow(
        host, [&](Window w, const XWindowAttributes&) { return !before.count(w); }, &p, 60000);
    EXPECT_NE(popup, 0u) << "the Level menu showed no popup";
    EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, shot));
    if (popup) {
      EXPECT_TRUE(WriteScreenshot(*m_xvfb, popup, "popup_" + shot));
    }
    return popup ? p.height : 0;
  };

  XWindowAttributes editor{};
  Window main = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Program editor"), &editor, 120000);
  ASSERT_NE(main, 0u) << "no editor was shown: " << Err();
  m_xvfb->WaitForSteady(host, main);
  const std::vector<char> empty = m_xvfb->Picture(main);
  const int bar = editor.height - 460;
  ASSERT_GT(bar, 0);
  // Level, Open... (the second enabled item) and the level; Level, Save... (now the fourth),
  // the proposed file and Yes to replace it.
  const int empty_height = level_popup(editor, bar, main, "desktop_program_editor_recent_1_menu.bmp");
  for (int i = 0; i < 2; ++i) m_xvfb->Key(XK_Down);
  m_xvfb->Key(XK_Return);
  ASSERT_NE(AnswerPicker(host, "Open", "level.ca", "desktop_program_editor_recent_2_open.bmp"), 0u) << Err();
  // The Level menu offers Save... once the editor shows the level.
  EXPECT_TRUE(m_xvfb->WaitForSteady(host, main, empty)) << "the editor showed no level";
  MenuItem(host, editor, bar, 20, 4);
  XWindowAttributes at{};
  const Window save = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Save"), &at, 60000);
  ASSERT_NE(save, 0u) << "no picker: " << Err();
  m_xvfb->WaitForDrawn(host, save);
  EXPECT_TRUE(FocusAt(save, at)) << "the picker never took the keyboard";
  m_xvfb->Key(XK_Return);
  XWindowAttributes box{};
  const Window replace = m_xvfb->WaitForShownWindow(
      host, [&](Window w, const XWindowAttributes&) { return w != save && m_xvfb->Title(w) == "Save"; }, &box, 10000);
  ASSERT_NE(replace, 0u) << "the picker asked nothing about the file it replaces";
  EXPECT_TRUE(FocusAt(replace, box)) << "the question never took the keyboard";
  m_xvfb->Key(XK_y);
  ASSERT_TRUE(
      WaitFor([&] { return test_support::read_file(m_game + "/out/recent.txt").find("level.ca") != std::string::npos; },
              120000))
      << Err();
  m_xvfb->Close(main);
  ASSERT_EQ(WaitHost(host, 120000), 0) << Err();

  // After the restart the Level menu holds the recent level: one row more.
  host = Start({});
  main = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Program editor"), &editor, 120000);
  ASSERT_NE(main, 0u) << "no editor was shown after the restart: " << Err();
  m_xvfb->WaitForSteady(host, main);
  const std::vector<char> unopened = m_xvfb->Picture(main);
  const int recent_height = level_popup(editor, bar, main, "desktop_program_editor_recent_3_menu.bmp");
  EXPECT_GT(recent_height, empty_height) << "the Level menu holds no recent level";
  // From the popup's bottom: Exit, then the recent level above it.
  for (int i = 0; i < 2; ++i) m_xvfb->Key(XK_Up);
  m_xvfb->Key(XK_Return);
  // The menu goes, and the editor shows the level (its objects list filled) before the person
  // clicks into it.
  EXPECT_TRUE(WaitFor(
      [&] {
        return !m_xvfb->ShownWindow([&](Window w, const XWindowAttributes&) { return w != main; }) || !Running(host);
      },
      60000))
      << "the Level menu stayed";
  EXPECT_TRUE(m_xvfb->WaitForSteady(host, main, unopened)) << "the editor showed no level";
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_program_editor_recent_4_opened.bmp"));
  // The objects list's first row (the environment), then Parameters: its property editor. The
  // program enables Parameters for the row it selects: the editor shows the selection first.
  ClickInto(host, main, editor.x + 216 + 40, editor.y + bar + 36 + 9);
  ClickAt(editor.x + 424 + 50, editor.y + bar + 72 + 12);
  XWindowAttributes props{};
  const Window dialog = m_xvfb->WaitForShownWindow(host, m_xvfb->Titled("Properties"), &props, 60000);
  ASSERT_NE(dialog, 0u) << "the recent level did not open: " << Err();
  m_xvfb->WaitForDrawn(host, dialog);
  EXPECT_TRUE(FocusAt(dialog, props)) << "the property editor never took the keyboard";
  m_xvfb->Key(XK_Escape);
  ASSERT_TRUE(Gone(dialog));
  EXPECT_TRUE(WriteScreenshot(*m_xvfb, main, "desktop_program_editor_recent_5_closing.bmp"));
  m_xvfb->Close(main);
  // A question on closing (the level unchanged asks none): No.
  XWindowAttributes asked_at{};
  const Window asked = m_xvfb->WaitForShownWindow(
      host, [&](Window w, const XWindowAttributes&) { return w != main; }, &asked_at, 30000);
  if (asked) {
    EXPECT_TRUE(WriteScreenshot(*m_xvfb, asked, "desktop_program_editor_recent_6_asked.bmp"));
    EXPECT_TRUE(FocusAt(asked, asked_at)) << "the question never took the keyboard";
    m_xvfb->Key(XK_n);
  }
  ASSERT_EQ(WaitHost(host, 60000), 0) << "the program editor did not end at the close after its Properties dialog: "
                                      << Err();
}

#else

TEST(EditorsOnDesktop, NeedsTheXTestLibraries) {
  GTEST_SKIP() << "built without the X test libraries (Debian libxtst-dev): the editors' desktop is not tested";
}

#endif

}  // namespace
