// The skinned-mesh service "i_meshman:meshman" (an outside service): the meshes of soldiers and
// other animated figures, their instances, and the world matrix each instance is drawn with.
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "t_math.h"

class i_meshman : public h_object {
 public:
  using h_object::h_object;

  // The id of the named mesh, loaded on first use; -1 for a null name.
  virtual int32_t load_mesh(const std::string* name) = 0;
  // A new instance of the mesh; the service owns it. Null for an unknown mesh.
  virtual void* create_instance(int32_t mesh) = 0;
  // Sets the root matrix the instance is drawn with. 0; 1 for an unknown mesh or instance.
  virtual int32_t get_bone_matrix(int32_t mesh, void* instance, const t_matrix* matrix) = 0;

  // For tests: the last matrix handed to get_bone_matrix (identity before the first).
  virtual t_matrix last_matrix() = 0;
};
