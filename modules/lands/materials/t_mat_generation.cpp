/*
 * Fills the terrain's material ids and colours, lights the colours in place, and sends the result
 * to a texture and two bitmaps. The three public steps work on one shared cover, so they run in a
 * fixed order: material_field, lit_colors, final_colors. The bool from material_field goes on to
 * lit_colors, which stores the unlit grids when it is false and may reuse a stored lit map when it
 * is true. IsPresent and LoadData return 0 for success, and service pointers are tested for null
 * before use.
 */
#include "t_mat_generation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "colour.h"
#include "h_archive.h"
#include "i_env.h"
#include "i_landman.h"
#include "i_matgen.h"
#include "i_noise.h"
#include "i_pal.h"
#include "i_random.h"
#include "i_tactics.h"
#include "i_texman.h"
#include "t_ground_cover.h"
#include "t_radiosity.h"
#include "write_bmp.h"

namespace {

// Codec flags of the cached grids: the colours and the field packed, the error grid stored.
constexpr uint32_t PACKED = 7;
constexpr uint32_t STORED = 0;

// The light direction of the environment's sun angles: (sin a, -sin b, cos a), normalised.
t_vec3 LightDirection(const t_env_params& p) {
  // The horizontal part has length 1 before normalising, so the vector is never zero. With sin a =
  // 0, cos a = 1 and sin b = -1, (0, 1, 1) becomes about (0, 0.71, 0.71). lit_colors flips y
  // before use.
  return t_vec3(std::sin(p.sun_a), -std::sin(p.sun_b), std::cos(p.sun_a)).normalized();
}

}  // namespace

bool t_mat_generation::material_field(const t_material* table, const std::vector<t_material_noise>& noise) {
  int32_t size = 0;
  if (m_links.landman) m_links.landman->get_height_map(&size);
  // The grids are sized without clearing: the cache fills every cell, and the generation below
  // clears both first.
  if (size <= 0 || !m_cover.size_for(static_cast<uint32_t>(size))) {
    m_owner.Log("material field: no terrain grids (size " + std::to_string(size) + "): nothing generated");
    return false;
  }
  const std::string& name = m_owner.GetName();
  // The entries hold raw pointers into the cover's grids, so they are built only after size_for,
  // which may move the storage.
  t_archive_entry colors(name + "_matcolors", size, size, 4, m_cover.colors.data(), PACKED);
  t_archive_entry field(name + "_matfield", size, size, 1, m_cover.field.data(), PACKED);
  i_env* env = m_links.env;
  // Both entries must be present before either is loaded. If the second load fails, the first grid
  // already holds cached data, which the fills below wipe.
  if (env && env->IsPresent(&colors) == 0 && env->IsPresent(&field) == 0 && env->LoadData(&colors) == 0 &&
      env->LoadData(&field) == 0) {
    // The cache is outside input: an id the table does not have becomes grass.
    size_t bad = 0;
    for (uint8_t& id : m_cover.field)
      if (id >= MAT_COUNT) {
        id = MAT_GRASS;
        ++bad;
      }
    if (bad) m_owner.Log("material field: " + std::to_string(bad) + " cached cells had no material; set to 0");
    return true;
  }
  std::fill(m_cover.field.begin(), m_cover.field.end(), 0);
  std::fill(m_cover.colors.begin(), m_cover.colors.end(), 0);
  if (!m_links.matgen ||
      m_links.matgen->generate(m_cover.field.data(), size, m_cover.colors.data(), table, MAT_COUNT) != 0)
    m_owner.Log("material field: the material generator made no field");
  // The material noise: each cell tries the entries of its id in table order.
  if (noise.empty()) return false;
  // Each matching entry makes its own draw, so later entries only get what earlier ones left: with
  // 0.25 and then 0.5 for one id, about 25% and 37.5% of its cells change. The break stops a
  // changed cell from being tried again under its new id.
  for (uint8_t& id : m_cover.field) {
    for (const t_material_noise& n : noise) {
      if (n.from != id) continue;
      t_random_req req;
      req.width = 1.0f;
      req.lower = 0.0f;
      if (m_links.random) m_links.random->next(m_links.stream, &req);
      if (req.value < n.probability) {
        id = static_cast<uint8_t>(n.to);
        break;
      }
    }
  }
  return false;
}

