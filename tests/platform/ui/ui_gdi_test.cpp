// Drawing into images and regions: which pixels and points are inside.
#include <gtest/gtest.h>

#include "ui_gdi.h"

using namespace plat;

namespace {

// rgb() makes the colours that go into the drawing calls, while at() answers with alpha on top and
// red next, so RED reads back as 0xFFFF0000.
constexpr uint32_t RED = rgb(255, 0, 0), BLUE = rgb(0, 0, 255), WHITE = rgb(255, 255, 255);

TEST(UiGdiTest, FillsRectanglesAndEllipsesKeepTheirEdgesAndClipToTheImage) {
  t_image im(20, 10, WHITE);
  EXPECT_EQ(im.at(0, 0), 0xFFFFFFFFu);
  auto dc = create_image_context(im);
  // The part outside the image is cut off, which leaves columns 0 to 2 and rows 0 to 1.
  fill_rect(dc, t_rect{-5, -5, 3, 2}, RED);
  EXPECT_EQ(im.at(2, 1), 0xFFFF0000u);
  EXPECT_EQ(im.at(3, 1), 0xFFFFFFFFu);  // right edge excluded
  EXPECT_EQ(im.at(2, 2), 0xFFFFFFFFu);  // bottom edge excluded
  // A point outside the image reads as 0, which no opaque pixel can be.
  EXPECT_EQ(im.at(-1, 0), 0u);

  set_pen(dc, PS_SOLID, 1, BLUE);
  set_brush(dc, RED);
  // The right and bottom edges are excluded here too, so the outline's last corner is at 14, 6.
  rectangle(dc, 10, 2, 15, 7);
  EXPECT_EQ(im.at(10, 2), 0xFF0000FFu);  // outline
  EXPECT_EQ(im.at(14, 6), 0xFF0000FFu);
  EXPECT_EQ(im.at(12, 4), 0xFFFF0000u);  // inside
  EXPECT_EQ(im.at(15, 4), 0xFFFFFFFFu);

  t_image e(11, 11, WHITE);
  auto edc = create_image_context(e);
  // Without a pen there is no outline, so each red pixel comes from the brush.
  set_pen(edc, PS_NULL, 1, 0);
  set_brush(edc, RED);
  ellipse(edc, 0, 0, 11, 11);
  EXPECT_EQ(e.at(5, 5), 0xFFFF0000u);
  EXPECT_EQ(e.at(0, 5), 0xFFFF0000u);
  EXPECT_EQ(e.at(0, 0), 0xFFFFFFFFu);  // corners are outside
  EXPECT_EQ(e.at(10, 10), 0xFFFFFFFFu);
}

TEST(UiGdiTest, LinesStopBeforeTheirEndAndPolygonsFillByTheirMode) {
  t_image im(10, 10, WHITE);
  auto dc = create_image_context(im);
  set_pen(dc, PS_SOLID, 1, BLUE);
  move_to(dc, 0, 0);
  // The end point is not drawn, but the position moves to it, so a following line would begin
  // there and leave no gap.
  line_to(dc, 5, 5);
  EXPECT_EQ(im.at(4, 4), 0xFF0000FFu);
  EXPECT_EQ(im.at(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(dc.position.x, 5);

  // A five-pointed star: its centre is outside with ALTERNATE and inside with WINDING.
  const t_point star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  t_region alt = create_polygon_region(star, 5, ALTERNATE);
  t_region wind = create_polygon_region(star, 5, WINDING);
  EXPECT_FALSE(point_in_region(alt, 50, 50));
  EXPECT_TRUE(point_in_region(wind, 50, 50));
  EXPECT_TRUE(point_in_region(alt, 50, 10));
  EXPECT_FALSE(point_in_region(alt, 5, 80));

  t_image big(100, 100, WHITE);
  auto bdc = create_image_context(big);
  set_pen(bdc, PS_NULL, 1, 0);
  set_brush(bdc, RED);
  polygon(bdc, star, 5);
  EXPECT_EQ(big.at(50, 10), 0xFFFF0000u);
  EXPECT_EQ(big.at(50, 50), 0xFFFFFFFFu);
  // The first polygon call used the context's default mode and left the centre white; only this
  // switch fills it.
  bdc.fill_mode = WINDING;
  polygon(bdc, star, 5);
  EXPECT_EQ(big.at(50, 50), 0xFFFF0000u);
  EXPECT_TRUE(delete_region(alt));
  // A handle can be deleted once; afterwards it is refused, and asking it for a point gives false.
  EXPECT_FALSE(delete_region(alt));
  EXPECT_FALSE(point_in_region(alt, 50, 10));
  delete_region(wind);
}

TEST(UiGdiTest, RegionsAnswerPointsAndMove) {
  t_region r = create_rect_region(10, 20, 0, 0);  // corners in either order
  EXPECT_TRUE(point_in_region(r, 0, 0));
  EXPECT_TRUE(point_in_region(r, 9, 19));
  EXPECT_FALSE(point_in_region(r, 10, 5));
  // The region covered 0 to 9 and 0 to 19; moved by 5 it covers 5 to 14 and 5 to 24, so the box's
  // bottom of 25 is just outside.
  offset_region(r, 5, 5);
  EXPECT_FALSE(point_in_region(r, 0, 0));
  EXPECT_TRUE(point_in_region(r, 14, 24));
  t_rect box;
  ASSERT_TRUE(get_region_box(r, box));
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 25);
  t_region e = create_elliptic_region(0, 0, 10, 20);
  EXPECT_TRUE(point_in_region(e, 5, 10));
  EXPECT_FALSE(point_in_region(e, 0, 0));
  const t_point two[] = {{0, 0}, {5, 5}};
  // Two points enclose no area: the region contains nothing, yet it is a real handle that can be
  // deleted below.
  t_region empty = create_polygon_region(two, 2, ALTERNATE);
  EXPECT_FALSE(point_in_region(empty, 1, 1));
  t_image im(30, 30, WHITE);
  auto dc = create_image_context(im);
  fill_region(dc, r, BLUE);
  EXPECT_EQ(im.at(5, 5), 0xFF0000FFu);
  EXPECT_EQ(im.at(15, 5), 0xFFFFFFFFu);
  for (t_region x : {r, e, empty}) EXPECT_TRUE(delete_region(x));
}

}  // namespace
