// The model-instance service "i_meshtech:meshtech": it loads a unit's model by its mesh name,
// keeps one instance of it per unit and answers questions about the instance's nodes. Node ids
// are the service's own numbers; 0 means no node. Instance ids are the service's too; 0 means
// none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"
#include "t_colhit.h"
#include "t_math.h"

// Node flags that units ask for in collect_nodes.
enum : uint32_t {
  NODE_COLLISION = 1,    // a collision part
  NODE_CHASSIS = 128,    // a chassis part
  NODE_POINT = 512,      // a contact probe point
  NODE_SEAT_A = 0x1000,  // seats of the first kind
  NODE_SEAT_C = 0x2000,  // seats of the third kind
  NODE_SEAT_B = 0x4000,  // seats of the second kind
};

// The flag word of set_node_flags that takes a node and everything under it out of the instance.
inline constexpr uint32_t NODE_REMOVE = 4;

// The box of a node (or of the whole model) in model space: its two corners.
struct t_node_info {
  t_vec3 min;
  t_vec3 max;
};

// The answer of a fine ray test against an instance's mesh.
struct t_mesh_ray_hit {
  float distance = 0;  // along the ray, metres
  t_vec3 point;        // world hit point
  t_vec3 normal;       // outward normal of the face hit, in the node's own axes
  uint32_t node = 0;   // the node hit
  float u = 0;         // where on the face: 0..1 along its first and second axis
  float v = 0;
};

// A hole decal on a model (40 bytes): the world point, the unit direction of the shot, two
// sizes, the colour and the weapon's decal flag (1 or 0).
struct t_hole_decal {
  t_vec3 point;
  t_vec3 direction;
  float size_one = 0;
  float size_two = 0;
  uint32_t colour = 0xFF000000u;
  int32_t flag = 0;
};
static_assert(sizeof(t_hole_decal) == 40);
using t_mesh_decal = t_hole_decal;

// Where a hole decal lies now on the model: on the face of the node it was put on, carried with
// that node since: the world point, the face's outward unit normal, the radius (metres) and the
// colour (0xAARRGGBB).
struct t_decal_mark {
  t_vec3 point;
  t_vec3 normal;
  float radius = 0;
  uint32_t colour = 0;
};

class i_meshtech : public h_object {
 public:
  using h_object::h_object;

  // A new instance of the named model; 0 when the model cannot be loaded. The two words are
  // the caller's (units pass 4 and 3) and are kept, not interpreted.
  virtual uint32_t create_instance(const std::string* mesh, int32_t a, int32_t b) = 0;
  // The node of that whole name (case-sensitive) that is still part of the instance, or 0.
  virtual uint32_t find_node(uint32_t instance, const std::string* name) = 0;
  // The node's world matrix (translation in the fourth row) into *out. The caller sets *out to
  // the identity first: an unknown instance or node, or a loose node never placed, leaves it as
  // it is and returns 1; 0 when the matrix was written. A node taken out of its instance answers
  // once a world matrix has been placed on it since (a part flying off). The last word is 0.
  virtual int32_t get_node_matrix(uint32_t instance, uint32_t node, t_matrix* out, int32_t flags) = 0;
  // Places the node. With flags 1 the matrix is the node's world matrix as given (the hull's
  // root node, flying parts); otherwise it turns the node about its rest pose, under its
  // parent. The owner is the object that places it (a unit or a physics service). A node taken
  // out of its instance takes only world matrices (flags 1): it flies on its own. Returns 0, or
  // 1 for node 0, a null matrix or a local placement of a node taken out.
  virtual int32_t set_node_matrix(uint32_t instance, uint32_t node, const t_matrix* matrix, h_object* owner,
                                  int32_t flags) = 0;
  // The node record of get_node_world; callers read the translation of its matrix. 1 (nothing
  // written) for an unknown instance or node.
  virtual int32_t get_node_position(uint32_t instance, uint32_t node, t_node_box* out, int32_t flags) = 0;
  // The node's box corners in model space; node 0: the box of the whole model. 1 (nothing
  // written) for an unknown instance or node, or one taken out and not placed since.
  virtual int32_t get_node_info(uint32_t instance, uint32_t node, t_node_info* out, int32_t flags) = 0;
  // The node's name into *out; 1 (nothing written) for an unknown instance or node.
  virtual int32_t get_node_name(uint32_t instance, uint32_t node, std::string* out) = 0;
  // The node id while the node is part of the instance, else 0.
  virtual uint32_t has_node(uint32_t instance, uint32_t node) = 0;
  // The instance's root node (the first node without a parent), or 0.
  virtual uint32_t get_root_node(uint32_t instance) = 0;
  // Sets flags on a node; NODE_REMOVE takes the node and its subtree out of the instance.
  // 1 for an unknown instance or node.
  virtual int32_t set_node_flags(uint32_t instance, uint32_t node, uint32_t flags) = 0;
  // Fine test of a ray (origin, unit direction, length) against the instance's mesh: 0 with
  // *hit filled by the nearest hit, 1 otherwise.
  virtual int32_t ray_test(uint32_t instance, int32_t unused, const t_vec3* origin, const t_vec3* direction,
                           float length, t_mesh_ray_hit* hit, int32_t unused2, int32_t unused3) = 0;
  // Puts a hit mark on the model. 1 for an unknown instance or a null record.
  virtual int32_t add_decal(uint32_t instance, int32_t unused, const t_mesh_decal* decal) = 0;
  // Appends the start node and every node under it, depth-first in the model's order, whose
  // flags contain the mask (mask 0: every node). Nodes taken out of the instance are skipped
  // with their subtrees. 1 for an unknown instance or start node or a null list.
  virtual int32_t collect_nodes(uint32_t instance, uint32_t start, uint32_t mask, std::vector<uint32_t>* out) = 0;
  // The node's shape record: box centre (world) and half extents, then its world matrix. 1
  // (nothing written) for an unknown instance or node.
  virtual int32_t get_node_world(uint32_t instance, uint32_t node, t_node_box* out, int32_t flags) = 0;
  // The number of set_node_matrix calls so far, for the tests of the services that place nodes;
  // 0 where nobody counts them.
  virtual uint64_t set_matrix_calls() { return 0; }
  // The decals add_decal took for the instance, oldest first; null where nobody keeps them.
  virtual const std::vector<t_hole_decal>* decals(uint32_t) { return nullptr; }
  // The instance's decals as they lie now (see t_decal_mark), oldest first, into *out (cleared
  // first); those on nodes taken out since are left out. 1 for an unknown instance or a null
  // list, and where nobody keeps decals.
  virtual int32_t decal_marks(uint32_t, std::vector<t_decal_mark>*) { return 1; }
};
