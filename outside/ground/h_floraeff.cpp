// A flora kind "i_floraeff:<name>" (trees, second-layer plants or bushes): plants with a
// position and a trunk radius, scattered over the terrain from the kind's seed on its generation
// step and marked in the clip map. A blast or a pit fells the plants inside its sphere, a unit's
// part box the plants it runs into; a standing plant that a segment passes blocks it with the
// kind's weight.
//
// The kind joins its group ("flora") when it is created, so that the flora manager finds it on
// MSG_LINK whatever order the world's objects are linked in. What has fallen is not saved.
//
// In a network game the host's kinds (source mode 2 or 3) tell on MSG_PACK_STATE which of their
// plants have fallen, in the order they fell: a u32 count, then each plant's u32 number (its
// place in the kind's placing order, which the same level gives on every computer). The list
// only grows, so each packet's record differs from the one before only by its count and its
// tail, and a player who missed a packet has every fallen plant again with the next one. A
// follower's kind (mode 1) fells the plants listed on MSG_UNPACK_STATE; a number past its
// plants is skipped and a count is never believed beyond the bytes there are.
//
// Standing plants are drawn in the models' render group (flora_drawing.h): trees taller than
// TREE_HEIGHT, bushes below it, in the leaves' colour of the kind's number (1 main trees,
// 2 second-layer trees, 3 bushes), thinned with the distance. The renderer, the camera and the
// environment (its sun) are found by their fixed names, so the record stays as it is; none is
// critical.
//
// For the missions editor the kind keeps the map-object entries and the kind's parameters that
// MSG_SET_EDIT hands it (at the end of its creation record: a count, the 112-byte entries, then
// the parameters) and gives them back on MSG_GET_EDIT. Each entry's plants are scattered beside
// the seeded ones: Density x pi R^2 of them in the disc of a "Radius" entry, Density x area in the
// rectangle of a "Points" entry's start and end points about its position. A kind made without a
// creation record has only its entries' plants.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "edit_arrays.h"
#include "flora_drawing.h"
#include "gfx.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_clipman.h"
#include "i_env.h"
#include "i_floraeff.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "i_objman.h"
#include "render/t_scene_member.h"
#include "t_field_list.h"
#include "t_map_records.h"
#include "t_state_buffer.h"

namespace {

// A hash of the seed and a counter, as a float in [0, 1).
float Unit(uint32_t seed, uint32_t n) {
  uint64_t h = (static_cast<uint64_t>(seed) << 32 | n) + 0x9E3779B97F4A7C15ull;
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  h ^= h >> 31;
  return static_cast<float>(h >> 40) * (1.0f / 16777216.0f);
}

// The most plants a kind places: the count is a parameter that a level file carries.
constexpr uint32_t MAX_PLANTS = 1u << 20;
// The environment whose sun lights the plants.
constexpr const char* ENV_NAME = "i_env:env";
// The most keys (clip-map cells) whose bucket starts a kind keeps in a table.
constexpr uint64_t MAX_START_KEYS = 1u << 22;
// The most tiles a kind keeps per plant: a unit's bounds walk the tiles they overlap, and tiles
// this small leave few plants in a walk beyond those near the bounds (a tile's start is 4 bytes).
constexpr uint64_t TILES_PER_PLANT = 4;

class h_floraeff final : public i_floraeff {
 public:
  explicit h_floraeff(t_create_ctx* ctx) : i_floraeff(ctx->objman, "i_floraeff:" + ctx->instance, OF_CACHED) {
    if (!ctx->reader) m_count = 0;
    LoadFields(ctx);
    if (m_owner && !m_group.empty()) m_owner->AddToGroup(this, m_group.c_str());
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_floraeff::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_floraeff::OnDefaults), 0},
        {MSG_LINK, Handler(&h_floraeff::OnLink), 0},
        {MSG_ENABLE, Handler(&h_floraeff::OnEnable), 0},
        {MSG_GET_EDIT, Handler(&h_floraeff::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_floraeff::OnSetEdit), 0},
        {MSG_FRAME, Handler(&h_floraeff::OnFrame), 0},
        {MSG_PACK_STATE, Handler(&h_floraeff::OnPackState), 0},
        {MSG_UNPACK_STATE, Handler(&h_floraeff::OnUnpackState), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {
        Link(m_landman_name, &m_landman, LF_CRITICAL),
        Link(m_clipman_name, &m_clipman, LF_CRITICAL),
        Link(m_generprior_name, &m_generprior, LF_CRITICAL),
    };
    AddLinks(links, std::size(links));
  }

