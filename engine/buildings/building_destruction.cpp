// Destroying a block: everything tied rigidly to it falls with it, and so does every block above
// it that nothing else holds, transitively. The wall blocks around the hole receive fragment
// blocks (broken edges) tied rigidly to them and are darkened.
//
// The debris, particle and ruins services that a destruction could feed are never supplied in
// this system, so it has no hooks for them.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "building_model.h"

namespace {

constexpr uint32_t NO_SLOT = 0xFFFF;
constexpr uint32_t FRAGMENT_COLOUR = 0x50505050;
constexpr uint32_t DARKENED = 0xA0A0A0A0;
constexpr float SAME = 0.00001f;
enum { SLOT_BELOW, SLOT_ABOVE, SLOT_FIRST_SIDE, SLOT_SECOND_SIDE, SLOT_COUNT };

// A removed wall block and the numbers of its neighbours on its four sides.
struct t_broken_wall {
  t_building_block block;
  uint32_t slots[SLOT_COUNT] = {NO_SLOT, NO_SLOT, NO_SLOT, NO_SLOT};
};

// The state of one destruction.
struct t_destruction {
  t_building* building = nullptr;
  std::vector<uint32_t> path;                      // the blocks whose removal is in progress
  std::unordered_map<uint32_t, uint32_t> on_path;  // how often each number is on the path
  std::vector<t_broken_wall> walls;
};

bool OnPath(const t_destruction& d, uint32_t number) {
  const auto it = d.on_path.find(number);
  return it != d.on_path.end() && it->second > 0;
}
void PushPath(t_destruction& d, uint32_t number) {
  d.path.push_back(number);
  ++d.on_path[number];
}
void PopPath(t_destruction& d) {
  --d.on_path[d.path.back()];
  d.path.pop_back();
}

bool Same(float a, float b) { return std::fabs(a - b) <= SAME; }

void RecordWallNeighbours(t_destruction& d, const t_building_block* wall) {
  t_broken_wall w;
  w.block = *wall;
  w.block.tu = w.block.tv = 0;
  w.block.mirror_flags = 0;
  w.block.links = nullptr;
  w.block.next = nullptr;
  w.block.neighbour_count = SLOT_COUNT;
  for (const t_block_link* l = wall->links; l; l = l->next) {
    const t_building_block* s = find_block(d.building, l->neighbour);
    if (!s) continue;
    const float turn = std::fabs(s->yaw - wall->yaw);
    const bool same_wall = s->pitch == wall->pitch && s->roll == wall->roll &&
                           (s->yaw == wall->yaw || (turn >= 3.141583f && turn <= 3.141603f) || s->yaw + wall->yaw == 0);
    if (!same_wall || !block_type_is_wall(s->type)) continue;
    const t_vec3 p = s->position, v = wall->position;
    if (Same(p.x, v.x) && p.y < v.y) w.slots[SLOT_BELOW] = l->neighbour;
    if (Same(p.x, v.x) && p.y > v.y) w.slots[SLOT_ABOVE] = l->neighbour;
    if (s->yaw == 1.5707964f || s->yaw == 4.712389f) {
      if (Same(p.y, v.y) && Same(p.x, v.x) && p.z > v.z) w.slots[SLOT_FIRST_SIDE] = l->neighbour;
      if (Same(p.y, v.y) && Same(p.x, v.x) && p.z < v.z) w.slots[SLOT_SECOND_SIDE] = l->neighbour;
    } else if (s->yaw == 0.0f || s->yaw == MATH_PI_SIX_PLACES) {
      if (Same(p.y, v.y) && p.x < v.x) w.slots[SLOT_FIRST_SIDE] = l->neighbour;
      if (Same(p.y, v.y) && p.x > v.x) w.slots[SLOT_SECOND_SIDE] = l->neighbour;
    }
  }
  d.walls.push_back(w);
}

// True when P, linked from X, falls with X.
bool Falls(const t_destruction& d, const t_building_block* x, const t_block_link* link, const t_building_block* p) {
  if (OnPath(d, p->index)) return false;
  if (link->inflexibility == 1.0f) return true;
  if (!(p->position.y > x->position.y)) return false;
  for (const t_block_link* l = p->links; l; l = l->next) {
    const t_building_block* r = find_block(d.building, l->neighbour);
    if (r && r != x && r->position.x == p->position.x && r->position.z == p->position.z &&
        r->position.y < p->position.y)
      return false;  // it rests on another block
  }
  return true;
}

// Removes what hangs on the block. Each removal changes the links, so a block's links are read
// again from the first after every block that fell. Frames are kept on a stack of their own in
// the order a recursion would visit them: a rigid chain of any length is walked without
// growing the call stack.
void CollapseFrom(t_destruction& d, t_building_block* root) {
  struct t_frame {
    t_building_block* block;
    t_block_link* next_link;
  };
  std::vector<t_frame> stack{{root, root->links}};
  while (!stack.empty()) {
    t_frame& frame = stack.back();
    if (!frame.next_link) {
      t_building_block* done = frame.block;
      stack.pop_back();
      if (stack.empty()) break;
      PopPath(d);
      remove_block(d.building, done, true);
      stack.back().next_link = stack.back().block->links;
      continue;
    }
    const t_block_link* link = frame.next_link;
    t_building_block* p = OnPath(d, link->neighbour) ? nullptr : find_block(d.building, link->neighbour);
    if (!p || !Falls(d, frame.block, link, p)) {
      frame.next_link = frame.next_link->next;
      continue;
    }
    if (block_type_is_wall(p->type)) RecordWallNeighbours(d, p);
    PushPath(d, p->index);
    stack.push_back({p, p->links});
  }
}

// The fragment of side part k made from the broken wall.
t_building_block* AddFragment(t_building* b, t_broken_wall& w, uint32_t k) {
  if (k > 3 || !block_set_part(&w.block, k)) return nullptr;
  if (w.block.yaw == MATH_PI_SIX_PLACES) w.block.yaw = 0;
  if (w.block.yaw == 4.712389f) w.block.yaw = 1.5707964f;
  w.block.colour = FRAGMENT_COLOUR;
  return add_block_copy(b, &w.block, true, false);
}

}  // namespace