std::vector<uint8_t> t_mat_generation::ErrorGrid(bool* generated) {
  const int32_t size = static_cast<int32_t>(m_cover.grids.size);
  const size_t cells = m_cover.grids.cell_count();
  // The entry starts without a buffer because it first serves only for the presence test. If the
  // load then fails, *generated stays false, so lit_colors does not save over the stored grid.
  t_archive_entry entry(m_owner.GetName() + "_errcolors", size, size, 1, nullptr, STORED);
  i_env* env = m_links.env;
  std::vector<uint8_t> grid(cells, 0);
  *generated = false;
  if (env && env->IsPresent(&entry) == 0) {
    entry.data = grid.data();
    if (env->LoadData(&entry) != 0) m_owner.Log("error colours: the cached grid cannot be read");
    return grid;
  }
  *generated = true;
  i_noise* noise = m_links.noise;
  const int32_t handle = noise ? noise->create(&m_owner.GetName(), size, 3) : 0;
  uint8_t* buffer = handle ? noise->get_buffer(handle, 0) : nullptr;
  if (buffer) {
    noise->set_seed(m_settings.error_seed);
    std::memset(buffer, 0, cells);
    NoiseLoop(handle);
    noise->set_filter(handle, 0xff0000, 0, 0);
    noise->generate(handle, 0);
    // The buffer belongs to the noise handle, so it is copied out before the release below.
    std::memcpy(grid.data(), buffer, cells);
  } else {
    m_owner.Log("error colours: the noise service made no grid");
  }
  if (handle) noise->release(handle);
  return grid;
}

// Squares the grid step g on each pass until it exceeds the map. With initial_pow2 5 and a 1024
// map, g is 32, then 1024, and 1048576 ends the loop; a 512 map gets one pass. Needs a valid noise
// service, which ErrorGrid has checked.
void t_mat_generation::NoiseLoop(int32_t handle) {
  i_noise* noise = m_links.noise;
  const int64_t size = m_cover.grids.size;
  // The dialog's range: 0 would never grow (1 x 1 = 1), large values overflow g x g.
  const int32_t power = std::clamp(m_settings.initial_pow2, 1, 8);
  int64_t g = int64_t{1} << power;
  float s = 1.0f;
  bool first = true;
  const float amplitude = m_settings.amplitude;
  do {
    noise->set_amplitude(handle, s * amplitude * 255.0f, 15.9885f, 2);
    noise->set_octave(handle, 1, 2, static_cast<int32_t>(g));
    const int32_t v = first ? 0 : static_cast<int32_t>(std::trunc(s * amplitude * 0.6f * 255.0f));
    noise->set_offset(handle, 0, 1, v);
    // On the first pass s is 1 and any power of it is 1, so roughness is put in by hand below.
    // With roughness 0.5 and power 1.5 the passes use 1, 0.5 and about 0.354.
    s = std::pow(s, m_settings.roughness_power);
    if (first) {
      // Only the first pass generates here; after the later passes the next generate is
      // ErrorGrid's own, once the filter is set.
      noise->generate(handle, 0);
      s = m_settings.roughness;
      first = false;
    }
    g *= g;
  } while (g <= size);
}

