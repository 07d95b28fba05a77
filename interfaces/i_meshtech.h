// The model-instance service "i_meshtech:meshtech": it keeps one instance of a unit's model per
// unit and places the instance's nodes. Node ids are the service's own numbers; 0 means no node.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_math.h"

class i_meshtech : public h_object {
 public:
  using h_object::h_object;

  // The node's world matrix (translation in the fourth row) into *out. The caller sets *out to
  // the identity first: an unknown instance or node, or a node never placed, leaves it as it is
  // and returns 1; 0 when the matrix was written. The last word is 0.
  virtual int32_t get_node_matrix(uint32_t instance, uint32_t node, t_matrix* out, int32_t flags) = 0;
  // Places the node at the world matrix. The owner is the object that places it (a unit or a
  // physics service); the last word is 1. Returns 0, or 1 for node 0 or a null matrix.
  virtual int32_t set_node_matrix(uint32_t instance, uint32_t node, const t_matrix* matrix, h_object* owner,
                                  int32_t flags) = 0;
};
