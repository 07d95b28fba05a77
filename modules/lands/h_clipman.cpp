// The clip map "i_clipman": a byte grid over the terrain, 2^shift terrain cells to a side per
// cell, whose non-zero cells tell a segment walk to ask the flora manager. The flora kinds and
// the world's generators fill it after it is built empty on its generation step (priority 3500);
// it is never saved.
#include <cmath>
#include <string>
#include <vector>

#include "crt32.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_clipman.h"
#include "i_floraman.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "i_objman.h"
#include "t_field_list.h"
#include "terrain/t_terrain_grids.h"
#include "utils.h"

namespace {

class h_clipman final : public i_clipman {
 public:
  explicit h_clipman(t_create_ctx* ctx) : i_clipman(ctx->objman, "i_clipman:" + ctx->instance, OF_CACHED) {
    if (!LoadFields(ctx) && m_owner) m_owner->AddToGroup(this, "land");
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_clipman::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_clipman::OnDefaults), 0},
        {MSG_LINK, Handler(&h_clipman::OnLink), 0},
        {MSG_ENABLE, Handler(&h_clipman::OnEnable), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {
        Link(m_landman_name, &m_landman, LF_CRITICAL),
        Link(m_generprior_name, &m_generprior, LF_CRITICAL),
        Link(m_floraman_name, &m_floraman, 0),
    };
    AddLinks(links, std::size(links));
  }

  uint8_t* get_clip_map(int32_t* size) override {
    const bool ok = Ready();
    if (size) *size = ok ? static_cast<int32_t>(m_cells) : 0;
    return ok ? m_grid.data() : nullptr;
  }

  int32_t get_cells(const t_vec3* points, uint8_t* out, int32_t count) override {
    if (!Ready() || !points || !out) return 0;
    for (int32_t i = 0; i < count; ++i) out[i] = m_grid[Index(Trunc(points[i].x), Trunc(points[i].z))];
    return 0;
  }

  int32_t any_set_in_rects(const t_clip_rect* rects, int32_t count) override {
    if (!Ready() || !rects) return 0;
    for (int32_t r = 0; r < count; ++r) {
      bool found = false;
      ForEachCoordinate(rects[r], [&](int64_t x, int64_t z) {
        found = m_grid[Index(x, z)] != 0;
        return !found;
      });
      if (found) return 1;
    }
    return 0;
  }

  int32_t fill_rect(const t_clip_rect* rect, int32_t value) override {
    if (!Ready() || !rect) return 0;
    const uint8_t byte = static_cast<uint8_t>(value);
    ForEachCoordinate(*rect, [&](int64_t x, int64_t z) {
      m_grid[Index(x, z)] = byte;
      return true;
    });
    return 0;
  }

  int32_t snap_to_cells(t_vec3* points, int32_t count) override {
    if (!Ready()) return 0;
    if (points) {
      const int64_t half = m_cell_size / 2;
      for (int32_t i = 0; i < count; ++i) {
        points[i].x = static_cast<float>(((Trunc(points[i].x) >> m_shift) << m_shift) + half);
        points[i].z = static_cast<float>(((Trunc(points[i].z) >> m_shift) << m_shift) + half);
      }
    }
    return static_cast<int32_t>(m_cell_size);
  }

  int32_t enum_cells(const t_clip_rect* rects, t_clip_callback callback, void* user, int32_t match,
                     int32_t count) override {
    if (!Ready() || !rects) return 1;
    bool matched = false;
    for (int32_t r = 0; r < count; ++r) {
      ForEachCoordinate(rects[r], [&](int64_t x, int64_t z) {
        const uint8_t value = m_grid[Index(x, z)];
        if (match == CLIP_MATCH_ANY ? value != 0 : value == static_cast<uint32_t>(match)) {
          matched = true;
          if (callback) callback(user, static_cast<int32_t>(x), static_cast<int32_t>(z), value);
        }
        return true;
      });
    }
    return matched ? 0 : 1;
  }

