#include "h_landman.h"

#include <algorithm>
#include <cmath>

#include "h_archive.h"
#include "h_except.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_env.h"
#include "i_generprior.h"
#include "i_landgen.h"
#include "i_matman.h"
#include "i_objman.h"
#include "i_random.h"
#include "i_texman.h"
#include "t_field_list.h"
#include "t_state_buffer.h"

namespace {

constexpr float DEFAULT_SCALE = 200.0f / 65535.0f;
// The crater profile's phase: 0.35 pi.
constexpr float CRATER_A = 1.0995574f;
// Codec passes of the cached grids.
constexpr uint32_t CACHE_FLAGS = 7;

// A height in metres over the scale, as a stored 16-bit value: clamped to the range, NaN as 0.
inline uint16_t to_height_units(float units) {
  if (!(units > 0.0f)) return 0;
  if (units >= 65535.0f) return 65535;
  return static_cast<uint16_t>(units);
}

// Rounded to the nearest integer, halves away from zero, and made safe to convert.
inline int64_t round_to_int(float v) { return trunc_to_int(std::round(v)); }

h_object* CreateLandman(t_create_ctx* ctx) { return new h_landman(ctx); }

}  // namespace

REGISTER_CLASS("i_landman", CreateLandman);

h_landman::h_landman(t_create_ctx* ctx) : i_landman(ctx->objman, "i_landman:" + ctx->instance, OF_CACHED) {
  SetDefaults();
  m_seed = 0;
  if (!LoadFields(ctx) && m_owner) m_owner->AddToGroup(this, "land");
  static const t_handler_entry table[] = {
      {MSG_EDIT, Handler(&h_landman::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_landman::OnDefaults), 0},
      {MSG_LINK, Handler(&h_landman::OnLink), 0},
      {MSG_ENABLE, Handler(&h_landman::OnEnable), 0},
      {MSG_PACK_STATE, Handler(&h_landman::OnPackState), 0},
      {MSG_UNPACK_STATE, Handler(&h_landman::OnUnpackState), 0},
  };
  AddHandlers(table, std::size(table));
  const t_link links[] = {
      Link(m_texman_name, &m_texman, LF_CRITICAL),
      Link(m_landgen_name, &m_landgen, LF_CRITICAL),
      Link(m_env_name, &m_env, LF_CRITICAL),
      Link(m_errosgen_name, &m_errosgen, 0),
      Link(m_generprior_name, &m_generprior, LF_CRITICAL),
      Link(m_random_name, &m_random, LF_CRITICAL),
      Link(m_matman_name, &m_matman, 0),
  };
  AddLinks(links, std::size(links));
}

h_landman::~h_landman() = default;

void h_landman::SetDefaults() {
  m_variance_detail = 4;
  m_dig_variance_detail = 2;
  m_height_map_name.clear();
  m_pow2_smooth = 2;
  m_gen_priority = 1000;
  m_gen_priority_normals = 7600;
  m_noise_height = 0.15f;
  m_grids.scale = DEFAULT_SCALE;
  m_grids.size = 0;
}

void h_landman::DescribeFields(t_field_list& f) {
  f.links({&m_texman_name, &m_landgen_name, &m_env_name, &m_errosgen_name, &m_generprior_name, &m_random_name,
           &m_matman_name})
      .i32("variance detail", m_variance_detail)
      .i32("dig variance detail", m_dig_variance_detail)
      .str("height map name", m_height_map_name)
      .i32("pow 2 smooth", m_pow2_smooth)
      .i32("generator priority", m_gen_priority)
      .i32("normals priority", m_gen_priority_normals)
      .u32("seed", m_seed)
      .f32("noise height", m_noise_height);
}

