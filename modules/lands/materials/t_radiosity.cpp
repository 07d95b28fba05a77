/*
 * Computes one byte per square window of cells by tracing random rays around the sun's direction,
 * then multiplies the resulting shades into the colour map. make_radiosity loads the byte grid or
 * has compute build it, and passes it to apply. compute only reads the cover; apply changes its
 * colours in place, so a second run on the same colours would shade them twice. A stored grid is
 * used as it is, whatever the current ray settings.
 */
#include "t_radiosity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "colour.h"
#include "h_archive.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_landman.h"
#include "i_random.h"
#include "progress.h"
#include "t_ground_cover.h"
#include "write_bmp.h"

namespace {

constexpr float HALF_PI = 1.5707964f;
constexpr uint32_t PACKED = 7;

// The query record of a window's traces: a fresh record that tests only the terrain, the
// buildings and the flora, also while the collision service is idle.
t_colhit StaticQuery() {
  t_colhit q;
  q.factor = 1.1f;
  q.static_only = 1;
  return q;
}

}  // namespace

// Kinds beyond the table weigh 1. A weight of 0 adds nothing to the window's sum, but the ray
// still counts as one of the accepted rays.
float t_radiosity::hit_weight(uint8_t kind) {
  static constexpr float WEIGHTS[10] = {0.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.25f, 0.05f, 0.25f, 0.0f, 0.0f};
  return kind < 10 ? WEIGHTS[kind] : 1.0f;
}

float t_radiosity::Draw() {
  t_random_req req;
  req.width = 2.0f;
  req.lower = -1.0f;
  if (m_links.random) m_links.random->next(m_links.stream, &req);
  return req.value;
}

void t_radiosity::make_radiosity() {
  const int32_t size = static_cast<int32_t>(m_cover.grids.size);
  if (!m_cover.ready()) return;
  std::vector<uint8_t> grid(m_cover.grids.cell_count(), 255);
  t_archive_entry entry(m_owner.GetName() + "_radiosity", size, size, 1, grid.data(), PACKED);
  i_env* env = m_links.env;
  // A failed load falls through to a full computation, whose result replaces the stored entry.
  if (env && env->IsPresent(&entry) == 0 && env->LoadData(&entry) == 0) {
    m_owner.Log("make_radiosity() load radiosity");
  } else {
    grid = compute();
    // The assignment above gave grid new storage, so the entry's old pointer must be renewed
    // before saving.
    entry.data = grid.data();
    if (env) env->SaveData(&entry);
    write_bmp(RADIOSITY_PICTURE, grid.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(size), 1, nullptr, 0);
  }
  const t_env_params* params = env ? env->get_params() : nullptr;
  apply(grid, params ? params->shade_color : 0xff000000u);
}

