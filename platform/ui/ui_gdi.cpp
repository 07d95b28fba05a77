// Drawing into images and point tests of regions.
#include "ui_gdi.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace plat {

// Draws shapes into an in-memory image and keeps regions that can be filled or asked about a
// point. A context carries the target image, pen, brush and position. Shapes fill first through
// fill_where, then trace their outline with pen_dot, and both end in set_pixel, which clips and
// converts the colour. Regions share the same ellipse and polygon tests, so a filled region and a
// point query agree. Region handles are registered on creation and looked up before use, until
// delete_region removes them.
t_image::t_image(int32_t w, int32_t h, uint32_t color)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height), colorref_to_pixel(color)) {}

uint32_t t_image::at(int32_t x, int32_t y) const {
  // Pixels drawn here have alpha 0xFF, so 0 can't be mistaken for a drawn black pixel.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

t_draw_context create_image_context(t_image& image) {
  t_draw_context dc;
  // The context borrows the image, which must outlive it and any copy of it.
  dc.image = &image;
  return dc;
}

void set_pen(t_draw_context& dc, int32_t style, int32_t width, uint32_t color) {
  // Any style other than PS_NULL draws solid; widths below 1 become 1.
  dc.pen_null = style == PS_NULL;
  dc.pen_width = std::max(width, 1);
  dc.pen_color = color;
}

void set_brush(t_draw_context& dc, uint32_t color) {
  dc.brush_null = false;
  dc.brush_color = color;
}

void set_null_brush(t_draw_context& dc) { dc.brush_null = true; }

void set_pixel(t_draw_context& dc, int32_t x, int32_t y, uint32_t color) {
  t_image* im = dc.image;
  // Outlines rely on this check, since their loops and wide pen dots may run past the image.
  if (!im || x < 0 || y < 0 || x >= im->width || y >= im->height) return;
  im->pixels[static_cast<size_t>(y) * static_cast<size_t>(im->width) + static_cast<size_t>(x)] =
      colorref_to_pixel(color);
}

namespace {

// Fills every pixel of the box (clipped to the image) whose centre passes the test.
template <class F>
void fill_where(t_draw_context& dc, t_rect box, uint32_t color, F&& inside) {
  if (!dc.image) return;
  // Clipping before the loops bounds the work by the image size, however large the box is. A
  // reversed box runs no iterations.
  box.left = std::max(box.left, 0);
  box.top = std::max(box.top, 0);
  box.right = std::min(box.right, dc.image->width);
  box.bottom = std::min(box.bottom, dc.image->height);
  for (int32_t y = box.top; y < box.bottom; ++y)
    for (int32_t x = box.left; x < box.right; ++x)
      if (inside(x + 0.5, y + 0.5)) set_pixel(dc, x, y, color);
}

// A pen dot: a square of the pen's width centred on the point.
void pen_dot(t_draw_context& dc, int32_t x, int32_t y) {
  // Division truncates toward zero, so an even width puts its extra pixel right and below: width 3
  // covers -1 to 1, width 4 covers -1 to 2.
  int32_t w = dc.pen_width, lo = -(w - 1) / 2;
  for (int32_t dy = lo; dy < lo + w; ++dy)
    for (int32_t dx = lo; dx < lo + w; ++dx) set_pixel(dc, x + dx, y + dy, dc.pen_color);
}

bool in_ellipse(double px, double py, double l, double t, double r, double b) {
  double rx = (r - l) / 2, ry = (b - t) / 2;
  // Flat or reversed boxes contain nothing, which also avoids dividing by zero.
  if (rx <= 0 || ry <= 0) return false;
  double dx = (px - (l + r) / 2) / rx, dy = (py - (t + b) / 2) / ry;
  return dx * dx + dy * dy < 1.0;
}

// Even-odd or non-zero winding test of a point against a closed polygon.
bool in_polygon(const std::vector<t_point>& pts, double px, double py, int32_t mode) {
  if (pts.size() < 3) return false;
  int winding = 0;
  bool odd = false;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
    // Counts edges crossing the ray that runs right from the point. The half-open comparison
    // counts a shared vertex once and skips horizontal edges, so yi - yj is never zero below.
    if ((yi > py) != (yj > py)) {
      double cross = xj + (py - yj) * (xi - xj) / (yi - yj);
      if (px < cross) {
        odd = !odd;
        // Direction matters for WINDING: a spot circled twice the same way has winding 2 and is
        // inside, while its even crossing count leaves it outside under ALTERNATE.
        winding += yi > yj ? 1 : -1;
      }
    }
  }
  return mode == WINDING ? winding != 0 : odd;
}

t_rect bounds_of(const std::vector<t_point>& pts) {
  if (pts.empty()) return {};
  t_rect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const t_point& p : pts) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

// The pixels of a line from a to b, b excluded (Bresenham).
void draw_line(t_draw_context& dc, t_point a, t_point b) {
  int32_t dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int32_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1, err = dx + dy;
  int32_t x = a.x, y = a.y;
  while (x != b.x || y != b.y) {
    pen_dot(dc, x, y);
    // Both tests need the error from before either update, so it is saved first. From (0,0) to
    // (3,1) the error starts at 2 and the dots fall on (0,0), (1,0) and (2,1). Equal end points
    // draw nothing.
    int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

void fill_rect(t_draw_context& dc, const t_rect& rect, uint32_t color) {
  fill_where(dc, rect, color, [](double, double) { return true; });
}

void rectangle(t_draw_context& dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right <= left || bottom <= top) return;
  if (!dc.brush_null) fill_rect(dc, t_rect{left, top, right, bottom}, dc.brush_color);
  if (dc.pen_null) return;
  for (int32_t x = left; x < right; ++x) {
    pen_dot(dc, x, top);
    // The bottom and right edges are exclusive, so the outline runs on the last row and column
    // inside them.
    pen_dot(dc, x, bottom - 1);
  }
  for (int32_t y = top; y < bottom; ++y) {
    pen_dot(dc, left, y);
    pen_dot(dc, right - 1, y);
  }
}

void ellipse(t_draw_context& dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto inside = [&](double px, double py) { return in_ellipse(px, py, left, top, right, bottom); };
  if (!dc.brush_null) fill_where(dc, t_rect{left, top, right, bottom}, dc.brush_color, inside);
  if (dc.pen_null) return;
  // The outline: pixels inside whose neighbour across any side is outside.
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) {
      double cx = x + 0.5, cy = y + 0.5;
      // In a 4 by 4 box, pixel (0,0) is outside, (1,0) is outline because the pixel above it is
      // outside, and (1,1) is interior.
      if (inside(cx, cy) && (!inside(cx - 1, cy) || !inside(cx + 1, cy) || !inside(cx, cy - 1) || !inside(cx, cy + 1)))
        pen_dot(dc, x, y);
    }
}

void polygon(t_draw_context& dc, const t_point* points, size_t count) {
  if (!points || count < 2) return;
  std::vector<t_point> pts(points, points + count);
  if (!dc.brush_null && count >= 3) {
    t_rect box = bounds_of(pts);
    fill_where(dc, box, dc.brush_color, [&](double px, double py) { return in_polygon(pts, px, py, dc.fill_mode); });
  }
  if (dc.pen_null) return;
  // The modulo closes the shape. As draw_line leaves out its end point, each vertex is drawn by
  // the edge that starts there; two points give a line there and back.
  for (size_t i = 0; i < count; ++i) draw_line(dc, pts[i], pts[(i + 1) % count]);
}

void move_to(t_draw_context& dc, int32_t x, int32_t y) { dc.position = t_point{x, y}; }

void line_to(t_draw_context& dc, int32_t x, int32_t y) {
  if (!dc.pen_null) draw_line(dc, dc.position, t_point{x, y});
  // The position moves even with a null pen, so later lines still start in the right place.
  dc.position = t_point{x, y};
}

// ---- regions ----------------------------------------------------------------------------------

}  // namespace plat