int32_t h_landman::OnEdit(t_msg* msg) {
  t_prop_item items[] = {
      {PT_INT, &m_variance_detail, "Variance detail", PF_RANGE, 1, 128},
      {PT_INT, &m_dig_variance_detail, "Dig variance detail", PF_RANGE, 1, 128},
      {PT_STRING, &m_height_map_name, "Height map name"},
      {PT_INT, &m_pow2_smooth, "Pow 2 smooth size", PF_RANGE, 1, 8},
      {PT_INT, &m_gen_priority, "Generator's priority"},
      {PT_INT, &m_gen_priority_normals, "Generator's priority for normals"},
      {PT_HEX, &m_seed, "Seed"},
      {PT_FLOAT, &m_noise_height, "Noise height", PF_RANGE, 0, 10},
  };
  EditProperties(this, msg, items, std::size(items));
  return 0;
}

int32_t h_landman::OnDefaults(t_msg*) {
  SetDefaults();  // the seed and the grids stay
  return 0;
}

int32_t h_landman::OnLink(t_msg*) {
  // The base has resolved the links; a name that found an object of another kind left its
  // member null.
  if (m_generprior) {
    m_generprior->add(&GetName(), m_gen_priority);
    m_generprior->add(&GetName(), m_gen_priority_normals);
  }
  if (m_random) {
    m_stream = m_random->open_stream(&GetName(), 0);
    m_random->set_seed(m_stream, m_seed);
  }
  return 0;
}

int32_t h_landman::OnEnable(t_msg*) {
  const int32_t step = m_step++;
  if (step == 0)
    GenerateHeights();
  else if (step == 1)
    GenerateDetail();
  return 0;
}

float h_landman::Draw(float width, float lower) {
  t_random_req req;
  req.count = 0;
  req.values = nullptr;
  req.width = width;
  req.lower = lower;
  if (m_random) m_random->next(m_stream, &req);
  return req.value;
}

void h_landman::RefuseSize(uint32_t size, const char* source) {
  Log("terrain: the map size " + std::to_string(size) + " of the " + source + " is not a power of two from 1 to " +
      std::to_string(TERRAIN_MAX_SIZE));
  throw errors::h_except_gener(errors::ERR_LEVEL);
}

void h_landman::GenerateHeights() {
  if (!m_env || !m_landgen || !m_texman) return;  // not linked: nothing to generate from
  const t_env_params* params = m_env->get_params();
  if (!params) return;
  m_grids.scale = params->max_height / 65535.0f;
  if (m_height_map_name.empty()) {
    if (!m_grids.set_size(params->map_size)) RefuseSize(params->map_size, "environment");
    // The cache decodes its grid straight into the height map: it is cleared only for the
    // generator.
    m_grids.size_heights();
    const uint32_t size = m_grids.size;
    t_archive_entry entry(GetName() + "_height", int32_t(size), int32_t(size), 2, m_grids.heights.data(), CACHE_FLAGS);
    if (m_env->IsPresent(&entry) == 0) {
      m_env->LoadData(&entry);
      m_heights_from_cache = true;
    } else {
      m_grids.reset_heights();
      // A shift outside the word's width asks for the smallest base.
      const int32_t base = m_pow2_smooth >= 0 && m_pow2_smooth < 32 ? int32_t(size >> m_pow2_smooth) : 0;
      m_landgen->generate(m_grids.heights.data(), base, int32_t(size));
    }
  } else {
    if (m_height_texture == 0) m_height_texture = m_texman->load_texture(m_height_map_name, 0, 1);
    t_texture_desc desc;
    if (m_texman->get_info(m_height_texture, &desc, 0) != 0) {
      Log("terrain: the height map \"" + m_height_map_name + "\" cannot be loaded");
      throw errors::h_except_gener(errors::ERR_TEXTURE);
    }
    if (!m_grids.set_size(desc.width)) RefuseSize(desc.width, "height map");
    m_grids.reset_heights();
    const uint32_t size = m_grids.size;
    int32_t pitch = 0;
    const uint8_t* texels =
        static_cast<const uint8_t*>(m_texman->lock(m_height_texture, 0, &pitch, TL_READONLY, nullptr));
    if (!texels) return;  // the heights stay zero
    // Rows the texture does not have (a texture taller than wide has more) read as 0.
    const uint32_t rows = std::min(desc.height, size);
    for (uint32_t z = 0; z < size; ++z) {
      for (uint32_t x = 0; x < size; ++x) {
        const float r = Draw(250.0f, 0.0f);
        const uint32_t texel = z < rows ? texels[static_cast<size_t>(z) * static_cast<uint32_t>(pitch) + x] : 0;
        m_grids.heights[m_grids.index(x, z)] = to_height_units(static_cast<float>(texel * 256) + std::trunc(r));
      }
    }
    m_texman->unlock(m_height_texture, 0);
  }
  // Every normal is written before it is read: computed when first asked for, or replaced by
  // the second step's.
  m_grids.size_normals();
  m_normals_pending = true;
}

