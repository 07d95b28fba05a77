/*
 * Turns a grid of elements into a stored payload and back through up to five reversible passes.
 * Encode applies them in a fixed order: difference, run-length, bit change, XOR, inversion.
 * DecodeStored undoes them backwards: the byte passes first, then the runs expand, then the
 * differences are summed. Elements and words are read in a fixed byte order, so the stored bytes
 * do not depend on the machine. Decoding needs the keys used for encoding and the flags Encode
 * returned, which may be fewer than those requested.
 */
#include "archive_codec.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace {

// Goes through memcpy because the bytes need not be aligned for T.
template <class T>
T load_native(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void store_native(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Swapping twice restores the value, so the same function serves for reading and writing.
template <class T>
T to_big(T v) {
  if constexpr (std::endian::native == std::endian::big || sizeof(T) == 1) {
    return v;
  } else if constexpr (sizeof(T) == 2) {
    return __builtin_bswap16(v);
  } else if constexpr (sizeof(T) == 4) {
    return __builtin_bswap32(v);
  } else {
    return __builtin_bswap64(v);
  }
}

template <class T>
T to_little(T v) {
  if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
    return v;
  } else if constexpr (sizeof(T) == 4) {
    return __builtin_bswap32(v);
  } else {
    return __builtin_bswap64(v);
  }
}

// An element of ES bytes, read and written big-endian (first byte most significant).
template <uint32_t ES>
using t_elem = std::conditional_t<ES == 1, uint8_t, std::conditional_t<ES == 2, uint16_t, uint32_t>>;

template <uint32_t ES>
uint32_t get_be(const uint8_t* p) {
  return to_big(load_native<t_elem<ES>>(p));
}

// The cast keeps the low ES bytes, which makes the difference arithmetic wrap at the element size.
template <uint32_t ES>
void put_be(uint8_t* p, uint32_t v) {
  store_native<t_elem<ES>>(p, to_big(static_cast<t_elem<ES>>(v)));
}

// Bytes 5 7 6 become 5 2 255: the first element stays and each later one is the wrapped difference
// from its predecessor.
template <uint32_t ES>
void delta_encode(uint8_t* data, uint64_t n) {
  if (n == 0) return;
  uint32_t prev = get_be<ES>(data);
  for (uint64_t i = 1; i < n; ++i) {
    uint8_t* p = data + i * ES;
    // The original value is taken before it is overwritten, because the next difference is
    // measured from it.
    uint32_t cur = get_be<ES>(p);
    put_be<ES>(p, cur - prev);
    prev = cur;
  }
}

template <uint32_t ES>
void delta_decode(uint8_t* data, uint64_t n) {
  uint32_t sum = 0;
  for (uint64_t i = 0; i < n; ++i) {
    uint8_t* p = data + i * ES;
    sum += get_be<ES>(p);
    // The first element was stored unchanged, so it only starts the sum. For 5 2 255 the sums are
    // 5, 7 and 262, stored as 6.
    if (i) put_be<ES>(p, sum);
  }
}

// Run-length codes n elements into out, which has room for the worst case, n x (es + 1) bytes
// (a run of L >= 2 elements takes 2 x es + 2 bytes); returns the bytes written. With DELTA the
// elements are difference-coded on the way, so no coded copy of the data is made first.
template <uint32_t ES, bool DELTA>
size_t rle_encode(const uint8_t* data, uint64_t n, uint8_t* out) {
  // A single value is written once. Its first repeat writes it again, which marks a run, and the
  // run's total length follows as 16 bits when it ends: bytes 7 7 7 9 become 07 07 00 03 09.
  uint8_t* p = out;
  uint32_t counter = 0;  // 16-bit counter: never exceeds 65535
  uint32_t prev = 0;
  uint32_t last_x = 0;
  for (uint64_t i = 0; i < n; ++i) {
    uint32_t v = get_be<ES>(data + i * ES);
    if constexpr (DELTA) {
      uint32_t x = v;
      // The cast to element width is needed for the comparison with prev. For bytes 255 1 3 both
      // differences are stored as 02; uncut, they would compare unequal, and 02 02 would be
      // written without the length the decoder expects after a pair.
      if (i) v = static_cast<t_elem<ES>>(x - last_x);
      last_x = x;
    }
    if (counter != 0 && v == prev) {
      if (counter == 1) {
        put_be<ES>(p, v);
        p += ES;
      }
      // A full run is closed at once. Counter 0 makes the next element start afresh even if it is
      // equal, so 65536 equal values become a run of 65535 and one single value.
      if (++counter == 65535) {
        put_be<2>(p, 65535);
        p += 2;
        counter = 0;
      }
      continue;
    }
    if (counter > 1) {
      put_be<2>(p, counter);
      p += 2;
    }
    put_be<ES>(p, v);
    p += ES;
    prev = v;
    counter = 1;
  }
  // A run that reaches the end of the data still needs its length.
  if (counter > 1) {
    put_be<2>(p, counter);
    p += 2;
  }
  return static_cast<size_t>(p - out);
}

template <uint32_t ES>
bool rle_decode(const uint8_t* data, size_t size, uint8_t* out, uint64_t capacity, uint64_t* produced_out) {
  uint64_t produced = 0;
  size_t pos = 0;
  // 0: the next value starts afresh; 1: prev can be repeated; 2: a pair was seen and a run length
  // comes next.
  int state = 0;
  uint32_t prev = 0;
  bool ok = true;
  while (pos < size) {
    if (state == 2) {
      if (size - pos < 2) {
        ok = false;
        break;
      }
      uint32_t c = get_be<2>(data + pos);
      pos += 2;
      // The length counts the whole run, but its first element is already in out and the second
      // copy wrote nothing, so c - 1 elements remain: 07 07 00 03 adds two more sevens here. A c
      // of 0 wraps, and the test below rejects it before more is used.
      uint64_t more = static_cast<uint64_t>(c - 1) * ES;
      if (c < 2 || produced + more > capacity) {
        ok = false;
        break;
      }
      uint8_t* p = out + produced;
      if constexpr (ES == 1) {
        std::memset(p, static_cast<int>(prev), static_cast<size_t>(more));
      } else {
        for (uint32_t k = 1; k < c; ++k, p += ES) put_be<ES>(p, prev);
      }
      produced += more;
      // Matches the encoder's reset after a full run: an equal value that follows is a new start,
      // not a repeat.
      state = 0;
      continue;
    }
    if (size - pos < ES) {
      ok = false;
      break;
    }
    uint32_t v = get_be<ES>(data + pos);
    pos += ES;
    if (state == 1 && v == prev) {
      state = 2;
      continue;
    }
    if (produced + ES > capacity) {
      ok = false;
      break;
    }
    put_be<ES>(out + produced, v);
    produced += ES;
    prev = v;
    state = 1;
  }
  *produced_out = produced;
  return ok && state != 2;  // a repeated value must be followed by its run length
}

}  // namespace

