// The building block model: binding, the geometry cache of the block parts, loading a folder of
// buildings, links, bounds, sorting by texture and rotation.
#include "building_model.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "gfx.h"
#include "kernel.h"
#include "log.h"
#include "ui_dialogs.h"

namespace {

// The module's state: one copy per library that links the engine.
struct t_module_state {
  t_buildings_services services;
  int32_t textures[BUILDING_TEXTURES] = {};
  float inset = 0;
  // Indexed by part number. Blocks hold plain pointers to these objects; each is allocated on its
  // own so that growth of the vector does not move it.
  std::vector<std::unique_ptr<t_part_geometry>> geometry;  // one per block part
  // Lets buildings_part answer for the first four parts without a search by name.
  void* parts[4] = {};                                     // block00 .. block03
  // Owned here and freed by FreeLoaded. loaded_names runs parallel to it, entry by entry.
  std::vector<t_building*> loaded;
  std::vector<std::string> loaded_names;
};

// Created on first use, so it does not depend on the order in which globals are initialised.
t_module_state& State() {
  static t_module_state state;
  return state;
}

// building_clear does not touch the render buffers, so they are released separately before the
// building is deleted.
void FreeLoaded() {
  t_module_state& s = State();
  for (t_building* b : s.loaded) {
    building_clear(b);
    building_release_buffers(b);
    delete b;
  }
  s.loaded.clear();
  s.loaded_names.clear();
}

// Copies a part mesh's faces and vertices through read-only locks.
std::unique_ptr<t_part_geometry> CopyGeometry(plat::t_mesh* mesh) {
  // The result is an object even without a mesh or when a lock fails; the part then still takes
  // its place in the cache, so the numbers of later parts do not shift.
  auto g = std::make_unique<t_part_geometry>();
  if (!mesh) return g;
  void* data = nullptr;
  const uint32_t faces = mesh->get_num_faces(), vertices = mesh->get_num_vertices();
  if (mesh->lock_vertex_buffer(plat::LOCK_READ_ONLY, &data) == plat::GFX_OK) {
    g->vertices.resize(vertices);
    // A raw copy: the mesh's vertices must have exactly the layout of t_block_vertex.
    std::memcpy(static_cast<void*>(g->vertices.data()), data, size_t{vertices} * sizeof(t_block_vertex));
    g->vertex_count = vertices;
    mesh->unlock_vertex_buffer();
  }
  if (mesh->lock_index_buffer(plat::LOCK_READ_ONLY, &data) == plat::GFX_OK) {
    g->indices.resize(size_t{faces} * 3);
    // Six bytes a face: three 16-bit indices.
    std::memcpy(g->indices.data(), data, size_t{faces} * 6);
    // Each count is set only after its own buffer was copied, so it describes the data that is
    // there.
    g->face_count = faces;
    mesh->unlock_index_buffer();
  }
  return g;
}

// Without the service no part is found, and callers treat that like an unknown name.
void* FindPart(const std::string& name) {
  const t_block_services& blocks = State().services.blocks;
  return blocks.find_part ? blocks.find_part(name) : nullptr;
}

t_building_block* LastBlock(const t_building* b) {
  t_building_block* last = b->blocks;
  while (last && last->next) last = last->next;
  return last;
}

bool HasLinkTo(const t_building_block* block, uint32_t number) {
  for (const t_block_link* l = block->links; l; l = l->next)
    if (l->neighbour == number) return true;
  return false;
}

// The half-open snapping windows: (low, high] snaps to value.
struct t_snap_window {
  float low, high, value;
};
// Each window reaches 0.00001 to either side of its value, and the windows do not overlap, so the
// order of the table does not matter.
constexpr t_snap_window SNAP_WINDOWS[] = {
    {-0.00001f, 0.00001f, 0.0f},         {1.5707864f, 1.5708064f, 1.5707964f}, {3.1415830f, 3.1416030f, 3.141593f},
    {4.7123790f, 4.7123990f, 4.712389f}, {6.2831755f, 6.2831955f, 6.2831855f},
};

constexpr float TWO_PI = 6.2831855f;

}  // namespace