  int32_t affect_sphere(const t_sphere* sphere, float, float, float, uint32_t) override {
    if (!sphere) return 0;
    const t_vec3 c = sphere->centre;
    const float radius = sphere->radius;
    for (uint32_t n = 0; n < m_plants.size(); ++n) {
      const t_plant& p = m_plants[n];
      if (p.fallen) continue;
      const t_vec3 base = Near(p.base, c.x, c.z);
      const float dx = base.x - c.x, dz = base.z - c.z;
      const float reach = radius + p.radius;
      if (dx * dx + dz * dz <= reach * reach && c.y >= base.y - radius && c.y <= base.y + m_height + radius) Fell(n);
    }
    return 0;
  }

  int32_t affect_shape(const t_node_box* box, const t_vec3* velocity, float, h_unit*, uint32_t) override {
    if (!box || !velocity) return 1;
    const t_vec3 h = box->half_extents;
    const float bound = std::sqrt(h.x * h.x + h.z * h.z);
    // A box within the bounds shape_clear looked at last tests the plants it found near them alone
    // (most units' boxes, none for most kinds).
    const bool near_kept = m_near.valid && bound <= m_near.reach && box->position.x >= m_near.lo_x &&
                           box->position.x <= m_near.hi_x && box->position.z >= m_near.lo_z &&
                           box->position.z <= m_near.hi_z;
    if (near_kept && m_near.slots.empty()) return 1;
    return FellAround(box, bound, near_kept);
  }

  // affect_shape's plant tests: the plants kept near the last bounds (near_kept) or those around
  // the box. Kept apart so that a call that tests no plant costs next to nothing.
  [[gnu::noinline]] int32_t FellAround(const t_node_box* box, float bound, bool near_kept) {
    const t_vec3 h = box->half_extents;
    const t_vec3 axis[3] = {{box->matrix.m[0][0], box->matrix.m[0][1], box->matrix.m[0][2]},
                            {box->matrix.m[1][0], box->matrix.m[1][1], box->matrix.m[1][2]},
                            {box->matrix.m[2][0], box->matrix.m[2][1], box->matrix.m[2][2]}};
    int32_t touched = 0;
    // The plants near the box are read from their buckets' standing copies alone: the plant
    // records are written only when one falls.
    auto test = [&](uint32_t slot) {
      const t_standing& p = m_standing[slot];
      if (!(p.radius > 0.0f)) return;  // fallen
      const t_vec3 base = Near(p.base, box->position.x, box->position.z);
      const t_vec3 o = base + t_vec3(0.0f, m_height * 0.5f, 0.0f) - box->position;
      if (o.x * o.x + o.z * o.z > (bound + p.radius) * (bound + p.radius)) return;
      if (std::fabs(vec3_dot(o, axis[0])) <= h.x + p.radius && std::fabs(vec3_dot(o, axis[2])) <= h.z + p.radius &&
          std::fabs(vec3_dot(o, axis[1])) <= h.y + m_height * 0.5f) {
        Fell(m_standing_plants[slot]);
        ++touched;
      }
    };
    if (near_kept) {
      for (uint32_t slot : m_near.slots) test(slot);
    } else if (!ForSlotsAround(box->position, bound + m_widest, test)) {
      for (uint32_t slot = 0; slot < m_standing.size(); ++slot) test(slot);
    }
    return touched ? 0 : 1;
  }

