// The object contacts of the collision service: the pair test between participants' part boxes
// (with the contact reaction of units about to run into each other), the building test and the
// flora test, and the tick's contact pass over every participant.
//
// Two ways through the same tests:
// - is_place_free, for a caller that asks about one object: every participant from the first
//   index on is described and its parts fetched, pair by pair.
// - the tick's pass (begin, then place_free for each participant in list order): each
//   participant is described and its part boxes fetched once per tick, and a pair is visited only
//   when the two are near: their parts within reach of each other, or within what a contact
//   reaction between them can reach. The candidate pairs come from a uniform grid over spheres
//   grown by the farthest reach of each participant and are visited in the same order as the
//   plain way, with the same records, so every call a unit receives is the same, in the same
//   order, bit for bit.
//
// A participant that says it has no contact parts (h_unit::has_contact_parts, a crew member
// seated inside a vehicle) takes part in no test: the pass leaves it undescribed, as the record it
// would write holds no part. A unit's parts are tested against the buildings and the flora only
// when the services cannot clear the unit as a whole (the bounds of its position and its parts'
// boxes), so that most units cost one question of each service instead of one per part.
//
// A contact handler changes the two units it is given (impulses move their velocities, a crushed
// soldier loses his part): the pass takes both units' descriptions and boxes again before it uses
// them next, and a unit whose sphere or reach grew past the one the grid's pairs were found with
// is tested against every later participant from then on.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "i_coldet.h"
#include "t_coldet_queries.h"

class h_unit;
class i_buildingseff;
class i_crossman;
class i_floraman;

// Whether each of two vehicles' look-ahead boxes (a's and b's) is apart from the other's first
// part, as their contact reaction finds it; known is false when that was not worked out.
struct t_aheads_apart {
  bool known = false;
  bool a = false;
  bool b = false;
};

struct t_coldet_contacts_links {
  i_crossman* crossman = nullptr;
  i_buildingseff* buildings = nullptr;
  i_floraman* floraman = nullptr;
};

class t_coldet_contacts {
 public:
  // The plain test of one object against the participants from index first on, the buildings and
  // (vehicles only) the flora: 1 when nothing was touched, else 0.
  int32_t is_place_free(const t_coldet_contacts_links& links, const std::vector<t_coldet_member>& participants,
                        const t_colhit& query, h_unit* object, int32_t first);

  // Two given objects against each other (query.object_a and object_b), or one object's parts
  // against the buildings (one of them set and query.kind 3): 0 when a part pair touched, else 1.
  int32_t test_contacts(const t_coldet_contacts_links& links, t_colhit& query);

  // The tick's pass: describes every participant, takes its part boxes and finds the candidate
  // pairs. The participants must not change until the pass ends.
  void begin(const t_coldet_contacts_links& links, const std::vector<t_coldet_member>& participants);
  // The description of the index-th participant as of now (taken again after a contact changed it);
  // an empty record without parts for a participant that has none (left undescribed).
  const t_colhit& describe(size_t index);
  // The turn of the index-th participant when it has no contact parts (left undescribed), as
  // place_free takes it with its description: true when so, and then its turn is over.
  bool pass_partless(size_t index);
  // is_place_free for the index-th participant against the later ones, query being its
  // description with the tick's time: 1 when nothing was touched, else 0.
  int32_t place_free(size_t index, const t_colhit& query);

  // Whether the last begin described n participants (the list the service holds now, when it has
  // not changed since), and the speed of the index-th as it was described last.
  bool described(size_t n) const { return m_entries.size() == n; }
  // A participant the pass left undescribed is described now.
  float speed(size_t index) const;

  // The pairs of the last begin whose part boxes were tested (for the benchmarks' figures).
  size_t candidate_pairs() const { return m_pairs.size(); }

 private:
  // What the pass knows of one participant in this tick. What the pair search reads of every
  // participant (its sphere) and what the pair tests read of the near ones (its parts' boxes) lie
  // in arrays of their own, so that a tick walks them in order instead of through each
  // participant's description and heap blocks.
  struct t_entry {
    h_unit* unit = nullptr;
    t_colhit self;            // its description; self.part_count parts from first_part on
    uint32_t first_part = 0;  // its parts' place in m_parts
    uint32_t part_room = 0;   // how many parts that place holds
    bool infantry = false;    // a soldier (a unit's kind does not change)
    bool stale = false;       // a contact changed it since it was described
    bool wide = false;        // tested against every later participant
    bool partless = false;    // it has no contact parts: self is an empty record, not its description
  };
  // How far from its centre a participant's share of a pair's work reaches, term by term (Near
  // adds the two participants' terms). -INFINITY: the term has no part in any pair (a unit whose
  // first part does not take part gets no contact reaction).
  struct t_reach {
    float parts = INFINITY;    // of the sphere around the centre over the found parts alone
    float ahead = -INFINITY;   // a vehicle's look-ahead box, out to its farthest corner
    float first = -INFINITY;   // a vehicle's first part, out to its farthest corner
    float halves = -INFINITY;  // a vehicle's three half extents and its two seconds of travel
    float foot = -INFINITY;    // a soldier's two seconds of travel
  };
  // A participant's spheres.
  struct t_sphere {
    t_vec3 centre;         // the first part found
    float radius = -1.0f;  // the grown sphere; below 0: no part found
    t_reach reach;
    float gridded = -1.0f;  // the radius the grid holds (below 0: not in the grid)
    t_reach held;           // the reach the grid's pairs were found with
  };
  // A vehicle's look-ahead box as its contact reaction makes it from its first part and its
  // velocity as described: where it stands and how far it reaches. extent below 0: no reaction
  // box (a soldier, or a first part that takes no part).
  struct t_ahead {
    t_vec3 position;
    float extent = -1.0f;
    t_vec3 first;            // the first part's position
    float first_extent = 0;  // and its extent
    t_vec3 velocity;         // the velocity it was made with
  };
  // One part of a participant as the node query left it.
  struct t_part {
    t_node_box box;
    float extent = 0;    // how far the box reaches from its centre
    uint8_t found = 0;   // 1 where the node query answered 0
    uint8_t active = 0;  // 1 where found and its entry in the description's parts is not 0
  };
  // The cells a participant's sphere covers (read only for the gridded ones), from the grid's corner.
  struct t_cell_range {
    int64_t ax = 0, bx = -1, az = 0, bz = -1;
  };
  struct t_cell_member {
    int64_t x, z;  // the cell
    uint32_t entry;
  };

