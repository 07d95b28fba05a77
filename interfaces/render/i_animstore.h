// The animation store "i_animstore:animstore" (an outside service): the list of a figure's
// animations (the keys), what each shows (its bits: standing, walking, firing, prone ...), how
// each is played, the pose's extents and muzzle point, which meshes have which animation, and
// the transitions from one key to another.
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"
#include "t_math.h"

class i_animstore : public h_object {
 public:
  using h_object::h_object;

  // The number of keys.
  virtual int32_t count() = 0;
  // The name of the key into out: 0; 1 for a key the store does not have.
  virtual int32_t get_name(int32_t key, std::string* out) = 0;
  // The id of a mesh's animation named "<mesh>_<key name>", or -1 when the mesh lacks it.
  virtual int32_t find(const std::string* name) = 0;
  // Fills queue with the keys that lead from the current key (-1: none) to one whose bits match
  // the wanted bit numbers; the queue is played from its end. 0; 1 when none can be planned
  // (the queue is left as it was). bound holds the figure's ids per key (-1: missing).
  virtual int32_t plan_transitions(int32_t current, const std::vector<int32_t>* wanted, std::vector<int32_t>* queue,
                                   const std::vector<int32_t>* bound) = 0;
  // The bit numbers of the key (ascending) into out: 0; 1 for an unknown key.
  virtual int32_t get_key_bits(int32_t key, std::vector<int32_t>* out) = 0;
  // How the key plays: the play word (0 loops) and whether it may be interrupted. 0; 1 unknown.
  virtual int32_t get_play_info(int32_t key, uint32_t* play_word, int32_t* interruptible) = 0;
  // The pose of the key: three half extents and the base height. 0; 1 unknown (out untouched).
  virtual int32_t get_extents(int32_t key, float out[4]) = 0;
  // The muzzle point of the key in the figure's frame. 0; 1 unknown (out untouched).
  virtual int32_t get_muzzle_point(int32_t key, t_vec3* out) = 0;
  // The key whose animation the id (of find) plays, or -1 for an id the store did not give.
  virtual int32_t key_of(int32_t id) = 0;
};
