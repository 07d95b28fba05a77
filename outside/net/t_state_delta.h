// The byte coder of a network game's state packets: an object's new state record is sent as its
// difference from the record the receiver already holds (the XOR of the two, the older one taken
// as zeros past its end), coded in groups of eight bytes. First the controls of every group, in
// order:
//
//   a mask byte m, bit i set when byte i of the group changed;
//   a mask of 0 is followed by one more byte k: k further all-zero groups follow (0..255);
//
// then the changed bytes (the XOR of the two records there), in the order of the records' bytes.
// The controls of alike records repeat one another and the changed bytes follow them as one run,
// so a deflated packet (t_game_packet.h) shrinks further than with the two interleaved.
//
// A record that did not change costs two bytes for every 2048 of its length; a float that moved a
// little costs the two or three low bytes that changed. The last group of a record may be short:
// only the bits of bytes inside the record may be set.
//
// Decoding is outside input: a coded block that runs past its end, sets a bit past the record's
// length or leaves bytes over is refused whole, and nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace outside {

// The record a receiver expects next from an object's last two: each whole 4-byte word of
// `before` (little-endian u32) that `older` has too goes on as it went, 2 before - older (wrapping
// arithmetic on the word's bits, so that both sides predict alike whatever the word holds); the
// other bytes stay as in `before`. A float that moves steadily keeps its sign and exponent, and
// its bits move nearly linearly: the coded difference from the prediction is then a low byte or
// none, where the difference from `before` is two or three bytes. The sender and the receiver
// code against this prediction, `older` empty for the first record after one coded against
// nothing.
std::vector<uint8_t> PredictStateRecord(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before);

// Appends the coded difference of `now` from `before` to `out`.
void EncodeStateDelta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, std::vector<uint8_t>& out);

// Decodes a block of `coded_size` bytes into a record of `size` bytes, XORed onto `before`
// (zeros past its end). True with `now` set on success; false, `now` untouched, when the block
// does not decode to exactly `size` bytes.
bool DecodeStateDelta(const std::vector<uint8_t>& before, const uint8_t* coded, size_t coded_size, size_t size,
                      std::vector<uint8_t>& now);

}  // namespace outside
