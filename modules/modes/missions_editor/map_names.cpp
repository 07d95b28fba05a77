// The names of the numeric kinds of the map records: flora kinds, road types, ground works and
// materials, as the dialogs and the text export show them.
#include <iterator>

#include "missions_editor/map_objects.h"

namespace {

// N is deduced from the table, so the bound follows the entries when one is added. A negative
// index, or one at or past N, gives the fallback: with the five road types, 4 gives "concrete" and
// 5 gives the fallback.
template <size_t N>
const char* Lookup(const char* const (&table)[N], int32_t index, const char* fallback) {
  return index >= 0 && static_cast<size_t>(index) < N ? table[index] : fallback;
}

const char* const FLORA[] = {
    // trees
    "pine", "oak", "willow", "acacia", "birch", "maple", "asp", "fir", "poplar", "ash", "beech", "alder", "chestnut",
    "pussy-willow", "silver fir", "cedar", "hornbeam", "bird cherry", "rowan-tree", "apple-tree", "cherry",
    "sweet cherry", "apricot", "pear", "plum", "walnut", "mulberry", "cypress",
    // bushes
    "filbert", "cabbage", "cane", "reed mace", "snowball-tree", "elder", "sea-buckthorn", "raspberry", "blackthorn",
    "corn", "sunflower", "beet", "hemp", "rose", "spurge-flax"};
// The position of a name is its kind: 28 trees at 0 to 27, then 15 bushes at 28 to 42. The build
// stops when the total is not 43, but two swapped names would go unnoticed.
static_assert(std::size(FLORA) == FIRST_MESH_TYPE);

const char* const ROAD_TYPES[] = {"path", "dirt road", "asphalt", "highway", "concrete"};
const char* const GROUND_WORKS[] = {"shell hole", "trench", "tank trench", "tank ditch", "river bed", "escarp"};
const char* const MATERIALS[] = {"wood",       "brick",          "steel",       "concrete",      "tree",
                                 "bush",       "light concrete", "small stone", "average stone", "small tree",
                                 "small wood", "stumble",        "squeeze",     "silent"};
static_assert(std::size(MATERIALS) == 14);

}  // namespace

// An unknown kind gives an empty text, which can go straight into a std::string; the lookups below
// give null, which their callers must test.
const char* flora_name(int32_t type) { return Lookup(FLORA, type, ""); }
const char* road_type_name(int32_t type) { return Lookup(ROAD_TYPES, type, nullptr); }
const char* ground_work_name(int32_t type) { return Lookup(GROUND_WORKS, type, nullptr); }
const char* material_name(int32_t type) { return Lookup(MATERIALS, type, nullptr); }
