// The demo's main menu: its program cache, pictures and data files are made by the recipe here
// (run the recipe test with CORE_WRITE_DEMO=1 to write them anew), and a scripted user drives the
// menu in a real host: a new user, the missions, the level, Start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "../../outside/world_fixture.h"
#include "gfx_picture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "menu_fixture.h"

namespace {

const std::string MENU_DEMO_DIR = CORE_SOURCE_DIR "/data/demo";

// The sizes of the menu's pictures in reference units; the pictures are a quarter of that (the
// sprites are scaled to their drawn size whatever the picture's).
struct t_picture {
  int32_t w, h;
  uint32_t color;
};

std::map<std::string, std::string> MenuPictures() {
  std::map<std::string, std::string> out;
  auto bmp = [](const plat::t_image& image) {
    const std::string path = test_support::make_temp_dir("picture") + "/p.bmp";
    plat::write_bmp_file(path, image);
    return test_support::read_file(path);
  };
  auto picture = [&](int32_t w, int32_t h, uint32_t fill, uint32_t rim) {
    const int32_t pw = std::max(1, w / 4), ph = std::max(1, h / 4);
    plat::t_image image(pw, ph);
    for (int32_t y = 0; y < ph; ++y)
      for (int32_t x = 0; x < pw; ++x)
        image.pixels[static_cast<size_t>(y * pw + x)] = (x == 0 || y == 0 || x == pw - 1 || y == ph - 1) ? rim : fill;
    return bmp(image);
  };
  // A picture of a shape: the pixels whose reference point (x, y) is inside take the fill, those
  // inside with a neighbour outside the rim, the rest stay clear.
  auto shape = [&](int32_t w, int32_t h, const std::function<bool(float, float)>& inside, uint32_t fill,
                   uint32_t rim_color) {
    const int32_t pw = std::max(1, w / 4), ph = std::max(1, h / 4);
    auto in = [&](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < pw && y < ph &&
             inside((static_cast<float>(x) + 0.5f) * 4.0f, (static_cast<float>(y) + 0.5f) * 4.0f);
    };
    plat::t_image image(pw, ph);
    for (int32_t y = 0; y < ph; ++y)
      for (int32_t x = 0; x < pw; ++x) {
        const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
        image.pixels[static_cast<size_t>(y * pw + x)] = !in(x, y) ? 0x00000000u : edge ? rim_color : fill;
      }
    return bmp(image);
  };
  const uint32_t panel = 0xFF1C2A1C, rim = 0xFF4C6A3C, lit = 0xFF3C6A2C;
  // Sprite 35 frames the panel and the mission's brief picture: clear inside its rim.
  const uint32_t frame_middle = 0x00000000;
  const t_picture sizes[38] = {
      {780, 626, 0xFF141E14}, {1163, 1163, 0xFF182418},
      {780, 574, 0xFF141E14}, {820, 1200, 0xFF101810},
      {108, 55, panel},       {108, 55, lit},
      {204, 126, panel},      {204, 126, lit},
      {148, 143, panel},      {148, 143, lit},
      {136, 207, panel},      {136, 207, lit},
      {67, 152, panel},       {67, 152, lit},
      {462, 102, panel},      {462, 102, panel},
      {462, 102, panel},      {462, 102, panel},
      {462, 102, panel},      {546, 657, panel},
      {64, 64, panel},        {251, 4, rim},
      {6, 18, lit},           {26, 26, panel},
      {64, 64, panel},        {462, 102, panel},
      {462, 102, panel},      {546, 525, panel},
      {546, 53, panel},       {64, 64, panel},
      {462, 102, panel},      {64, 64, panel},
      {64, 64, panel},        {64, 64, panel},
      {780, 420, panel},      {780, 420, frame_middle},
      {41, 41, lit},          {41, 41, lit},
  };
  for (int i = 0; i < 38; ++i)
    out["menu_" + std::to_string(i) + ".bmp"] = picture(sizes[i].w, sizes[i].h, sizes[i].color, rim);
  // The turning disc (sprite 1): a wheel of six spokes, clear outside its rim, so that it turns
  // as a wheel and not as a square.
  out["menu_1.bmp"] = shape(
      1163, 1163,
      [](float x, float y) {
        const float dx = x - 581.5f, dy = y - 581.5f, r = std::sqrt(dx * dx + dy * dy);
        if (r > 575.0f) return false;
        if (r > 540.0f || r < 60.0f) return true;
        for (int k = 0; k < 6; ++k) {
          const float a = static_cast<float>(k) * 3.14159265f / 3.0f;
          if (std::fabs(dx * std::sin(a) - dy * std::cos(a)) < 14.0f && dx * std::cos(a) + dy * std::sin(a) > 0.0f)
            return true;
        }
        return false;
      },
      0xFF3C6A2C, rim);
  // The upper-left panel (sprite 2) frames the disc turning behind it: clear inside its rim.
  out["menu_2.bmp"] = picture(780, 574, 0x00000000, rim);
  // The polygon buttons (sprites 4 to 13, normal and lit): each its hit blade, clear around it,
  // in its sprite's box (the menu's blade corners, in reference units).
  struct t_blade {
    float x, y;           // the sprite's top left
    float corners[4][2];  // the blade
  };
  const t_blade blades[5] = {
      {461, 591, {{417, 596}, {613, 590}, {616, 619}, {429, 668}}},
      {446, 636, {{438, 708}, {628, 638}, {641, 666}, {471, 774}}},
      {513, 697, {{490, 806}, {650, 681}, {672, 701}, {546, 857}}},
      {587, 710, {{571, 879}, {692, 711}, {716, 724}, {642, 917}}},
      {699, 767, {{676, 928}, {735, 734}, {763, 739}, {753, 940}}},
  };
  for (int b = 0; b < 5; ++b) {
    const t_blade& blade = blades[b];
    auto inside = [&blade](float x, float y) {
      // Inside a convex quadrilateral: on the same side of each of its edges.
      const float px = blade.x + x, py = blade.y + y;
      int sign = 0;
      for (int i = 0; i < 4; ++i) {
        const float* a = blade.corners[i];
        const float* c = blade.corners[(i + 1) % 4];
        const float cross = (c[0] - a[0]) * (py - a[1]) - (c[1] - a[1]) * (px - a[0]);
        const int side = cross > 0.0f ? 1 : -1;
        if (sign == 0) sign = side;
        if (side != sign) return false;
      }
      return true;
    };
    out["menu_" + std::to_string(4 + 2 * b) + ".bmp"] =
        shape(sizes[4 + 2 * b].w, sizes[4 + 2 * b].h, inside, panel, rim);
    out["menu_" + std::to_string(5 + 2 * b) + ".bmp"] = shape(sizes[5 + 2 * b].w, sizes[5 + 2 * b].h, inside, lit, rim);
  }
  out["cursor_1.bmp"] = picture(48, 48, 0xFFF0C040, 0xFF202020);
  out["cursor_2.bmp"] = picture(48, 48, 0xFFC0F040, 0xFF202020);
  out["levels/level01/brief.bmp"] = picture(512, 512, 0xFF406080, 0xFF203040);
  return out;
}

// The default bindings of a new user, seat by seat: the layout of such games (W, S, A, D drive,
// the mouse lays the gun or turns the sight, the left button fires, F1 to F4 change the seat,
// C the chase camera). A key binding names its key (defs.pd); an analog one takes the mouse axis
// (1 across, 2 up and down) with its sensitivity in radians a pixel.
struct t_default_binding {
  const char* seat;  // the seat block
  const char* name;  // the action's binding line
  const char* key;   // a key name, or the axis of an analog binding
  const char* sensitivity;
  const char* label;
};
// clang-format off
constexpr t_default_binding DEFAULT_BINDINGS[] = {
    {"_common", "seat_driver_1", "VK_F1", "0", "Driver seat"},
    {"_common", "seat_gunner_1", "VK_F2", "0", "Gunner seat"},
    {"_common", "seat_commander_1", "VK_F3", "0", "Commander seat"},
    {"_common", "seat_aamg_1", "VK_F4", "0", "AA gun seat"},
    {"_common", "chase_view_1", "VK_C", "0", "Chase camera"},
    {"_common", "engine_1", "VK_E", "0", "Engine start and stop"},
    {"_common", "lights_1", "VK_L", "0", "Lights"},
    {"_common", "hatches_1", "VK_O", "0", "Hatches"},
    {"_common", "horn_1", "VK_H", "0", "Horn"},
    {"_driver", "forward_1", "VK_W", "0", "Forward"},
    {"_driver", "backward_1", "VK_S", "0", "Backward"},
    {"_driver", "left_1", "VK_A", "0", "Turn left"},
    {"_driver", "right_1", "VK_D", "0", "Turn right"},
    {"_driver", "brake_1", "VK_SPACE", "0", "Brake"},
    {"_driver", "gear_up_1", "VK_R", "0", "Gear up"},
    {"_driver", "gear_down_1", "VK_F", "0", "Gear down"},
    {"_driver", "auto_gearbox_1", "VK_G", "0", "Automatic gearbox"},
    {"_gunner", "fire_1", "VK_LBUTTON", "0", "Fire the gun"},
    {"_gunner", "coax_fire_1", "VK_RBUTTON", "0", "Fire the machine gun"},
    {"_gunner", "aim_x_1", "1", "0.002", "Traverse by mouse"},
    {"_gunner", "aim_y_1", "2", "0.002", "Elevation by mouse"},
    {"_gunner", "turret_left_1", "VK_LEFT", "0", "Turret left"},
    {"_gunner", "turret_right_1", "VK_RIGHT", "0", "Turret right"},
    {"_gunner", "gun_up_1", "VK_UP", "0", "Gun up"},
    {"_gunner", "gun_down_1", "VK_DOWN", "0", "Gun down"},
    {"_gunner", "zoom_in_1", "VK_Z", "0", "Zoom in"},
    {"_gunner", "zoom_out_1", "VK_X", "0", "Zoom out"},
    {"_gunner", "ammo_ap_1", "VK_1", "0", "Armour-piercing"},
    {"_gunner", "ammo_he_1", "VK_2", "0", "High explosive"},
    {"_gunner", "ammo_heat_1", "VK_3", "0", "Hollow charge"},
    {"_gunner", "ammo_atgm_1", "VK_4", "0", "Guided missile"},
    {"_gunner", "coax_1", "VK_5", "0", "Machine gun"},
    {"_gunner", "range_find_1", "VK_SPACE", "0", "Range finder"},
    {"_gunner", "fire_control_1", "VK_V", "0", "Fire control"},
    {"_commander", "aim_x_1", "1", "0.002", "Sight across by mouse"},
    {"_commander", "aim_y_1", "2", "0.002", "Sight up and down by mouse"},
    {"_commander", "sight_left_1", "VK_LEFT", "0", "Sight left"},
    {"_commander", "sight_right_1", "VK_RIGHT", "0", "Sight right"},
    {"_commander", "sight_up_1", "VK_UP", "0", "Sight up"},
    {"_commander", "sight_down_1", "VK_DOWN", "0", "Sight down"},
    {"_commander", "zoom_in_1", "VK_Z", "0", "Zoom in"},
    {"_commander", "zoom_out_1", "VK_X", "0", "Zoom out"},
    {"_commander", "commander_control_1", "VK_K", "0", "Commander lays the gun"},
    {"_commander", "guns_to_sight_1", "VK_LBUTTON", "0", "Guns to the sight"},
    {"_aamg", "fire_1", "VK_LBUTTON", "0", "Fire"},
    {"_aamg", "aim_x_1", "1", "0.002", "Traverse by mouse"},
    {"_aamg", "aim_y_1", "2", "0.002", "Elevation by mouse"},
    {"_aamg", "mg_left_1", "VK_LEFT", "0", "Gun left"},
    {"_aamg", "mg_right_1", "VK_RIGHT", "0", "Gun right"},
    {"_aamg", "mg_up_1", "VK_UP", "0", "Gun up"},
    {"_aamg", "mg_down_1", "VK_DOWN", "0", "Gun down"},
};
// clang-format on

// The "_controls" block of the default bindings, each action a group of its own.
std::string DefaultControls() {
  std::string out = "{_controls;\r\n";
  for (const char* seat : {"_common", "_driver", "_gunner", "_commander", "_aamg"}) {
    out += std::string("{") + seat + ";\r\n";
    for (const t_default_binding& b : DEFAULT_BINDINGS) {
      if (std::string(b.seat) != seat) continue;
      const bool analog = std::string(b.key).rfind("VK_", 0) != 0;
      out += std::string("\t\t") + b.name + (analog ? ", analog, " : ", key, ") +
             (analog ? std::string(b.key) : "%" + std::string(b.key) + "%") + ", 0, 0x0, 0x0, 0, 0, " + b.sensitivity +
             ", 0, " + b.label + ";\r\n//\r\n";
    }
    out += "}\r\n";
  }
  return out + "}\r\n";
}

// The data files of the menu: the mission description (single missions on the demo level and on
// the roster level of every vehicle type, free games on the demo level, a demo career of three
// missions), the career's own data (the same three missions in order, each won mission opening
// the next, and the rivals of its rating list) and the profile template.
std::map<std::string, std::string> MenuDataFiles() {
  std::map<std::string, std::string> out;
  out["data/miss_desc.pd"] =
      "// The demo's missions: block 0 single missions, block 1 free network games, block 2 a career.\r\n"
      "{block_0;\r\n{description;\r\nSingle missions, , , The demo battle and every vehicle of the game;\r\n}\r\n"
      "{missions;\r\n5100, level01.ca, levels\\level01\\brief.bmp, 5101;\r\n"
      "5105, level02.ca, levels\\level01\\brief.bmp, 5106;\r\n}\r\n}\r\n"
      "{block_1;\r\n{description;\r\nFree games, , , The demo battle for every player;\r\n}\r\n"
      "{missions;\r\n5100, level01.ca, levels\\level01\\brief.bmp, 5101;\r\n}\r\n}\r\n"
      "{block_2;\r\n{description;\r\nDemo career, First front, 1943, Three battles on the demo field;\r\n}\r\n"
      "{missions;\r\n5102, level01.ca, levels\\level01\\brief.bmp, 5101;\r\n"
      "5103, level01.ca, levels\\level01\\brief.bmp, 5101;\r\n"
      "5104, level01.ca, levels\\level01\\brief.bmp, 5101;\r\n}\r\n}\r\n";
  out["data/career.txt"] =
      "# The demo career: three battles on the demo level, in order; a won battle opens the next\n"
      "# (docs/formats.md, \"Career file\").\n"
      "mission\tlevel01.ca\tback0\tHold the ford until the column\\nhas crossed. Two enemy tanks\\nwere seen "
      "on the far bank\\nat dawn.\n"
      "mission\tlevel01.ca\tdummy\tTake the crossroads before\\nnightfall; the infantry\\nfollows the tanks.\n"
      "mission\tlevel01.ca\tback0\tHold the crossroads against\\nthe counter-attack until\\nthe guns are up.\t-\n"
      "rating\t850\tSgt. Orlov\n"
      "rating\t1200\tLt. Petrova\n"
      "rating\t640\tCpl. Ivanov\n";
  out["data/user_temp.pd"] = "#include defs.pd\r\n{_user;\r\nname = Player;\r\navail_missions = 0x1;\r\n}\r\n" +
                             DefaultControls() + "{_vars;\r\n#include vars.pd\r\n}\r\n";
  return out;
}

// The menu world: the outside services it draws through, the configuration, profile and network
// services, and the menu, in an 800 x 600 window.
void BuildMenuWorld(h_objman& man) {
  for (const char* spec :
       {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer", "i_resman:resman", "i_env:env",
        "i_texman:texman", "i_fastfont:fastfont", "i_text:text", "i_camera:camera", "i_cursor:cursor",
        "i_begineff:begineff", "i_effprior:effprior", "i_netclientmenu:netclientmenu", "i_cfgmode:cfgmode",
        "i_cfguser:cfguser", "i_program:render", "i_program:physic", "i_career:career", "i_menumode:menumode"})
    ASSERT_NE(CreateWith(man, spec), nullptr) << spec;
  ASSERT_NE(CreateWith(man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("menu")), nullptr);
  ASSERT_NE(CreateWith(man, "i_renderman:renderman", RendererStream(800, 600)), nullptr);
  // The menu keeps pace with the clock, as a person uses it: its timers (the blinking cursor, the
  // credits) run by the time that passes, and a headless run does not spin.
  t_stream_builder window = WindowStream(0.025f, 0, 0, true);
  window.Dword(800).Dword(600);
  ASSERT_NE(CreateWith(man, "i_window:window", window), nullptr);
}

std::string MenuBin(const std::string& folder) {
  const std::string bin = folder + "/bin";
  for (const char* m : {"modes.so", "outside.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  return bin;
}

TEST(MenuContentTest, ShippedMenuIsMadeByTheRecipe) {
  const std::string made = test_support::make_temp_dir("made") + "/menu.ca";
  {
    const std::string bin = MenuBin(test_support::make_temp_dir("menu"));
    h_objman man("", bin);
    BuildMenuWorld(man);
    ASSERT_EQ(man.SaveCache(made, "i_window:window", nullptr), 0);
  }
  std::map<std::string, std::string> files = MenuPictures();
  files.merge(MenuDataFiles());
  files["cache/menu.ca"] = test_support::read_file(made);
  if (std::getenv("CORE_WRITE_DEMO")) {
    for (const auto& [name, bytes] : files) {
      std::filesystem::create_directories(std::filesystem::path(MENU_DEMO_DIR + "/" + name).parent_path());
      test_support::write_file(MENU_DEMO_DIR + "/" + name, bytes);
    }
  }
  for (const auto& [name, bytes] : files)
    EXPECT_TRUE(test_support::read_file(MENU_DEMO_DIR + "/" + name) == bytes)
        << "data/demo/" << name << " is out of date: run this test with CORE_WRITE_DEMO=1";
}

// A game folder of the shipped menu: its cache, pictures, data files and texts.
std::string MenuGame() {
  const std::string game = test_support::make_temp_dir("game");
  MenuBin(game);
  std::map<std::string, std::string> files = MenuPictures();
  files.merge(MenuDataFiles());
  for (const auto& [name, bytes] : files) {
    std::filesystem::create_directories(std::filesystem::path(game + "/" + name).parent_path());
    test_support::write_file(game + "/" + name, bytes);
  }
  std::filesystem::create_directories(game + "/cache");
  test_support::copy_file(MENU_DEMO_DIR + "/cache/menu.ca", game + "/cache/menu.ca");
  test_support::copy_file(MENU_DEMO_DIR + "/data/texts.txt", game + "/data/texts.txt");
  test_support::copy_file(MENU_DEMO_DIR + "/cursor_0.bmp", game + "/cursor_0.bmp");
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/defs.pd", game + "/data/defs.pd");
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/vars.pd", game + "/data/vars.pd");
  return game;
}

// The scripted user of the menu (a click holds the button for a frame: the menu reads the
// button on its frames): Users, a new user "Alice" typed with Shift held for its first letter,
// Start (three blocks: the demo career's missions), the level, Start; a picture at each screen.
const char* SCRIPT =
    "[cache\\menu.ca]\n"
    "wait 3\npicture main.bmp\n"
    "move 600 205\ndown left\nwait 1\nup left\nwait 2\npicture users.bmp\n"
    "move 600 477\ndown left\nwait 1\nup left\nwait 2\n"
    "keydown 16\nkey 65\nwait 1\nkeyup 16\nkey 76\nkey 73\nkey 67\nkey 69\nkey 13\nwait 2\npicture alice.bmp\n"
    "move 600 440\ndown left\nwait 1\nup left\nwait 2\npicture missions.bmp\n"
    "move 475 124\ndown left\nwait 1\nup left\nwait 2\n"
    "move 500 552\ndown left\nwait 1\nup left\nwait 20\n";

TEST(MenuContentTest, AScriptedUserMakesAliceAndStartsTheLevel) {
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
  const std::string game = MenuGame();
  test_support::write_file(game + "/user.script", SCRIPT);
  setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
  setenv("CORE_LOG", (game + "/log.txt").c_str(), 1);
  const pid_t host = StartHost({"i_startmode:startmode, bin,-p:cache\\menu.ca"}, game, game + "/err.txt");
  const int status = WaitHost(host, 120000);
  unsetenv("CORE_USER_SCRIPT");
  unsetenv("CORE_LOG");
  ASSERT_EQ(status, 0) << test_support::read_file(game + "/err.txt");
  const std::string log = test_support::read_file(game + "/log.txt");
  EXPECT_NE(log.find("i_startmode:startmode, bin, -p:cache\\level01.ca"), std::string::npos) << log;
  EXPECT_NE(test_support::read_file(game + "/data/user_.pd").find("name\t=\tAlice;"), std::string::npos);
  for (const char* shot : {"main.bmp", "users.bmp", "alice.bmp", "missions.bmp"})
    EXPECT_FALSE(test_support::read_file(game + "/" + shot).empty()) << shot;
}

}  // namespace