const char* block_type_name(uint32_t type) {
  static const char* const NAMES[] = {"ceiling", "overlap", "base", "wall1", "wall2", "wall3", "wall4", "other"};
  // The order of the names is the numbering of the types; a number beyond them gives an empty
  // string.
  return type < std::size(NAMES) ? NAMES[type] : "";
}

void buildings_init(const t_buildings_services& services) {
  t_module_state& s = State();
  // Loaded blocks point into the geometry cache, so they go before the cache is emptied and the
  // services are replaced.
  FreeLoaded();
  s.services = services;
  // The array must have BUILDING_TEXTURES entries. Without one the numbers held before stay.
  if (services.textures) std::copy(services.textures, services.textures + BUILDING_TEXTURES, s.textures);
  s.inset = services.blocks.texture_inset;
  s.geometry.clear();
  std::fill(std::begin(s.parts), std::end(s.parts), nullptr);
  // Parts are taken until the first missing name, so they must be numbered without gaps: with
  // block00, block01 and block03 the cache holds two. The cached count is also the limit for part
  // numbers in building files.
  for (uint32_t n = 0; n <= BUILDING_MAX_BLOCKS; ++n) {
    void* part = FindPart(block_part_name(n));
    if (!part) break;
    if (n < 4) s.parts[n] = part;
    s.geometry.push_back(CopyGeometry(buildings_part_mesh(part)));
  }
}

// Buildings first, because their blocks point to the cached geometry. The services stay bound.
void buildings_free() {
  FreeLoaded();
  State().geometry.clear();
}

// The buildings loaded before are freed; the part cache of buildings_init stays.
bool buildings_load_folder(const std::string& folder) {
  FreeLoaded();
  t_module_state& s = State();
  for (const plat::t_find_entry& entry : plat::find_files(folder, "*.bld")) {
    if (entry.is_folder) continue;
    auto* b = new t_building();
    // Stored before it is read, so that FreeLoaded also frees it when the read fails.
    s.loaded.push_back(b);
    s.loaded_names.push_back(entry.name);
    const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
    // One unreadable file drops the whole folder. A refused file stays in the list as an empty
    // building, and its name keeps its place beside it.
    if (building_read_file(path, b) == t_building_read::UNREADABLE) {
      FreeLoaded();
      return false;
    }
  }
  return true;
}

const std::vector<t_building*>& buildings_loaded() { return State().loaded; }
const std::vector<std::string>& buildings_loaded_names() { return State().loaded_names; }
float buildings_texture_inset() { return State().inset; }

// False when the service is missing, with the name left untouched.
bool buildings_part_name(void* part, std::string* name) {
  const t_block_services& blocks = State().services.blocks;
  return blocks.part_name && blocks.part_name(part, name);
}

plat::t_mesh* buildings_part_mesh(void* part) {
  const t_block_services& blocks = State().services.blocks;
  return blocks.part_mesh && part ? blocks.part_mesh(part) : nullptr;
}
uint32_t buildings_part_count() { return static_cast<uint32_t>(State().geometry.size()); }

// The cache keeps ownership; a number beyond it gives null.
const t_part_geometry* buildings_part_geometry(uint32_t n) {
  const t_module_state& s = State();
  return n < s.geometry.size() ? s.geometry[n].get() : nullptr;
}

void* buildings_part(uint32_t n) {
  if (n < 4 && State().parts[n]) return State().parts[n];
  return FindPart(block_part_name(n));
}

// At least two digits: 7 gives "block07", 12 gives "block12" and 123 gives "block123".
std::string block_part_name(uint32_t n) {
  std::string name = "block";
  if (n < 10) name.push_back('0');
  return name.append(std::to_string(n));
}