void h_landman::ComputePendingNormals() {
  if (!m_normals_pending) return;
  m_normals_pending = false;
  m_grids.compute_all_normals();
}

void h_landman::GenerateDetail() {
  if (!m_env || !Ready()) return;  // no heights: nothing to refine
  const uint32_t size = m_grids.size;
  const int32_t side = int32_t(size);
  // Loaded whole, or cleared and computed by the full variance.
  m_grids.size_variance();
  t_archive_entry variance(GetName() + "_roughts", side, side, 2, m_grids.variance.data(), CACHE_FLAGS);
  if (m_env->IsPresent(&variance) != 0) {
    m_grids.full_variance(m_variance_detail);
    m_env->SaveData(&variance);
  } else {
    m_env->LoadData(&variance);
  }
  // The cache holds the heights before their noise, as the variance describes them.
  if (!m_heights_from_cache) {
    t_archive_entry heights(GetName() + "_height", side, side, 2, m_grids.heights.data(), CACHE_FLAGS);
    m_env->SaveData(&heights);
  }
  AddMaterialNoise();
  if (!m_grids.has_normals()) m_grids.size_normals();
  t_archive_entry normals(GetName() + "_normals", side, side, 4, m_grids.normals.data(), CACHE_FLAGS);
  // Loaded or computed, the whole map's normals replace those of the heights step.
  m_normals_pending = false;
  if (m_env->IsPresent(&normals) != 0) {
    m_grids.compute_all_normals();
    m_env->SaveData(&normals);
  } else {
    m_env->LoadData(&normals);
  }
}

void h_landman::AddMaterialNoise() {
  // The material field must cover the terrain cell for cell; without one no cell is raised,
  // but the stream still gives one draw per cell.
  int32_t field_size = 0;
  const uint8_t* ids = m_matman ? m_matman->get_material_map(&field_size) : nullptr;
  if (field_size != int32_t(m_grids.size)) ids = nullptr;
  // The factor of each material id, asked once: (1 - strongness) x friction strength / 0.01.
  float factor[256];
  bool known[256] = {};
  const float scale = m_grids.scale;
  const size_t cells = m_grids.cell_count();
  for (size_t i = 0; i < cells; ++i) {
    const float r = Draw(1.0f, 0.0f);
    float ab = 0.0f;
    if (ids) {
      const uint8_t id = ids[i];
      if (!known[id]) {
        const t_material* m = m_matman->get_material(id);
        const float a = m ? std::clamp(1.0f - m->strongness, 0.0f, 1.0f) : 0.0f;
        const float b = m ? std::clamp(m->friction_strength / 0.01f, 0.0f, 1.0f) : 0.0f;
        factor[id] = b * a;
        known[id] = true;
      }
      ab = factor[id];
    }
    uint16_t& cell = m_grids.heights[i];
    const float metres = cell * scale + r * r * m_noise_height * ab;
    cell = to_height_units(metres / scale);
  }
}

int32_t h_landman::OnPackState(t_msg* msg) {
  t_state_buffer* buffer = t_state_buffer::from_msg(msg);
  if (!buffer) return 1;
  if (!IsRecording() || m_craters.empty()) return 0;
  buffer->write_dword(static_cast<uint32_t>(m_craters.size()));
  for (const t_crater_record& c : m_craters) {
    buffer->write_float(c.x);
    buffer->write_float(c.y);
    buffer->write_float(c.z);
    buffer->write_float(c.radius);
  }
  m_craters.clear();
  return 0;
}