void destroy_block(t_building* b, t_building_block* block, plat::t_device* device, float, bool) {
  if (!b || !block || block_position(b, block) == b->block_count) return;
  t_destruction d;
  d.building = b;
  PushPath(d, block->index);
  CollapseFrom(d, block);
  if (block_type_is_wall(block->type)) RecordWallNeighbours(d, block);
  remove_block(b, block, true);
  for (t_broken_wall& w : d.walls)
    for (uint32_t& slot : w.slots)
      if (slot != NO_SLOT && !find_block(b, slot)) slot = NO_SLOT;
  const float inset = buildings_texture_inset();
  // The atlas quadrant of each wall type, and the fragment part of each side.
  static const float QUADRANT[4][2] = {{0, 0}, {0.25f, 0}, {0, 0.5f}, {0.25f, 0.5f}};
  static const uint32_t SIDE_PART[SLOT_COUNT] = {3, 1, 0, 2};
  for (t_broken_wall& w : d.walls) {
    if (!block_type_is_wall(w.block.type)) continue;
    const float du = QUADRANT[w.block.type - BLOCK_WALL1][0], dv = QUADRANT[w.block.type - BLOCK_WALL1][1];
    w.block.tv = inset + dv;
    for (int s = 0; s < SLOT_COUNT; ++s) {
      t_building_block* n = w.slots[s] == NO_SLOT ? nullptr : find_block(b, w.slots[s]);
      if (!n) continue;
      w.block.tu = inset + du + (s == SLOT_BELOW || s == SLOT_ABOVE ? 0.125f : 0.0f);
      t_building_block* fragment = AddFragment(b, w, SIDE_PART[s]);
      if (!fragment) continue;
      fragment->type = BLOCK_OTHER;
      set_link(b, n->index, fragment->index, 1.0f);
      n->colour = DARKENED;
    }
  }
  update_bounds(b);
  build_render_buffers(b, device);
}
