// The material generator stand-in: each cell of the field takes the first soil (materials 0 to 4)
// whose height and gradient ranges hold the cell's relative height and slope, else grass, and
// the colour of that material's record. The relative height runs from 0 at the map's lowest cell
// to 1 at its highest; the slope is the terrain's (0 level, 1 vertical).
#include <algorithm>
#include <vector>

#include "h_factory.h"
#include "i_landman.h"
#include "i_matgen.h"
#include "i_matman.h"
#include "t_field_list.h"

namespace {

// The soils the generator chooses from: grass, sand, gravel, clay and black dirt.
constexpr int32_t SOILS = 5;

class h_matgen final : public i_matgen {
 public:
  explicit h_matgen(t_create_ctx* ctx) : i_matgen(ctx->objman, "i_matgen:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    const t_link links[] = {Link(m_landman_name, &m_landman, 0)};
    AddLinks(links, std::size(links));
  }

  int32_t generate(uint8_t* field, int32_t size, uint32_t* colors, const t_material* table, int32_t count) override {
    if (!field || !colors || !table || count <= 0 || !m_landman) return 1;
    int32_t land_size = 0;
    const uint16_t* heights = m_landman->get_height_map(&land_size);
    if (!heights || land_size != size || size <= 0) return 1;
    const size_t cells = static_cast<size_t>(size) * static_cast<size_t>(size);
    const auto [lo, hi] = std::minmax_element(heights, heights + cells);
    const float low = *lo, span = std::max(1.0f, static_cast<float>(*hi) - low);
    const int32_t soils = std::min(count, SOILS);
    std::vector<t_vec3> row(static_cast<size_t>(size));
    for (int32_t z = 0; z < size; ++z) {
      for (int32_t x = 0; x < size; ++x) row[static_cast<size_t>(x)] = t_vec3(float(x), 0.0f, float(z));
      m_landman->get_slopes(row.data(), size);
      for (int32_t x = 0; x < size; ++x) {
        // The field is laid out as the terrain's grids: row z, column x.
        const size_t i = static_cast<size_t>(z) * static_cast<size_t>(size) + static_cast<size_t>(x);
        const float height = (static_cast<float>(heights[i]) - low) / span;
        const float slope = row[static_cast<size_t>(x)].y;
        int32_t id = MAT_GRASS;
        for (int32_t m = 0; m < soils; ++m) {
          const t_material& t = table[m];
          if (height >= t.height_min && height <= t.height_max && slope >= t.gradient_min && slope <= t.gradient_max) {
            id = m;
            break;
          }
        }
        field[i] = static_cast<uint8_t>(id);
        colors[i] = table[id].color;
      }
    }
    return 0;
  }

  int32_t reset() override { return 0; }

 private:
  void DescribeFields(t_field_list& f) override { f.links({&m_landman_name}); }

  std::string m_landman_name = "i_landman:landman";
  i_landman* m_landman = nullptr;
};

h_object* Create(t_create_ctx* ctx) { return new h_matgen(ctx); }

}  // namespace

REGISTER_CLASS("i_matgen", Create);
