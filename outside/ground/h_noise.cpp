// The noise service stand-in: byte grids built from octaves of seeded value noise. Each
// set_octave adds an octave with the amplitude last given (set_offset then takes a value off
// it); generate adds the octaves given since the last generate to a layer, each a wrapping
// lattice of random values from 0 to its amplitude interpolated over the grid, saturating at 0
// and 255, and then applies the filter set by set_filter (any non-zero filter: one pass of a
// wrapping 3 x 3 box blur).
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "h_factory.h"
#include "i_noise.h"
#include "lattice_noise.h"
#include "t_field_list.h"

namespace {

// The largest grid side and layer count the service makes.
constexpr int32_t MAX_SIZE = 8192;
// With one byte per cell, the two limits cap a single create at 8192 x 8192 x 16 bytes, which is 1
// GiB.
constexpr int32_t MAX_LAYERS = 16;

using outside::LatticeHash;
using outside::SmoothStep;

class h_noise final : public i_noise {
 public:
  explicit h_noise(t_create_ctx* ctx) : i_noise(ctx->objman, "i_noise:" + ctx->instance, OF_CACHED) { LoadFields(ctx); }

  // Handles count up from 1 and are not reused after release, so 0 can stand for failure. All
  // layers start zeroed.
  int32_t create(const std::string* name, int32_t size, int32_t layers) override {
    if (!name || size <= 0 || size > MAX_SIZE || layers <= 0 || layers > MAX_LAYERS) return 0;
    t_noise& n = m_noises[m_next];
    n.size = size;
    n.layers.assign(static_cast<size_t>(layers), std::vector<uint8_t>(static_cast<size_t>(size) * size, 0));
    return m_next++;
  }

  // One seed serves all noises and is read when generate runs, so a change also affects octaves
  // already queued.
  int32_t set_seed(int32_t seed) override {
    m_seed = static_cast<uint32_t>(seed);
    return 0;
  }

  // The pointer addresses size x size bytes, row z then column x, and stays valid until release,
  // since layers are not resized after create.
  uint8_t* get_buffer(int32_t handle, int32_t layer) override {
    t_noise* n = Find(handle);
    if (!n || layer < 0 || static_cast<size_t>(layer) >= n->layers.size()) return nullptr;
    return n->layers[static_cast<size_t>(layer)].data();
  }

  int32_t set_amplitude(int32_t handle, float amplitude, float, int32_t) override {
    t_noise* n = Find(handle);
    if (!n) return 1;
    // A NaN would pass through the clamp in AddOctave and reach the cast to a byte, so non-finite
    // amplitudes become 0.
    n->amplitude = std::isfinite(amplitude) ? amplitude : 0.0f;
    return 0;
  }

  int32_t set_octave(int32_t handle, int32_t, int32_t, int32_t cells) override {
    t_noise* n = Find(handle);
    if (!n) return 1;
    // The octave copies the amplitude, so a later set_amplitude leaves it unchanged. One cell
    // gives a flat value, as all lattice points wrap onto one; cells equal to size gives each grid
    // cell its own lattice value.
    n->octaves.push_back({std::clamp(cells, 1, n->size), n->amplitude, 0.0f});
    return 0;
  }

  // Acts on the newest queued octave, so it fails before the first set_octave and again right
  // after generate, which empties the queue.
  int32_t set_offset(int32_t handle, int32_t, int32_t, int32_t value) override {
    t_noise* n = Find(handle);
    if (!n || n->octaves.empty()) return 1;
    n->octaves.back().offset = static_cast<float>(value);
    return 0;
  }

  int32_t set_filter(int32_t handle, uint32_t filter, int32_t, int32_t) override {
    t_noise* n = Find(handle);
    if (!n) return 1;
    n->filter = filter;
    return 0;
  }

  int32_t generate(int32_t handle, int32_t layer) override {
    uint8_t* grid = get_buffer(handle, layer);
    if (!grid) return 1;
    t_noise& n = *Find(handle);
    // The count runs on across layers and calls, so equal octaves still draw different lattices,
    // and the order in which layers are generated affects the result.
    for (const t_octave& o : n.octaves) AddOctave(n.size, o, n.drawn++, grid);
    n.octaves.clear();
    if (n.filter != 0) Blur(n.size, grid);
    // The filter lasts for one generate and must be set again for the next.
    n.filter = 0;
    return 0;
  }