void t_mat_generation::lit_colors(bool field_from_cache) {
  if (!m_cover.ready()) {
    m_owner.Log("lit colours: no terrain grids: nothing generated");
    return;
  }
  bool generated = false;
  std::vector<uint8_t> errors = ErrorGrid(&generated);
  uint32_t palette[256];
  // White stays in place when there is no palette service, so the adjustment below still has
  // defined input.
  std::fill(std::begin(palette), std::end(palette), 0xffffffffu);
  if (m_links.pal) m_links.pal->get_palette(m_settings.key_colors, 8, palette);
  for (uint32_t& p : palette)
    p = colour_modulate(blend_color(p, 0xffffffffu, m_settings.error_amount), m_settings.error_modulation);

  const std::string& name = m_owner.GetName();
  const int32_t size = static_cast<int32_t>(m_cover.grids.size);
  // This must come before the lighting loop, which overwrites the colours in place; storing them
  // later would make the next run light them twice.
  if (!field_from_cache) {
    // The cache holds the generator's colours, before lighting.
    if (m_links.matgen) m_links.matgen->reset();
    t_archive_entry colors(name + "_matcolors", size, size, 4, m_cover.colors.data(), PACKED);
    t_archive_entry field(name + "_matfield", size, size, 1, m_cover.field.data(), PACKED);
    if (m_links.env) {
      m_links.env->SaveData(&colors);
      m_links.env->SaveData(&field);
    }
  }

  const t_env_params* params = m_links.env ? m_links.env->get_params() : nullptr;
  const t_env_params none;
  const t_env_params& p = params ? *params : none;
  const t_vec3 L = LightDirection(p);
  const t_vec3 lit(L.x, -L.y, L.z);  // against the terrain's downward normals
  const float k = p.light_factor;
  // Asphalt and concrete take the modulation colour with its colour halved.
  const uint32_t m = m_settings.error_modulation;
  // For 0xffffffff the alpha is 255 * 255 >> 8 = 254 and each colour channel 255 * 128 >> 8 = 127,
  // giving 0xfe7f7f7f.
  uint32_t paved = (((m >> 24) * 255u) >> 8) << 24;
  for (int shift = 0; shift < 24; shift += 8) paved |= ((((m >> shift) & 0xffu) * 128u) >> 8) << shift;

  // The lit colour map of a level whose material field came from the cache is kept in the cache
  // too, one row longer than the map: the last row begins with a key of everything the lighting
  // reads besides the terrain (the colours, the error grid, the palette, the light and the
  // settings), so that a change of any of them lights the map again.
  const uint64_t key = LightingKey(errors, palette, p, paved);
  const size_t cells = static_cast<size_t>(size) * static_cast<size_t>(size);
  std::vector<uint32_t> kept(cells + static_cast<size_t>(size));
  t_archive_entry lit_entry(name + "_litcolors", size, size + 1, 4, kept.data(), STORED);
  // The key is compared as two words, low half first, in the order in which it is stored below. On
  // any mismatch the map is lit again and the entry overwritten.
  if (field_from_cache && !generated && m_links.env && m_links.env->IsPresent(&lit_entry) == 0 &&
      m_links.env->LoadData(&lit_entry) == 0 && kept[cells] == static_cast<uint32_t>(key) &&
      kept[cells + 1] == static_cast<uint32_t>(key >> 32)) {
    std::memcpy(m_cover.colors.data(), kept.data(), cells * sizeof(uint32_t));
    return;
  }

  std::vector<t_vec3> row(static_cast<size_t>(size));
  for (int32_t z = 0; z < size; ++z) {
    // The row goes in as cell positions and is read back as normals, with one service call per row
    // instead of one per cell.
    for (int32_t x = 0; x < size; ++x) row[static_cast<size_t>(x)] = t_vec3(float(x), 0.0f, float(z));
    if (m_links.landman) m_links.landman->get_normals(row.data(), nullptr, size, 0);
    for (int32_t x = 0; x < size; ++x) {
      const t_vec3 n = row[static_cast<size_t>(x)].normalized();
      // Slopes facing away give a negative product and are cut to 0; a product of 0.8 with a
      // factor of 1.5 is cut to 1. The square below softens the middle, so 0.5 weighs 0.25.
      const float t = std::clamp(vec3_dot(lit, n) * k, 0.0f, 1.0f);
      const uint32_t F = blend_color(p.lit_color, p.unlit_color, t * t) | 0xff000000u;
      const size_t i = m_cover.grids.index(x, z);
      const uint8_t id = m_cover.field[i];
      const uint32_t E = id == MAT_ASPHALT || id == MAT_CONCRETE ? paved : palette[errors[i]];
      m_cover.colors[i] = colour_scale2(colour_scale2(colour_scale2(E, m_cover.colors[i]), F), m_settings.highlight);
    }
  }
  if (generated && m_links.env) {
    t_archive_entry entry(name + "_errcolors", size, size, 1, errors.data(), STORED);
    m_links.env->SaveData(&entry);
  }
  // The key needs two cells of the extra row, hence a size of at least 2. The map is stored after
  // a fresh generation too: the next run loads the same unlit grids, gets the same key and can
  // skip the lighting.
  if (m_links.env && size >= 2) {
    std::memcpy(kept.data(), m_cover.colors.data(), cells * sizeof(uint32_t));
    // kept may still hold a loaded map whose key did not match, so the rest of the last row is
    // cleared.
    std::fill(kept.begin() + static_cast<std::ptrdiff_t>(cells), kept.end(), 0u);
    kept[cells] = static_cast<uint32_t>(key);
    kept[cells + 1] = static_cast<uint32_t>(key >> 32);
    m_links.env->SaveData(&lit_entry);
  }
}