  int32_t stamp_cells(const t_vec3* points, int32_t value, int32_t count) override {
    if (!Ready() || !points) return 0;
    const uint8_t byte = static_cast<uint8_t>(value);
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
      uint8_t& cell = m_grid[Index(Trunc(points[i].x), Trunc(points[i].z))];
      if (value != 0 && cell != 0) continue;
      cell = byte;
      ++written;
    }
    return written;
  }

  int32_t trace_segment(t_flora_query* query) override {
    if (!m_floraman || !query) return 1;
    const t_vec3 from = query->from, to = query->to;
    const t_vec3 d = to - from;
    const float length = d.length();
    query->weight = 0.0f;
    query->kind = 0;
    // A segment that ends nowhere has no cells to walk.
    if (!(length > 0.0f) || !std::isfinite(length) || !Ready()) return 1;
    // Cells where the segment runs clear of every plant are not asked.
    t_flora_window window;
    t_flora_bounds bounds;
    if (m_floraman->get_bounds(&bounds) == 0 && !window.build(bounds, from, d)) return 1;
    const float cell = static_cast<float>(m_cell_size);
    const t_vec3 step = d * (cell / length);
    t_vec3 p = from;
    float remaining = length;
    do {
      // The samples move on along the segment: past the window none can answer any more.
      const double t = window.fraction(p.x, p.z);
      if (t > window.hi) break;
      const int64_t x = RoundToInt(p.x), z = RoundToInt(p.z);
      if (window.open(t) && m_grid[Index(x, z)] != 0) {
        query->cell_x = static_cast<int32_t>(x);
        query->cell_z = static_cast<int32_t>(z);
        if (m_floraman->test_segment(query) == 0 && query->weight > 0.0f) return 0;
      }
      const float next = remaining - cell;
      // Past 2^24 cells a float no longer shrinks by one cell: the walk ends there.
      if (!(next < remaining)) break;
      remaining = next;
      p += step;
    } while (remaining > 0.0f);
    return 1;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_landman_name, &m_generprior_name, &m_floraman_name})
        .i32("Scale divider", m_shift_param)
        .i32("Generator's priority", m_priority);
  }

  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {
        {PT_INT, &m_shift_param, "Scale divider", PF_RANGE, 1, 32},
        {PT_INT, &m_priority, "Generator's priority"},
    };
    EditProperties(this, msg, items, std::size(items));
    return 0;
  }

  int32_t OnDefaults(t_msg*) {
    m_shift_param = 1;
    m_priority = 3500;
    return 0;
  }

  int32_t OnLink(t_msg*) {
    if (m_generprior) m_generprior->add(&GetName(), m_priority);
    return 0;
  }

  int32_t OnEnable(t_msg*) {
    get_clip_map(nullptr);
    return 0;
  }

  // Builds the empty grid when it does not exist yet and the terrain has its size.
  bool Ready() {
    if (!m_grid.empty()) return true;
    if (!m_landman) return false;
    int32_t size = 0;
    m_landman->get_height_map(&size);
    uint32_t size_log2 = 0;
    if (!log2_pow2(size, &size_log2)) return false;
    uint32_t shift = static_cast<uint32_t>(m_shift_param) & 31u;
    if (shift > size_log2) {
      Log("clip map: a scale divider of " + std::to_string(m_shift_param) + " leaves no cell on a map of " +
          std::to_string(size) + "; " + std::to_string(size_log2) + " is used");
      shift = size_log2;
    }
    m_shift = shift;
    m_cells = static_cast<uint32_t>(size) >> shift;
    m_cell_size = static_cast<uint32_t>(size) / m_cells;
    m_mask = m_cells - 1;
    m_row_shift = size_log2 - shift;
    m_grid.assign(static_cast<size_t>(m_cells) * m_cells, 0);
    return true;
  }

  static int64_t Trunc(float v) { return crt::trunc_to_int32(v); }

  size_t Index(int64_t x, int64_t z) const {
    return (static_cast<size_t>((z >> m_shift) & m_mask) << m_row_shift) + static_cast<size_t>((x >> m_shift) & m_mask);
  }

  // Visits the rectangle's integer coordinates, rows outer, until the visitor answers false.
  template <class F>
  static void ForEachCoordinate(const t_clip_rect& r, F&& visit) {
    for (int64_t z = r.z0; z <= r.z1; ++z)
      for (int64_t x = r.x0; x <= r.x1; ++x)
        if (!visit(x, z)) return;
  }

  t_grid<uint8_t> m_grid;
  std::string m_landman_name = "i_landman:landman";
  std::string m_generprior_name = "i_generprior:generprior";
  std::string m_floraman_name = "i_floraman:floraman";
  i_generprior* m_generprior = nullptr;
  int32_t m_priority = 3500;  // "Generator's priority"
  i_floraman* m_floraman = nullptr;
  i_landman* m_landman = nullptr;
  uint32_t m_cells = 0;  // cells per side
  uint32_t m_mask = 0;
  uint32_t m_row_shift = 0;
  int32_t m_shift_param = 1;  // "Scale divider": log2 of the cell size, as saved
  uint32_t m_shift = 0;       // the shift in use, fixed when the grid is built
  uint32_t m_cell_size = 0;
};

h_object* CreateClipman(t_create_ctx* ctx) { return new h_clipman(ctx); }

}  // namespace

REGISTER_CLASS("i_clipman", CreateClipman);