int32_t h_landman::OnUnpackState(t_msg* msg) {
  t_state_buffer* buffer = t_state_buffer::from_msg(msg);
  if (!buffer) return 1;
  if (IsRecording()) return 0;
  uint32_t count = 0;
  buffer->read_dword(&count);
  // Only the records wholly present are read, whatever the count says.
  const size_t whole = buffer->remaining() / sizeof(t_crater_record);
  if (count > whole) {
    Log("terrain: a crater block announces " + std::to_string(count) + " records but holds " + std::to_string(whole));
    count = static_cast<uint32_t>(whole);
  }
  i_landman* self = this;
  for (uint32_t n = 0; n < count; ++n) {
    t_crater_record c{};
    buffer->read_float(&c.x);
    buffer->read_float(&c.y);
    buffer->read_float(&c.z);
    buffer->read_float(&c.radius);
    // A crater that no dig of this map makes (not finite, or wider than the map) is skipped.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.radius) ||
        std::fabs(c.radius) > static_cast<float>(m_grids.size))
      continue;
    const t_vec3 centre(c.x, c.y, c.z);
    self->dig_crater(&centre, c.radius);
  }
  return 0;
}

bool h_landman::set_map(uint32_t size, float scale, const std::vector<uint16_t>& heights) {
  t_terrain_grids g;
  if (!g.set_size(size) || heights.size() != g.cell_count()) return false;
  m_grids.set_size(size);
  m_grids.scale = scale;
  m_grids.heights.assign(heights.begin(), heights.end());
  m_grids.reset_normals();
  m_grids.compute_all_normals();
  m_normals_pending = false;
  m_grids.full_variance(m_variance_detail);
  return true;
}

// ---- queries ---------------------------------------------------------------------------------

uint16_t* h_landman::get_height_map(int32_t* size) {
  const bool ok = m_grids.has_heights();
  if (size) *size = ok ? static_cast<int32_t>(m_grids.size) : 0;
  return ok ? m_grids.heights.data() : nullptr;
}

uint16_t* h_landman::get_variance_map(int32_t* size) {
  const bool ok = m_grids.has_variance();
  if (size) *size = ok ? static_cast<int32_t>(m_grids.size) : 0;
  return ok ? m_grids.variance.data() : nullptr;
}

uint32_t* h_landman::get_normal_map(int32_t* size) {
  ComputePendingNormals();
  const bool ok = m_grids.has_normals();
  if (size) *size = ok ? static_cast<int32_t>(m_grids.size) : 0;
  return ok ? m_grids.normals.data() : nullptr;
}

float h_landman::get_height_scale() { return m_grids.scale; }

float h_landman::get_max_height(float* out) {
  if (out) *out = m_grids.scale * 65535.0f;
  return m_grids.scale;
}

int32_t h_landman::get_type() { return 3; }

int32_t h_landman::get_heights(t_vec3* points, int32_t count) {
  if (!Ready() || (!points && count > 0)) return 1;
  for (int32_t i = 0; i < count; ++i) points[i].y = m_grids.sample_height(points[i].x, points[i].z);
  return 0;
}

int32_t h_landman::get_slopes(t_vec3* points, int32_t count) {
  ComputePendingNormals();
  if (!m_grids.has_normals() || (!points && count > 0)) return 1;
  for (int32_t i = 0; i < count; ++i) {
    const t_vec3 n = m_grids.normal_at(points[i].x, points[i].z);
    points[i].y = std::clamp(1.0f + n.y, 0.0f, 1.0f);
  }
  return 0;
}

int32_t h_landman::get_normals(const t_vec3* points, t_vec3* out, int32_t count, int32_t centred) {
  ComputePendingNormals();
  if (!m_grids.has_normals() || (!points && count > 0)) return 1;
  const float o = centred ? static_cast<float>(m_grids.size) * 0.5f : 0.0f;
  // Without an output array the normals replace the points, which the caller owns writable.
  t_vec3* dest = out ? out : const_cast<t_vec3*>(points);
  for (int32_t i = 0; i < count; ++i) dest[i] = m_grids.normal_at(points[i].x + o, points[i].z + o);
  return 0;
}