// The key colours, error amount and error modulation enter through the palette and paved, which
// are computed from them. A new input to the lighting must be mixed in here too, or old maps would
// still match.
uint64_t t_mat_generation::LightingKey(const std::vector<uint8_t>& errors, const uint32_t* palette,
                                       const t_env_params& p, uint32_t paved) const {
  // FNV-1a, 64 bits, over the bytes of every input in turn.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(m_cover.colors.data(), m_cover.colors.size() * sizeof(uint32_t));
  mix(m_cover.field.data(), m_cover.field.size());
  mix(errors.data(), errors.size());
  mix(palette, 256 * sizeof(uint32_t));
  // The values are copied into plain arrays so that only the fields the lighting reads are hashed,
  // without padding or unrelated parameters.
  const float light[] = {p.sun_a, p.sun_b, p.light_factor};
  const uint32_t words[] = {p.lit_color, p.unlit_color, paved, m_settings.highlight, m_cover.grids.size};
  mix(light, sizeof light);
  mix(words, sizeof words);
  return h;
}

void t_mat_generation::final_colors(int32_t texture) {
  if (!m_cover.ready()) {
    m_owner.Log("radiosity: no terrain grids: nothing generated");
    return;
  }
  // The order matters: the radiosity multiplies into the lit colours, and the tactical colours
  // then replace every cell, so they hide both when drawn.
  if (m_settings.use_radiosity) t_radiosity(m_owner, m_links, m_settings, m_cover).make_radiosity();
  if (m_settings.draw_normals && m_links.tactics) TacticalColors();
  const int32_t size = static_cast<int32_t>(m_cover.grids.size);
  // A texture of 0 skips only the upload; the pictures are still written.
  if (m_links.texman && texture) {
    const t_tex_rect source{0, 0, size, size};
    m_links.texman->update(texture, &source, m_cover.colors.data(), TF_X8R8G8B8, size * 4, 0, nullptr, 0, -1);
    m_links.texman->commit(texture, 0, -1);
  }
  GroundPictures();
}

void t_mat_generation::GroundPictures() const {
  const int32_t size = static_cast<int32_t>(m_cover.grids.size);
  const size_t cells = m_cover.grids.cell_count();
  if (size <= 0 || m_cover.colors.size() != cells) return;
  // The landman's height grid has the map's size and cell order; rows go out z rising.
  int32_t height_size = 0;
  const uint16_t* heights = m_links.landman ? m_links.landman->get_height_map(&height_size) : nullptr;
  // Heights of another size cannot be read with the map's cell index, so they are dropped and the
  // height picture stays black.
  if (height_size != size) heights = nullptr;
  uint16_t low = 0xffff, high = 0;
  for (size_t i = 0; heights && i < cells; ++i) {
    low = std::min(low, heights[i]);
    high = std::max(high, heights[i]);
  }
  std::vector<uint8_t> grey(cells, 0);
  std::vector<uint32_t> colors(cells);
  for (int32_t z = 0; z < size; ++z) {
    for (int32_t x = 0; x < size; ++x) {
      const size_t from = m_cover.grids.index(x, z);
      const size_t to = static_cast<size_t>(z) * static_cast<size_t>(size) + static_cast<size_t>(x);
      // Between 1000 and 3000, a height of 2000 gives 1000 * 255 / 2000 = 127. The high > low test
      // keeps flat ground from dividing by zero.
      if (heights && high > low) grey[to] = static_cast<uint8_t>((heights[from] - low) * 255u / (high - low));
      // The radiosity leaves its own value in the alpha byte, so the picture's alpha is set to
      // full.
      colors[to] = m_cover.colors[from] | 0xff000000u;
    }
  }
  const auto side = static_cast<uint32_t>(size);
  write_bmp(HEIGHTS_PICTURE, grey.data(), side, side, 1, nullptr, 0);
  write_bmp(MATERIALS_PICTURE, reinterpret_cast<const uint8_t*>(colors.data()), side, side, 4, nullptr, 0);
}

void t_mat_generation::TacticalColors() {
  int32_t g = 0;
  const uint32_t* grid = m_links.tactics->get_color_grid(&g);
  const int32_t size = static_cast<int32_t>(m_cover.grids.size);
  // The grid must divide the map exactly, so that each tactical cell covers a whole square of step
  // by step map cells.
  if (!grid || g <= 0 || g > size || size % g != 0) {
    m_owner.Log("draw normals: a tactical grid of " + std::to_string(g) + " cells does not divide the map; ignored");
    return;
  }
  // With a 1024 map and g = 256 the step is 4, so cell (10, 5) reads column 2 of row 1, entry 258.
  const int32_t step = size / g;
  for (int32_t z = 0; z < size; ++z)
    for (int32_t x = 0; x < size; ++x)
      m_cover.colors[m_cover.grids.index(x, z)] =
          grid[static_cast<size_t>(x / step) + static_cast<size_t>(z / step) * static_cast<size_t>(g)] | 0xff000000u;
}