int32_t block_part_number(const std::string& name) {
  // The number starts at the sixth character. The first five are not compared and text after the
  // digits is ignored, so "block07a" also gives 7; a caller that needs the exact name must compare
  // it with block_part_name.
  if (name.size() <= 5) return -1;
  int64_t n = 0;
  size_t at = 5;
  if (!(name[at] >= '0' && name[at] <= '9')) return -1;
  // Held at INT32_MAX after each digit, so a long run of digits cannot overflow.
  for (; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at)
    n = std::min<int64_t>(n * 10 + (name[at] - '0'), INT32_MAX);
  return static_cast<int32_t>(n);
}

// Gives -1 for a null block as well as for a part without a name or number.
int32_t block_part_number(const t_building_block* block) {
  std::string name;
  if (!block || !buildings_part_name(block->part, &name)) return -1;
  return block_part_number(name);
}

bool block_set_part(t_building_block* block, uint32_t n) {
  const t_block_services& blocks = State().services.blocks;
  void* part = buildings_part(n);
  float box[6] = {};
  // Everything that can fail is done before the first write, so a failed call leaves the block as
  // it was.
  if (!part || !blocks.part_box || !blocks.part_box(part, box)) return false;
  block->part = part;
  block->part_min = t_vec3(box[0], box[1], box[2]);
  block->part_max = t_vec3(box[3], box[4], box[5]);
  // Null when the part can be found by name but its number lies beyond the cache.
  block->geometry = buildings_part_geometry(n);
  return true;
}

// Frees the blocks with their links and resets the counts. Render buffers, origin, bounds and kind
// are not touched.
void building_clear(t_building* b) {
  t_building_block* block = b->blocks;
  while (block) {
    t_building_block* next = block->next;
    clear_block_links(block);
    delete block;
    block = next;
  }
  b->blocks = nullptr;
  b->block_count = 0;
  b->texture_count = 0;
  b->draw_ranges.clear();
}

void building_release_buffers(t_building* b) {
  if (b->index_buffer) b->index_buffer->release();
  if (b->vertex_buffer) b->vertex_buffer->release();
  // Cleared after the release, so a second call releases nothing twice.
  b->index_buffer = nullptr;
  b->vertex_buffer = nullptr;
  b->vertex_total = b->face_total = 0;
}

// Searches by the number stored in the block, which links refer to. block_at goes by place in the
// list; the two differ once a block has been removed, since numbers are not closed up.
t_building_block* find_block(const t_building* b, uint32_t index) {
  for (t_building_block* block = b->blocks; block; block = block->next)
    if (block->index == index) return block;
  return nullptr;
}

t_building_block* block_at(const t_building* b, uint32_t position) {
  if (position >= b->block_count) return nullptr;
  t_building_block* block = b->blocks;
  for (uint32_t i = 0; block && i < position; ++i) block = block->next;
  return block;
}

// A block that is not in the list gives block_count, which no real place can equal; destroy_block
// tests for that.
uint32_t block_position(const t_building* b, const t_building_block* block) {
  uint32_t i = 0;
  for (const t_building_block* at = b->blocks; at; at = at->next, ++i)
    if (at == block) return i;
  return b->block_count;
}

void link_blocks(t_building*, t_building_block* a, uint32_t a_number, t_building_block* other, uint32_t other_number,
                 float other_side, float a_side) {
  // Only the side of other is tested. If it already links to a nothing is added, so the same pair
  // can be offered from both ends without doubling its links.
  if (!a || !other || HasLinkTo(other, a_number)) return;
  append_block_link(other, a_number, other_side);
  append_block_link(a, other_number, a_side);
}

// A link that exists is changed on the side of a alone. A missing one is made on both sides with
// the same value, provided the other block exists.
void set_link(t_building* b, uint32_t a, uint32_t other, float inflexibility) {
  t_building_block* block = find_block(b, a);
  if (!block) return;
  for (t_block_link* l = block->links; l; l = l->next)
    if (l->neighbour == other) {
      l->inflexibility = inflexibility;
      return;
    }
  link_blocks(b, block, a, find_block(b, other), other, inflexibility, inflexibility);
}