  int32_t release(int32_t handle) override { return m_noises.erase(handle) ? 0 : 1; }

 private:
  struct t_octave {
    int32_t cells;
    float amplitude;
    float offset;
  };
  struct t_noise {
    int32_t size = 0;
    std::vector<std::vector<uint8_t>> layers;
    float amplitude = 0.0f;
    std::vector<t_octave> octaves;
    uint32_t filter = 0;
    uint32_t drawn = 0;  // octaves generated: each draws its own lattice
  };

  t_noise* Find(int32_t handle) {
    auto it = m_noises.find(handle);
    return it == m_noises.end() ? nullptr : &it->second;
  }

  void AddOctave(int32_t size, const t_octave& o, uint32_t octave, uint8_t* grid) {
    const uint32_t cells = static_cast<uint32_t>(o.cells);
    const float step = static_cast<float>(cells) / static_cast<float>(size);
    // The modulo wraps the lattice: with size 256 and 4 cells, x = 255 gives fx of about 3.98,
    // between points 3 and 4, and point 4 is point 0 again.
    auto lattice = [&](uint32_t x, uint32_t z) {
      return static_cast<float>(LatticeHash(x % cells, z % cells, octave, m_seed) >> 8) / 16777216.0f * o.amplitude;
    };
    for (int32_t z = 0; z < size; ++z) {
      const float fz = static_cast<float>(z) * step;
      const uint32_t z0 = static_cast<uint32_t>(fz);
      const float tz = SmoothStep(fz - static_cast<float>(z0));
      for (int32_t x = 0; x < size; ++x) {
        const float fx = static_cast<float>(x) * step;
        const uint32_t x0 = static_cast<uint32_t>(fx);
        const float tx = SmoothStep(fx - static_cast<float>(x0));
        const float top = lattice(x0, z0) + (lattice(x0 + 1, z0) - lattice(x0, z0)) * tx;
        const float bottom = lattice(x0, z0 + 1) + (lattice(x0 + 1, z0 + 1) - lattice(x0, z0 + 1)) * tx;
        uint8_t& cell = grid[static_cast<size_t>(z) * static_cast<size_t>(size) + static_cast<size_t>(x)];
        const float v = static_cast<float>(cell) + top + (bottom - top) * tz - o.offset;
        // Clamping and dropping the fraction happen after each octave, so their order matters: 200
        // plus 80 is stored as 255, and a following offset of 50 leaves 205, not 230.
        cell = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
      }
    }
  }

  static void Blur(int32_t size, uint8_t* grid) {
    // The copy keeps cells already blurred from feeding into their neighbours.
    const std::vector<uint8_t> in(grid, grid + static_cast<size_t>(size) * size);
    auto at = [&](int32_t x, int32_t z) {
      // Adding size first keeps the remainder non-negative: at size 256, x = -1 becomes 255.
      return in[static_cast<size_t>((z + size) % size) * static_cast<size_t>(size) +
                static_cast<size_t>((x + size) % size)];
    };
    for (int32_t z = 0; z < size; ++z)
      for (int32_t x = 0; x < size; ++x) {
        uint32_t sum = 0;
        for (int32_t dz = -1; dz <= 1; ++dz)
          for (int32_t dx = -1; dx <= 1; ++dx) sum += at(x + dx, z + dz);
        // Nine cells sum to at most 2295, so the quotient fits a byte; it rounds down, and a lone
        // 255 among zeros becomes 28.
        grid[static_cast<size_t>(z) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
            static_cast<uint8_t>(sum / 9);
      }
  }

  // Map nodes stay in place when others are added or erased, so pointers from Find survive changes
  // to other noises.
  std::map<int32_t, t_noise> m_noises;
  int32_t m_next = 1;
  uint32_t m_seed = 0;
};

h_object* Create(t_create_ctx* ctx) { return new h_noise(ctx); }

}  // namespace

REGISTER_CLASS("i_noise", Create);