float h_landman::get_box_placement(const t_land_box* box, t_vec3* angles) {
  if (!Ready() || !box) {
    if (angles) *angles = t_vec3();
    return 0.0f;
  }
  const float a = box->half_extents.x, b = box->half_extents.z;
  const t_vec3 offsets[4] = {{-a, 0, -b}, {a, 0, -b}, {-a, 0, b}, {a, 0, b}};
  float h[4];
  for (int i = 0; i < 4; ++i) {
    const t_vec3 p = vec3_transform_normal(offsets[i], box->orientation);
    h[i] = m_grids.sample_height(p.x + box->centre.x, p.z + box->centre.z);
  }
  if (angles) {
    *angles = t_vec3(0.0f, std::atan2((h[0] + h[1]) * 0.5f - (h[2] + h[3]) * 0.5f, 2.0f * b),
                     -std::atan2((h[0] + h[2]) * 0.5f - (h[1] + h[3]) * 0.5f, 2.0f * a));
  }
  return (h[0] + h[1] + h[2] + h[3]) / 4.0f;
}

template <bool fine>
int32_t h_landman::Trace(t_vec3* position, const t_vec3* step, float max_length) {
  if (!Ready() || !position || !step) return 1;
  const t_vec3 s = *step;
  const float len = s.length();
  float remaining = max_length <= 0.0f ? 2.0f * static_cast<float>(m_grids.size) : max_length;
  // A step that goes nowhere, or anything non-finite, would never use up the length: no hit.
  if (!std::isfinite(len) || !(len > 0.0f) || !std::isfinite(remaining)) return 1;
  float inv = 1.0f;
  if constexpr (fine) {
    const t_vec3 dir = s.normalized();
    inv = 1.0f / std::max(std::sqrt(dir.x * dir.x + dir.z * dir.z), 0.1f);
  }
  t_vec3& p = *position;
  float prev_y = p.y;
  float prev_g = m_grids.sample_height(p.x, p.z);
  float last_f = 1.0f;
  int32_t above = 0;
  while (remaining > 0.0f) {
    const float g = m_grids.sample_height(p.x, p.z);
    if (g >= p.y) {
      // The fraction of the last step that lies below the ground, by linear interpolation of
      // the ray's and the ground's heights.
      const float d = (p.y - prev_y) - (g - prev_g);
      const float t = std::fabs(d) < 1e-7f ? 1.0f : (p.y - g) / d;
      p -= s * (t * last_f);
      p.y = m_grids.sample_height(p.x, p.z);
      return 0;
    }
    float f = 1.0f;
    if constexpr (fine) {
      ++above;
      if (above > 10 && remaining > 25.0f) f = std::max(1.0f, (p.y - g) * inv);
    }
    const float next = remaining - f * len;
    // A step too small to shorten the remaining length would repeat for ever.
    if (!(next < remaining)) return 1;
    remaining = next;
    prev_g = g;
    prev_y = p.y;
    p += s * f;
    last_f = f;
  }
  return 1;
}

int32_t h_landman::trace_ray(t_vec3* position, const t_vec3* step, float max_length) {
  return Trace<false>(position, step, max_length);
}

int32_t h_landman::trace_ray_fine(t_vec3* position, const t_vec3* step, float max_length) {
  return Trace<true>(position, step, max_length);
}

// ---- edits -----------------------------------------------------------------------------------

