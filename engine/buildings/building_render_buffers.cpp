// The vertex and index buffers that draw a building with one indexed call per texture. Each
// block's geometry comes from its part's mesh (the one source both the counting and the copying
// read), placed by the block's matrix and mapped into its tile of the texture atlas.
#include <cstring>

#include "building_model.h"
#include "gfx.h"
#include "log.h"

namespace {

// Eight tiles fit along each side of the atlas, since texture coordinates run from 0 to 1.
constexpr float CELL = 0.125f;            // a tile of the atlas
constexpr uint32_t MAX_VERTICES = 65536;  // what 16-bit indices reach

// Mirrors a coordinate inside its cell [start, start + cell]: moved by a cell toward the other
// side and reflected back where it leaves the cell.
float MirrorUp(float c, float start) {
  c += CELL;
  // For a coordinate inside the cell the result is its mirror image about the cell's middle: with
  // start 0.25, 0.26 moves to 0.385, passes 0.375 and comes back to 0.365.
  if (c > start + CELL) c = 2 * (start + CELL) - c;
  return c;
}
float MirrorDown(float c, float start) {
  c -= CELL;
  // The same mirror image reached from the other side: with start 0.25, 0.365 moves to 0.24 and is
  // reflected to 0.26.
  if (c < start) c = 2 * start - c;
  return c;
}

}  // namespace

t_block_vertex place_block_vertex(const t_block_vertex& source, const t_building_block* block, const t_matrix& m,
                                  float inset) {
  t_block_vertex out;
  out.position = vec3_transform_coord(source.position, m);
  out.normal = vec3_transform_normal(source.normal, m);
  out.normal.normalize();
  out.colour = block->colour;
  // The part's 0..1 coordinates span the cell less two insets; an inset of 0.005 gives 0.115
  // instead of 0.125.
  const float scale = CELL - 2 * inset;
  out.u = scale * source.u + block->tu;
  out.v = scale * source.v + block->tv;
  if (block->mirror_flags & BLOCK_MIRROR_U) {
    // The side is judged in part space, where the box is kept, so the block's rotation and
    // position play no role. A vertex exactly on the centre keeps its coordinate.
    const float centre = (block->part_min.x + block->part_max.x) / 2;
    if (source.position.x < centre)
      out.u = MirrorUp(out.u, block->tu);
    else if (source.position.x > centre)
      out.u = MirrorDown(out.u, block->tu);
  }
  if (block->mirror_flags & BLOCK_MIRROR_V) {
    const float centre = (block->part_min.y + block->part_max.y) / 2;
    // The directions are swapped against u: the upper half of the part moves up in v.
    if (source.position.y > centre)
      out.v = MirrorUp(out.v, block->tv);
    else if (source.position.y < centre)
      out.v = MirrorDown(out.v, block->tv);
  }
  return out;
}