// The kind decides which fields count: box for RECT and ELLIPSE, points and fill_mode for POLYGON.
struct plat::t_region_rec {
  enum t_kind { RECT, ELLIPSE, POLYGON } kind = RECT;
  t_rect box;                   // RECT and ELLIPSE
  std::vector<t_point> points;  // POLYGON
  int32_t fill_mode = ALTERNATE;
};

namespace plat {

namespace {

std::set<t_region>& live_regions() {
  static std::set<t_region> regions;
  return regions;
}

t_region keep(t_region r) {
  live_regions().insert(r);
  return r;
}

// Looks up the pointer value without dereferencing it, so a handle already deleted can be tested.
bool live(t_region r) { return r && live_regions().count(r) != 0; }

// Dereferences the region unchecked; callers must establish that it is live.
bool region_has(t_region r, double px, double py) {
  switch (r->kind) {
    case t_region_rec::RECT: return px >= r->box.left && px < r->box.right && py >= r->box.top && py < r->box.bottom;
    case t_region_rec::ELLIPSE: return in_ellipse(px, py, r->box.left, r->box.top, r->box.right, r->box.bottom);
    case t_region_rec::POLYGON: return in_polygon(r->points, px, py, r->fill_mode);
  }
  return false;
}

// Lets callers give corners in any order: (10, 5, 2, 1) becomes (2, 1, 10, 5). Left reversed, the
// box would contain no point.
t_rect ordered(int32_t l, int32_t t, int32_t r, int32_t b) {
  return t_rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

}  // namespace

t_region create_rect_region(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto* r = new t_region_rec;
  r->kind = t_region_rec::RECT;
  r->box = ordered(left, top, right, bottom);
  return keep(r);
}

t_region create_elliptic_region(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto* r = new t_region_rec;
  r->kind = t_region_rec::ELLIPSE;
  r->box = ordered(left, top, right, bottom);
  return keep(r);
}

t_region create_polygon_region(const t_point* points, size_t count, int32_t fill_mode) {
  auto* r = new t_region_rec;
  r->kind = t_region_rec::POLYGON;
  // With too few points the handle is still live, but its list stays empty and no point tests
  // inside.
  if (points && count >= 3) r->points.assign(points, points + count);
  r->fill_mode = fill_mode == WINDING ? WINDING : ALTERNATE;
  return keep(r);
}

bool point_in_region(t_region region, int32_t x, int32_t y) {
  // Tests the pixel's centre, as fills do: a rectangle from 0 to 4 holds x = 3 (3.5) but not x = 4
  // (4.5).
  return live(region) && region_has(region, x + 0.5, y + 0.5);
}

bool get_region_box(t_region region, t_rect& out) {
  if (!live(region)) return false;
  // A polygon's box is computed from its points on demand, as its box field is never set from
  // them.
  out = region->kind == t_region_rec::POLYGON ? bounds_of(region->points) : region->box;
  return true;
}

void offset_region(t_region region, int32_t dx, int32_t dy) {
  if (!live(region)) return;
  // Box and points both move whatever the kind; the one the kind doesn't use has no effect.
  region->box = t_rect{region->box.left + dx, region->box.top + dy, region->box.right + dx, region->box.bottom + dy};
  for (t_point& p : region->points) {
    p.x += dx;
    p.y += dy;
  }
}

bool delete_region(t_region region) {
  if (!live(region)) return false;
  // Unregistering makes a second delete of the same handle return false instead of freeing it
  // twice.
  live_regions().erase(region);
  delete region;
  return true;
}

void fill_region(t_draw_context& dc, t_region region, uint32_t color) {
  t_rect box;
  // Also serves as the liveness check that region_has needs. A polygon region fills by its own
  // fill mode, not the context's.
  if (!get_region_box(region, box)) return;
  fill_where(dc, box, color, [&](double px, double py) { return region_has(region, px, py); });
}

}  // namespace plat
