// The tracer service "i_tracerseff:tracerseff" (an outside service): the glowing lines drawn
// behind shells. The shell service adds a tracer at launch, moves it every step and removes it
// when the shell ends.
//
// The operations keep this order after the object's own two (destructor, Message).
#pragma once

#include <cstdint>
#include <map>

#include "h_object.h"
#include "t_math.h"

// A tracer line from its head (the shell) to its tail, drawn from colour A at the head to
// colour B at the tail (0xAARRGGBB).
struct t_tracer_req {
  t_vec3 head;
  t_vec3 tail;
  uint32_t colour_a = 0;
  uint32_t colour_b = 0;
  float width = 0.0f;  // metres
  uint32_t word = 0;
};
static_assert(sizeof(t_tracer_req) == 40);

class i_tracerseff : public h_object {
 public:
  using h_object::h_object;

  // Starts a tracer and writes its handle to *handle; returns handle (null for a null argument,
  // nothing started).
  virtual uint32_t* add_tracer(uint32_t* handle, const t_tracer_req* request) = 0;
  // Moves the tracer of the handle. 0, or 1 for an unknown handle or a null request.
  virtual int32_t update_tracer(uint32_t handle, const t_tracer_req* request) = 0;
  // Ends the tracer of the handle. 0, or 1 for an unknown handle.
  virtual int32_t remove_tracer(uint32_t handle) = 0;

  // For tests: the live tracers by handle, each as last added or moved.
  virtual const std::map<uint32_t, t_tracer_req>& live() = 0;
};
