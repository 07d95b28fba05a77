// Drawing into images and regions of the user-interface area: fills, rectangles, ellipses,
// lines and polygons drawn with a pen and a brush into an image in memory, and regions made of
// rectangles, ellipses and polygons that answer whether a point lies inside.
//
// Colours are Win32 colour values (red in the low byte, then green, then blue); images keep
// their pixels as 0xAARRGGBB with an opaque alpha. Rectangles include their left and top edges
// and exclude their right and bottom ones; a pixel belongs to a filled shape when its centre
// (x + 0.5, y + 0.5) does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui_types.h"

namespace plat {

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}
// A Win32 colour value as an opaque 0xAARRGGBB pixel.
constexpr uint32_t colorref_to_pixel(uint32_t c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct t_image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // rows from the top, 0xAARRGGBB

  t_image() = default;
  t_image(int32_t w, int32_t h, uint32_t color = 0);  // filled with the Win32 colour
  // 0 outside the image.
  uint32_t at(int32_t x, int32_t y) const;
};

// Polygon fill modes.
enum : int32_t { ALTERNATE = 1, WINDING = 2 };
// Pen styles.
enum : int32_t { PS_SOLID = 0, PS_NULL = 5 };

// A drawing context over an image: the current pen, brush and position.
struct t_draw_context {
  t_image* image = nullptr;
  uint32_t pen_color = 0;
  int32_t pen_width = 1;
  bool pen_null = false;
  uint32_t brush_color = 0xFFFFFF;
  bool brush_null = false;
  int32_t fill_mode = ALTERNATE;
  t_point position;
};

t_draw_context create_image_context(t_image& image);
void set_pen(t_draw_context& dc, int32_t style, int32_t width, uint32_t color);
void set_brush(t_draw_context& dc, uint32_t color);
void set_null_brush(t_draw_context& dc);

void set_pixel(t_draw_context& dc, int32_t x, int32_t y, uint32_t color);
// Fills with the colour, no outline.
void fill_rect(t_draw_context& dc, const t_rect& rect, uint32_t color);
// Outline with the pen, inside with the brush.
void rectangle(t_draw_context& dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void ellipse(t_draw_context& dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void polygon(t_draw_context& dc, const t_point* points, size_t count);
void move_to(t_draw_context& dc, int32_t x, int32_t y);
// A line from the current position up to (not including) the point, which becomes current.
void line_to(t_draw_context& dc, int32_t x, int32_t y);

// ---- regions ----------------------------------------------------------------------------------
struct t_region_rec;
using t_region = t_region_rec*;
t_region create_rect_region(int32_t left, int32_t top, int32_t right, int32_t bottom);
t_region create_elliptic_region(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Fewer than three points make an empty region; the fill mode decides self-crossing shapes.
t_region create_polygon_region(const t_point* points, size_t count, int32_t fill_mode);
bool point_in_region(t_region region, int32_t x, int32_t y);
// The smallest rectangle holding the region (empty for an empty region).
bool get_region_box(t_region region, t_rect& out);
void offset_region(t_region region, int32_t dx, int32_t dy);
bool delete_region(t_region region);
// Fills the region with the colour.
void fill_region(t_draw_context& dc, t_region region, uint32_t color);

}  // namespace plat
