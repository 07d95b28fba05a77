// The building block model: buildings assembled from blocks of one shared mesh (parts block00,
// block01, ...), each block placed with three angles and a position, textured from one of five
// building textures through an offset into a texture atlas, and tied to its neighbours by links
// that carry an inflexibility (1.0: rigid, the two fall together).
//
// A plain module of free functions over records. Its state (the bound services, the geometry of
// the block parts, the loaded buildings, the destruction state) lives in module-level variables:
// every library that links the engine has its own copy ("one instance per loaded library").
//
// Files of the module and their jobs:
//   building_model.cpp          binding, the geometry cache, folders, links, bounds, sorting, rotation
//   building_render_buffers.cpp the vertex and index buffers that draw a building, one range per texture
//   building_files.cpp          .bld files and building text files, and the check that repairs a building
//   building_destruction.cpp    destroying a block with what hangs on it, and wall fragments
//
// Ownership: a t_building owns its blocks and their links (heap records of singly linked lists,
// freed by building_clear or remove_block) and its device buffers (released by
// building_release_buffers). Numbers that name blocks (`index`, link `neighbour`) are block
// numbers, not list positions; the two agree after relink_all or BuildingSortByTexture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "t_math.h"

class h_object;
namespace plat {
class t_device;
class t_index_buffer;
class t_vertex_buffer;
class t_mesh;
}  // namespace plat

// Block types (low 16 bits of a block's type word).
enum t_block_type : uint32_t {
  BLOCK_CEILING = 0,
  BLOCK_OVERLAP = 1,
  BLOCK_BASE = 2,
  BLOCK_WALL1 = 3,
  BLOCK_WALL2 = 4,
  BLOCK_WALL3 = 5,
  BLOCK_WALL4 = 6,
  BLOCK_OTHER = 7,
};
inline bool block_type_is_wall(uint32_t type) { return type >= BLOCK_WALL1 && type <= BLOCK_WALL4; }
// The name the buildings editor shows for a type ("ceiling" .. "other"); empty for others.
const char* block_type_name(uint32_t type);

enum : uint32_t {
  BLOCK_MIRROR_U = 0x100,    // mirror the tile horizontally
  BLOCK_MIRROR_V = 0x10000,  // mirror the tile vertically
  BLOCK_COLOUR_LOADED = 0xFFFFFFFFu,
  BUILDING_TEXTURES = 5,  // texture numbers 0..4
  BUILDING_MAX_BLOCKS = 65535,
};

// One vertex of a block part and of a building's vertex buffer (36 bytes).
struct t_block_vertex {
  t_vec3 position;
  t_vec3 normal;
  uint32_t colour = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(t_block_vertex) == 36);

// The cached geometry of one block part.
struct t_part_geometry {
  uint32_t vertex_count = 0;
  std::vector<t_block_vertex> vertices;
  uint32_t face_count = 0;
  std::vector<uint16_t> indices;  // three per face
};

struct t_block_link {
  float inflexibility = 0;  // 1.0: rigid
  uint32_t neighbour = 0;   // the neighbour's `index`
  t_block_link* next = nullptr;
};

struct t_building_block {
  float yaw = 0, pitch = 0, roll = 0;  // radians, D3DX yaw-pitch-roll order
  t_vec3 position;                     // the part's origin in building space
  t_vec3 part_min, part_max;           // the part's box in part space
  uint32_t index = 0;                  // block number
  uint32_t texture = 0;                // 0..4
  uint32_t neighbour_count = 0;
  uint32_t loaded_neighbour_count = 0;
  float tu = 0, tv = 0;  // the tile's offset in the atlas
  uint32_t mirror_flags = 0;
  uint32_t colour = 0;                        // ARGB of the block's vertices
  uint32_t type = 0;                          // t_block_type
  void* part = nullptr;                       // the part of the blocks mesh
  const t_part_geometry* geometry = nullptr;  // the cached geometry of that part (may be null)
  t_block_link* links = nullptr;
  t_building_block* next = nullptr;
  uint32_t shade_in_engine = 0;  // 0 or 1
};

// One indexed draw of all blocks of one texture.
struct t_draw_range {
  uint32_t first_index = 0;
  uint32_t face_count = 0;
  uint32_t first_vertex = 0;
  uint32_t vertex_count = 0;
};

struct t_building {
  uint32_t block_count = 0;
  t_vec3 origin;  // world position; only the optional services of the destruction read it
  t_vec3 bounds_min, bounds_max;
  uint32_t texture_count = 0;  // entries of draw_ranges
  uint32_t kind = 0;           // 9 and 10 enable debris effects
  std::vector<t_draw_range> draw_ranges;
  t_building_block* blocks = nullptr;
  plat::t_index_buffer* index_buffer = nullptr;
  plat::t_vertex_buffer* vertex_buffer = nullptr;
  uint32_t vertex_total = 0, face_total = 0;
};

