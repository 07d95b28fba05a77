// The animation player service "i_animeff:animeff" (an outside service): one player per animated
// figure, which plays the animations of an animation store on a mesh instance.
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"
#include "t_math.h"

class i_animeff : public h_object {
 public:
  using h_object::h_object;

  // A player for the named owner over the mesh instance; the matrix scales the mesh. The
  // service owns the player. Null for a null name.
  virtual void* create(const std::string* owner, void* instance, const std::string* mesh, const t_matrix* scale) = 0;
  // Starts the animation id (an id of i_animstore::find) on the player; loop non-zero repeats it.
  virtual int32_t play(void* player, int32_t id, int32_t loop) = 0;
  // Advances the player by dt seconds: 1 when the animation playing has reached its end in this
  // call, else 0 (also for an unknown player).
  virtual int32_t update(void* player, float dt) = 0;
  // Shows (1) or hides (0) the figure. 0.
  virtual int32_t set_visible(void* player, int32_t visible) = 0;

  // For tests: the length in seconds every animation plays for (1 s unless set).
  virtual void set_length(float seconds) = 0;
  // For tests: the ids played on the player, oldest first; whether it is visible.
  virtual const std::vector<int32_t>* played(void* player) = 0;
  virtual bool visible(void* player) = 0;
};