void append_block_link(t_building_block* block, uint32_t neighbour, float inflexibility) {
  auto* link = new t_block_link{inflexibility, neighbour, nullptr};
  // Appends at the tail so that links keep the order in which they were read, which is also the
  // order they are written in.
  t_block_link** tail = &block->links;
  while (*tail) tail = &(*tail)->next;
  *tail = link;
  ++block->neighbour_count;
}

// Frees this block's own list only; links that neighbours hold to it remain.
void clear_block_links(t_building_block* block) {
  t_block_link* link = block->links;
  while (link) {
    t_block_link* next = link->next;
    delete link;
    link = next;
  }
  block->links = nullptr;
  block->neighbour_count = 0;
  block->loaded_neighbour_count = 0;
}

void clear_all_links(t_building* b) {
  for (t_building_block* block = b->blocks; block; block = block->next) clear_block_links(block);
}

namespace {
t_box BlockBox(const t_building_block* block) {
  t_box box;
  const t_vec3 grow(0.01f, 0.01f, 0.01f);
  box.set_corners(block->position + block->part_min, block->position + block->part_max);
  // Grown by 0.01 on every side, so blocks that merely touch overlap. Two aligned blocks are still
  // joined across a gap just under 0.02.
  box.half_extents += grow;
  matrix_rotation_yaw_pitch_roll(&box.orientation, block->yaw, block->pitch, block->roll);
  return box;
}
}  // namespace

void auto_link_block(t_building* b, t_building_block* block, uint32_t number) {
  const t_block_services& blocks = State().services.blocks;
  if (!blocks.boxes_overlap || !block) return;
  const t_box own = BlockBox(block);
  for (t_building_block* other = b->blocks; other; other = other->next) {
    if (other == block) continue;
    const t_box box = BlockBox(other);
    // An inflexibility of 0.5 makes an ordinary link; the destruction code treats exactly 1.0 as a
    // rigid tie.
    if (blocks.boxes_overlap(own, box)) link_blocks(b, block, number, other, other->index, 0.5f, 0.5f);
  }
}

// Replaces all links, including rigid ones, by links of 0.5 between blocks that touch. The numbers
// are assigned in a pass of their own because linking reads the index of the other block, which
// may come later in the list.
void relink_all(t_building* b) {
  clear_all_links(b);
  uint32_t i = 0;
  for (t_building_block* block = b->blocks; block; block = block->next) block->index = i++;
  for (t_building_block* block = b->blocks; block; block = block->next) auto_link_block(b, block, block->index);
}

t_building_block* add_block_copy(t_building* b, const t_building_block* source, bool after_highest, bool link) {
  // The block count is a free number only while the blocks are numbered 0 to count - 1, as during
  // a load.
  uint32_t number = b->block_count;
  // Takes one above the highest number in use: 0, 2 and 5 give 6, where the count of 3 could
  // collide after removals. An empty building gives 0.
  if (after_highest) {
    number = 0;
    bool any = false;
    for (const t_building_block* block = b->blocks; block; block = block->next) {
      number = any ? std::max(number, block->index) : block->index;
      any = true;
    }
    if (any) ++number;
  }
  // The source may belong to another building or to none. Its links are not copied, and its own
  // number is not used.
  auto* block = new t_building_block();
  block->yaw = source->yaw;
  block->pitch = source->pitch;
  block->roll = source->roll;
  block->position = source->position;
  block->part_min = source->part_min;
  block->part_max = source->part_max;
  block->texture = source->texture;
  block->tu = source->tu;
  block->tv = source->tv;
  block->mirror_flags = source->mirror_flags;
  block->colour = source->colour;
  block->type = source->type;
  block->part = source->part;
  block->geometry = source->geometry;
  block->shade_in_engine = source->shade_in_engine;
  block->index = number;
  if (t_building_block* last = LastBlock(b))
    last->next = block;
  else
    b->blocks = block;
  ++b->block_count;
  if (link) auto_link_block(b, block, number);
  // Runs over all blocks at each addition, so the bounds are right when the function returns.
  update_bounds(b);
  return block;
}

