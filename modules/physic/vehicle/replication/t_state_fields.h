// One list of fields for both ways of a state record: a class writes its record from its
// members and reads it back into them through the same function, each row naming the member and
// the record's field once, so that the two directions cannot drift apart.
#pragma once

#include <cstdint>

// Which way a state exchange copies.
enum class t_way { TO_RECORD, FROM_RECORD };

// A plain field: the member's value into the record, or the record's into the member.
template <class M, class R>
void Field(t_way way, M& member, R& field) {
  if (way == t_way::TO_RECORD)
    field = static_cast<R>(member);
  else
    member = static_cast<M>(field);
}

// A field a peer may send out of range: read only when ok(value) holds.
template <class M, class R, class F>
void Checked(t_way way, M& member, R& field, F ok) {
  if (way == t_way::TO_RECORD)
    field = static_cast<R>(member);
  else if (ok(field))
    member = static_cast<M>(field);
}

// A one-shot word: the source hands it on and clears it; the follower ORs it in.
inline void Once(t_way way, uint32_t& member, uint32_t& field) {
  if (way == t_way::TO_RECORD) {
    field = member;
    member = 0;
  } else {
    member |= field;
  }
}

// An event mark: the record carries whether it is set; a follower only sets it.
template <class M>
void Mark(t_way way, M& member, bool& field) {
  if (way == t_way::TO_RECORD)
    field = member != 0;
  else if (field)
    member = 1;
}