void DeltaEncode(uint8_t* data, uint64_t n, uint32_t es) {
  switch (es) {
    case 1: delta_encode<1>(data, n); break;
    case 2: delta_encode<2>(data, n); break;
    case 4: delta_encode<4>(data, n); break;
    default: break;
  }
}

void DeltaDecode(uint8_t* data, uint64_t n, uint32_t es) {
  switch (es) {
    case 1: delta_decode<1>(data, n); break;
    case 2: delta_decode<2>(data, n); break;
    case 4: delta_decode<4>(data, n); break;
    default: break;
  }
}

void RleEncode(const uint8_t* data, uint64_t n, uint32_t es, t_byte_buffer& out, bool delta) {
  if (es != 1 && es != 2 && es != 4) {
    out.clear();
    return;
  }
  // Sized for the worst case, so rle_encode can write without checking for room; the buffer is cut
  // to the real size afterwards.
  out.resize(static_cast<size_t>(n * (es + 1)));
  size_t size = 0;
  // Folds element size and delta into one case number: 4-byte elements with delta give 4 * 2 + 1 =
  // 9.
  switch (es * 2 + (delta ? 1 : 0)) {
    case 2: size = rle_encode<1, false>(data, n, out.data()); break;
    case 3: size = rle_encode<1, true>(data, n, out.data()); break;
    case 4: size = rle_encode<2, false>(data, n, out.data()); break;
    case 5: size = rle_encode<2, true>(data, n, out.data()); break;
    case 8: size = rle_encode<4, false>(data, n, out.data()); break;
    case 9: size = rle_encode<4, true>(data, n, out.data()); break;
  }
  out.resize(size);
}

bool RleDecode(const uint8_t* data, size_t size, uint32_t es, uint8_t* out, uint64_t capacity, uint64_t* produced) {
  *produced = 0;
  switch (es) {
    case 1: return rle_decode<1>(data, size, out, capacity, produced);
    case 2: return rle_decode<2>(data, size, out, capacity, produced);
    case 4: return rle_decode<4>(data, size, out, capacity, produced);
    default: return false;
  }
}

// Each bit becomes itself XOR the bit before it in the stream (most significant bit first).
void BitDeltaEncode(uint8_t* data, size_t size) {
  uint64_t carry = 0;  // the last bit of the previous word or byte
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t x = to_big(load_native<uint64_t>(data + i));
    // The shift puts each bit's predecessor under it, and carry supplies the one for the top bit.
    // In a byte with carry 0, 0xC0 ^ 0x60 gives 0xA0.
    uint64_t y = x ^ ((x >> 1) | (carry << 63));
    // Taken from the input x, not the coded y, since the next bit is compared with the original
    // one.
    carry = x & 1;
    store_native(data + i, to_big(y));
  }
  for (; i < size; ++i) {
    uint32_t b = data[i];
    data[i] = static_cast<uint8_t>(b ^ ((b >> 1) | (static_cast<uint32_t>(carry) << 7)));
    carry = b & 1;
  }
}