  // Describe is DescribeBody (the unit's description) then TakeParts (its parts' boxes and its
  // spheres).
  void Describe(size_t index);
  void DescribeBody(size_t index);
  void TakeParts(size_t index);
  t_part* Parts(const t_entry& e) { return m_parts.data() + e.first_part; }
  // The index-th participant's entry, described again first when a contact changed it.
  t_entry& Fresh(size_t index) {
    t_entry& e = m_entries[index];
    if (e.stale) Refresh(index);
    return e;
  }
  void Refresh(size_t index);
  void FindPairs();
  // Whether a pair of gridded participants is near enough for any of its work: its parts' spheres
  // within the slack of the pair test, or a contact reaction's reach.
  static bool Near(const t_sphere& a, const t_sphere& b);
  // The square of a distance between two gridded participants' centres past which Near is false.
  static float NearBound(const t_sphere& a, const t_sphere& b);
  // Whether the spheres around the two participants' parts alone are apart, past the slack of the
  // box test: then no two of their parts' boxes touch.
  static bool PartsApart(const t_sphere& a, const t_sphere& b);
  // Whether the reach grew past the one the grid's pairs were found with, term by term.
  static bool Outgrew(const t_reach& now, const t_reach& held);
  void Widen(size_t index);
  // A contact changed the participant: it is described again before it is used next.
  void Touched(size_t index);
  // Whether each of two vehicles' look-ahead boxes (made with velocities va and vb) is too far
  // from the other's first part for the shape test to be asked (both: their contact reaction tells
  // neither anything). Not known when the pass does not keep what it takes.
  t_aheads_apart AheadsApart(size_t a, const t_vec3& va, size_t b, const t_vec3& vb) const;
  // The pair test with the cached descriptions and boxes.
  int32_t PairTest(size_t index, const t_colhit& query);
  // The part pairs of the index-th participant and the k-th, when their parts may touch.
  int32_t NearPair(size_t index, size_t k, const t_colhit& query);
  // The j-th part's box of the index-th participant as the pass keeps it, or, past the parts it
  // keeps, as the node query leaves one made in scratch. Valid until the participant is next
  // described.
  const t_node_box& PartBoxKept(size_t index, uint32_t j, t_node_box* scratch);
  // The bounds of the query's position and of the positions of the index-th participant's part
  // boxes as the tests use them, and the longest of their half extents: false when one is not
  // finite.
  bool UnitBounds(size_t index, const t_colhit& query, t_vec3* lo, t_vec3* hi, float* reach);
  int32_t BuildingTest(size_t index, const t_colhit& query);
  int32_t FloraTest(size_t index, const t_colhit& query);

  // The bounds UnitBounds took last, and for which participant and query.
  struct t_unit_bounds {
    size_t index = SIZE_MAX;
    uint32_t parts = 0;
    t_vec3 position, lo, hi;
    float reach = 0;
    bool finite = false;
  };

  t_coldet_contacts_links m_links;
  t_unit_bounds m_unit_bounds;
  std::vector<t_entry> m_entries;
  std::vector<t_sphere> m_spheres;       // per participant
  std::vector<t_ahead> m_aheads;         // per participant
  std::vector<t_part> m_parts;           // the participants' parts, participant by participant
  size_t m_parts_used = 0;               // the places of m_parts this tick's participants hold
  std::vector<t_cell_member> m_cells;    // grid memberships, sorted by cell (a sparse grid)
  std::vector<t_cell_range> m_ranges;    // per participant, its cells
  std::vector<uint32_t> m_gridded;       // the participants in the grid, in list order
  std::vector<uint32_t> m_cell_starts;   // a dense grid: per cell the first of its memberships
  std::vector<uint32_t> m_cell_entries;  // the participants, cell by cell in list order
  std::vector<uint32_t> m_cell_fill;     // per cell the next free place while they are filled in
  std::vector<uint64_t> m_pairs;         // (lower index << 32 | higher index), sorted
  size_t m_next_pair = 0;                // the first pair of the participant whose turn is next
  std::vector<uint32_t> m_wide;          // the participants tested against every later one
  std::vector<uint32_t> m_turn;          // the other participants of one turn, in list order
  std::vector<uint32_t> m_stale;         // the participants a contact changed since the last turn
  std::vector<float> m_sizes;            // the spheres' radii while the grid's cell is chosen
  float m_cell = 1.0f;                   // the grid's cell size, metres
  float m_x0 = 0.0f, m_z0 = 0.0f;        // the grid's origin
};