// What the model asks of the mesh, shape and environment services about the blocks mesh. The
// engine stands below interfaces/, so it names the calls it makes rather than the services: the
// library that binds the model fills them from its services (`block_services` of
// interfaces/render/t_block_services.h). An empty call is a service not given.
struct t_block_services {
  // The blocks mesh's part of that name, or null.
  std::function<void*(const std::string& name)> find_part;
  // The part's box in the mesh frame (min x, y, z then max x, y, z); false for an unknown part.
  std::function<bool(void* part, float* box)> part_box;
  // The part's name; false for an unknown part.
  std::function<bool(void* part, std::string* name)> part_name;
  // The part's mesh, the part loaded first when it has none yet; null when there is none.
  std::function<plat::t_mesh*(void* part)> part_mesh;
  // Whether two oriented boxes overlap or touch (auto_link_block).
  std::function<bool(const t_box& a, const t_box& b)> boxes_overlap;
  float texture_inset = 0;  // the environment's inset of the atlas tiles
};

// What buildings_init binds. Services the model only keeps are plain objects; 0 and null are
// "not given".
struct t_buildings_services {
  void* reserved = nullptr;
  t_block_services blocks;  // read
  h_object* effman = nullptr;
  h_object* texman = nullptr;
  h_object* camera = nullptr;
  const int32_t* textures = nullptr;  // five building texture handles, copied when given
  int32_t detail_texture = 0;
  h_object* effect = nullptr;     // the effect "buildings"
  uintptr_t technique = 0;        // its technique "simple"
  h_object* particles = nullptr;  // optional services of the destruction; none is supplied
  h_object* debris = nullptr;
  h_object* ruins = nullptr;
};

// ---- the module ---------------------------------------------------------------------------
// Binds the module and builds the geometry cache of the block parts.
void buildings_init(const t_buildings_services& services);
// Frees the loaded buildings, the geometry cache and the destruction state.
void buildings_free();
// Loads every "*.bld" of the folder (sorted by name) into the loaded-building list. A file that
// is refused keeps its place as an empty building; false only when a file cannot be opened.
bool buildings_load_folder(const std::string& folder);
// The loaded buildings and the names of their files, in loading order.
const std::vector<t_building*>& buildings_loaded();
const std::vector<std::string>& buildings_loaded_names();

// The module's bound values.
float buildings_texture_inset();
// The part's name through the bound services; false when unknown or none are bound.
bool buildings_part_name(void* part, std::string* name);
// The part's mesh (the part loaded first when it has none yet); null when there is none.
plat::t_mesh* buildings_part_mesh(void* part);
// The number of consecutive parts block00, block01, ... of the blocks mesh.
uint32_t buildings_part_count();
// The cached geometry of part n, or null.
const t_part_geometry* buildings_part_geometry(uint32_t n);
// The handle of part n (0..3 are kept for wall fragments; others are looked up), or null.
void* buildings_part(uint32_t n);
// "block" + two or more digits: block00, block09, block10, block123.
std::string block_part_name(uint32_t n);
// The number after the first five characters of a part's name (block07 -> 7); -1 when none.
int32_t block_part_number(const std::string& name);
// The part number of a block, from its part's name; -1 when the part has no name.
int32_t block_part_number(const t_building_block* block);
// Sets a block's part, its box and its cached geometry from part number n. False when the mesh
// has no such part (the block is unchanged).
bool block_set_part(t_building_block* block, uint32_t n);

// ---- blocks and links ---------------------------------------------------------------------
// Frees all blocks, links and draw ranges; the buffers stay.
void building_clear(t_building* b);
// Releases the index and vertex buffers and zeroes the totals.
void building_release_buffers(t_building* b);
t_building_block* find_block(const t_building* b, uint32_t index);
t_building_block* block_at(const t_building* b, uint32_t position);
// The block's list position; block_count when it is not in the list.
uint32_t block_position(const t_building* b, const t_building_block* block);
void link_blocks(t_building* b, t_building_block* a, uint32_t a_number, t_building_block* other, uint32_t other_number,
                 float other_side, float a_side);