// Each output bit is the parity of the input bits up to and including it.
void BitDeltaDecode(uint8_t* data, size_t size) {
  uint64_t p = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t x = to_big(load_native<uint64_t>(data + i));
    // Each step doubles the number of preceding bits folded into a bit, so six steps cover 64. In
    // the byte loop three are enough: 0xA0 goes to 0xF0, 0xCC and back to 0xC0.
    x ^= x >> 1;
    x ^= x >> 2;
    x ^= x >> 4;
    x ^= x >> 8;
    x ^= x >> 16;
    x ^= x >> 32;
    // An odd parity of everything before this word flips all of its bits. The lowest bit then
    // holds the parity of the stream so far, which is handed on in p.
    if (p) x = ~x;
    p = x & 1;
    store_native(data + i, to_big(x));
  }
  for (; i < size; ++i) {
    uint32_t x = data[i];
    x ^= x >> 1;
    x ^= x >> 2;
    x ^= x >> 4;
    if (p) x ^= 0xFF;
    p = x & 1;
    data[i] = static_cast<uint8_t>(x);
  }
}

// Running it again with the same keys undoes it. The key depends on the distance from the start,
// so the payload has to be processed whole, not in separate pieces.
void XorPass(uint8_t* data, size_t size, const t_xor_keys& keys) {
  uint32_t k = keys.start;
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    uint32_t w = to_little(load_native<uint32_t>(data + i));
    store_native(data + i, to_little(w ^ k));
    k += keys.step;
  }
  // The last one to three bytes use k from its low byte up, as a full little-endian word would.
  for (uint32_t j = 0; i < size; ++i, ++j) data[i] ^= static_cast<uint8_t>(k >> (8 * j));
}

void InvertPass(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(~data[i]);
}

uint32_t Encode(const uint8_t* data, uint64_t n, uint32_t es, uint32_t requested, uint32_t mask, const t_xor_keys& keys,
                t_byte_buffer& payload) {
  uint32_t applied = mask & requested;
  payload.clear();
  if (!data) return applied;
  // The element passes are removed from applied, not just skipped, so the returned flags describe
  // what was really done. The byte passes still run.
  if (!(es == 1 || es == 2 || es == 4) || n < 8) applied &= ~(AF_DELTA | AF_RLE);
  if (applied & AF_RLE) {
    // Run-length coding reads the data itself (difference-coding it on the way).
    RleEncode(data, n, es, payload, (applied & AF_DELTA) != 0);
  } else {
    // The passes work in place and data belongs to the caller, so they get a copy.
    payload.assign(data, data + n * es);
    if (applied & AF_DELTA) DeltaEncode(payload.data(), n, es);
  }
  if (applied & AF_BITDELTA) BitDeltaEncode(payload.data(), payload.size());
  if (applied & AF_XOR) XorPass(payload.data(), payload.size(), keys);
  if (applied & AF_INVERT) InvertPass(payload.data(), payload.size());
  return applied;
}

void DecodeBytePasses(uint8_t* data, size_t size, uint32_t flags, const t_xor_keys& keys) {
  // Bit-delta has to be undone last: its parities are right only on the bytes BitDeltaEncode
  // produced.
  if (flags & AF_INVERT) InvertPass(data, size);
  if (flags & AF_XOR) XorPass(data, size, keys);
  if (flags & AF_BITDELTA) BitDeltaDecode(data, size);
}

bool DecodeStored(uint8_t* stored, size_t size, uint8_t* out, uint64_t n, uint32_t es, uint32_t flags,
                  const t_xor_keys& keys) {
  const uint64_t bytes = n * es;
  DecodeBytePasses(stored, size, flags, keys);
  if (flags & AF_RLE) {
    uint64_t produced = 0;
    // Too few elements are refused as well, since the end of out would not have been written.
    if (!RleDecode(stored, size, es, out, bytes, &produced) || produced != bytes) return false;
  } else if (stored != out || bytes != size) {
    // Nothing here copies stored to out without runs, so they must be one buffer of the full size.
    // The byte passes have already changed stored by now.
    return false;
  }
  if (flags & AF_DELTA) DeltaDecode(out, n, es);
  return true;
}

bool Decode(uint8_t* out, uint64_t n, uint32_t es, uint32_t flags, const uint8_t* payload, size_t size,
            const t_xor_keys& keys) {
  if (!out || size == 0) return true;
  if (flags & AF_RLE) {
    // The byte passes run on a copy of the payload; the runs then expand into the caller's buffer.
    t_byte_buffer work(payload, payload + size);
    return DecodeStored(work.data(), size, out, n, es, flags, keys);
  }
  // Without run-length coding every pass keeps the size: the caller's buffer is the work copy.
  if (n * es != size) return false;
  std::memcpy(out, payload, size);
  return DecodeStored(out, size, out, n, es, flags, keys);
}