  // affect_shape fells only a plant whose base (its copy nearest the box) lies within the box's
  // horizontal half diagonal (at most reach) and the plant's radius of the box's position: no
  // standing plant whose every copy lies farther than that from the bounds is felled. A copy's
  // distance is taken per axis to the bounds' nearest copy; the slack covers the rounding of both.
  //
  // The plants it finds near the bounds are kept (m_near): every plant a box within the bounds
  // (its position inside them on the ground, its half diagonal no longer than reach) can fell is
  // among them, and the boxes of the unit that the caller asks next test those alone.
  int32_t shape_clear(const t_vec3* lo, const t_vec3* hi, float reach, int32_t* answer) override {
    constexpr float SLACK = 0.05f;
    if (!lo || !hi || !answer || !vec3_finite(*lo) || !vec3_finite(*hi) || !std::isfinite(reach)) return 1;
    const float cx = 0.5f * (lo->x + hi->x), cz = 0.5f * (lo->z + hi->z);
    const float wx = 0.5f * (hi->x - lo->x) + SLACK, wz = 0.5f * (hi->z - lo->z) + SLACK;
    const float around = std::max(reach, 0.0f) + SLACK;
    const float whole = std::sqrt(wx * wx + wz * wz) + around + m_widest;
    // Bounds a quarter of the map wide or more may lie near two copies of a plant.
    if (!(wx >= 0.0f && wz >= 0.0f) || (m_size > 0.0f && !(whole < 0.25f * m_size))) return 1;
    auto is_near = [&](uint32_t slot) {
      const t_standing& p = m_standing[slot];
      if (!(p.radius > 0.0f)) return false;
      float dx = p.base.x - cx, dz = p.base.z - cz;
      // The nearest copy: within half the map the plant itself (without the divisions).
      if (m_size > 0.0f && std::fabs(dx) > 0.5f * m_size) dx -= m_size * std::round(dx / m_size);
      if (m_size > 0.0f && std::fabs(dz) > 0.5f * m_size) dz -= m_size * std::round(dz / m_size);
      dx = std::max(std::fabs(dx) - wx, 0.0f);
      dz = std::max(std::fabs(dz) - wz, 0.0f);
      const float touch = around + p.radius;
      return !(dx * dx + dz * dz > touch * touch);
    };
    // Over the tiles every near plant is kept, in the order of the walk (the order in which a box's
    // own walk meets any two of them, so that the plants fall in the same order); without them the
    // first near plant answers.
    m_near.valid = false;
    m_near.slots.clear();
    auto keep = [&](uint32_t slot) {
      if (is_near(slot)) m_near.slots.push_back(slot);
    };
    if (ForSlotsAround(t_vec3(cx, 0.0f, cz), whole, keep)) {
      m_near.valid = true;
      m_near.lo_x = lo->x;
      m_near.lo_z = lo->z;
      m_near.hi_x = hi->x;
      m_near.hi_z = hi->z;
      m_near.reach = reach;
      if (!m_near.slots.empty()) return 1;
    } else {
      for (uint32_t slot = 0; slot < m_standing.size(); ++slot)
        if (is_near(slot)) return 1;
    }
    *answer = 1;
    return 0;
  }

  int32_t test_segment(t_flora_query* query) override {
    if (!query || m_cells == 0) return 1;
    const int64_t bx = FloorDiv(query->cell_x), bz = FloorDiv(query->cell_z);
    const t_vec3 from = query->from, d = query->to - query->from;
    float best = -1.0f;
    t_vec3 best_point;
    for (int64_t j = -1; j <= 1; ++j) {
      for (int64_t i = -1; i <= 1; ++i) {
        const auto range = Bucket(Key(bx + i, bz + j));
        for (auto it = range.first; it != range.second; ++it) {
          const t_plant& p = m_plants[it->plant];
          if (p.fallen) continue;
          t_vec3 point;
          if (!Crosses(Near(p.base, float(query->cell_x), float(query->cell_z)), p.radius, from, d, &point)) continue;
          const float dist = (point - from).length();
          if (best < 0.0f || dist < best) {
            best = dist;
            best_point = point;
          }
        }
      }
    }
    if (best < 0.0f) return 1;
    query->weight = m_weight;
    query->kind = FLORA_KIND;
    query->point = best_point;
    query->distance = best;
    return 0;
  }

  // test_segment looks at the plants of the 3 x 3 buckets around the cell's bucket: their bases
  // lie less than two cells away on each axis, and a plant is met within its radius.
  int32_t get_bounds(t_flora_bounds* bounds) override {
    if (!bounds) return 1;
    bounds->top = m_cells == 0 ? std::numeric_limits<float>::lowest() : m_base_top + m_height;
    bounds->reach = 3.0f * static_cast<float>(m_cell) + m_widest;
    return 0;
  }

 protected:
  // A level's values outside what the dialog allows take the defaults.
  void DescribeFields(t_field_list& f) override {
    f.links({&m_landman_name, &m_clipman_name, &m_generprior_name})
        .str("Group", m_group)
        .u32("Seed", m_seed)
        .i32("Plants", m_count)
        .range(0, MAX_PLANTS, 1000)
        .f32("Trunk radius", m_radius)
        .range(0.01, 10, 0.3)
        .f32("Height", m_height)
        .range(0.1, 100, 12)
        .f32("Weight", m_weight)
        .range(0, 1, 1)
        .i32("Clip value", m_clip_value)
        .range(1, 255, 1)
        .i32("Generator's priority", m_priority)
        .custom(
            "entries", [this](t_bin_reader& in) { ReadEntries(in); }, [this](t_bin_writer& out) { WriteEntries(out); });
  }