std::vector<uint8_t> t_radiosity::compute() {
  const int32_t size = static_cast<int32_t>(m_cover.grids.size);
  std::vector<uint8_t> grid(m_cover.grids.cell_count(), 255);
  if (size <= 0) return grid;
  const t_env_params* params = m_links.env ? m_links.env->get_params() : nullptr;
  const t_env_params none;
  const t_env_params& p = params ? *params : none;
  // A window below 1 counts as 1; windows at the map edge are clipped to it.
  const int32_t w = std::max(1, m_settings.window_size);
  const float half = static_cast<float>(size) * 0.5f, hw = static_cast<float>(w) * 0.5f;
  const t_vec3 L = t_vec3(std::sin(p.sun_a), -std::sin(p.sun_b), std::cos(p.sun_a)).normalized();
  // This is the exact opposite of lit_colors' lit vector, so both steps agree on the sun; the
  // formula for L must stay the same as there.
  const t_vec3 S(-L.x, L.y, -L.z);  // toward the sun
  float angle = m_settings.radiosity_angle;
  // Written as a negated comparison so that a NaN angle is caught as well.
  if (!(angle >= MIN_ANGLE)) {
    m_owner.Log("make_radiosity: radiosity angle " + std::to_string(angle) + " taken as " + std::to_string(MIN_ANGLE));
    angle = MIN_ANGLE;
  }
  const float cos_a = std::cos(angle);
  const int32_t n = m_settings.radiosity_rays;
  const float range = m_settings.radiosity_range;
  // The limit covers all draws of one window together, and the product is taken in 64 bits so that
  // a large ray count cannot overflow.
  const uint64_t max_draws = n > 0 ? uint64_t{MAX_DRAWS_PER_RAY} * static_cast<uint64_t>(n) : 0;
  bool capped = false;
  // Many rays over a large map take long: the user hears how far it is every few seconds.
  t_progress progress(
      m_owner.GetName() + ": radiosity", [this](const std::string& line) { m_owner.Log(line); },
      m_settings.progress_interval);

  for (int32_t z = 0; z < size; z += w) {
    progress.update(static_cast<double>(z) / size);
    for (int32_t x = 0; x < size; x += w) {
      uint8_t value = 0;
      // No rays: every window is 0 (the mean of no rays is not taken).
      if (n > 0) {
        // The window's centre in world metres: on a 1024 map with w = 2 the first one lies at -512
        // + 1 = -511.
        t_vec3 at(static_cast<float>(x) - half + hw, 0.0f, static_cast<float>(z) - half + hw);
        if (m_links.landman) m_links.landman->get_heights(&at, 1);
        // Lifts the start off the ground so that the traces do not begin on the surface itself.
        at.y += 0.1f;
        float acc = 0.0f;
        t_colhit record = StaticQuery();
        const t_segment sun{at, at + S * p.view_range};
        if (m_links.coldet && m_links.coldet->trace_segment(&sun, &record, nullptr, 0, 0) == 0)
          acc = static_cast<float>(n) * m_settings.light_k;
        int32_t accepted = 0;
        uint64_t draws = 0;
        while (accepted < n) {
          if (draws++ >= max_draws) {
            capped = true;
            break;
          }
          // Named variables fix the order of the draws; calls placed directly in the constructor's
          // arguments could run in any order and change the result for the same random stream.
          const float u1 = Draw(), u2 = Draw(), u3 = Draw();
          t_vec3 d(u3, u2, u1);
          if (d.length() > 1e-7f) d = d.normalized();
          // Rejected directions use up draws but not rays. At an angle of a quarter turn about
          // half of them pass.
          if (vec3_dot(d, S) < cos_a) continue;
          ++accepted;
          // Each trace gets the query afresh: a hit overwrites the whole record.
          record = StaticQuery();
          const t_segment ray{at, at + d * range};
          float c = 1.0f;
          if (m_links.coldet && m_links.coldet->trace_segment(&ray, &record, nullptr, 0, 0) == 0) {
            // A building's hit point is the buildings service's point.
            const t_vec3 point = record.kind == COLHIT_BUILDING ? record.building_point : record.point;
            // A point 50 m away with a range of 100 gives f = 0.5 and a cosine of about 0.71; with
            // a weight of 0.25, c is about 0.18.
            const float f = range > 0.0f ? std::clamp((point - at).length() / range, 0.0f, 1.0f) : 0.0f;
            c = std::cos(f * HALF_PI) * hit_weight(record.kind);
          }
          acc += c * m_settings.radiosity_k;
        }
        // The sum can exceed n: a sun term of 0.9 plus rays of 0.75 each would give 1.65. Without
        // the clamp the byte conversion would be out of range.
        const float mean = std::clamp(acc / static_cast<float>(n), 0.0f, 1.0f);
        value = static_cast<uint8_t>(mean * 255.0f);
      }
      const int32_t z1 = std::min(z + w, size), x1 = std::min(x + w, size);
      for (int32_t cz = z; cz < z1; ++cz)
        std::fill_n(grid.begin() + static_cast<ptrdiff_t>(cz) * size + x, x1 - x, value);
    }
  }
  if (capped)
    m_owner.Log("make_radiosity: some windows found too few directions within " + std::to_string(angle) +
                " rad of the sun; their missing rays count nothing");
  return grid;
}

void t_radiosity::apply(const std::vector<uint8_t>& grid, uint32_t shade_color) {
  uint32_t shade[256];
  float t = 0.0f;
  for (uint32_t& s : shade) {
    s = blend_color(shade_color, 0xffffffffu, t);
    // The step is 1/255, so t reaches about 1 at entry 255.
    t += 0.003921569f;
  }
  const uint32_t size = m_cover.grids.size;
  if (grid.size() != m_cover.grids.cell_count()) return;
  for (uint32_t z = 0; z < size; ++z)
    for (uint32_t x = 0; x < size; ++x) {
      const uint8_t v = grid[static_cast<size_t>(z) * size + x];
      uint32_t& c = m_cover.colors[m_cover.grids.index(x, z)];
      // The raw byte replaces the cell's alpha, so the colour map carries the radiosity value
      // beside the shaded colour.
      c = (colour_modulate(shade[v], c) & 0x00ffffffu) | static_cast<uint32_t>(v) << 24;
    }
}
