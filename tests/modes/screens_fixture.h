// Fixtures of the in-game screen tests: the outside stand-ins a screen draws through (renderer,
// textures, effects, font), made from the real outside module in a world of their own; pictures
// written as textures; layout files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../outside/world_fixture.h"
#include "gfx.h"
#include "gfx_picture.h"
#include "h_objman.h"
#include "i_effman.h"
#include "i_fastfont.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "screens/t_menu_layout.h"
#include "temp_dir.h"
#include "world_objects.h"

// A picture of one colour, written as a 32-bit bitmap.
inline void WritePicture(const std::string& path, int32_t width, int32_t height, uint32_t color) {
  plat::t_image image(width, height);
  image.pixels.assign(image.pixels.size(), color);
  ASSERT_TRUE(plat::write_bmp_file(path, image));
}

// A channel of texel x colour as the device modulates it.
inline uint32_t Modulate(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    out |= ((x * y + 127) / 255) << shift;
  }
  return out;
}

// The stand-ins of the outside module a screen draws through, in a world of their own, with a
// data folder that holds the textures and layout files.
class t_screen_services {
 public:
  t_screen_services(uint32_t width, uint32_t height) : data(test_support::make_temp_dir("data")) {
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    renderer = dynamic_cast<i_renderman*>(CreateWith(*man, "i_renderman:renderman", RendererStream(width, height)));
    texman = dynamic_cast<i_texman*>(CreateWith(*man, "i_texman:texman", t_stream_builder().String(data).Dword(0)));
    effman = dynamic_cast<i_effman*>(CreateWith(
        *man, "i_effman:effman", t_stream_builder({"i_renderman:renderman"}).String("endmenu,stat,notebook")));
    font =
        dynamic_cast<i_fastfont*>(CreateWith(*man, "i_fastfont:fastfont", t_stream_builder({"i_renderman:renderman"})));
    man->Broadcast(MSG_LINK, nullptr, nullptr);
  }

  // The device (made on first use).
  plat::t_device* Device() { return renderer ? renderer->add_group(nullptr, nullptr) : nullptr; }
  t_menu_services Services() { return t_menu_services{renderer, effman, texman, font, nullptr, nullptr}; }
  uint32_t Pixel(int32_t x, int32_t y) {
    const plat::t_image& t = Device()->target();
    return t.pixels[static_cast<size_t>(y) * t.width + x];
  }

  std::string data;
  std::unique_ptr<h_objman> man;
  i_renderman* renderer = nullptr;
  i_texman* texman = nullptr;
  i_effman* effman = nullptr;
  i_fastfont* font = nullptr;
};

// A layout file whose screen block holds the sprites and the pages given, each a list of
// statements.
inline std::string LayoutFile(const std::string& screen, const std::vector<std::string>& sprites,
                              const std::vector<std::pair<std::string, std::vector<std::string>>>& pages) {
  std::string text = "{" + screen + ";\n{sprites;\n";
  for (const std::string& s : sprites) text += s + ";\n";
  text += "}\n";
  for (const auto& [name, items] : pages) {
    text += "{" + name + ";\n";
    for (const std::string& s : items) text += s + ";\n";
    text += "}\n";
  }
  return text + "}\n";
}