int32_t h_landman::dig_crater(const t_vec3* centre, float radius) {
  if (!Ready() || !centre) return 1;
  // A crater many times wider than the map would walk its square for ever: refused, as are a
  // radius or a centre that are not numbers.
  const t_vec3 c = *centre;
  if (!(radius <= 4.0f * static_cast<float>(m_grids.size)) || !std::isfinite(c.x) || !std::isfinite(c.y) ||
      !std::isfinite(c.z))
    return 1;
  ComputePendingNormals();
  static const float cos_a = std::cos(CRATER_A);
  const float h = static_cast<float>(m_grids.size) * 0.5f;
  const int64_t cx = trunc_to_int(h + c.x), cz = trunc_to_int(h + c.z);
  const int64_t R = trunc_to_int(radius + 0.5f);
  const float scale = m_grids.scale;
  for (int64_t i = -R; i < R; ++i) {
    for (int64_t j = -R; j < R; ++j) {
      const float d = std::sqrt(static_cast<float>(i * i + j * j));
      if (!(d < radius)) continue;
      // 0 at the rim, a lip of 0.273 at 0.74 r, -0.727 at the centre.
      const float p = 0.5f * std::cos((1.0f - d / radius) * (CRATER_A + MATH_PI) - CRATER_A) - 0.5f * cos_a;
      uint16_t& cell = m_grids.heights[m_grids.index(cx + j, cz + i)];
      cell = to_height_units((cell * scale - p * c.y) / scale);
    }
  }
  i_landman* self = this;
  self->update_region(centre, radius);
  if (IsRecording()) m_craters.push_back({c.x, c.y, c.z, radius});
  return 0;
}

int32_t h_landman::update_variance(const t_vec3* centre, float radius) {
  if (!Ready()) return 1;
  const t_vec3 c = centre ? *centre : t_vec3();
  const int64_t half = m_grids.size >> 1;
  const float gx = static_cast<float>((trunc_to_int(c.x) + half) & m_grids.mask);
  const float gz = static_cast<float>((trunc_to_int(c.z) + half) & m_grids.mask);
  if (radius <= 0.0f) radius = static_cast<float>(m_grids.size) * 0.5f;
  m_grids.region_variance(gx, gz, radius, m_variance_detail);
  return 0;
}

int32_t h_landman::update_region(const t_vec3* centre, float radius) {
  if (!Ready()) return 1;
  ComputePendingNormals();
  const t_vec3 c = centre ? *centre : t_vec3();
  const int32_t saved = m_variance_detail;
  m_variance_detail = m_dig_variance_detail;
  i_landman* self = this;
  self->update_variance(&c, radius);
  m_variance_detail = saved;
  const float h = static_cast<float>(m_grids.size) * 0.5f;
  m_grids.compute_normals({trunc_to_int(c.x - radius + h), trunc_to_int(c.z - radius + h),
                           trunc_to_int(h + c.x + radius), trunc_to_int(h + c.z + radius)});
  return 0;
}

int32_t h_landman::set_heights(const t_vec3* points, float radius, int32_t count) {
  if (!Ready() || (!points && count > 0)) return 1;
  ComputePendingNormals();
  const float h = static_cast<float>(m_grids.size) * 0.5f;
  const int64_t R = round_to_int(radius);
  const float side = static_cast<float>(m_grids.size);
  for (int32_t n = 0; n < count; ++n) {
    const t_vec3& p = points[n];
    // A point that is not on any map changes nothing.
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
    const uint16_t value = to_height_units(p.y / m_grids.scale);
    if (radius > 2.0f * side + 2.0f) {
      // The disc holds whole periods of the map in both directions: every cell is covered,
      // as the walk over the square would find, without walking it.
      std::fill(m_grids.heights.begin(), m_grids.heights.end(), value);
      continue;
    }
    for (int64_t j = -R; j < R; ++j) {
      for (int64_t k = -R; k < R; ++k) {
        if (!(std::sqrt(static_cast<float>(k * k + j * j)) < radius)) continue;
        const int64_t col = round_to_int(static_cast<float>(k) + p.x + h);
        const int64_t row = round_to_int(static_cast<float>(j) + p.z + h);
        m_grids.heights[m_grids.index(col, row)] = value;
      }
    }
  }
  return 0;
}

int32_t h_landman::build_normals() {
  if (!Ready()) return 1;
  if (!m_grids.has_normals()) m_grids.reset_normals();
  m_grids.compute_all_normals();
  m_normals_pending = false;
  return 0;
}
