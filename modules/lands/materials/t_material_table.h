// The ground materials' table: the fifteen default records and the water adjustment of a
// record near and under the water level.
#pragma once

#include "i_matman.h"

// The fifteen default records, the id word of each equal to its index.
void default_materials(t_material out[MAT_COUNT]);

// Adjusts a record for water at a height, with the water level and the shore band's half-width
// (metres) and water's own record: above the band nothing changes; inside it a record of id
// word 0 fades its dust and burning to nothing at the water level and blends its rolling
// resistance and grip toward water's; under the water level every record takes water's rolling
// resistance, scales its grip by water's and neither dusts nor burns.
void adjust_for_water(t_material& m, const t_material& water, float height, float water_level, float band);
