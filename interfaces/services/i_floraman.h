// The flora manager "i_floraman:floraman": the one entry point of the world's flora. It hands
// every request to each flora kind (i_floraeff) of its group, in the group's order, and while
// the world records (modes 2 and 3) logs the sphere and shape requests for MSG_PACK_STATE, so
// that a peer's MSG_UNPACK_STATE repeats them.
//
// affect_sphere and affect_shape always answer 0; test_segment answers 0 when at least one kind
// answered 0 (every kind is asked, except one whose bounds the segment passes clear of near the
// cell; the last one to write the result fields wins), else 1, also when there are no kinds.
// get_bounds answers the kinds' bounds together (unknown when one kind's are). shape_clear answers
// 0 (each call answering 0) only while it does not record and every kind answers 0.
#pragma once

#include "i_floraeff.h"

class i_floraman : public i_flora_ops {
 public:
  using i_flora_ops::i_flora_ops;
};
