// The random service "i_random:random": named random streams that repeat after the same seed.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"

// A draw request of i_random::next. Every value is lower + width * u with u uniform in [0, 1).
struct t_random_req {
  uint32_t count = 0;       // 0: one value into `value`; n > 0: n values through `values`
  float* values = nullptr;  // n values out (count > 0)
  float width = 1.0f;
  float lower = 0.0f;
  float value = 0.0f;  // out (count 0)
};

class i_random : public h_object {
 public:
  using h_object::h_object;

  // Opens the stream of that name, or returns the id of the one already open under it. A new
  // stream starts from a seed made of the service's seed and the name, so a world repeats its
  // draws from run to run. The flags are kept and not interpreted. -1 for a null name.
  virtual int32_t open_stream(const std::string* name, uint32_t flags) = 0;
  // The seed a stream was last started from (-1 as unsigned for an unknown stream).
  virtual uint32_t get_seed(int32_t stream) = 0;
  // Draws from a stream. 0 when drawn; 1 for an unknown stream, a null request, or a count
  // with no value pointer.
  virtual int32_t next(int32_t stream, t_random_req* req) = 0;
  // Restarts a stream from a seed: the same seed gives the same sequence. 1 for an unknown stream.
  virtual int32_t set_seed(int32_t stream, uint32_t seed) = 0;

  // For tests: values the named stream returns (as they are, whatever the request's width and
  // lower) before it draws again; appended to any still waiting. The stream need not be open yet.
  virtual void script(const std::string& name, const float* values, uint32_t count) = 0;
};
