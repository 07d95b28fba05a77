#include "building_drawing.h"

#include <algorithm>
#include <cstring>

#include "gfx.h"

namespace outside {

namespace {

// The tones of the five textures of the blocks' atlas, for blocks without a colour of their own.
constexpr uint32_t TEXTURE_TONES[BUILDING_TEXTURES] = {0xFFB4AA96u, 0xFF9C5A44u, 0xFFC8C0AAu, 0xFF86684Au, 0xFF6E4E42u};

// The faces' colours: the vertex's own, unless it is black or white (no colour given), then the
// texture's tone.
uint32_t BaseColour(uint32_t vertex, uint32_t texture) {
  const uint32_t rgb = vertex & 0xFFFFFFu;
  if (rgb != 0 && rgb != 0xFFFFFFu) return 0xFF000000u | rgb;
  return TEXTURE_TONES[std::min<uint32_t>(texture, BUILDING_TEXTURES - 1)];
}

}  // namespace

bool AddBuildingTriangles(t_building* b, const t_matrix& world, plat::t_device* device, const t_vec3& to_sun,
                          std::vector<t_scene_vertex>* out) {
  if (!b || !out) return false;
  if ((!b->vertex_buffer || !b->index_buffer) && b->blocks) build_render_buffers(b, device);
  if (!b->vertex_buffer || !b->index_buffer || b->face_total == 0) return false;
  void* vertex_data = nullptr;
  void* index_data = nullptr;
  if (b->vertex_buffer->lock(0, 0, &vertex_data, plat::LOCK_READ_ONLY) != plat::GFX_OK) return false;
  if (b->index_buffer->lock(0, 0, &index_data, plat::LOCK_READ_ONLY) != plat::GFX_OK) {
    b->vertex_buffer->unlock();
    return false;
  }
  const auto* indices = static_cast<const uint16_t*>(index_data);
  const auto* bytes = static_cast<const char*>(vertex_data);
  // Each draw range holds the faces of one texture.
  for (uint32_t texture = 0; texture < b->draw_ranges.size(); ++texture) {
    const t_draw_range& range = b->draw_ranges[texture];
    for (uint32_t f = 0; f < range.face_count; ++f) {
      const uint32_t first = range.first_index + f * 3;
      if (first + 3 > b->face_total * 3) break;
      t_block_vertex v[3];
      bool inside = true;
      for (int k = 0; k < 3; ++k) {
        const uint16_t i = indices[first + k];
        if (i >= b->vertex_total)
          inside = false;
        else
          std::memcpy(static_cast<void*>(&v[k]), bytes + size_t{i} * sizeof(t_block_vertex), sizeof v[k]);
      }
      if (!inside) continue;
      // The first corner's normal lights the face: the parts are flat-faced boxes and slabs.
      const t_vec3 a = vec3_transform_coord(v[0].position, world), c1 = vec3_transform_coord(v[1].position, world),
                   c2 = vec3_transform_coord(v[2].position, world);
      t_vec3 n = vec3_transform_normal(v[0].normal, world);
      n.normalize();
      const float light = 0.45f + 0.55f * std::max(0.0f, vec3_dot(n, to_sun));
      const uint32_t colour = ShadeColour(BaseColour(v[0].colour, texture), light);
      out->insert(out->end(), {t_scene_vertex{a.x, a.y, a.z, colour}, t_scene_vertex{c1.x, c1.y, c1.z, colour},
                               t_scene_vertex{c2.x, c2.y, c2.z, colour}});
    }
  }
  b->index_buffer->unlock();
  b->vertex_buffer->unlock();
  return true;
}

}  // namespace outside
