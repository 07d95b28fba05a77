// The terrain effect stand-in "i_landeff:landeff": every frame it clears the target to the sky's
// colour, sends the terrain around the camera (t_land_mesh: rings of cells doubling outwards,
// only those in view) in the colours of the material object: its colour texture laid over the
// whole map, one texel to its share of a cell, so that the craters, burns and tracks painted
// into it show at the texture's resolution; without the texture each vertex takes the colour of
// its cell in the colour map (shaded by the sun where there is none). It lays the water over
// whatever lies below the environment's water level as a translucent sheet.
//
// Links (none is critical): the terrain, the material object, the environment, the
// renderer and the camera; the texture manager is found by its name ("i_texman:texman"), so the
// saved record stays as it is. Fields: "Sky colour" (0xAARRGGBB).
#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/t_land_mesh.h"
#include "gfx.h"
#include "h_factory.h"
#include "i_env.h"
#include "i_landeff.h"
#include "i_landman.h"
#include "i_matman.h"
#include "i_texman.h"
#include "render/t_scene_member.h"
#include "t_field_list.h"

namespace {

constexpr uint32_t DEFAULT_SKY = 0xFF9DBBD6u;
constexpr uint32_t WATER_COLOUR = 0x9030588Cu;
// The bounds of the heights are found again this often (frames): craters move them a little,
// and the margin covers that in between.
constexpr uint64_t BOUNDS_PERIOD = 64;
constexpr float BOUNDS_MARGIN = 4.0f;

// A vertex of the textured ground: a world position, a colour and the texture's coordinates.
struct t_textured_vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

class h_landeff final : public i_landeff {
 public:
  explicit h_landeff(t_create_ctx* ctx) : i_landeff(ctx->objman, "i_landeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_landeff::OnLink), 0},
        {MSG_FRAME, Handler(&h_landeff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {
        Link(m_landman_name, &m_landman), Link(m_matman_name, &m_matman), Link(m_env_name, &m_env),
        m_scene.renderer_link(),          m_scene.camera_link(),
    };
    AddLinks(links, std::size(links));
  }

  t_land_frame_stats last_frame() override { return m_last; }

 private:
  int32_t OnLink(t_msg*) {
    m_scene.join(this, m_owner, RENDER_GROUP_LAND);
    h_object* found = nullptr;
    m_texman =
        m_owner && m_owner->FindObject("i_texman:texman", &found) == 0 ? dynamic_cast<i_texman*>(found) : nullptr;
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (!m_scene.begin_frame(&view)) return 0;
    plat::t_device* device = m_scene.device();
    device->clear(0, nullptr, plat::CLEAR_TARGET, m_sky, 1.0f, 0);
    ++m_last.frames;
    outside::t_land_grid grid;
    if (!Grid(&grid)) return 0;
    outside::t_land_mesh_options options;
    options.fine_half = view.width > 640 ? 32 : 16;
    options.to_sun = outside::ToSun(m_env);
    outside::t_land_mesh_stats stats;
    m_vertices.clear();
    outside::BuildLandMesh(grid, view, options, &m_vertices, &stats);
    m_last.triangles = stats.triangles;
    m_last.cells = stats.cells;
    m_last.levels = stats.levels;
    outside::ApplySceneStates(device, view, false);
    if (grid.textured) {
      DrawTextured(device, grid);
    } else {
      outside::DrawScene(device, plat::PT_TRIANGLE_LIST, m_vertices);
    }
    DrawWater(device, view, grid);
    return 0;
  }

  // The terrain's grids as the mesh reads them; false while there are none.
  bool Grid(outside::t_land_grid* grid) {
    if (!m_landman) return false;
    int32_t size = 0;
    const uint16_t* heights = m_landman->get_height_map(&size);
    if (!heights || size <= 0) return false;
    grid->heights = heights;
    grid->size = static_cast<uint32_t>(size);
    grid->scale = m_landman->get_height_scale();
    if (heights != m_bounds_of || m_last.frames - m_bounds_at >= BOUNDS_PERIOD) {
      const auto [lo, hi] = std::minmax_element(heights, heights + static_cast<size_t>(size) * size);
      m_low = static_cast<float>(*lo) * grid->scale - BOUNDS_MARGIN;
      m_high = static_cast<float>(*hi) * grid->scale + BOUNDS_MARGIN;
      m_bounds_of = heights;
      m_bounds_at = m_last.frames;
    }
    grid->min_height = m_low;
    grid->max_height = m_high;
    grid->textured = m_matman && m_texman && m_matman->get_color_texture() != 0;
    if (m_matman && !grid->textured) {
      int32_t colour_size = 0;
      m_matman->get_material_map(&colour_size);
      const uint32_t* colours = m_matman->get_color_map();
      if (colours && colour_size > 0) {
        grid->colours = colours;
        grid->colour_size = static_cast<uint32_t>(colour_size);
      }
    }
    return true;
  }

  // The mesh under the material object's colour texture: the map's whole side (the terrain's
  // cells) spans the texture once, and the sampler repeats it as the ground repeats. Each texel
  // is taken whole (no filtering), and the texture's colours stand as they are: they are lit.
  void DrawTextured(plat::t_device* device, const outside::t_land_grid& grid) {
    const float half = static_cast<float>(grid.size / 2), scale = 1.0f / static_cast<float>(grid.size);
    m_textured.resize(m_vertices.size());
    for (size_t i = 0; i < m_vertices.size(); ++i) {
      const outside::t_scene_vertex& p = m_vertices[i];
      m_textured[i] = {p.x, p.y, p.z, p.colour, (p.x + half) * scale, (p.z + half) * scale};
    }
    device->set_fvf(plat::FVF_XYZ | plat::FVF_DIFFUSE | plat::FVF_TEX1);
    if (m_texman->set_texture(m_matman->get_color_texture(), 0) != 0) return;
    device->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
    device->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
    device->set_texture_stage_state(0, plat::TSS_ALPHA_OP, plat::TOP_SELECT_ARG1);
    device->set_texture_stage_state(0, plat::TSS_ALPHA_ARG1, plat::TA_DIFFUSE);
    // Whole triangles, well below the device's limit on one call.
    const size_t chunk = 3u << 20;
    for (size_t at = 0; at + 3 <= m_textured.size(); at += chunk) {
      const size_t n = std::min(chunk, m_textured.size() - at) / 3;
      device->draw_primitive_up(plat::PT_TRIANGLE_LIST, static_cast<uint32_t>(n), m_textured.data() + at,
                                sizeof(t_textured_vertex));
    }
    m_texman->set_texture(0, 0);
  }

  // The water: a square sheet about the camera as far as the view reaches, in pieces small
  // enough to clip well, where some ground lies below the water level.
  void DrawWater(plat::t_device* device, const outside::t_scene_view& view, const outside::t_land_grid& grid) {
    if (!m_env) return;
    const t_env_params* p = m_env->get_params();
    if (!p || !std::isfinite(p->water_level) || p->water_level <= grid.min_height + BOUNDS_MARGIN) return;
    const float y = p->water_level, piece = 250.0f;
    const float x0 = std::floor(view.eye.x / piece) * piece, z0 = std::floor(view.eye.z / piece) * piece;
    const int n = static_cast<int>(outside::VIEW_FAR / piece);
    m_vertices.clear();
    for (int j = -n; j <= n; ++j)
      for (int i = -n; i <= n; ++i) {
        const float ax = x0 + static_cast<float>(i) * piece, az = z0 + static_cast<float>(j) * piece;
        if (!view.sees_box(t_vec3(ax, y, az), t_vec3(ax + piece, y, az + piece))) continue;
        const outside::t_scene_vertex a{ax, y, az, WATER_COLOUR}, b{ax + piece, y, az, WATER_COLOUR},
            c{ax + piece, y, az + piece, WATER_COLOUR}, d{ax, y, az + piece, WATER_COLOUR};
        m_vertices.insert(m_vertices.end(), {a, b, c, a, c, d});
      }
    if (m_vertices.empty()) return;
    outside::ApplySceneStates(device, view, true);
    outside::DrawScene(device, plat::PT_TRIANGLE_LIST, m_vertices);
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_landman_name, &m_matman_name, &m_env_name, m_scene.renderer_name(), m_scene.camera_name()})
        .u32("sky colour", m_sky);
  }

  std::string m_landman_name = "i_landman:landman";
  std::string m_matman_name = "i_matman:matman";
  std::string m_env_name = "i_env:env";
  i_landman* m_landman = nullptr;
  i_matman* m_matman = nullptr;
  i_env* m_env = nullptr;
  i_texman* m_texman = nullptr;
  outside::t_scene_member m_scene;
  uint32_t m_sky = DEFAULT_SKY;  // "Sky colour"

  std::vector<outside::t_scene_vertex> m_vertices;
  std::vector<t_textured_vertex> m_textured;
  t_land_frame_stats m_last;
  const uint16_t* m_bounds_of = nullptr;
  uint64_t m_bounds_at = 0;
  float m_low = 0, m_high = 0;
};

h_object* CreateLandeff(t_create_ctx* ctx) { return new h_landeff(ctx); }

}  // namespace

REGISTER_CLASS("i_landeff", CreateLandeff);