t_building_block* remove_block(t_building* b, t_building_block* block, bool unlink) {
  if (!block) return nullptr;
  if (unlink) {
    for (const t_block_link* l = block->links; l; l = l->next) {
      t_building_block* neighbour = find_block(b, l->neighbour);
      if (!neighbour) break;
      if (neighbour == block) continue;  // a link to itself has no other side
      if (neighbour->neighbour_count) --neighbour->neighbour_count;
      // Cuts the first link back to this block out of the neighbour's list.
      for (t_block_link** at = &neighbour->links; *at; at = &(*at)->next)
        if ((*at)->neighbour == block->index) {
          t_block_link* gone = *at;
          *at = gone->next;
          delete gone;
          break;
        }
    }
  }
  clear_block_links(block);
  t_building_block* before = nullptr;
  for (t_building_block* at = b->blocks; at && at != block; at = at->next) before = at;
  if (before)
    before->next = block->next;
  else if (b->blocks == block)
    b->blocks = block->next;
  else
    return b->blocks;  // not in this building: nothing to remove
  // The numbers of the other blocks stay, since their links refer to them; a gap remains in the
  // numbering.
  delete block;
  if (b->block_count) --b->block_count;
  // The result is the block before the removed one, or the new first block, or null when the
  // building is now empty.
  if (!b->blocks) return nullptr;
  return before ? before : b->blocks;
}

// Returns the angle unchanged outside the windows. It does not wrap: a value near -1.5707964 stays
// negative.
float snap_angle(float angle) {
  for (const t_snap_window& w : SNAP_WINDOWS)
    if (angle > w.low && angle <= w.high) return w.value;
  return angle;
}

void snap_block_angles(t_building*, t_building_block* block) {
  block->yaw = snap_angle(block->yaw);
  block->pitch = snap_angle(block->pitch);
  block->roll = snap_angle(block->roll);
}

t_vec3 rotate_by_angles(const t_vec3& v, float yaw, float pitch, float roll) {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, yaw, pitch, roll);
  return vec3_transform_coord(v, m);
}

t_matrix block_matrix(const t_building_block* block) {
  t_matrix rotation, translation;
  matrix_rotation_yaw_pitch_roll(&rotation, block->yaw, block->pitch, block->roll);
  matrix_translation(&translation, block->position.x, block->position.y, block->position.z);
  // Vectors are rows here, so the left matrix acts first: the block turns about its own origin and
  // is then moved to its position.
  return rotation * translation;
}

void update_bounds(t_building* b) {
  // The limits start reversed, so the first corner replaces them. An emping building keeps them as
  // they are, with the minimum above the maximum.
  t_vec3 lo(66666.0f, 66666.0f, 66666.0f), hi(-66666.0f, -66666.0f, -66666.0f);
  for (const t_building_block* block = b->blocks; block; block = block->next) {
    const t_vec3 p0 = block->part_min, p1 = block->part_max;
    const t_vec3 corners[5] = {p0, p1, {p1.x, p0.y, p0.z}, {p0.x, p0.y, p1.z}, {p0.x, p1.y, p1.z}};
    t_matrix m;
    matrix_rotation_yaw_pitch_roll(&m, block->yaw, block->pitch, block->roll);
    for (const t_vec3& c : corners) {
      // Same order as block_matrix: turn first, then move.
      const t_vec3 p = vec3_transform_coord(c, m) + block->position;
      for (int i = 0; i < 3; ++i) {
        if (p[i] < lo[i]) lo[i] = p[i];
        if (p[i] > hi[i]) hi[i] = p[i];
      }
    }
  }
  b->bounds_min = lo;
  b->bounds_max = hi;
}

