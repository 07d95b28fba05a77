// The reversible passes a pack record's bytes go through before they are stored: difference and
// run-length coding of elements, bit-change coding, a running XOR and a bitwise inversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "large_buffer.h"

// An allocator that leaves new bytes uninitialised: a buffer sized for the worst case touches
// (and so maps) only the memory it really writes. Buffers of a megabyte or more get mappings of
// their own on huge pages where the system has them.
template <class T>
using t_uninit_allocator = plat::t_large_allocator<T>;
using t_byte_buffer = std::vector<uint8_t, t_uninit_allocator<uint8_t>>;

// Pass flags of a record; bit 31 of a stored record's flags marks it deleted.
enum : uint32_t {
  AF_DELTA = 1,
  AF_RLE = 2,
  AF_BITDELTA = 4,
  AF_XOR = 8,
  AF_INVERT = 16,
  AF_CODEC_MASK = 31,
  AF_DELETED = 0x80000000u,
};

// The running value of the XOR pass: where it starts and how much it grows per 4-byte word.
struct t_xor_keys {
  uint32_t start = 0x6D2B79F5u;
  uint32_t step = 0x9E3779B9u;
};

// Encodes n = width x height elements of es bytes each. Returns the passes applied (mask AND
// requested, without difference and run-length coding unless es is 1, 2 or 4 and n >= 8).
// A null data pointer gives an empty payload. The caller guarantees that n x es bytes fit in
// memory (h_archive checks the sizes before it calls).
uint32_t Encode(const uint8_t* data, uint64_t n, uint32_t es, uint32_t requested, uint32_t mask, const t_xor_keys& keys,
                t_byte_buffer& payload);

// Undoes the stored passes of a payload and writes exactly n x es bytes into out. Returns false
// (leaving out partly written at most) when the payload is not one Encode can produce: a value
// or run length cut off by the end, a run length below 2, or a decoded size other than n x es.
// Never reads or writes outside the given buffers. A null out or an empty payload does nothing
// and answers true.
bool Decode(uint8_t* out, uint64_t n, uint32_t es, uint32_t flags, const uint8_t* payload, size_t size,
            const t_xor_keys& keys);

// Decode for a payload already read into memory the caller may overwrite: `stored` (size bytes)
// is undone in place and the result written to out. Without run-length coding every pass keeps
// the size, so stored must then be out itself (a pack's payload is read straight into the
// caller's buffer); with it, stored is a work copy the runs expand from. Same answers as Decode.
bool DecodeStored(uint8_t* stored, size_t size, uint8_t* out, uint64_t n, uint32_t es, uint32_t flags,
                  const t_xor_keys& keys);

// Undoes the inversion, XOR and bit-delta passes named in flags, in place (the first steps of
// decoding).
void DecodeBytePasses(uint8_t* data, size_t size, uint32_t flags, const t_xor_keys& keys);

// The single passes, exposed for tests and benchmarks. Each works in place except run-length
// coding, which appends to its output vector.
void DeltaEncode(uint8_t* data, uint64_t n, uint32_t es);
void DeltaDecode(uint8_t* data, uint64_t n, uint32_t es);
// Run-length codes n elements (difference-coded on the way when delta is set), replacing out.
void RleEncode(const uint8_t* data, uint64_t n, uint32_t es, t_byte_buffer& out, bool delta = false);
// Decodes into out, writing at most capacity bytes; *produced receives the bytes written.
// false for data that encoding never produces or that would not fit.
bool RleDecode(const uint8_t* data, size_t size, uint32_t es, uint8_t* out, uint64_t capacity, uint64_t* produced);
void BitDeltaEncode(uint8_t* data, size_t size);
void BitDeltaDecode(uint8_t* data, size_t size);
void XorPass(uint8_t* data, size_t size, const t_xor_keys& keys);
void InvertPass(uint8_t* data, size_t size);