 private:
  struct t_plant {
    t_vec3 base;  // on the ground, world coordinates
    float radius;
    bool fallen;
  };
  // One plant in the bucket of its clip-map cell.
  struct t_bucket {
    uint32_t key;
    uint32_t plant;
  };
  // What a unit's box reads of a plant: its base and radius while it stands, a radius of 0 once it
  // has fallen. Kept in tiles of the clip map's cells (of a power of two of them a side, up to
  // TILES_PER_PLANT tiles a plant), tile by tile: made when the plants are placed and changed only when
  // one falls, so that the boxes of a tick walk a few runs of 16-byte records through a table that
  // stays in the caches, instead of the clip map's per-cell table and each plant by its index.
  struct t_standing {
    t_vec3 base;
    float radius;
  };
  // The standing plants shape_clear found near the bounds it looked at last (their places in
  // m_standing, in the order its walk met them). Plants only fall until they are placed again, and
  // a fallen one reads a radius of 0, so the list stays a superset of what a box within those
  // bounds can fell, whatever the calls between.
  struct t_near {
    bool valid = false;
    float lo_x = 0, lo_z = 0, hi_x = 0, hi_z = 0;
    float reach = 0;
    std::vector<uint32_t> slots;
  };

  // The entries and the parameters; a record made before them has neither, and saves none until
  // the missions editor hands the kind its list.
  void ReadEntries(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    m_edited = true;
    if (!outside::read_edit_array(in, m_entries, "entries")) return;
    in.read_i32(m_params.kind, "kind");
    in.read_string(m_params.kind_name, 64, "kind name");
    in.read_float(m_params.spread, "spread");
    in.read_float(m_params.scale_range, "scale range");
    in.read_i32(m_params.variants, "variants");
    in.read_i32(m_params.lods, "lods");
    in.read_float(m_params.lod_scale, "lod scale");
    in.read_i32(m_params.shadow, "shadow");
  }

  void WriteEntries(t_bin_writer& out) const {
    if (!m_edited) return;
    outside::write_edit_array(out, m_entries);
    out.write_i32(m_params.kind);
    out.write_string(m_params.kind_name);
    out.write_float(m_params.spread);
    out.write_float(m_params.scale_range);
    out.write_i32(m_params.variants);
    out.write_i32(m_params.lods);
    out.write_float(m_params.lod_scale);
    out.write_i32(m_params.shadow);
  }

