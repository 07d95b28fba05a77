// The mesh service "i_meshman:meshman" (an outside service): meshes by name with their parts
// (the nodes of a model file), instances, and the world matrix an instance is drawn with. The
// soldiers use the instances and their matrices; the editors measure and draw parts.
//
// Mesh handles start at 1 (0: no mesh). A part is a handle of the service; an instance may
// stand in place of a part where an operation says so.
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "t_math.h"

namespace plat {
class t_mesh;
}

class i_meshman : public h_object {
 public:
  using h_object::h_object;

  // The handle of the named mesh, loaded on first use; 0 for a null name. Any name gives a mesh
  // (a mesh without a file has no parts).
  virtual int32_t load_mesh(const std::string* name) = 0;
  // A new instance of the mesh; the service owns it. Null for an unknown mesh.
  virtual void* create_instance(int32_t mesh) = 0;
  // Sets the root matrix the instance is drawn with. 0; 1 for an unknown mesh or instance.
  virtual int32_t get_bone_matrix(int32_t mesh, void* instance, const t_matrix* matrix) = 0;

  // For tests: the last matrix handed to get_bone_matrix (identity before the first).
  virtual t_matrix last_matrix() = 0;

  // The named part of the mesh, or null. The last word is 0.
  virtual void* find_part(int32_t mesh, const std::string* name, int32_t unused) = 0;
  // The part's box in the mesh frame: min x, y, z then max x, y, z. With an instance of the mesh
  // in place of the part: the box around all its parts (zeros when it has none). 0; 1 for an
  // unknown mesh or part.
  virtual int32_t get_part(int32_t mesh, void* part, float* box) = 0;
  // The part's name. 0; 1 for an unknown mesh or part.
  virtual int32_t get_part_name(int32_t mesh, void* part, std::string* out) = 0;
  // A mesh of the part's box (8 vertices, 12 triangles), kept by the service; null for an
  // unknown part or when no mesh can be made.
  virtual plat::t_mesh* get_part_mesh(int32_t mesh, void* part) = 0;
  // The part that carries the geometry of the part (here the part itself); null when unknown.
  virtual void* load_part(int32_t mesh, void* part) = 0;
  // Sets the part's matrix. 0; 1 for an unknown mesh or part.
  virtual int32_t set_part(int32_t mesh, void* part, const t_matrix* matrix) = 0;
  // Draws the part or the instance with the matrix (headless: counted). 0; 1 when unknown.
  virtual int32_t draw_part(int32_t mesh, void* part, const t_matrix* matrix) = 0;
  // For tests: draw_part calls so far.
  virtual uint64_t draw_count() = 0;
  // The root matrix the instance is drawn with (identity until get_bone_matrix sets one) into
  // out: 0; 1 for an unknown instance (out untouched).
  virtual int32_t get_instance_matrix(void* instance, t_matrix* out) = 0;
};