void set_link(t_building* b, uint32_t a, uint32_t other, float inflexibility);
// Appends a link to the end of the block's list; neighbour_count grows by one.
void append_block_link(t_building_block* block, uint32_t neighbour, float inflexibility);
void clear_block_links(t_building_block* block);
void clear_all_links(t_building* b);
void auto_link_block(t_building* b, t_building_block* block, uint32_t number);
void relink_all(t_building* b);
t_building_block* add_block_copy(t_building* b, const t_building_block* source, bool after_highest, bool link);
// Deletes the block; returns the block before it (or the new head), null when none is left.
t_building_block* remove_block(t_building* b, t_building_block* block, bool unlink);
void snap_block_angles(t_building* b, t_building_block* block);
// The one angle rule of snap_block_angles.
float snap_angle(float angle);
void update_bounds(t_building* b);
void rotate_building(t_building* b, float angle);
// Reorders the blocks by texture and renumbers them (links follow). False, with the building
// unchanged, when a block has a texture number outside 0..4.
bool BuildingSortByTexture(t_building* b);
t_vec3 rotate_by_angles(const t_vec3& v, float yaw, float pitch, float roll);
// The block's placement: yaw-pitch-roll matrix x translation by its position.
t_matrix block_matrix(const t_building_block* block);

// ---- render buffers (building_render_buffers.cpp) ----------------------------------------
// Builds the index and vertex buffers and the draw ranges from each block's part mesh.
void build_render_buffers(t_building* b, plat::t_device* device);
// One source vertex placed for a block: position and normal through the block's matrix, the
// block's colour, atlas coordinates with the inset and mirroring.
t_block_vertex place_block_vertex(const t_block_vertex& source, const t_building_block* block, const t_matrix& m,
                                  float inset);

// ---- files (building_files.cpp) ----------------------------------------------------------
// How a .bld file was read: LOADED whole; CUT when a block names a part the buildings mesh lacks,
// which ends the building there (the blocks before it are read, the rest left out); UNREADABLE
// when it could not be opened; REFUSED when a count does not fit its bytes.
enum class t_building_read { LOADED, CUT, UNREADABLE, REFUSED };
// The largest .bld file that is read.
inline constexpr size_t BUILDING_FILE_MAX = 64u << 20;
// Reads a .bld image into an empty building. REFUSED (reason set, the building left empty) when
// a count does not fit the bytes; CUT (reason set) when the building ends early at a block whose
// part the mesh lacks.
t_building_read building_read(const std::string& bytes, t_building* b, std::string* reason);
// Reads a .bld file (read whole, at most BUILDING_FILE_MAX bytes); the reason is logged.
t_building_read building_read_file(const std::string& path, t_building* b);
// True when the file was read into the (empty) building, whole or cut short.
bool building_load(const std::string& path, t_building* b);
// The .bld bytes of a building (re-centred on x and z), and the file written with its messages.
std::string building_bytes(const t_building* b);
bool save_building(t_building* b, const std::string& path);
// The text form of a building, and the file written with its messages.
std::string building_text(const t_building* b);
bool export_building(t_building* b, const std::string& path);
// Reads the text form; false with the message shown when it is not a building text file or it
// ends early. A refused count leaves the building as it was.
bool building_from_text(const std::string& text, t_building* b);
// What the check finds wrong in a block, in the order it looks.
enum class t_building_fault {
  WRONG_TEXTURE,      // texture number above 4: reset to 0
  WRONG_TYPE,         // block type above 7: reset to basement
  WRONG_PART,         // no such part in the blocks mesh: reset to part 0
  INVALID_NEIGHBOUR,  // a link names a block number the building lacks: the block's links are cleared
  MISSING_BACK_LINK,  // the neighbour has no link back: the link stays
  DUPLICATE_LINK,     // another link of the block with the same number and inflexibility
};
// One problem the check met: its kind and the text the user is told of it.
struct t_building_problem {
  t_building_fault fault;
  std::string text;
};
// Hears each problem as the check meets it and answers for the user. The answer matters for a
// DUPLICATE_LINK only: true deletes the duplicate.
using t_check_listener = std::function<bool(const t_building_problem&)>;
// Repairs wrong values of the building, telling the listener of each problem (and the log);
// shows nothing itself: the editor asks the user.
void check_building(t_building* b, const t_check_listener& listener);
// The same check collecting its problems; duplicates are kept.
std::vector<t_building_problem> check_building(t_building* b);
// Reads a building text file into the building (emptied once the file is open), then checks it,
// telling the listener of each problem.
bool import_building(const std::string& path, t_building* b, const t_check_listener& listener);

// ---- destruction (building_destruction.cpp) ----------------------------------------------
// Destroys the block and everything that falls with it; wall neighbours around the hole get
// fragments. The device (may be null) rebuilds the render buffers.
void destroy_block(t_building* b, t_building_block* block, plat::t_device* device, float value, bool debris);