  int32_t OnGetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_flora)) return 1;
    auto* edit = static_cast<t_msg_flora*>(msg);
    edit->count = m_entries.size();
    edit->first = m_entries.data();
    edit->params = &m_params;
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_flora)) return 1;
    const auto* edit = static_cast<const t_msg_flora*>(msg);
    m_entries = outside::copy_edit_array(edit->count, edit->first);
    m_edited = true;
    if (edit->params) {
      m_params = *edit->params;
      m_params.kind_name = m_params.kind_name.substr(0, 64);
    }
    return 0;
  }

  // The plants of the entries, after the seeded ones, while the total stays within MAX_PLANTS.
  void ScatterEntries(std::vector<t_vec3>& points) const {
    for (size_t e = 0; e < m_entries.size(); ++e) {
      const t_map_object& entry = m_entries[e];
      const bool by_points = (entry.Flag & 0xFFFF) == 1;
      const float density = std::isfinite(entry.Density) ? std::max(entry.Density, 0.0f) : 0.0f;
      float x0 = entry.PosX, z0 = entry.PosZ, x1 = x0, z1 = z0, area;
      if (by_points) {
        x0 = entry.PosX + std::min(entry.StartPointX, entry.EndPointX);
        x1 = entry.PosX + std::max(entry.StartPointX, entry.EndPointX);
        z0 = entry.PosZ + std::min(entry.StartPointZ, entry.EndPointZ);
        z1 = entry.PosZ + std::max(entry.StartPointZ, entry.EndPointZ);
        area = (x1 - x0) * (z1 - z0);
      } else {
        area = MATH_PI * entry.Radius * entry.Radius;
      }
      const double wanted = static_cast<double>(density) * static_cast<double>(area);
      if (!(wanted >= 1.0) || !std::isfinite(x0 + x1 + z0 + z1)) continue;
      const size_t room = MAX_PLANTS - std::min<size_t>(points.size(), MAX_PLANTS);
      const size_t count = static_cast<size_t>(std::min<double>(wanted, static_cast<double>(room)));
      const uint32_t seed = m_seed ^ (0x85EBCA6Bu * static_cast<uint32_t>(e + 1));
      for (size_t n = 0; n < count; ++n) {
        const float u = Unit(seed, static_cast<uint32_t>(2 * n)), v = Unit(seed, static_cast<uint32_t>(2 * n + 1));
        if (by_points) {
          points.emplace_back(x0 + u * (x1 - x0), 0.0f, z0 + v * (z1 - z0));
        } else {
          const float r = entry.Radius * std::sqrt(u), a = 2.0f * MATH_PI * v;
          points.emplace_back(entry.PosX + r * std::cos(a), 0.0f, entry.PosZ + r * std::sin(a));
        }
      }
    }
  }

  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {
        {PT_STRING, &m_group, "Group"},
        {PT_HEX, &m_seed, "Seed"},
        {PT_INT, &m_count, "Plants", PF_RANGE, 0, float(MAX_PLANTS)},
        {PT_FLOAT, &m_radius, "Trunk radius", PF_RANGE, 0.01f, 10},
        {PT_FLOAT, &m_height, "Height", PF_RANGE, 0.1f, 100},
        {PT_FLOAT, &m_weight, "Weight", PF_RANGE, 0, 1},
        {PT_INT, &m_clip_value, "Clip value", PF_RANGE, 1, 255},
        {PT_INT, &m_priority, "Generator's priority"},
    };
    EditProperties(this, msg, items, std::size(items));
    return 0;
  }

  int32_t OnDefaults(t_msg*) {
    m_count = 1000;
    m_radius = 0.3f;
    m_height = 12.0f;
    m_weight = 1.0f;
    m_clip_value = 1;
    m_priority = 3600;
    return 0;
  }

  int32_t OnLink(t_msg*) {
    if (m_generprior) m_generprior->add(&GetName(), m_priority);
    m_scene.join_by_name(this, m_owner, RENDER_GROUP_MODELS);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (m_plants.empty() || !m_scene.begin_frame_by_name(m_owner, &view)) return 0;
    h_object* env = nullptr;
    if (m_owner) m_owner->FindObject(ENV_NAME, &env);
    const t_vec3 to_sun = outside::ToSun(dynamic_cast<i_env*>(env));
    // Leaves face every way: the crowns take the sun's height as their light.
    const float light = 0.6f + 0.4f * std::clamp(to_sun.y, 0.0f, 1.0f);
    static const uint32_t LEAVES[4] = {0xFF3A6A2Cu, 0xFF2C5424u, 0xFF44762Eu, 0xFF567C34u};
    const uint32_t crown = outside::ShadeColour(LEAVES[std::clamp<int32_t>(m_params.kind, 0, 3)], light);
    const uint32_t trunk = outside::ShadeColour(0xFF5A4430u, light);
    m_vertices.clear();
    for (uint32_t n = 0; n < m_plants.size(); ++n) {
      const t_plant& p = m_plants[n];
      if (p.fallen) continue;
      const float dx = p.base.x - view.eye.x, dz = p.base.z - view.eye.z;
      if (!outside::PlantDrawnAt(n, std::sqrt(dx * dx + dz * dz))) continue;
      const float reach = 0.6f * m_height + 0.3f * m_height + 2.0f * p.radius;
      if (!view.sees_sphere(p.base + t_vec3(0, 0.6f * m_height, 0), reach)) continue;
      outside::t_plant_look look;
      look.base = p.base;
      look.radius = p.radius;
      // Plants of one kind differ a little in height and each stands turned its own way.
      const uint32_t h = n * 2654435761u;
      look.height = m_height * (0.8f + 0.4f * static_cast<float>(h & 0xFF) / 255.0f);
      look.yaw = static_cast<float>(h >> 8) * (6.2831853f / 16777216.0f);
      look.crown = crown;
      look.trunk = trunk;
      outside::AddPlant(m_vertices, look);
    }
    if (m_vertices.empty()) return 0;
    outside::ApplySceneStates(m_scene.device(), view, false);
    outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_vertices);
    return 0;
  }

  // The generation step: scatters the plants over the terrain and marks their cells.
  int32_t OnEnable(t_msg*) {
    m_plants.clear();
    m_buckets.clear();
    m_starts.clear();
    m_standing.clear();
    m_standing_plants.clear();
    m_slots.clear();
    m_fallen.clear();
    m_tile_starts.clear();
    m_tile_shift = 0;
    m_near.valid = false;
    int32_t size = 0;
    if (!m_landman || !m_clipman || !m_landman->get_height_map(&size) || size <= 0) return 0;
    const int32_t cell = m_clipman->snap_to_cells(nullptr, 0);
    if (cell <= 0) return 0;
    m_size = static_cast<float>(size);
    m_cell = cell;
    m_cells = static_cast<uint32_t>(size / cell);
    const uint32_t seeded = std::min(static_cast<uint32_t>(std::max(m_count, 0)), MAX_PLANTS);
    std::vector<t_vec3> points(seeded);
    for (uint32_t n = 0; n < seeded; ++n)
      points[n] = t_vec3((Unit(m_seed, 3 * n) - 0.5f) * m_size, 0.0f, (Unit(m_seed, 3 * n + 1) - 0.5f) * m_size);
    ScatterEntries(points);
    const uint32_t count = static_cast<uint32_t>(points.size());
    m_landman->get_heights(points.data(), static_cast<int32_t>(count));
    m_plants.reserve(count);
    m_buckets.reserve(count);
    m_base_top = std::numeric_limits<float>::lowest();
    m_widest = 0.0f;
    for (uint32_t n = 0; n < count; ++n) {
      m_plants.push_back({points[n], m_radius * (0.7f + 0.6f * Unit(m_seed, 3 * n + 2)), false});
      m_base_top = std::max(m_base_top, points[n].y);
      m_widest = std::max(m_widest, m_plants.back().radius);
      m_buckets.push_back({Key(FloorDiv(RoundToInt(points[n].x)), FloorDiv(RoundToInt(points[n].z))), n});
    }
    std::sort(m_buckets.begin(), m_buckets.end(),
              [](const t_bucket& a, const t_bucket& b) { return a.key != b.key ? a.key < b.key : a.plant < b.plant; });
    // Where each key's plants start, when the table stays small; else they are searched for.
    m_starts.clear();
    if (static_cast<uint64_t>(m_cells) * m_cells <= MAX_START_KEYS) {
      m_starts.assign(static_cast<size_t>(m_cells) * m_cells + 1, 0);
      for (const t_bucket& b : m_buckets) ++m_starts[b.key + 1];
      for (size_t k = 1; k < m_starts.size(); ++k) m_starts[k] += m_starts[k - 1];
    }
    Tile();
    // A plant falls once at most: the list of fallen plants never outgrows the plants, and a
    // battle's frame that fells one does not allocate.
    m_fallen.reserve(m_plants.size());
    const int32_t marked = m_clipman->stamp_cells(points.data(), m_clip_value, static_cast<int32_t>(count));
    Log("flora: " + std::to_string(count) + " plants placed, " + std::to_string(marked) + " clip cells marked");
    return 0;
  }

  // The tiles: the fewest clip-map cells a side (a power of two) that leave no more than
  // TILES_PER_PLANT tiles a plant, and the standing records tile by tile, each tile's in placing
  // order.
  void Tile() {
    const uint64_t count = m_plants.size();
    // Without a grid that wraps with the ground the records are one run in placing order, which
    // the boxes look at whole.
    const bool tiled = m_cells != 0 && (m_cells & (m_cells - 1)) == 0;
    m_tile_shift = 0;
    while (tiled && (m_cells >> m_tile_shift) > 1 &&
           static_cast<uint64_t>(m_cells >> m_tile_shift) * (m_cells >> m_tile_shift) >
               TILES_PER_PLANT * std::max<uint64_t>(count, 1))
      ++m_tile_shift;
    const uint32_t tiles = tiled ? m_cells >> m_tile_shift : 1;
    m_tile_bits = -1;
    if (m_cell > 0 && (m_cell & (m_cell - 1)) == 0)
      m_tile_bits = std::countr_zero(static_cast<uint64_t>(m_cell)) + m_tile_shift;
    m_tile_starts.assign(static_cast<size_t>(tiles) * tiles + 1, 0);
    std::vector<uint32_t> keys(count, 0);
    for (uint32_t n = 0; n < count; ++n) {
      const t_vec3& b = m_plants[n].base;
      if (tiled) keys[n] = TileKey(TileOf(RoundToInt(b.x)), TileOf(RoundToInt(b.z)));
      ++m_tile_starts[keys[n] + 1];
    }
    for (size_t k = 1; k < m_tile_starts.size(); ++k) m_tile_starts[k] += m_tile_starts[k - 1];
    std::vector<uint32_t> fill(m_tile_starts.begin(), m_tile_starts.end() - 1);
    m_standing.resize(count);
    m_standing_plants.resize(count);
    m_slots.resize(count);
    for (uint32_t n = 0; n < count; ++n) {
      const uint32_t slot = fill[keys[n]]++;
      m_standing[slot] = {m_plants[n].base, m_plants[n].radius};
      m_standing_plants[slot] = n;
      m_slots[n] = slot;
    }
    if (!tiled) m_tile_starts.clear();
    // The plants near a unit's bounds are kept without allocating in a battle's frame.
    m_near.slots.reserve(count);
  }

  // The tile of a whole coordinate: a shift where the clip map's cells are a power of two metres
  // (as the clip map makes them), which a unit's box asks four times per kind.
  int64_t TileOf(int64_t v) const { return m_tile_bits >= 0 ? v >> m_tile_bits : FloorDiv(v) >> m_tile_shift; }

  uint32_t TileKey(int64_t tx, int64_t tz) const {
    const int64_t tiles = static_cast<int64_t>(m_cells >> m_tile_shift);
    return static_cast<uint32_t>((tz & (tiles - 1)) * tiles + (tx & (tiles - 1)));
  }

  void Fell(uint32_t plant) {
    if (m_plants[plant].fallen) return;
    m_plants[plant].fallen = true;
    m_standing[m_slots[plant]].radius = 0.0f;
    m_fallen.push_back(plant);
  }

  int32_t OnPackState(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    if (!buffer) return 1;
    if (!IsRecording()) return 0;
    buffer->write_dword(static_cast<uint32_t>(m_fallen.size()));
    for (uint32_t plant : m_fallen) buffer->write_dword(plant);
    return 0;
  }

  int32_t OnUnpackState(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    if (!buffer) return 1;
    if (IsRecording()) return 0;
    uint32_t count = 0;
    if (!buffer->read_dword(&count)) return 0;
    if (count > buffer->remaining() / 4) {
      Log("flora: a list of " + std::to_string(count) + " fallen plants in " + std::to_string(buffer->remaining()) +
          " bytes is cut short");
      count = static_cast<uint32_t>(buffer->remaining() / 4);
    }
    for (uint32_t n = 0; n < count; ++n) {
      uint32_t plant = 0;
      buffer->read_dword(&plant);
      if (plant < m_plants.size()) Fell(plant);
    }
    return 0;
  }

  // Visits (visit(slot), the plant's place in m_standing) the plants whose bases (or their copies
  // across the wrapping edges) may lie within reach of the point horizontally, from the tiles that
  // the square of that reach overlaps, each plant once, tile by tile: a box's test of a plant
  // depends on that plant alone, so the order makes no difference, and nothing is gathered. The
  // tiles of one row lie side by side: their slots are one run, or two where the row wraps.
  // False, before any visit, when the tiles cannot answer (no plants placed, a grid that does not
  // wrap with the ground, a point that is not finite or a reach as wide as the map): then every
  // plant is to be looked at.
  template <class F>
  bool ForSlotsAround(const t_vec3& point, float reach, F&& visit) {
    if (m_tile_starts.empty() || static_cast<float>(m_cells) * m_cell != m_size) return false;
    // A metre more on each side: bases are tiled by their rounded coordinates.
    const float r = reach + 1.0f;
    if (!(std::fabs(point.x) < 1e9f && std::fabs(point.z) < 1e9f && r < m_size)) return false;
    const int64_t x0 = TileOf(static_cast<int64_t>(std::floor(point.x - r)));
    const int64_t x1 = TileOf(static_cast<int64_t>(std::ceil(point.x + r)));
    const int64_t z0 = TileOf(static_cast<int64_t>(std::floor(point.z - r)));
    const int64_t z1 = TileOf(static_cast<int64_t>(std::ceil(point.z + r)));
    // Each tile once: a square as wide as the map would meet some of them twice.
    const int64_t tiles = static_cast<int64_t>(m_cells >> m_tile_shift);
    if (x1 - x0 >= tiles || z1 - z0 >= tiles) return false;
    auto run = [&](uint32_t first, uint32_t last) {
      const uint32_t end = m_tile_starts[last + 1];
      for (uint32_t slot = m_tile_starts[first]; slot < end; ++slot) visit(slot);
    };
    for (int64_t z = z0; z <= z1; ++z) {
      const uint32_t a = TileKey(x0, z), b = TileKey(x1, z);
      if (a <= b) {
        run(a, b);
      } else {
        run(TileKey(0, z), b);
        run(a, TileKey(tiles - 1, z));
      }
    }
    return true;
  }

  // The plants of one key, in placing order.
  std::pair<std::vector<t_bucket>::const_iterator, std::vector<t_bucket>::const_iterator> Bucket(uint32_t key) const {
    if (!m_starts.empty()) return {m_buckets.begin() + m_starts[key], m_buckets.begin() + m_starts[key + 1]};
    return std::equal_range(m_buckets.begin(), m_buckets.end(), t_bucket{key, 0},
                            [](const t_bucket& a, const t_bucket& b) { return a.key < b.key; });
  }

  static int64_t RoundToInt(float v) {
    return std::isfinite(v) ? static_cast<int64_t>(std::lround(std::clamp(v, -1e9f, 1e9f))) : 0;
  }
  int64_t FloorDiv(int64_t v) const { return v >= 0 ? v / m_cell : -((-v + m_cell - 1) / m_cell); }
  uint32_t Key(int64_t bx, int64_t bz) const {
    const int64_t mask = static_cast<int64_t>(m_cells) - 1;
    return static_cast<uint32_t>((bz & mask) * static_cast<int64_t>(m_cells) + (bx & mask));
  }

  // The plant's base moved by whole map sizes to the copy nearest to (x, z): the ground wraps.
  t_vec3 Near(t_vec3 base, float x, float z) const {
    if (m_size <= 0.0f || !std::isfinite(x) || !std::isfinite(z)) return base;
    // Within a quarter of the map of the point the plant is its own nearest copy: the shift below
    // would be 0 (without its two divisions, which a unit's box pays for every plant around it).
    if (std::fabs(x - base.x) < 0.25f * m_size && std::fabs(z - base.z) < 0.25f * m_size) return base;
    base.x += m_size * std::round((x - base.x) / m_size);
    base.z += m_size * std::round((z - base.z) / m_size);
    return base;
  }

  // Whether the segment from + t d (t in 0..1) passes through the trunk standing on base; *point
  // receives where it does.
  bool Crosses(const t_vec3& base, float radius, const t_vec3& from, const t_vec3& d, t_vec3* point) const {
    const float flat = d.x * d.x + d.z * d.z;
    float t;
    if (flat > 1e-12f) {
      t = ((base.x - from.x) * d.x + (base.z - from.z) * d.z) / flat;
    } else {
      // Straight up or down: where the segment first reaches the trunk's height.
      const float y = std::clamp(from.y, base.y, base.y + m_height);
      t = std::fabs(d.y) > 0.0f ? (y - from.y) / d.y : 0.0f;
    }
    t = std::clamp(t, 0.0f, 1.0f);
    const t_vec3 q = from + d * t;
    const float dx = q.x - base.x, dz = q.z - base.z;
    if (!(dx * dx + dz * dz <= radius * radius) || q.y < base.y || q.y > base.y + m_height) return false;
    *point = q;
    return true;
  }

  std::string m_landman_name = "i_landman:landman";
  std::string m_clipman_name = "i_clipman:clipman";
  std::string m_generprior_name = "i_generprior:generprior";
  i_landman* m_landman = nullptr;
  i_clipman* m_clipman = nullptr;
  i_generprior* m_generprior = nullptr;
  outside::t_scene_member m_scene;
  std::vector<outside::t_scene_vertex> m_vertices;
  std::string m_group = "flora";        // "Group": the flora manager's directory
  uint32_t m_seed = 0;                  // "Seed"
  int32_t m_count = 1000;               // "Plants"
  float m_radius = 0.3f;                // "Trunk radius": the mean, each plant 0.7 to 1.3 times it
  float m_height = 12.0f;               // "Height" of every plant above its base
  float m_weight = 1.0f;                // "Weight" of a segment answer: 1.0 trees, 0.6 bushes
  int32_t m_clip_value = 1;             // "Clip value" written into the cells of the plants
  int32_t m_priority = 3600;            // "Generator's priority": after the clip map's 3500
  std::vector<t_map_object> m_entries;  // the missions editor's entries (words 48 and 52 exchanged)
  t_flora_params m_params;              // the kind's parameters as the editor gave them
  bool m_edited = false;                // entries and parameters were read or given
  std::vector<t_plant> m_plants;
  std::vector<t_bucket> m_buckets;          // sorted by key
  std::vector<uint32_t> m_starts;           // the first bucket of each key and the end; empty on large maps
  std::vector<t_standing> m_standing;       // what a box reads of each plant, tile by tile
  std::vector<uint32_t> m_standing_plants;  // per place in m_standing, its plant
  std::vector<uint32_t> m_slots;            // per plant, its place in m_standing
  std::vector<uint32_t> m_fallen;           // the fallen plants in the order they fell
  std::vector<uint32_t> m_tile_starts;      // the first place of each tile and the end; empty: no tiles
  t_near m_near;                            // the plants near the bounds shape_clear looked at last
  int32_t m_tile_shift = 0;                 // a tile is 2^m_tile_shift clip-map cells a side
  int32_t m_tile_bits = -1;                 // a tile is 2^m_tile_bits metres a side; -1: not a power of two
  float m_size = 0.0f;                      // terrain cells per side
  int64_t m_cell = 1;                       // clip-map cell size
  uint32_t m_cells = 0;                     // clip-map cells per side; 0 before the plants are placed
  float m_base_top = std::numeric_limits<float>::lowest();  // the highest base of a placed plant
  float m_widest = 0.0f;                                    // the widest placed plant's radius
};

h_object* CreateFloraeff(t_create_ctx* ctx) { return new h_floraeff(ctx); }

}  // namespace

REGISTER_CLASS("i_floraeff", CreateFloraeff);
