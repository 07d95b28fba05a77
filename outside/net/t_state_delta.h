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
// `before` (little-endian u32) that `older` has too is predicted from its two values (the other
// bytes stay as in `before`):
//
//   - both normal floats (neither zero, subnormal, infinite nor NaN): before + (before - older) in
//     float arithmetic; when both lie within a full turn (|x| < 2 pi) the step is taken modulo a
//     full turn (into -pi..pi) and the prediction brought back within a turn, so that an angle
//     that wraps (a road wheel's spin) is predicted across its wrap; a prediction that is zero or
//     subnormal falls back to the next rule;
//   - otherwise 2 before - older on the word's bits as an ordered integer (StateWordOrder).
//
// Only additions and subtractions of floats are used, each exactly rounded, so that a sender and
// a receiver predict the same bits. Both code against this prediction, `older` empty for the
// first record after one coded against nothing.
std::vector<uint8_t> PredictStateRecord(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before);

// A float's bits as an integer whose order is the float's (the bits of a negative float but its
// sign inverted), read as a two's-complement i32; its own inverse. Two floats a few steps apart
// are then a few units apart, on either side of zero.
uint32_t StateWordOrder(uint32_t bits);

// The record coder of a state packet: `now` coded against what `older` and `before` predict.
// A word is predicted as PredictStateRecord does, but a word that equalled the word two before it
// (eight bytes back) in both `older` and `before` is predicted as that word's new value in `now`:
// the items of a list that move alike (the road wheels of one track spin by the same angle) cost
// their first item alone. Each whole word of `now` that `before` has too becomes the difference of the ordered words
// (StateWordOrder) of `now` and of the prediction, zigzag-mapped (0, -1, 1, -2 .. as 0, 1, 2,
// 3 ..) so that a near miss is a small number with its high bytes zero; the other bytes are the
// XOR of `now` and `before` (zeros past its end). That residual is coded by the delta coder
// against zeros (EncodeStateDelta): a word predicted exactly costs nothing but its control bit,
// an angle across its wrap no more than one moving steadily. Lossless: the decoded record is the
// packed one bit for bit.
void EncodeStateRecord(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before,
                       const std::vector<uint8_t>& now, std::vector<uint8_t>& out);

// Decodes what EncodeStateRecord wrote, with the same `older` and `before`: as DecodeStateDelta.
bool DecodeStateRecord(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before, const uint8_t* coded,
                       size_t coded_size, size_t size, std::vector<uint8_t>& now);

// Appends the coded difference of `now` from `before` to `out`.
void EncodeStateDelta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, std::vector<uint8_t>& out);

// Decodes a block of `coded_size` bytes into a record of `size` bytes, XORed onto `before`
// (zeros past its end). True with `now` set on success; false, `now` untouched, when the block
// does not decode to exactly `size` bytes.
bool DecodeStateDelta(const std::vector<uint8_t>& before, const uint8_t* coded, size_t coded_size, size_t size,
                      std::vector<uint8_t>& now);

}  // namespace outside
