// The object contacts of the collision service.
#include "t_coldet_contacts.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "h_unit.h"
#include "i_buildingseff.h"
#include "i_crossman.h"
#include "i_floraman.h"

namespace {

// A contact reaction reaches as far as a vehicle's look-ahead: its box stretched by up to
// (2, 0.5, 10) along its own axes and moved up to 10 m along its velocity.
constexpr float AHEAD_STRETCH[3] = {2.0f, 0.5f, 10.0f};
constexpr float AHEAD_MOVE = 10.0f;
// A soldier and a vehicle react when they come within three times the vehicle's first half
// extents of each other two seconds ahead.
constexpr float REACT_HALVES = 3.0f;
constexpr float REACT_SECONDS = 2.0f;
// Spheres are grown by this much more, so that the rounding of the tests' own arithmetic never
// matters.
constexpr float SLACK_FACTOR = 1.001f;
constexpr float SLACK = 0.01f;
// Two participants whose spheres around their parts are farther apart than this have no pair of
// part boxes within the slack above of each other: a box lies within its participant's sphere by
// its own extent, so the boxes' distance is at least the spheres' gap plus their two extents.
// The extra 0.1 % and 1 cm cover the slack and the rounding of both tests.
constexpr float PARTS_APART_FACTOR = SLACK_FACTOR + 0.001f;
constexpr float PARTS_APART_SLACK = 2.0f * SLACK;
// A pair whose centres are farther apart than their grown radii's sum grown by this much more is
// never near (NearBound).
constexpr float NEAR_BOUND_FACTOR = 1.002f;
constexpr float NEAR_BOUND_SLACK = 0.01f;
// A sphere that spans more grid cells than this is not put into the grid: its participant is
// tested against every later one.
constexpr int64_t MAX_CELLS_ACROSS = 32;
// A grid of up to this many cells more than four per participant is kept as a dense array.
constexpr int64_t DENSE_CELLS = 4096;
// The lists of a dense grid's cell.
constexpr size_t LISTS = 4;
// The pairs and the cell memberships a gridded sphere brings in a crowded battle, reserved ahead.
constexpr size_t PAIRS_ROOM = 16;
constexpr size_t CELLS_ROOM = 16;

// The node's forward axis: the third row of its world matrix.
t_vec3 Forward(const t_node_box& box) { return box.matrix.row(2); }

// The look-ahead box of a vehicle: stretched by (2, 0.5, length) and moved the length along its
// velocity (a standing vehicle's box stays where it is).
t_node_box LookAhead(const t_node_box& box, const t_vec3& velocity, float length) {
  t_node_box out = box;
  out.half_extents += t_vec3(AHEAD_STRETCH[0], AHEAD_STRETCH[1], length);
  out.position += velocity.normalized() * length;
  return out;
}

// A vehicle's look-ahead box as its contact reaction makes it: stretched by as far as two seconds
// of its velocity reach (at least 3 m, at most AHEAD_MOVE).
t_node_box LookAhead(const t_node_box& box, const t_vec3& velocity) {
  return LookAhead(box, velocity, std::clamp(2.0f * velocity.length(), 3.0f, AHEAD_MOVE));
}

// Whether two vectors hold the same bits.
bool SameBits(const t_vec3& a, const t_vec3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

uint32_t Opposite(uint32_t flags) { return flags == 3 ? 2 : (flags == 2 ? 3 : flags); }

// The box of the index-th part, or false for a zero entry or a node the unit cannot find.
bool PartBox(h_unit* unit, const t_colhit& self, uint32_t index, t_node_box* out) {
  if (!self.parts || self.parts[index] == 0) return false;
  return unit->get_part_node_info(static_cast<int32_t>(index), out) == 0;
}

// How far the box reaches from its centre in any direction: its half extents along its axes,
// whatever their lengths.
float Extent(const t_node_box& box) {
  float e = 0;
  for (int i = 0; i < 3; ++i) e += box.matrix.row(i).length() * std::fabs(box.half_extents[i]);
  return e;
}

// Whether two boxes' spheres (about their centres, out to their extents, grown by the slack) are
// apart: then no face of one reaches the other.
bool SpheresApart(const t_node_box& a, const t_node_box& b) {
  const float reach = (Extent(a) + Extent(b)) * SLACK_FACTOR + SLACK;
  return (a.position - b.position).length_sq() > reach * reach;
}

// Tells units about to run into each other on which side the other is; a_infantry and b_infantry
// say whether each is a soldier.
// kept, when known, says for each side whether its look-ahead box's sphere is apart from the
// other's first part (as SpheresApart finds), so that a look-ahead box is made only for the
// shape test.
void React(i_crossman* crossman, h_unit* a, bool a_infantry, h_unit* b, bool b_infantry, const t_node_box& ba,
           const t_node_box& bb, const t_vec3& va, const t_vec3& vb, const t_aheads_apart& kept = {}) {
  const t_vec3 d = (bb.position - ba.position).normalized();
  const float e = ((bb.position + vb * REACT_SECONDS) - (ba.position + va * REACT_SECONDS)).length();
  const t_vec3 za = Forward(ba), zb = Forward(bb);
  if (a_infantry) {
    if (b_infantry) return;
    if (REACT_HALVES * bb.half_extents.length() > e) a->contact_unit(b, vec3_cross(vb, d).y >= 0 ? 2 : 3);
    return;
  }
  if (b_infantry) {
    if (REACT_HALVES * ba.half_extents.length() > e) b->contact_unit(a, vec3_cross(va, d).y >= 0 ? 2 : 3);
    return;
  }
  const bool faster = va.length() > vb.length();
  const bool head_on = vec3_dot(za, zb) < 0;
  t_vec3 point;
  bool hit_a = false, hit_b = false;
  uint32_t flags_a = 0, flags_b = 0;
  const float zad = vec3_dot(za, d), zbd = vec3_dot(zb, d);
  // Most look-ahead boxes of the pairs within reach are far from the other's box: when their
  // spheres are apart the shape test would find an axis between them, and is not asked.
  auto ahead_meets = [&](const t_node_box& box, const t_vec3& velocity, const t_node_box& other, bool kept_apart) {
    if (kept.known && kept_apart) return false;
    const t_node_box ahead = LookAhead(box, velocity);
    if (!kept.known && SpheresApart(ahead, other)) return false;
    return crossman->shape_contact(&ahead, &other, &point, nullptr, nullptr) == 0;
  };
  if (zad > -0.3f && crossman && ahead_meets(ba, va, bb, kept.a)) {
    hit_a = true;
    flags_a = zad < 0.1f ? 1 : (vec3_cross(d, za).y > 0 ? 3 : 2);
  }
  if (zbd < 0.3f && crossman && ahead_meets(bb, vb, ba, kept.b)) {
    hit_b = true;
    flags_b = zbd > -0.1f ? 1 : (vec3_cross(d, zb).y > 0 ? 2 : 3);
  }
  // Two vehicles head on told the same side would both turn into each other: the slower one
  // is told the other side.
  if (hit_a && hit_b && flags_a == flags_b && head_on) {
    if (faster) {
      flags_b = Opposite(flags_a);
    } else {
      flags_a = Opposite(flags_b);
    }
  }
  if (hit_a) a->contact_unit(b, flags_a);
  if (hit_b) b->contact_unit(a, flags_b);
}

// Writes a touching pair of parts (the object's part j, the other's part i) and the shape test's
// point and vectors into r and reports it to the object's handler.
void ReportParts(const t_colhit& query, uint32_t j, h_unit* object, h_unit* other, t_colhit& r, uint32_t i,
                 const t_vec3& point, const t_vec3& vector1, const t_vec3& vector2) {
  r.node1 = query.parts[j];
  r.node2 = r.parts[i];
  r.object_a = object;
  r.object_b = other;
  r.point = point;
  r.vector1 = vector1;
  r.vector2 = vector2;
  r.user = query.user;
  if (query.on_contact) query.on_contact(object, other, &r);
}

// One participant pair part by part: the object (query, its boxes from object_box) against the
// other (r, described by the caller; its boxes from other_box). The first parts get the contact
// reaction; every touching pair of parts is written into r and reported to the object's handler,
// after which touched() is told. apart(a, b) may say that two boxes surely do not touch, so that
// the shape test is not asked. Returns the touching pairs.
template <class t_object_box, class t_other_box, class t_apart, class t_touched>
int32_t PartPairs(i_crossman* crossman, const t_colhit& query, h_unit* object, h_unit* other, t_colhit& r,
                  t_object_box&& object_box, t_other_box&& other_box, t_apart&& apart, t_touched&& touched) {
  int32_t count = 0;
  for (uint32_t i = 0; i < r.part_count; ++i) {
    t_node_box bq;
    if (!other_box(i, &bq)) continue;
    for (uint32_t j = 0; j < query.part_count; ++j) {
      t_node_box bo;
      if (!object_box(j, &bo)) continue;
      if (i == 0 && j == 0)
        React(crossman, object, object->is_infantry(), other, other->is_infantry(), bo, bq, query.velocity, r.velocity);
      if (apart(bq, bo)) continue;
      t_vec3 first_out, second, third;
      if (!crossman || crossman->shape_contact(&bq, &bo, &first_out, &second, &third) != 0) continue;
      ReportParts(query, j, object, other, r, i, first_out, second, third);
      touched();
      ++count;
    }
  }
  return count;
}

// Each part's box against the buildings: a contact is reported with the point halfway between
// the part and the building. part_box(j, &scratch) gives the box as the node query leaves it (one
// it made in scratch, or one the pass keeps).
template <class t_part_box, class t_touched>
int32_t Buildings(i_buildingseff* buildings, const t_colhit& query, h_unit* object, t_part_box&& part_box,
                  t_touched&& touched) {
  int32_t count = 0;
  t_colhit q = query;
  t_node_box scratch;
  for (uint32_t j = 0; j < query.part_count; ++j) {
    const t_node_box& box = part_box(j, &scratch);
    q.node1 = query.parts ? query.parts[j] : 0;
    t_colhit r;
    if (!buildings || buildings->contact(&q, &r) != 0) continue;
    r.object_a = object;
    r.object_b = nullptr;
    r.point = (box.position + r.building_point) * 0.5f;
    if (query.on_contact) query.on_contact(object, buildings, &r);
    touched();
    ++count;
  }
  return count;
}

// Each part's box through the flora, which fells what it runs into: the boxes that touched flora.
template <class t_part_box>
int32_t Flora(i_floraman* floraman, const t_colhit& query, h_unit* object, t_part_box&& part_box) {
  int32_t count = 0;
  t_node_box scratch;
  for (uint32_t j = 0; j < query.part_count; ++j) {
    const t_node_box& box = part_box(j, &scratch);
    if (floraman && floraman->affect_shape(&box, &query.velocity, query.mass, object, 0) == 0) ++count;
  }
  return count;
}

}  // namespace

// ---- the plain way ------------------------------------------------------------------------------

int32_t t_coldet_contacts::is_place_free(const t_coldet_contacts_links& links,
                                         const std::vector<t_coldet_member>& participants, const t_colhit& query,
                                         h_unit* object, int32_t first) {
  auto live = [object](uint32_t j, t_node_box* scratch) -> const t_node_box& {
    *scratch = t_node_box{};
    object->get_part_node_info(static_cast<int32_t>(j), scratch);
    return *scratch;
  };
  auto nothing = [] {};
  int32_t n = 0;
  for (size_t k = static_cast<size_t>(std::max(first, 0)); k < participants.size(); ++k) {
    h_unit* other = participants[k].unit;
    if (other == object) continue;
    t_colhit r;
    other->describe_body(&r);
    n += PartPairs(
        links.crossman, query, object, other, r,
        [&](uint32_t j, t_node_box* box) { return PartBox(object, query, j, box); },
        [&](uint32_t i, t_node_box* box) { return PartBox(other, r, i, box); },
        [](const t_node_box&, const t_node_box&) { return false; }, nothing);
  }
  const int32_t b = Buildings(links.buildings, query, object, live, nothing);
  if (object->is_infantry()) return n + b == 0 ? 1 : 0;
  const int32_t f = Flora(links.floraman, query, object, live);
  return n + b + f == 0 ? 1 : 0;
}

int32_t t_coldet_contacts::test_contacts(const t_coldet_contacts_links& links, t_colhit& query) {
  h_unit* a = query.object_a;
  h_unit* b = query.object_b;
  if (!a || !b) {
    h_unit* p = a ? a : b;
    if (!p || query.kind != COLHIT_BUILDING) return 1;
    t_colhit self;
    p->describe_body(&self);
    for (uint32_t i = 0; i < self.part_count; ++i) {
      t_node_box box;
      if (!PartBox(p, self, i, &box)) continue;
      if (links.buildings && links.buildings->test_shape(&query, &box) == 0 && query.on_contact)
        query.on_contact(p, nullptr, &query);
    }
    return 1;
  }
  t_colhit ra, rb;
  a->describe_body(&ra);
  b->describe_body(&rb);
  int32_t result = 1;
  for (uint32_t i = 0; i < ra.part_count; ++i) {
    t_node_box ba;
    if (!PartBox(a, ra, i, &ba)) continue;
    for (uint32_t j = 0; j < rb.part_count; ++j) {
      t_node_box bb;
      if (!PartBox(b, rb, j, &bb)) continue;
      t_vec3 first, second, third;
      if (!links.crossman || links.crossman->shape_contact(&ba, &bb, &first, &second, &third) != 0) continue;
      t_colhit o;
      o.kind = COLHIT_VEHICLE;
      o.node1 = rb.parts[j];
      o.node2 = ra.parts[i];
      o.point = first;
      o.vector1 = third;
      o.vector2 = second;
      o.factor = 1.0f;
      o.mass = 1.0f;
      o.object_a = a;
      o.object_b = b;
      o.user = query.user;
      result = 0;
      if (query.on_contact) query.on_contact(a, b, &o);
    }
  }
  return result;
}

// ---- the tick's pass ----------------------------------------------------------------------------

// Describes the participant, takes every part's box and grows its sphere: around its first part
// found, over every part found, and out to what a contact reaction can reach (a vehicle's
// look-ahead and its three half extents two seconds ahead, each unit's own two seconds of travel).
void t_coldet_contacts::Describe(size_t index) {
  DescribeBody(index);
  TakeParts(index);
}

void t_coldet_contacts::DescribeBody(size_t index) {
  t_entry& e = m_entries[index];
  e.stale = false;
  e.partless = false;
  e.self = t_colhit();
  e.unit->describe_body(&e.self);
}

float t_coldet_contacts::speed(size_t index) const {
  const t_entry& e = m_entries[index];
  if (!e.partless) return e.self.velocity.length();
  t_colhit self;
  e.unit->describe_body(&self);
  return self.velocity.length();
}

void t_coldet_contacts::TakeParts(size_t index) {
  t_entry& e = m_entries[index];
  t_sphere& sphere = m_spheres[index];
  const uint32_t n = e.self.part_count;
  if (n > e.part_room) {
    // More parts than its place holds: a new place at the end (the old one is left unused).
    e.first_part = static_cast<uint32_t>(m_parts_used);
    e.part_room = n;
    m_parts_used += n;
    if (m_parts.size() < m_parts_used) m_parts.resize(m_parts_used);
  }
  t_part* parts = Parts(e);
  int32_t centre = -1;
  for (uint32_t j = 0; j < n; ++j) {
    t_part& p = parts[j];
    p.box = t_node_box{};
    p.found = e.unit->get_part_node_info(static_cast<int32_t>(j), &p.box) == 0 ? 1 : 0;
    p.active = p.found && e.self.parts && e.self.parts[j] != 0 ? 1 : 0;
    p.extent = Extent(p.box);
    if (centre < 0 && p.active) centre = static_cast<int32_t>(j);
  }
  sphere.radius = -1.0f;
  sphere.reach = t_reach{};
  m_aheads[index].extent = -1.0f;
  if (centre < 0) return;  // no part takes part in a pair
  sphere.centre = parts[centre].box.position;
  float r = 0;
  for (uint32_t j = 0; j < n; ++j)
    if (parts[j].active) r = std::max(r, (parts[j].box.position - sphere.centre).length() + parts[j].extent);
  t_reach& reach = sphere.reach;
  reach.parts = r;
  const float travel = REACT_SECONDS * e.self.velocity.length();
  r = std::max(r, travel);
  // Only the first parts of two participants get the contact reaction: the centre is then the
  // first part's. A soldier reacts to a vehicle within its three half extents two seconds ahead;
  // a vehicle to one whose first part its look-ahead box reaches.
  if (centre == 0 && e.infantry) reach.foot = travel;
  if (centre == 0 && !e.infantry) {
    const t_node_box& first = parts[0].box;
    float stretch = 0;
    for (int i = 0; i < 3; ++i) stretch += first.matrix.row(i).length() * AHEAD_STRETCH[i];
    reach.ahead = parts[0].extent + stretch + AHEAD_MOVE;
    reach.first = parts[0].extent;
    reach.halves = REACT_HALVES * first.half_extents.length() + travel;
    // The look-ahead box its contact reactions make, as they make it.
    t_ahead& ahead = m_aheads[index];
    const t_node_box box = LookAhead(first, e.self.velocity);
    ahead.position = box.position;
    ahead.velocity = e.self.velocity;
    ahead.extent = Extent(box);
    ahead.first = first.position;
    ahead.first_extent = parts[0].extent;
    r = std::max(r, reach.ahead);
    r = std::max(r, reach.halves);
  }
  const t_vec3& c = sphere.centre;
  const bool finite = std::isfinite(r) && std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
  sphere.radius = finite ? r * SLACK_FACTOR + SLACK : INFINITY;
}

void t_coldet_contacts::Refresh(size_t index) {
  const t_entry& e = m_entries[index];
  Describe(index);
  // A sphere or a reach that grew past the grid's (or a participant that has parts again) may
  // now meet participants the grid did not pair it with.
  const t_sphere& sphere = m_spheres[index];
  if (!e.wide && sphere.radius >= 0 && (!(sphere.radius <= sphere.gridded) || Outgrew(sphere.reach, sphere.held)))
    Widen(index);
}

// A pair is near when the spheres around their parts are not apart (the test PairTest makes, so
// that the two decide alike), or a contact reaction may act: a vehicle's
// look-ahead box (at most its first part's extent and stretch, moved up to AHEAD_MOVE) reaching the
// other vehicle's first part, or a soldier and a vehicle within the vehicle's three half extents
// once each has travelled two seconds. Each reach is an upper bound; the slack covers rounding.
bool t_coldet_contacts::PartsApart(const t_sphere& a, const t_sphere& b) {
  const float reach = (a.reach.parts + b.reach.parts) * PARTS_APART_FACTOR + PARTS_APART_SLACK;
  return (a.centre - b.centre).length_sq() > reach * reach;
}

// Near's reaches are bounded by the grown radii: the parts' spheres' and a reaction's reach (each
// term at most the larger of a sphere's reaches, grown as the radius is grown) by their sum grown
// by a thousandth and a centimetre, far past the rounding of either.
float t_coldet_contacts::NearBound(const t_sphere& a, const t_sphere& b) {
  const float bound = (a.radius + b.radius) * NEAR_BOUND_FACTOR + NEAR_BOUND_SLACK;
  return bound * bound;
}

bool t_coldet_contacts::Near(const t_sphere& a, const t_sphere& b) {
  if (!PartsApart(a, b)) return true;
  const float d2 = (a.centre - b.centre).length_sq();
  const float terms[4] = {a.reach.ahead + b.reach.first, b.reach.ahead + a.reach.first, a.reach.halves + b.reach.foot,
                          b.reach.halves + a.reach.foot};
  float react = -INFINITY;
  for (float t : terms) {
    // A term that is not a number (a unit's speed that is not) bounds nothing: the pair is near
    // when the grown spheres overlap.
    if (std::isnan(t)) {
      const float grown = a.radius + b.radius;
      return !(d2 > grown * grown);
    }
    react = std::max(react, t);
  }
  if (react < 0) return false;  // no reaction between the two
  const float reach = (react * SLACK_FACTOR + SLACK) * SLACK_FACTOR + SLACK;
  return !(d2 > reach * reach);
}

bool t_coldet_contacts::Outgrew(const t_reach& now, const t_reach& held) {
  return !(now.parts <= held.parts) || !(now.ahead <= held.ahead) || !(now.first <= held.first) ||
         !(now.halves <= held.halves) || !(now.foot <= held.foot);
}

void t_coldet_contacts::Widen(size_t index) {
  m_entries[index].wide = true;
  m_wide.push_back(static_cast<uint32_t>(index));
}

void t_coldet_contacts::Touched(size_t index) {
  if (m_unit_bounds.index == index) m_unit_bounds.index = SIZE_MAX;  // its boxes are taken again
  t_entry& e = m_entries[index];
  if (!e.stale) m_stale.push_back(static_cast<uint32_t>(index));
  e.stale = true;
}

const t_colhit& t_coldet_contacts::describe(size_t index) { return Fresh(index).self; }

void t_coldet_contacts::begin(const t_coldet_contacts_links& links, const std::vector<t_coldet_member>& participants) {
  m_links = links;
  m_unit_bounds = t_unit_bounds{};
  m_entries.resize(participants.size());
  m_spheres.resize(participants.size());
  m_aheads.resize(participants.size());
  // The parts are laid out anew in list order: the places of the last tick are forgotten (each
  // part is written whole when it is taken, so the places are reused as they are).
  m_parts_used = 0;
  m_wide.clear();
  m_stale.clear();
  // Room for what a tick lists, so that the lists grow with the participants rather than tick by
  // tick as the units close up: a participant is widened once at most and is seldom stale twice
  // within a turn, and a turn lists its later pairs and the later wide ones before the repeats go.
  m_wide.reserve(participants.size());
  m_stale.reserve(participants.size());
  m_turn.reserve(2 * participants.size());
  // The units lie apart on the heap and a large battle's do not stay in the caches from tick to
  // tick: their descriptions are taken first, in a loop short enough for the processor to fetch
  // several units at once (and the one two turns on is asked for early), then their parts.
  for (size_t k = 0; k < participants.size(); ++k) {
    if (k + 2 < participants.size()) __builtin_prefetch(participants[k + 2].unit);
    t_entry& e = m_entries[k];
    e.unit = participants[k].unit;
    e.infantry = e.unit->is_infantry();
    e.wide = false;
    e.part_room = 0;
    if (e.unit->has_contact_parts()) {
      DescribeBody(k);
    } else {
      // Its record would hold no part: no test reads more of it (an entry left undescribed in the
      // last tick holds the empty record still).
      if (!e.partless) e.self = t_colhit();
      e.stale = false;
      e.partless = true;
    }
  }
  for (size_t k = 0; k < participants.size(); ++k) TakeParts(k);
  FindPairs();
}

// The candidate pairs: each sphere is entered into the cells of a uniform grid over x and z that
// its square covers, and two spheres that share a cell and overlap make a pair, taken once, in the
// cell where the overlap of their squares begins. The cell is the median sphere's diameter.
void t_coldet_contacts::FindPairs() {
  m_cells.clear();
  m_pairs.clear();
  m_next_pair = 0;
  m_turn.clear();
  std::vector<float>& sizes = m_sizes;
  sizes.clear();
  // The participants with a sphere the grid may hold, in list order (most of a battle's
  // participants may be crews without parts: the loops below leave them out).
  m_gridded.clear();
  float x0 = INFINITY, z0 = INFINITY;
  for (size_t k = 0; k < m_spheres.size(); ++k) {
    t_sphere& e = m_spheres[k];
    e.gridded = -1.0f;
    if (e.radius < 0) continue;
    if (std::isinf(e.radius)) Widen(k);
    if (!std::isfinite(e.radius)) continue;
    m_gridded.push_back(static_cast<uint32_t>(k));
    sizes.push_back(e.radius);
    x0 = std::min(x0, e.centre.x - e.radius);
    z0 = std::min(z0, e.centre.z - e.radius);
  }
  if (sizes.empty()) return;
  // Room for the pairs and the cell memberships of a battle whose units close up: they then grow
  // in a frame only past what a crowd of that size usually makes.
  if (m_pairs.capacity() < PAIRS_ROOM * sizes.size()) m_pairs.reserve(PAIRS_ROOM * sizes.size());
  if (m_cell_entries.capacity() < CELLS_ROOM * sizes.size()) m_cell_entries.reserve(CELLS_ROOM * sizes.size());
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
  m_cell = std::max(2.0f * sizes[sizes.size() / 2], 1.0f);
  m_x0 = x0;
  m_z0 = z0;
  auto cell_of = [this](float v, float origin) { return static_cast<int64_t>(std::floor((v - origin) / m_cell)); };
  // Each gridded sphere's cells; the grid's extent in cells. Only the ranges of the participants
  // left in m_gridded are read from here on.
  m_ranges.resize(m_entries.size());
  // The dense grid's corner and extent in cells: those of the gridded spheres (a sphere too wide
  // for the grid may still have moved the origin far off).
  int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
  size_t kept = 0;
  for (uint32_t k : m_gridded) {
    t_sphere& e = m_spheres[k];
    t_cell_range& c = m_ranges[k];
    c.ax = cell_of(e.centre.x - e.radius, m_x0), c.bx = cell_of(e.centre.x + e.radius, m_x0);
    c.az = cell_of(e.centre.z - e.radius, m_z0), c.bz = cell_of(e.centre.z + e.radius, m_z0);
    if (c.bx - c.ax >= MAX_CELLS_ACROSS || c.bz - c.az >= MAX_CELLS_ACROSS) {
      Widen(k);
      continue;
    }
    e.gridded = e.radius;
    e.held = e.reach;
    m_gridded[kept++] = k;
    left = std::min(left, c.ax);
    top = std::min(top, c.az);
    right = std::max(right, c.bx);
    bottom = std::max(bottom, c.bz);
  }
  m_gridded.resize(kept);
  const int64_t width = right - left + 1, height = bottom - top + 1;
  // A pair is taken in the one cell where the overlap of the two squares starts: the larger of
  // their lower corners on each axis (a cell number grows with the coordinate).
  auto pair_in = [&](size_t p, size_t q, int64_t x, int64_t z) {
    const t_cell_range& a = m_ranges[p];
    const t_cell_range& b = m_ranges[q];
    if (std::max(a.ax, b.ax) != x || std::max(a.az, b.az) != z) return;
    if (!Near(m_spheres[p], m_spheres[q])) return;
    m_pairs.push_back(static_cast<uint64_t>(p) << 32 | q);
  };
  if (right >= 0 && width <= DENSE_CELLS && height <= DENSE_CELLS &&
      width * height <= static_cast<int64_t>(4 * m_entries.size()) + DENSE_CELLS) {
    // Most grids are dense: the spheres are counted into their cells, listed cell by cell in
    // participant order, and each participant's later partners are found in its own cells.
    // A cell's list is split four ways by whether each member's square starts in the cell's
    // column and row (below): a pair is taken in the cell where both start or the later one starts
    // on each axis, so that past the participant's own first column (row) only the members that
    // start in that column (row) can make a pair there, and no other member is looked at.
    // The grid's extent grows cell by cell as the units spread: its lists get room for the
    // largest dense grid at once, so that a frame does not allocate.
    const size_t room = LISTS * (4 * m_entries.size() + static_cast<size_t>(DENSE_CELLS)) + 1;
    if (m_cell_starts.capacity() < room) {
      m_cell_starts.reserve(room);
      m_cell_fill.reserve(room);
    }
    // The list of a member of the cell (x, z): starting in neither its column nor its row, in its
    // row alone, in both, in its column alone. Past the first column the lists from "both" on are
    // looked at, past the first row those from "row" to "both", past both "both" alone.
    auto list_of = [&](const t_cell_range& c, int64_t x, int64_t z) {
      static constexpr size_t LIST[4] = {0, 3, 1, 2};  // by (starts in the column) | (starts in the row) << 1
      return static_cast<size_t>((z - top) * width + x - left) * LISTS +
             LIST[(c.ax == x ? 1 : 0) | (c.az == z ? 2 : 0)];
    };
    m_cell_starts.assign(static_cast<size_t>(width * height) * LISTS + 1, 0);
    for (uint32_t k : m_gridded) {
      const t_cell_range& c = m_ranges[k];
      for (int64_t z = c.az; z <= c.bz; ++z)
        for (int64_t x = c.ax; x <= c.bx; ++x) ++m_cell_starts[list_of(c, x, z) + 1];
    }
    for (size_t c = 1; c < m_cell_starts.size(); ++c) m_cell_starts[c] += m_cell_starts[c - 1];
    m_cell_entries.resize(m_cell_starts.back());
    m_cell_fill.assign(m_cell_starts.begin(), m_cell_starts.end() - 1);
    for (uint32_t k : m_gridded) {
      const t_cell_range& c = m_ranges[k];
      for (int64_t z = c.az; z <= c.bz; ++z)
        for (int64_t x = c.ax; x <= c.bx; ++x) m_cell_entries[m_cell_fill[list_of(c, x, z)]++] = k;
    }
    for (uint32_t p : m_gridded) {
      const t_cell_range& c = m_ranges[p];
      const t_sphere& sp = m_spheres[p];
      const size_t first = m_pairs.size();
      for (int64_t z = c.az; z <= c.bz; ++z)
        for (int64_t x = c.ax; x <= c.bx; ++x) {
          const size_t cell = static_cast<size_t>((z - top) * width + x - left) * LISTS;
          const size_t from = x > c.ax ? 2 : (z > c.az ? 1 : 0);
          const size_t to = z > c.az ? 3 : 4;
          for (size_t list = from; list < to; ++list) {
            // Each list holds its members in list order: its later ones are at its end.
            const uint32_t* begin = m_cell_entries.data() + m_cell_starts[cell + list];
            const uint32_t* q = m_cell_entries.data() + m_cell_starts[cell + list + 1];
            while (q != begin && *(q - 1) > p) {
              --q;
              const t_sphere& sq = m_spheres[*q];
              // Most of them are too far for Near (whose reaches the grown radii bound).
              if ((sp.centre - sq.centre).length_sq() > NearBound(sp, sq)) continue;
              if (Near(sp, sq)) m_pairs.push_back(static_cast<uint64_t>(p) << 32 | *q);
            }
          }
        }
      std::sort(m_pairs.begin() + static_cast<std::ptrdiff_t>(first), m_pairs.end());
    }
    return;
  }
  // A sparse grid: the memberships sorted by cell.
  for (uint32_t k : m_gridded) {
    const t_cell_range& c = m_ranges[k];
    for (int64_t z = c.az; z <= c.bz; ++z)
      for (int64_t x = c.ax; x <= c.bx; ++x) m_cells.push_back({x, z, k});
  }
  std::sort(m_cells.begin(), m_cells.end(), [](const t_cell_member& a, const t_cell_member& b) {
    if (a.z != b.z) return a.z < b.z;
    return a.x != b.x ? a.x < b.x : a.entry < b.entry;
  });
  for (size_t start = 0; start < m_cells.size();) {
    const t_cell_member& cell = m_cells[start];
    size_t end = start + 1;
    while (end < m_cells.size() && m_cells[end].x == cell.x && m_cells[end].z == cell.z) ++end;
    for (size_t p = start; p < end; ++p)
      for (size_t q = p + 1; q < end; ++q) pair_in(m_cells[p].entry, m_cells[q].entry, cell.x, cell.z);
    start = end;
  }
  std::sort(m_pairs.begin(), m_pairs.end());
}

bool t_coldet_contacts::pass_partless(size_t index) {
  const t_entry& e = Fresh(index);
  if (!e.partless || e.self.part_count != 0) return false;
  for (uint32_t k : m_stale) Fresh(k);
  m_stale.clear();
  return true;
}

int32_t t_coldet_contacts::place_free(size_t index, const t_colhit& query) {
  // Without parts it meets no participant, building or plant (the participants a contact changed
  // are described again all the same, as a turn does first).
  if (m_entries[index].partless && query.part_count == 0) {
    for (uint32_t k : m_stale) Fresh(k);
    m_stale.clear();
    return 1;
  }
  const int32_t n = PairTest(index, query);
  const int32_t b = BuildingTest(index, query);
  if (m_entries[index].infantry) return n + b == 0 ? 1 : 0;
  const int32_t f = FloraTest(index, query);
  return n + b + f == 0 ? 1 : 0;
}

// The later participants that may touch this one, in list order: its pairs from the grid and the
// participants tested against every other; all later ones when it is one of those itself.
int32_t t_coldet_contacts::PairTest(size_t index, const t_colhit& query) {
  // A participant a contact changed is described again before its sphere decides anything.
  for (uint32_t k : m_stale) Fresh(k);
  m_stale.clear();
  m_turn.clear();
  while (m_next_pair < m_pairs.size() && (m_pairs[m_next_pair] >> 32) < index) ++m_next_pair;
  // A participant tested against every later one (or one that is) is left out of the turn when
  // the two are not near as they are described now (every participant is fresh here), as the grid
  // would have left it; only a turn whose record is the participant's own description says so.
  const t_entry& own = m_entries[index];
  const bool own_query = query.part_count == own.self.part_count && query.parts == own.self.parts &&
                         SameBits(query.velocity, own.self.velocity);
  auto near = [&](size_t k) {
    const t_sphere& a = m_spheres[index];
    const t_sphere& b = m_spheres[k];
    if (!own_query) return true;
    if (b.radius < 0 || a.radius < 0) return false;  // no part of one of them takes part
    return !((a.centre - b.centre).length_sq() > NearBound(a, b)) && Near(a, b);
  };
  if (own.wide) {
    for (size_t k = index + 1; k < m_entries.size(); ++k)
      if (near(k)) m_turn.push_back(static_cast<uint32_t>(k));
  } else {
    for (size_t p = m_next_pair; p < m_pairs.size() && (m_pairs[p] >> 32) == index; ++p)
      m_turn.push_back(static_cast<uint32_t>(m_pairs[p]));
    const size_t gridded = m_turn.size();
    for (uint32_t k : m_wide)
      if (k > index && near(k)) m_turn.push_back(k);
    if (m_turn.size() > gridded) {
      std::sort(m_turn.begin(), m_turn.end());
      m_turn.erase(std::unique(m_turn.begin(), m_turn.end()), m_turn.end());
    }
  }
  h_unit* object = m_entries[index].unit;
  int32_t count = 0;
  for (uint32_t k : m_turn) {
    t_entry& o = Fresh(k);
    const t_sphere& os = m_spheres[k];
    if (o.unit == object || os.radius < 0) continue;  // no part of it can take part
    t_entry& self = Fresh(index);
    const t_sphere& ss = m_spheres[index];
    // Most pairs the grid gives are near enough for a contact reaction but too far apart for any
    // of their parts to touch: when the spheres around their parts alone (grown past the slack
    // of the box test below) are apart, every pair of parts would be found apart, and only the
    // reaction of the first parts is left. The same records, boxes and calls as the whole pass.
    if (query.part_count == self.self.part_count && query.parts == self.self.parts) {
      if (PartsApart(ss, os)) {
        const t_part* op = Parts(o);
        const t_part* sp = Parts(self);
        if (o.self.part_count > 0 && op[0].active && query.part_count > 0 && sp[0].active) {
          // Two vehicles whose look-ahead boxes are both apart from the other's first part are told
          // nothing: the reaction is not run.
          const t_aheads_apart apart =
              !self.infantry && !o.infantry ? AheadsApart(index, query.velocity, k, o.self.velocity) : t_aheads_apart{};
          if (!(apart.known && apart.a && apart.b))
            React(m_links.crossman, object, self.infantry, o.unit, o.infantry, sp[0].box, op[0].box, query.velocity,
                  o.self.velocity, apart);
        }
        continue;
      }
    }
    count += NearPair(index, k, query);
  }
  return count;
}

t_aheads_apart t_coldet_contacts::AheadsApart(size_t a, const t_vec3& va, size_t b, const t_vec3& vb) const {
  const t_ahead& ahead_a = m_aheads[a];
  const t_ahead& ahead_b = m_aheads[b];
  // The boxes were made with these very velocities (bit for bit: a sign of zero or a NaN counts).
  if (ahead_a.extent < 0 || ahead_b.extent < 0 || !SameBits(ahead_a.velocity, va) || !SameBits(ahead_b.velocity, vb))
    return {};
  // SpheresApart(look-ahead box of one, first part of the other), term for term as React asks it.
  t_aheads_apart apart;
  apart.known = true;
  const float reach_a = (ahead_a.extent + ahead_b.first_extent) * SLACK_FACTOR + SLACK;
  apart.a = (ahead_a.position - ahead_b.first).length_sq() > reach_a * reach_a;
  const float reach_b = (ahead_b.extent + ahead_a.first_extent) * SLACK_FACTOR + SLACK;
  apart.b = (ahead_b.position - ahead_a.first).length_sq() > reach_b * reach_b;
  return apart;
}

// One pair whose parts may touch, part by part as PartPairs tests it, with the boxes and their
// extents as the pass keeps them (a contact makes both participants stale: their boxes are then
// taken again before the next part is looked at).
int32_t t_coldet_contacts::NearPair(size_t index, size_t k, const t_colhit& query) {
  h_unit* object = m_entries[index].unit;
  h_unit* other = m_entries[k].unit;
  t_colhit r = m_entries[k].self;
  int32_t count = 0;
  // The boxes as the pass keeps them are copied, not made: a box made is a matrix set to identity.
  t_node_box bq, fetched;
  for (uint32_t i = 0; i < r.part_count; ++i) {
    const t_entry* o = &Fresh(k);
    if (!r.parts || r.parts[i] == 0) continue;
    float eq;
    if (i >= o->self.part_count) {
      bq = t_node_box{};
      if (!PartBox(other, r, i, &bq)) continue;
      eq = Extent(bq);
    } else {
      const t_part& part = Parts(*o)[i];
      if (!part.found) continue;
      bq = part.box;
      eq = part.extent;
    }
    // A box farther from this participant's parts' sphere than its extent and the sphere's radius
    // (with the slack below) is apart from every part in it; past the first row, which holds the
    // contact reaction, its row is left.
    if (i > 0) {
      const t_entry& self = Fresh(index);
      if (query.part_count == self.self.part_count && query.parts == self.self.parts) {
        const t_sphere& ss = m_spheres[index];
        const float reach = (eq + ss.reach.parts) * PARTS_APART_FACTOR + PARTS_APART_SLACK;
        if ((bq.position - ss.centre).length_sq() > reach * reach) continue;
      }
    }
    for (uint32_t j = 0; j < query.part_count; ++j) {
      const t_entry& self = Fresh(index);
      if (!query.parts || query.parts[j] == 0) continue;
      const t_node_box* bo;
      float eo;
      if (j >= self.self.part_count) {
        fetched = t_node_box{};
        if (!PartBox(object, query, j, &fetched)) continue;
        bo = &fetched;
        eo = Extent(fetched);
      } else {
        const t_part& part = Parts(self)[j];
        if (!part.found) continue;
        bo = &part.box;
        eo = part.extent;
      }
      if (i == 0 && j == 0)
        React(m_links.crossman, object, self.infantry, other, o->infantry, *bo, bq, query.velocity, r.velocity);
      // Boxes whose spheres are apart do not touch: the shape test would find an axis between.
      const float reach = (eq + eo) * SLACK_FACTOR + SLACK;
      if ((bq.position - bo->position).length_sq() > reach * reach) continue;
      t_vec3 first_out, second, third;
      if (!m_links.crossman || m_links.crossman->shape_contact(&bq, bo, &first_out, &second, &third) != 0) continue;
      ReportParts(query, j, object, other, r, i, first_out, second, third);
      Touched(index);
      Touched(k);
      ++count;
    }
  }
  return count;
}

bool t_coldet_contacts::UnitBounds(size_t index, const t_colhit& query, t_vec3* lo, t_vec3* hi, float* reach) {
  // The flora test follows the building test: the bounds the building test took serve it while
  // no contact changed the participant since (Touched forgets them).
  t_unit_bounds& kept = m_unit_bounds;
  if (kept.index == index && kept.parts == query.part_count && kept.position == query.position) {
    *lo = kept.lo;
    *hi = kept.hi;
    *reach = kept.reach;
    return kept.finite;
  }
  const t_entry& e = Fresh(index);
  const t_part* parts = Parts(e);
  t_vec3 a = query.position, b = query.position;
  float r2 = 0;
  t_node_box scratch;
  for (uint32_t j = 0; j < query.part_count; ++j) {
    const t_node_box& box = j < e.self.part_count ? parts[j].box : PartBoxKept(index, j, &scratch);
    for (int i = 0; i < 3; ++i) {
      a[i] = std::min(a[i], box.position[i]);
      b[i] = std::max(b[i], box.position[i]);
    }
    r2 = std::max(r2, box.half_extents.length_sq());
    if (!vec3_finite(box.position)) r2 = NAN;
  }
  kept.index = index;
  kept.parts = query.part_count;
  kept.position = query.position;
  kept.lo = *lo = a;
  kept.hi = *hi = b;
  kept.reach = *reach = std::sqrt(r2);
  kept.finite = vec3_finite(a) && vec3_finite(b) && std::isfinite(kept.reach);
  return kept.finite;
}

int32_t t_coldet_contacts::BuildingTest(size_t index, const t_colhit& query) {
  // The unit as a whole first: the buildings service clears most units at once.
  t_vec3 lo, hi;
  float reach = 0;
  if (m_links.buildings && query.part_count > 0 && UnitBounds(index, query, &lo, &hi, &reach) &&
      m_links.buildings->contact_clear(&lo, &hi, reach) == 0)
    return 0;
  return Buildings(
      m_links.buildings, query, m_entries[index].unit,
      [&](uint32_t j, t_node_box* scratch) -> const t_node_box& { return PartBoxKept(index, j, scratch); },
      [&] { Touched(index); });
}

int32_t t_coldet_contacts::FloraTest(size_t index, const t_colhit& query) {
  // The unit as a whole first: where the flora clears it, every part's call would have changed
  // nothing and given the answer the flora names.
  t_vec3 lo, hi;
  float reach = 0;
  int32_t answer = 1;
  if (m_links.floraman && query.part_count > 0 && UnitBounds(index, query, &lo, &hi, &reach) &&
      m_links.floraman->shape_clear(&lo, &hi, reach, &answer) == 0)
    return answer == 0 ? static_cast<int32_t>(query.part_count) : 0;
  return Flora(m_links.floraman, query, m_entries[index].unit,
               [&](uint32_t j, t_node_box* scratch) -> const t_node_box& { return PartBoxKept(index, j, scratch); });
}

const t_node_box& t_coldet_contacts::PartBoxKept(size_t index, uint32_t j, t_node_box* scratch) {
  t_entry& self = Fresh(index);
  if (j < self.self.part_count) return Parts(self)[j].box;
  *scratch = t_node_box{};
  self.unit->get_part_node_info(static_cast<int32_t>(j), scratch);
  return *scratch;
}
