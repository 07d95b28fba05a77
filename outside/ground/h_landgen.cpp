// The height-map generator "i_landgen:landgen": tileable fractal value noise from its seed.
//
// The relief is summed from octaves of value noise on a base lattice (each octave twice the
// lattice points of the one before, its amplitude scaled by "Roughness"), every lattice
// wrapping so that the map's edges meet. The base grid is then smoothed up to the full size by
// Catmull-Rom interpolation, also wrapping, and the result is spread over the 16-bit range with
// a gentle curve that widens the lowlands.
#include <algorithm>
#include <cmath>
#include <vector>

#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_landgen.h"
#include "i_objman.h"
#include "lattice_noise.h"
#include "t_field_list.h"
#include "t_map_records.h"

namespace {

constexpr uint32_t MAX_SIZE = 32768;

using outside::LatticeHash;
using outside::SmoothStep;

// Catmull-Rom weights of the four taps around a fraction t.
inline void CubicWeights(float t, float w[4]) {
  const float t2 = t * t, t3 = t2 * t;
  w[0] = 0.5f * (-t3 + 2 * t2 - t);
  w[1] = 0.5f * (3 * t3 - 5 * t2 + 2);
  w[2] = 0.5f * (-3 * t3 + 4 * t2 + t);
  w[3] = 0.5f * (t3 - t2);
}

class h_landgen final : public i_landgen {
 public:
  explicit h_landgen(t_create_ctx* ctx) : i_landgen(ctx->objman, "i_landgen:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_DEFAULTS, Handler(&h_landgen::OnDefaults), 0},
        {MSG_GET_EDIT, Handler(&h_landgen::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_landgen::OnSetEdit), 0},
        {MSG_EDIT, Handler(&h_landgen::OnEdit), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t generate(uint16_t* map, int32_t base_size, int32_t size) override {
    if (!map || size <= 0 || (size & (size - 1)) != 0 || static_cast<uint32_t>(size) > MAX_SIZE) return 1;
    // The base is a power of two between 1 and the size.
    uint32_t base = 1;
    while (base * 2 <= static_cast<uint32_t>(std::clamp(base_size, 1, size))) base *= 2;
    const std::vector<float> coarse = Octaves(base);
    const uint32_t n = static_cast<uint32_t>(size);
    std::vector<float> full = base == n ? coarse : Upsample(coarse, base, n);
    const auto [lo, hi] = std::minmax_element(full.begin(), full.end());
    const float low = *lo, range = *hi - *lo;
    for (size_t i = 0; i < full.size(); ++i) {
      const float t = range > 0 ? (full[i] - low) / range : 0.0f;
      map[i] = static_cast<uint16_t>(std::pow(t, 1.35f) * 65535.0f + 0.5f);
    }
    return 0;
  }

 private:
  // The edit record's other words are kept as the missions editor gives them (a record made
  // before them has none).
  void DescribeFields(t_field_list& f) override {
    f.u32("seed", m_seed)
        .f32("roughness", m_roughness)
        .custom(
            "edit words", [this](t_bin_reader& in) { ReadEditWords(in); },
            [this](t_bin_writer& out) { WriteEditWords(out); });
  }

  void ReadEditWords(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    in.read_i32(m_edit.smooth, "smooth");
    in.read_i32(m_edit.tex_x, "tex x");
    in.read_i32(m_edit.tex_y, "tex y");
    in.read_i32(m_edit.tex_size, "tex size");
    in.read_i32(m_edit.it, "it");
    in.read_float(m_edit.m, "m");
    in.read_float(m_edit.next, "next");
    in.read_float(m_edit.blur, "blur");
  }

  void WriteEditWords(t_bin_writer& out) const {
    out.write_i32(m_edit.smooth);
    out.write_i32(m_edit.tex_x);
    out.write_i32(m_edit.tex_y);
    out.write_i32(m_edit.tex_size);
    out.write_i32(m_edit.it);
    out.write_float(m_edit.m);
    out.write_float(m_edit.next);
    out.write_float(m_edit.blur);
  }

  // The record answers with the generator's own seed.
  int32_t OnGetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_landgen_edit)) return 1;
    auto* edit = static_cast<t_msg_landgen_edit*>(msg);
    const t_msg head = *edit;
    *edit = m_edit;
    static_cast<t_msg&>(*edit) = head;
    edit->seed = static_cast<int32_t>(m_seed);
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_landgen_edit)) return 1;
    const auto* edit = static_cast<const t_msg_landgen_edit*>(msg);
    const t_msg head = m_edit;
    m_edit = *edit;
    static_cast<t_msg&>(m_edit) = head;
    m_seed = static_cast<uint32_t>(edit->seed);
    return 0;
  }
  // The generator's own property dialog: the seed, the roughness and the edit record's words.
  int32_t OnEdit(t_msg* msg) {
    auto seed = static_cast<int32_t>(m_seed);
    t_prop_item items[] = {
        {PT_INT, &seed, "seed"},
        {PT_FLOAT, &m_roughness, "roughness"},
        {PT_INT, &m_edit.smooth, "smooth"},
        {PT_INT, &m_edit.tex_x, "tex_x"},
        {PT_INT, &m_edit.tex_y, "tex_y"},
        {PT_INT, &m_edit.tex_size, "tex_size"},
        {PT_INT, &m_edit.it, "it"},
        {PT_FLOAT, &m_edit.m, "m"},
        {PT_FLOAT, &m_edit.next, "next"},
        {PT_FLOAT, &m_edit.blur, "blur"},
    };
    EditProperties(this, msg, items, std::size(items));
    m_seed = static_cast<uint32_t>(seed);
    return 0;
  }
  int32_t OnDefaults(t_msg*) {
    m_roughness = 0.5f;
    return 0;
  }

  // The sum of the octaves on a base x base grid.
  std::vector<float> Octaves(uint32_t base) const {
    std::vector<float> out(static_cast<size_t>(base) * base, 0.0f);
    const float roughness = std::isfinite(m_roughness) ? std::clamp(m_roughness, 0.0f, 1.0f) : 0.5f;
    float amplitude = 1.0f;
    std::vector<float> lattice, wx(base);
    std::vector<uint32_t> ix(base);
    uint32_t octave = 0;
    for (uint32_t points = 2; points <= base; points *= 2, ++octave, amplitude *= roughness) {
      lattice.resize(static_cast<size_t>(points) * points);
      for (uint32_t z = 0; z < points; ++z)
        for (uint32_t x = 0; x < points; ++x)
          lattice[z * points + x] = static_cast<float>(LatticeHash(x, z, octave, m_seed) >> 8) * (1.0f / 16777216.0f);
      const uint32_t period = base / points;  // base cells per lattice cell
      for (uint32_t i = 0; i < base; ++i) {
        ix[i] = i / period;
        wx[i] = SmoothStep(static_cast<float>(i % period) / static_cast<float>(period));
      }
      const uint32_t pmask = points - 1;
      for (uint32_t z = 0; z < base; ++z) {
        const float tz = wx[z];
        const float* r0 = &lattice[ix[z] * points];
        const float* r1 = &lattice[((ix[z] + 1) & pmask) * points];
        float* row = &out[static_cast<size_t>(z) * base];
        for (uint32_t x = 0; x < base; ++x) {
          const uint32_t a = ix[x], b = (a + 1) & pmask;
          const float tx = wx[x];
          const float top = r0[a] + (r0[b] - r0[a]) * tx;
          const float bottom = r1[a] + (r1[b] - r1[a]) * tx;
          row[x] += amplitude * (top + (bottom - top) * tz);
        }
      }
    }
    return out;
  }

  // Catmull-Rom from base x base up to size x size, along x and then along z, wrapping.
  static std::vector<float> Upsample(const std::vector<float>& in, uint32_t base, uint32_t size) {
    const uint32_t factor = size / base, bmask = base - 1;
    std::vector<float> weights(static_cast<size_t>(factor) * 4);
    for (uint32_t f = 0; f < factor; ++f)
      CubicWeights(static_cast<float>(f) / static_cast<float>(factor), &weights[f * 4]);
    std::vector<float> wide(static_cast<size_t>(base) * size);
    for (uint32_t z = 0; z < base; ++z) {
      const float* src = &in[static_cast<size_t>(z) * base];
      float* dst = &wide[static_cast<size_t>(z) * size];
      for (uint32_t x = 0; x < size; ++x) {
        const uint32_t c = x / factor;
        const float* w = &weights[(x % factor) * 4];
        dst[x] =
            w[0] * src[(c - 1) & bmask] + w[1] * src[c] + w[2] * src[(c + 1) & bmask] + w[3] * src[(c + 2) & bmask];
      }
    }
    std::vector<float> out(static_cast<size_t>(size) * size);
    for (uint32_t z = 0; z < size; ++z) {
      const uint32_t c = z / factor;
      const float* w = &weights[(z % factor) * 4];
      const float* r[4] = {&wide[static_cast<size_t>((c - 1) & bmask) * size], &wide[static_cast<size_t>(c) * size],
                           &wide[static_cast<size_t>((c + 1) & bmask) * size],
                           &wide[static_cast<size_t>((c + 2) & bmask) * size]};
      float* dst = &out[static_cast<size_t>(z) * size];
      for (uint32_t x = 0; x < size; ++x) dst[x] = w[0] * r[0][x] + w[1] * r[1][x] + w[2] * r[2][x] + w[3] * r[3][x];
    }
    return out;
  }

  t_msg_landgen_edit m_edit;  // the edit record's words but the seed
  uint32_t m_seed = 0;        // "Seed": the same seed gives the same relief
  float m_roughness = 0.5f;   // "Roughness": amplitude of each octave over the one before
};

h_object* CreateLandgen(t_create_ctx* ctx) { return new h_landgen(ctx); }

}  // namespace

REGISTER_CLASS("i_landgen", CreateLandgen);
