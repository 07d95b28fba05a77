// The common vehicle state record: what a source vehicle appends to the replication buffer on
// MSG_PACK_STATE and a follower reads on MSG_UNPACK_STATE (h_vehicle::write_state and
// read_state; h_vehicle::exchange_state lists the members its fields carry). The record has no
// header and no length: packing and unpacking side visit the same objects of the same classes in
// the same order. One list of its fields drives both write and read (t_vehicle_state.cpp).
//
// Layout (encodings of t_state_buffer; 144 bytes, then the events):
//   0 matrix      hull orientation          64 vector hull position
//  76 vector      hull velocity             88 vector hull angular velocity
// 100 float       fuel                     104 float  engine temperature
// 108 float       engine rotation speed    112 float  starter charge
//     [float      one extra word of the class: the helicopter's main rotor speed]
// 116 float       settle time              120 flag   starter engaged
// 124 float       maximum strength         128 float  integrity
// 132 word        hit-by-user flag         136 word   damaged-module mask
// 140 u32         event count n, then n events: attacker name, target name (strings), energy,
//                 armour ratio (floats), killed flag, hit flag (words)
//
// Reading never fails loudly: a field that finds too few bytes reads as 0 and counts one
// underrun in the buffer (sixteen for a matrix, one per word). The events come from a peer, so
// their count is not trusted: reading stops at the first underrun and takes no more events than
// the bytes after the count can hold (24 bytes for the smallest event); a well-formed record
// reads the same.
#pragma once

#include <cstdint>
#include <vector>

#include "t_math.h"
#include "vehicle/damage/t_damage_event.h"

class t_state_buffer;

struct t_vehicle_state {
  // Bytes of the fixed part without the extra word, and of the smallest event (two empty names
  // and four words).
  static constexpr uint32_t FIXED_BYTES = 144;
  static constexpr uint32_t MIN_EVENT_BYTES = 24;

  t_matrix orientation;
  t_vec3 position;
  t_vec3 velocity;
  t_vec3 angular_velocity;
  float fuel = 0;  // the engine keeps a double; it travels as a float
  float temperature = 0;
  float rotation = 0;
  float starter_charge = 0;
  bool has_extra_word = false;  // the class's record carries the extra word (set before read)
  float extra_word = 0;
  float settle_time = 0;
  bool starter_engaged = false;
  float max_strength = 0;
  float integrity = 0;
  uint32_t hit_by_user = 0;
  uint32_t damaged_mask = 0;
  std::vector<t_damage_event> events;

  // Appends the record.
  void write(t_state_buffer& out) const;
  // Reads one record from the read position; the events read are appended to `events`.
  void read(t_state_buffer& in);

  // The event list alone (count, then the events), as this record and the tracked record end:
  // the reader bounds the count and stops at the first underrun as above, appending to `out`.
  static void write_events(t_state_buffer& out, const std::vector<t_damage_event>& list);
  static void read_events(t_state_buffer& in, std::vector<t_damage_event>& out);
};
