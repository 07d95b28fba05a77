// The buildings service stand-in: the level's buildings made of blocks, each entry naming a .bld
// file of the buildings folder, placed by a yaw and a position on the ground. Units touch, boxes
// meet and segments hit the blocks' oriented boxes; blasts and damage destroy blocks, and what
// hangs on them falls (the building block model).
//
// Creation stream (after the link names: crossman, meshman, landman, env): contact margin
// (float, metres, 0..100, default 0.5), "Buildings folder" (string, default "data/buildings"),
// "Mesh" (the blocks mesh, default "blocks"), then the entries: a count (at most 4096) and that
// many 56-byte building entries (number, PosX, PosZ, fOffsetY, Angle, Material, file name).
// MSG_GET_EDIT and MSG_SET_EDIT exchange the entries as a count and an array.
//
// A block is named by the word (entry position + 1) x 65536 + its block number.
//
// The buildings are drawn in the models' render group every frame, from their render buffers
// (building_drawing.h), built again whenever a block falls, and each fallen block leaves a heap of
// rubble where it stood. The renderer and the camera are found by their fixed names, so the
// record stays as it is; neither is critical.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "building_drawing.h"
#include "building_model.h"
#include "gfx.h"
#include "h_factory.h"
#include "i_buildingseff.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_landman.h"
#include "i_meshman.h"
#include "node_box_distance.h"
#include "render/t_particles.h"
#include "render/t_scene_member.h"
#include "t_block_services.h"
#include "t_field_list.h"
#include "t_map_records.h"
#include "t_msg.h"