void rotate_building(t_building* b, float angle) {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, angle, 0, 0);
  for (t_building_block* block = b->blocks; block; block = block->next) {
    block->yaw += angle;
    // The position turns about the origin of the building's coordinates, by the same angle as the
    // block itself, so blocks keep their places relative to each other.
    block->position = vec3_transform_coord(block->position, m);
    // One step of a full turn is enough for an angle smaller than that. A yaw of 4.712389 turned
    // by 3.141593 gives 7.853982, which wraps to about 1.5707965 and is then snapped to 1.5707964.
    if (block->yaw >= TWO_PI)
      block->yaw -= TWO_PI;
    else if (block->yaw < 0)
      block->yaw += TWO_PI;
    snap_block_angles(b, block);
  }
  update_bounds(b);
}

// Builds a sorted copy in a temporary building, translates the links to the new numbers and then
// moves the copy into b.
bool BuildingSortByTexture(t_building* b) {
  uint32_t i = 0;
  // Each index becomes the place in the list. Links are not altered here, so they must already
  // name places for the translation below to be right.
  for (t_building_block* block = b->blocks; block; block = block->next) block->index = i++;
  t_building sorted;
  std::vector<uint32_t> old_of_new;  // new position -> old number
  uint32_t highest = 0;
  bool any = false;
  // One pass for each texture keeps the old order among blocks that share it. A block with a
  // texture number outside the range is not copied and is found by the check below.
  for (uint32_t t = 0; t < BUILDING_TEXTURES; ++t)
    for (const t_building_block* block = b->blocks; block; block = block->next) {
      if (block->texture != t) continue;
      add_block_copy(&sorted, block, true, false);
      old_of_new.push_back(block->index);
      highest = t;
      any = true;
    }
  // One above the highest texture in use, not the number of different ones: textures 0 and 3 give
  // 4.
  sorted.texture_count = any ? highest + 1 : 0;
  sorted.draw_ranges.assign(sorted.texture_count, t_draw_range{});
  for (uint32_t t = 0; t < sorted.texture_count && t < b->draw_ranges.size(); ++t)
    sorted.draw_ranges[t] = b->draw_ranges[t];
  sorted.origin = b->origin;
  sorted.bounds_min = b->bounds_min;
  sorted.bounds_max = b->bounds_max;
  // old number -> new position
  std::vector<uint32_t> new_of_old(b->block_count, UINT32_MAX);
  // Inverts the table. Blocks with textures 2, 0, 1 are copied in the order 1, 2, 0, so old block
  // 0 becomes 2, 1 becomes 0 and 2 becomes 1.
  for (uint32_t k = 0; k < old_of_new.size(); ++k) new_of_old[old_of_new[k]] = k;
  for (uint32_t j = 0; j < b->block_count; ++j)
    if (new_of_old[j] == UINT32_MAX) {
      plat::message_box(nullptr, "Block number " + std::to_string(j) + " wasn't found in building",
                        "BuildingSortByTexture() error!", plat::MB_OK | plat::MB_ICONERROR);
      // On failure b keeps its blocks and links; only the indices were renumbered.
      building_clear(&sorted);
      return false;
    }
  t_building_block* copy = sorted.blocks;
  for (uint32_t k = 0; copy; copy = copy->next, ++k) {
    // Reads the links from the original, because add_block_copy left the copies without any.
    const t_building_block* old = find_block(b, old_of_new[k]);
    for (const t_block_link* l = old->links; l; l = l->next) {
      // A link to a number no block had keeps its number.
      const uint32_t to = l->neighbour < new_of_old.size() ? new_of_old[l->neighbour] : l->neighbour;
      append_block_link(copy, to, l->inflexibility);
    }
    copy->neighbour_count = old->neighbour_count;
  }
  const uint32_t kind = b->kind;
  // Frees the original blocks, so pointers to them become invalid. It must come after the links
  // have been read from them.
  building_clear(b);
  b->blocks = sorted.blocks;
  b->block_count = sorted.block_count;
  b->texture_count = sorted.texture_count;
  b->draw_ranges = std::move(sorted.draw_ranges);
  b->origin = sorted.origin;
  b->bounds_min = sorted.bounds_min;
  b->bounds_max = sorted.bounds_max;
  b->kind = kind;
  // The blocks now belong to b, so the temporary building must let go of them.
  sorted.blocks = nullptr;
  return true;
}