// Works in two passes over the blocks: the first sizes the buffers, the second fills them. The
// blocks must already be in ascending texture order, as BuildingSortByTexture leaves them.
void build_render_buffers(t_building* b, plat::t_device* device) {
  building_release_buffers(b);
  // The entries are zeroed but their number stays, so after an early return, or for a texture
  // without blocks, a range draws nothing.
  for (t_draw_range& range : b->draw_ranges) range = t_draw_range{};
  uint64_t faces = 0, vertices = 0;
  for (const t_building_block* block = b->blocks; block; block = block->next)
    if (plat::t_mesh* mesh = buildings_part_mesh(block->part)) {
      faces += mesh->get_num_faces();
      vertices += mesh->get_num_vertices();
    }
  if (faces == 0 || vertices == 0 || !device) return;
  if (vertices > MAX_VERTICES) {
    core::LogLine("buildings", "a building of " + std::to_string(vertices) + " vertices is left without buffers: " +
                                   "16-bit indices reach " + std::to_string(MAX_VERTICES));
    return;
  }
  plat::t_index_buffer* index_buffer = nullptr;
  plat::t_vertex_buffer* vertex_buffer = nullptr;
  // Three 16-bit indices make 6 bytes per face.
  if (device->create_index_buffer(static_cast<uint32_t>(faces * 6), 0, plat::FMT_INDEX16, plat::POOL_MANAGED,
                                  &index_buffer) != plat::GFX_OK)
    return;
  if (device->create_vertex_buffer(static_cast<uint32_t>(vertices * sizeof(t_block_vertex)), 0, 0, plat::POOL_MANAGED,
                                   &vertex_buffer) != plat::GFX_OK) {
    index_buffer->release();
    return;
  }
  void* index_data = nullptr;
  void* vertex_data = nullptr;
  if (index_buffer->lock(0, 0, &index_data, 0) != plat::GFX_OK) {
    index_buffer->release();
    vertex_buffer->release();
    return;
  }
  if (vertex_buffer->lock(0, 0, &vertex_data, 0) != plat::GFX_OK) {
    // The index buffer is already locked here, so it is unlocked before its release.
    index_buffer->unlock();
    index_buffer->release();
    vertex_buffer->release();
    return;
  }
  auto* out_indices = static_cast<uint16_t*>(index_data);
  auto* out_vertices = static_cast<t_block_vertex*>(vertex_data);
  const float inset = buildings_texture_inset();
  uint32_t vertex_total = 0, face_total = 0;
  uint32_t texture = b->blocks ? b->blocks->texture : 0;
  t_draw_range open{0, 0, 0, 0};
  auto close = [&](uint32_t t) {
    // The open range holds its start, and the running totals give its end. After 12 faces and 24
    // vertices, the next range starts at index 36 and vertex 24.
    open.face_count = face_total - open.first_index / 3;
    open.vertex_count = vertex_total - open.first_vertex;
    if (t < b->draw_ranges.size()) b->draw_ranges[t] = open;
    open = t_draw_range{face_total * 3, 0, vertex_total, 0};
  };
  for (const t_building_block* block = b->blocks; block; block = block->next) {
    plat::t_mesh* mesh = buildings_part_mesh(block->part);
    if (!mesh) continue;
    // Only a higher number closes the range; skipped texture numbers keep their zeroed entries.
    if (block->texture > texture) {
      close(texture);
      texture = block->texture;
    }
    const uint32_t nf = mesh->get_num_faces(), nv = mesh->get_num_vertices();
    void* data = nullptr;
    if (mesh->lock_index_buffer(plat::LOCK_READ_ONLY, &data) == plat::GFX_OK) {
      const auto* in = static_cast<const uint16_t*>(data);
      // Part indices count from the part's own first vertex, so they are shifted by the vertices
      // already placed: index 3 after 24 vertices becomes 27. The MAX_VERTICES check keeps the sum
      // within 16 bits.
      for (uint32_t i = 0; i < nf * 3; ++i)
        out_indices[face_total * 3 + i] = static_cast<uint16_t>(in[i] + vertex_total);
      mesh->unlock_index_buffer();
    }
    if (mesh->lock_vertex_buffer(plat::LOCK_READ_ONLY, &data) == plat::GFX_OK) {
      const t_matrix m = block_matrix(block);
      t_block_vertex source;
      for (uint32_t i = 0; i < nv; ++i) {
        // The mesh's vertices must have the 36-byte layout of t_block_vertex, because the bytes
        // are copied unconverted.
        std::memcpy(static_cast<void*>(&source), static_cast<const char*>(data) + size_t{i} * sizeof source,
                    sizeof source);
        out_vertices[vertex_total + i] = place_block_vertex(source, block, m, inset);
      }
      mesh->unlock_vertex_buffer();
    }
    // Both totals advance only after the copying, which uses them as this block's base.
    face_total += nf;
    vertex_total += nv;
  }
  index_buffer->unlock();
  vertex_buffer->unlock();
  // The loop closes a range only when the texture changes, so the last one is closed here.
  close(texture);
  // The building receives the buffers only once they are filled and unlocked, and owns them from
  // here on.
  b->index_buffer = index_buffer;
  b->vertex_buffer = vertex_buffer;
  b->vertex_total = vertex_total;
  b->face_total = face_total;
}