namespace {

constexpr uint32_t MAX_ENTRIES = 4096;
constexpr uint32_t ENTRY_BYTES = sizeof(t_building_entry);
// The colour of a heap of fallen blocks.
constexpr uint32_t RUBBLE_COLOUR = 0xFF7A7064u;

struct t_block_box {
  t_node_box box;
  uint32_t word = 0;
  t_vec3 lo, hi;  // the box's world bounds
};

// One placed building: its blocks, where it stands, and the world boxes of its blocks.
struct t_placed {
  std::string file;
  t_building model;
  t_matrix world;
  std::vector<t_block_box> boxes;
  t_vec3 lo, hi;  // the world bounds of all boxes
  ~t_placed() {
    building_clear(&model);
    building_release_buffers(&model);
  }
};

// A name that could lead out of the buildings folder.
bool LeavesFolder(const std::string& name) {
  return name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
         name.find("..") != std::string::npos;
}

// Whether the segment passes through the axis-aligned bounds (slab test).
bool SegmentMeetsBounds(const t_segment& s, const t_vec3& lo, const t_vec3& hi) {
  float t0 = 0, t1 = 1;
  const t_vec3 d = s.to - s.from;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (s.from[i] < lo[i] || s.from[i] > hi[i]) return false;
      continue;
    }
    float a = (lo[i] - s.from[i]) / d[i], b = (hi[i] - s.from[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

bool BoundsOverlap(const t_vec3& alo, const t_vec3& ahi, const t_vec3& blo, const t_vec3& bhi) {
  return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z && blo.z <= ahi.z;
}

// The axis-aligned bounds of an oriented box.
void BoxBounds(const t_node_box& box, t_vec3& lo, t_vec3& hi) {
  t_vec3 reach;
  for (int i = 0; i < 3; ++i)
    reach += t_vec3(std::fabs(box.matrix.m[i][0]), std::fabs(box.matrix.m[i][1]), std::fabs(box.matrix.m[i][2])) *
             box.half_extents[i];
  lo = box.position - reach;
  hi = box.position + reach;
}

class h_buildingseff final : public i_buildingseff {
 public:
  explicit h_buildingseff(t_create_ctx* ctx)
      : i_buildingseff(ctx->objman, "i_buildingseff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_GET_EDIT, Handler(&h_buildingseff::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_buildingseff::OnSetEdit), 0},
        {MSG_LINK, Handler(&h_buildingseff::OnLink), 0},
        {MSG_FRAME, Handler(&h_buildingseff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {Link(m_crossman_name, &m_crossman, 0), Link(m_meshman_name, &m_meshman, 0),
                            Link(m_landman_name, &m_landman, 0), Link(m_env_name, &m_env, 0)};
    AddLinks(links, std::size(links));
  }

  ~h_buildingseff() override {
    m_placed.clear();
    if (m_loaded) buildings_free();
  }

  // The part's body position (the query's position) inside a block's box grown by the margin;
  // the contact point is the box point nearest to it.
  int32_t contact(const t_colhit* query, t_colhit* out) override {
    if (!query || !out) return 1;
    Load();
    const t_vec3 p = query->position;
    const t_vec3 grow(m_margin, m_margin, m_margin);
    for (const auto& placed : m_placed) {
      if (!BoundsOverlap(p, p, placed->lo - grow, placed->hi + grow)) continue;
      for (const t_block_box& b : placed->boxes) {
        const t_vec3 local = p - b.box.position;
        t_vec3 nearest = b.box.position;
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
          const t_vec3 axis = b.box.matrix.row(i);
          const float s = vec3_dot(local, axis), h = b.box.half_extents[i];
          if (std::fabs(s) > h + m_margin) inside = false;
          nearest += axis * std::fmax(-h, std::fmin(h, s));
        }
        if (!inside) continue;
        out->building_point = nearest;
        out->word = b.word;
        return 0;
      }
    }
    return 1;
  }

  // contact reads the query's position alone: one outside every building's bounds grown by the
  // margin (the first test contact makes) touches nothing.
  int32_t contact_clear(const t_vec3* lo, const t_vec3* hi, float) override {
    if (!lo || !hi || !vec3_finite(*lo) || !vec3_finite(*hi)) return 1;
    Load();
    const t_vec3 grow(m_margin, m_margin, m_margin);
    for (const auto& placed : m_placed)
      if (BoundsOverlap(*lo, *hi, placed->lo - grow, placed->hi + grow)) return 1;
    return 0;
  }

  int32_t test_shape(const t_colhit*, const t_node_box* box) override {
    if (!box || !m_crossman) return 1;
    Load();
    t_vec3 lo, hi;
    BoxBounds(*box, lo, hi);
    for (const auto& placed : m_placed) {
      if (!BoundsOverlap(lo, hi, placed->lo, placed->hi)) continue;
      for (const t_block_box& b : placed->boxes) {
        if (!BoundsOverlap(lo, hi, b.lo, b.hi)) continue;
        t_vec3 point;
        if (m_crossman->shape_contact(box, &b.box, &point, nullptr, nullptr) == 0) return 0;
      }
    }
    return 1;
  }

  // The block whose box the segment enters first: its entry point, kind 3 and its word.
  int32_t trace(const t_segment* segment, t_colhit* out) override {
    if (!segment || !out || !m_crossman) return 1;
    Load();
    const t_block_box* hit = nullptr;
    float best = 0;
    t_vec3 best_point;
    for (const auto& placed : m_placed) {
      if (!SegmentMeetsBounds(*segment, placed->lo, placed->hi)) continue;
      for (const t_block_box& b : placed->boxes) {
        if (!SegmentMeetsBounds(*segment, b.lo, b.hi)) continue;
        t_vec3 point;
        float d = 0;
        if (m_crossman->intersect(segment, &b.box, &point, &d, 0) != 0) continue;
        if (!hit || d < best) {
          hit = &b;
          best = d;
          best_point = point;
        }
      }
    }
    if (!hit) return 1;
    out->building_point = best_point;
    out->kind = COLHIT_BUILDING;
    out->word = hit->word;
    return 0;
  }

  // Every block within reach (radius x strength) of the centre is destroyed, nearest first.
  int32_t explode(const t_vec3* centre, float radius, float strength) override {
    if (!centre || !vec3_finite(*centre) || !std::isfinite(strength) || !std::isfinite(radius) || strength <= 0)
      return 0;
    Load();
    const float reach = radius * strength;
    for (const auto& placed : m_placed) {
      if (!(BoundsDistance(*placed, *centre) <= reach)) continue;
      struct t_near {
        float distance;
        uint32_t index;
      };
      std::vector<t_near> near;
      for (const t_block_box& b : placed->boxes) {
        const float d = outside::NodeBoxDistance(b.box, *centre);
        if (d <= reach) near.push_back({d, b.word & 0xFFFF});
      }
      if (near.empty()) continue;
      std::stable_sort(near.begin(), near.end(),
                       [](const t_near& a, const t_near& b) { return a.distance < b.distance; });
      std::vector<uint32_t> numbers;
      for (const t_near& n : near) numbers.push_back(n.index);
      Destroy(*placed, numbers);
    }
    return 0;
  }

  int32_t damage(uint32_t building, float) override {
    Load();
    const uint32_t entry = building >> 16;
    if (entry == 0 || entry > m_placed.size()) return 0;
    Destroy(*m_placed[entry - 1], {building & 0xFFFF});
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_crossman_name, &m_meshman_name, &m_landman_name, &m_env_name})
        .f32("Contact margin", m_margin)
        .range(0, 100, 0.5)
        .str("Buildings folder", m_folder, 260)
        .str("Mesh", m_mesh, 260)
        .custom(
            "entries", [this](t_bin_reader& in) { ReadEntries(in); }, [this](t_bin_writer& out) { WriteEntries(out); });
  }

 private:
  int32_t OnGetEdit(t_msg* msg) {
    t_msg_data* data = AsData(msg, 2);
    if (!data) return 1;
    data->word[0] = m_entries.size();
    data->word[1] = reinterpret_cast<uintptr_t>(m_entries.data());
    return 0;
  }

  int32_t list_blocks(std::vector<t_node_box>* boxes) override {
    if (!boxes) return 1;
    Load();
    boxes->clear();
    for (const auto& placed : m_placed)
      for (const t_block_box& b : placed->boxes) boxes->push_back(b.box);
    return 0;
  }

  uint32_t revision() override {
    Load();
    return m_revision;
  }

  // The entries arrive as a count and an array; the placed buildings are made again.
  int32_t OnSetEdit(t_msg* msg) {
    t_msg_data* data = AsData(msg, 2);
    if (!data || data->word[0] > MAX_ENTRIES || (data->word[0] && !data->word[1])) return 1;
    const auto* entries = reinterpret_cast<const t_building_entry*>(data->word[1]);
    m_entries.assign(entries, entries + data->word[0]);
    for (t_building_entry& e : m_entries) e.Name[sizeof e.Name - 1] = 0;
    m_placed.clear();
    m_rubble.clear();
    m_ready = false;
    ++m_revision;
    return 0;
  }

  // The entries are taken whole or not at all.
  void ReadEntries(t_bin_reader& in) {
    uint32_t count = 0;
    if (!in.read_u32(count, "entry count")) return;
    if (count > MAX_ENTRIES || count > in.remaining() / ENTRY_BYTES) {
      in.fail("entry count " + std::to_string(count) + " above " +
              std::to_string(std::min<size_t>(MAX_ENTRIES, in.remaining() / ENTRY_BYTES)));
      return;
    }
    std::vector<t_building_entry> entries(count);
    for (t_building_entry& e : entries) {
      if (!in.read_bytes(&e, ENTRY_BYTES, "entry")) return;
      e.Name[sizeof e.Name - 1] = 0;  // a name without its end is cut at 31
    }
    m_entries = std::move(entries);
  }

  void WriteEntries(t_bin_writer& out) const {
    out.write_u32(static_cast<uint32_t>(m_entries.size()));
    for (const t_building_entry& e : m_entries) out.write_bytes(&e, ENTRY_BYTES);
  }

  int32_t OnLink(t_msg*) {
    m_scene.join_by_name(this, m_owner, RENDER_GROUP_MODELS);
    return 0;
  }

  // The standing blocks of the buildings in view. Their triangles are made again when a block
  // has fallen or the buildings were placed anew.
  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (!m_scene.begin_frame_by_name(m_owner, &view)) return 0;
    Load();
    if (m_placed.empty() && m_rubble.empty()) return 0;
    if (m_drawn_revision != m_revision) {
      m_drawn_revision = m_revision;
      const t_vec3 to_sun = outside::ToSun(m_env);
      m_triangles.resize(m_placed.size());
      for (size_t i = 0; i < m_placed.size(); ++i) {
        t_placed& placed = *m_placed[i];
        m_triangles[i].clear();
        // The buffers are built again: blocks may have fallen since they were made.
        building_release_buffers(&placed.model);
        outside::AddBuildingTriangles(&placed.model, placed.world, m_scene.device(), to_sun, &m_triangles[i]);
      }
    }
    m_vertices.clear();
    for (size_t i = 0; i < m_placed.size(); ++i)
      if (!m_triangles[i].empty() && view.sees_box(m_placed[i]->lo, m_placed[i]->hi))
        m_vertices.insert(m_vertices.end(), m_triangles[i].begin(), m_triangles[i].end());
    const t_vec3 to_sun = outside::ToSun(m_env);
    for (const t_rubble& r : m_rubble)
      if (view.sees_sphere(r.centre, r.axes[0].length() + r.axes[2].length()))
        outside::AddShadedBox(m_vertices, r.centre, r.axes, RUBBLE_COLOUR, to_sun);
    if (m_vertices.empty()) return 0;
    outside::ApplySceneStates(m_scene.device(), view, false);
    outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_vertices);
    return 0;
  }

  // Binds the block model and loads every entry's file, on first use.
  void Load() {
    if (m_ready) return;
    m_ready = true;
    if (!m_meshman) return;
    if (!m_loaded) {
      t_buildings_services services;
      services.blocks = block_services(m_meshman, m_meshman->load_mesh(&m_mesh), m_crossman, m_env);
      buildings_init(services);
      m_loaded = true;
    }
    size_t blocks = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const t_building_entry& e = m_entries[i];
      auto placed = std::make_unique<t_placed>();
      placed->file.assign(e.Name, strnlen(e.Name, sizeof e.Name));
      if (LeavesFolder(placed->file))
        Log("buildings: entry " + std::to_string(i) + " names \"" + placed->file + "\", which is not opened");
      else
        building_load(m_folder + "/" + placed->file, &placed->model);
      Place(*placed, e);
      blocks += placed->model.block_count;
      m_placed.push_back(std::move(placed));
    }
    Log("buildings: " + std::to_string(m_placed.size()) + " buildings, " + std::to_string(blocks) + " blocks");
  }

  // Yaw by the entry's angle, then the position on the ground raised by its offset.
  void Place(t_placed& placed, const t_building_entry& e) {
    t_vec3 ground(e.PosX, 0, e.PosZ);
    if (m_landman) m_landman->get_heights(&ground, 1);
    if (!std::isfinite(ground.y)) ground.y = 0;
    placed.model.origin = t_vec3(e.PosX, ground.y + e.fOffsetY, e.PosZ);
    t_matrix rotation, translation;
    matrix_rotation_y(&rotation, std::isfinite(e.Angle) ? e.Angle : 0.0f);
    matrix_translation(&translation, placed.model.origin.x, placed.model.origin.y, placed.model.origin.z);
    placed.world = rotation * translation;
    placed.boxes.clear();
    MakeBoxes(placed, static_cast<uint32_t>(&e - m_entries.data()));
  }

  void MakeBoxes(t_placed& placed, uint32_t entry) {
    placed.boxes.clear();
    placed.lo = t_vec3(INFINITY, INFINITY, INFINITY);
    placed.hi = t_vec3(-INFINITY, -INFINITY, -INFINITY);
    for (const t_building_block* block = placed.model.blocks; block; block = block->next) {
      t_block_box b;
      const t_matrix m = block_matrix(block) * placed.world;
      b.box.matrix = m;
      b.box.matrix.set_row(3, t_vec3());
      b.box.position = vec3_transform_coord((block->part_min + block->part_max) * 0.5f, m);
      b.box.matrix.set_row(3, b.box.position);
      b.box.half_extents = (block->part_max - block->part_min) * 0.5f;
      b.word = (entry + 1) * 65536 + (block->index & 0xFFFF);
      BoxBounds(b.box, b.lo, b.hi);
      if (!vec3_finite(b.lo) || !vec3_finite(b.hi)) continue;
      for (int i = 0; i < 3; ++i) {
        placed.lo[i] = std::min(placed.lo[i], b.lo[i]);
        placed.hi[i] = std::max(placed.hi[i], b.hi[i]);
      }
      placed.boxes.push_back(b);
    }
  }

  static float BoundsDistance(const t_placed& placed, const t_vec3& p) {
    float sq = 0;
    for (int i = 0; i < 3; ++i) {
      const float d = std::max({placed.lo[i] - p[i], 0.0f, p[i] - placed.hi[i]});
      sq += d * d;
    }
    return std::sqrt(sq);
  }

  // Destroys the numbered blocks in turn, each only while it is still there.
  void Destroy(t_placed& placed, const std::vector<uint32_t>& numbers) {
    std::vector<uint32_t> before;
    for (const t_building_block* b = placed.model.blocks; b; b = b->next) before.push_back(b->index);
    bool any = false;
    for (uint32_t n : numbers)
      if (t_building_block* block = find_block(&placed.model, n)) {
        destroy_block(&placed.model, block, nullptr, 0, false);
        any = true;
      }
    if (!any) return;
    size_t lost = 0;
    for (uint32_t n : before)
      if (!find_block(&placed.model, n)) {
        ++lost;
        AddRubble(placed, n);
      }
    Log("buildings: " + placed.file + " lost " + std::to_string(lost) + " blocks");
    MakeBoxes(placed, static_cast<uint32_t>(EntryOf(placed)));
    ++m_revision;
  }

  // A heap of the fallen block's stuff on the ground under where it stood: as wide as the block,
  // a quarter of its height (at most 1.5 m), drawn with the buildings.
  void AddRubble(const t_placed& placed, uint32_t number) {
    for (const t_block_box& b : placed.boxes) {
      if ((b.word & 0xFFFF) != (number & 0xFFFF)) continue;
      t_vec3 ground(b.box.position.x, 0, b.box.position.z);
      if (m_landman) m_landman->get_heights(&ground, 1);
      if (!std::isfinite(ground.y)) ground.y = b.lo.y;
      const float half_height = std::clamp(0.25f * b.box.half_extents.y, 0.1f, 1.5f);
      t_rubble r;
      r.centre = t_vec3(b.box.position.x, std::max(ground.y, b.lo.y) + half_height, b.box.position.z);
      r.axes[0] = b.box.matrix.row(0).normalized() * (0.8f * b.box.half_extents.x + 0.3f);
      r.axes[1] = t_vec3(0, half_height, 0);
      r.axes[2] = b.box.matrix.row(2).normalized() * (0.8f * b.box.half_extents.z + 0.3f);
      // Flatten the heap's axes onto the ground: a fallen block lies, whatever it leant at.
      for (int k : {0, 2}) {
        const float l = r.axes[k].length();
        r.axes[k].y = 0;
        r.axes[k] = r.axes[k].normalized() * l;
      }
      m_rubble.push_back(r);
      return;
    }
  }

  size_t EntryOf(const t_placed& placed) const {
    for (size_t i = 0; i < m_placed.size(); ++i)
      if (m_placed[i].get() == &placed) return i;
    return 0;
  }

  std::string m_crossman_name = "i_crossman:crossman";
  std::string m_meshman_name = "i_meshman:meshman";
  std::string m_landman_name = "i_landman:landman";
  std::string m_env_name = "i_env:env";
  i_crossman* m_crossman = nullptr;
  i_meshman* m_meshman = nullptr;
  i_landman* m_landman = nullptr;
  i_env* m_env = nullptr;
  float m_margin = 0.5f;
  std::string m_folder = "data/buildings";
  std::string m_mesh = "blocks";
  std::vector<t_building_entry> m_entries;
  std::vector<std::unique_ptr<t_placed>> m_placed;
  uint32_t m_revision = 1;  // raised whenever a block falls or the buildings are placed anew
  bool m_ready = false;     // the entries' files are loaded
  bool m_loaded = false;    // the block model is bound

  outside::t_scene_member m_scene;
  uint32_t m_drawn_revision = 0;                                  // the revision the triangles were made at
  std::vector<std::vector<outside::t_scene_vertex>> m_triangles;  // per placed building
  std::vector<outside::t_scene_vertex> m_vertices;
  struct t_rubble {
    t_vec3 centre;
    t_vec3 axes[3];
  };
  std::vector<t_rubble> m_rubble;  // heaps of fallen blocks
};

h_object* Create(t_create_ctx* ctx) { return new h_buildingseff(ctx); }

}  // namespace

REGISTER_CLASS("i_buildingseff", Create);
