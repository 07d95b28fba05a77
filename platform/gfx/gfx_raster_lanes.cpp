// The rasteriser's vector kernels. A run is shaded one operation at a time over all its pixels
// (each loop chooses its operation once, not per pixel). Inside a loop a register holds four
// pixels as sixteen 16-bit channels (blue, green, red, alpha each), so a product of two
// channels fits and a division by 255 is an exact multiplication by 0x8081 >> 23, which holds
// for every 16-bit value.
#include "gfx_raster_lanes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gfx_raster_ops.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RASTER_LANES 1
#include <immintrin.h>
#else
#define RASTER_LANES 0
#endif

namespace plat::raster {

namespace {

// The widest path the processor has.
t_lanes_path processor_path() {
#if RASTER_LANES
  if (!__builtin_cpu_supports("avx2")) return LANES_SCALAR;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return LANES_AVX512;
  return LANES_AVX2;
#else
  return LANES_SCALAR;
#endif
}

// The path the kernels take: the processor's widest, or the one FERRUM_RASTER_PATH ("scalar",
// "avx2", "avx512") names when the processor has it, until force_lanes_path changes it.
std::atomic<t_lanes_path>& current_path() {
  static std::atomic<t_lanes_path> path = [] {
    const char* named = std::getenv("FERRUM_RASTER_PATH");
    const std::string_view name = named ? named : "";
    t_lanes_path wanted = LANES_BEST;
    if (name == "scalar") wanted = LANES_SCALAR;
    if (name == "avx2") wanted = LANES_AVX2;
    if (name == "avx512") wanted = LANES_AVX512;
    return wanted != LANES_BEST && wanted <= processor_path() ? wanted : processor_path();
  }();
  return path;
}

// A stage's texture as the lanes read it: white (no data) where the stage has none or reads none.
inline t_small_state::t_texture texture_read(const t_stage* stage) {
  t_small_state::t_texture out;
  const t_texels* t = stage && stage->texture && wants_texture(*stage) ? stage->texture : nullptr;
  if (!t) return out;
  out.data = t->data;
  out.width = static_cast<float>(t->width);
  out.height = static_cast<float>(t->height);
  out.x_mask = static_cast<int32_t>(t->width - 1);
  out.y_mask = static_cast<int32_t>(t->height - 1);
  out.pitch = static_cast<int32_t>(t->pitch);
  out.or_mask = t->opaque ? 0xFF000000u : 0;
  return out;
}

// The usual alpha blend (source alpha over the inverse source alpha) with blending on.
inline bool blends_by_alpha(const t_state& st) {
  return st.blend && st.src_blend == BLEND_SRC_ALPHA && st.dest_blend == BLEND_INV_SRC_ALPHA;
}

#if RASTER_LANES

#define LANES_FN __attribute__((target("avx2"))) inline __attribute__((always_inline))

// Pixels shaded per pass: the scratch arrays stay in the first-level cache.
constexpr size_t CHUNK = 256;

// The usual alpha blend without the alpha test: the lanes' own path for it.
inline bool plain_alpha_blend(const t_state& st) { return !st.alpha_test && blends_by_alpha(st); }

LANES_FN __m256i splat16(uint32_t value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }
LANES_FN __m256i load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
LANES_FN void store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
LANES_FN __m256i low16(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
LANES_FN __m256i high16(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
LANES_FN __m256i div255(__m256i t) { return _mm256_srli_epi16(_mm256_mulhi_epu16(t, splat16(0x8081)), 7); }
LANES_FN __m256i mul255(__m256i a, __m256i b) {
  return div255(_mm256_add_epi16(_mm256_mullo_epi16(a, b), splat16(127)));
}
LANES_FN __m256i inverse(__m256i a) { return _mm256_sub_epi16(splat16(255), a); }
LANES_FN __m256i alpha_of(__m256i a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }

// An operand of a pass: the pixels of an array, or one colour.
struct t_array {
  const uint32_t* p;
  LANES_FN __m256i at(size_t i) const { return load8(p + i); }
};
struct t_colour {
  __m256i v;
  LANES_FN __m256i at(size_t) const { return v; }
};

// out = f(a, b) on the channels of n pixels (n a multiple of 8).
template <typename t_op, typename t_a, typename t_b>
LANES_FN void each(size_t n, t_a a, t_b b, uint32_t* out) {
  for (size_t i = 0; i < n; i += 8) {
    const __m256i x = a.at(i), y = b.at(i);
    store8(out + i, _mm256_packus_epi16(t_op::f(low16(x), low16(y)), t_op::f(high16(x), high16(y))));
  }
}

// combine() of gfx_raster_ops.h, one functor an operation.
struct t_select1 {
  LANES_FN static __m256i f(__m256i a, __m256i) { return a; }
};
struct t_select2 {
  LANES_FN static __m256i f(__m256i, __m256i b) { return b; }
};
struct t_modulate {
  LANES_FN static __m256i f(__m256i a, __m256i b) { return mul255(a, b); }
};
struct t_modulate2 {
  LANES_FN static __m256i f(__m256i a, __m256i b) {
    return _mm256_min_epu16(splat16(255), _mm256_slli_epi16(mul255(a, b), 1));
  }
};
struct t_modulate4 {
  LANES_FN static __m256i f(__m256i a, __m256i b) {
    return _mm256_min_epu16(splat16(255), _mm256_slli_epi16(mul255(a, b), 2));
  }
};
struct t_add {
  LANES_FN static __m256i f(__m256i a, __m256i b) { return _mm256_min_epu16(splat16(255), _mm256_add_epi16(a, b)); }
};
struct t_add_signed {
  LANES_FN static __m256i f(__m256i a, __m256i b) {
    const __m256i sum = _mm256_sub_epi16(_mm256_add_epi16(a, b), splat16(128));
    return _mm256_min_epi16(splat16(255), _mm256_max_epi16(_mm256_setzero_si256(), sum));
  }
};
struct t_subtract {
  LANES_FN static __m256i f(__m256i a, __m256i b) { return _mm256_subs_epu16(a, b); }
};

template <typename t_a, typename t_b>
LANES_FN void combine(uint32_t op, size_t n, t_a a, t_b b, uint32_t* out) {
  switch (op) {
    case TOP_SELECT_ARG1: return each<t_select1>(n, a, b, out);
    case TOP_SELECT_ARG2: return each<t_select2>(n, a, b, out);
    case TOP_MODULATE_2X: return each<t_modulate2>(n, a, b, out);
    case TOP_MODULATE_4X: return each<t_modulate4>(n, a, b, out);
    case TOP_ADD: return each<t_add>(n, a, b, out);
    case TOP_ADD_SIGNED: return each<t_add_signed>(n, a, b, out);
    case TOP_SUBTRACT: return each<t_subtract>(n, a, b, out);
    default: return each<t_modulate>(n, a, b, out);
  }
}

// A stage's argument: an array (texels or the current colour) or one colour.
struct t_arg {
  const uint32_t* p = nullptr;
  uint32_t colour = 0;
};

__attribute__((target("avx2"))) void combine_args(uint32_t op, size_t n, t_arg a, t_arg b, uint32_t* out) {
  const t_colour ca{_mm256_set1_epi32(static_cast<int>(a.colour))}, cb{_mm256_set1_epi32(static_cast<int>(b.colour))};
  if (a.p && b.p) return combine(op, n, t_array{a.p}, t_array{b.p}, out);
  if (a.p) return combine(op, n, t_array{a.p}, cb, out);
  if (b.p) return combine(op, n, ca, t_array{b.p}, out);
  combine(op, n, ca, cb, out);
}

// factor() of gfx_raster_ops.h over n pixels.
__attribute__((target("avx2"))) void factors(uint32_t mode, size_t n, const uint32_t* src, const uint32_t* dst,
                                             uint32_t* out) {
  struct t_src_alpha {
    LANES_FN static __m256i f(__m256i s, __m256i) { return alpha_of(s); }
  };
  struct t_inv_src_alpha {
    LANES_FN static __m256i f(__m256i s, __m256i) { return inverse(alpha_of(s)); }
  };
  struct t_inv_first {
    LANES_FN static __m256i f(__m256i s, __m256i) { return inverse(s); }
  };
  struct t_dest_alpha {
    LANES_FN static __m256i f(__m256i, __m256i d) { return alpha_of(d); }
  };
  struct t_inv_dest_alpha {
    LANES_FN static __m256i f(__m256i, __m256i d) { return inverse(alpha_of(d)); }
  };
  struct t_inv_second {
    LANES_FN static __m256i f(__m256i, __m256i d) { return inverse(d); }
  };
  const t_array s{src}, d{dst};
  switch (mode) {
    case BLEND_ZERO: return std::memset(out, 0, n * sizeof(uint32_t)), void();
    case BLEND_SRC_COLOR: return each<t_select1>(n, s, d, out);
    case BLEND_INV_SRC_COLOR: return each<t_inv_first>(n, s, d, out);
    case BLEND_SRC_ALPHA: return each<t_src_alpha>(n, s, d, out);
    case BLEND_INV_SRC_ALPHA: return each<t_inv_src_alpha>(n, s, d, out);
    case BLEND_DEST_ALPHA: return each<t_dest_alpha>(n, s, d, out);
    case BLEND_INV_DEST_ALPHA: return each<t_inv_dest_alpha>(n, s, d, out);
    case BLEND_DEST_COLOR: return each<t_select2>(n, s, d, out);
    case BLEND_INV_DEST_COLOR: return each<t_inv_second>(n, s, d, out);
    default: return std::memset(out, 0xFF, n * sizeof(uint32_t)), void();
  }
}

// compare() of gfx_raster_ops.h on the alpha of eight pixels against the reference: all ones
// where the pixel passes.
LANES_FN __m256i alpha_mask(uint32_t func, __m256i ref, __m256i pixels) {
  const __m256i a = _mm256_srli_epi32(pixels, 24), ones = _mm256_set1_epi32(-1);
  switch (func) {
    case CMP_NEVER: return _mm256_setzero_si256();
    case CMP_LESS: return _mm256_cmpgt_epi32(ref, a);
    case CMP_EQUAL: return _mm256_cmpeq_epi32(a, ref);
    case CMP_LESS_EQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, ref), ones);
    case CMP_GREATER: return _mm256_cmpgt_epi32(a, ref);
    case CMP_NOT_EQUAL: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, ref), ones);
    case CMP_GREATER_EQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, a), ones);
    default: return ones;
  }
}
LANES_FN __m256i alpha_reference(const t_state& st) { return _mm256_set1_epi32(static_cast<int>(st.alpha_ref & 0xFF)); }

__attribute__((target("avx2"))) void alpha_masks(const t_state& st, size_t n, const uint32_t* src, uint32_t* out) {
  const __m256i ref = alpha_reference(st);
  for (size_t i = 0; i < n; i += 8) store8(out + i, alpha_mask(st.alpha_func, ref, load8(src + i)));
}

// The last pass: what each pixel of dst becomes (n a multiple of 8; dst may be a copy).
// t_mix gives the blended channels from the source's and the destination's; with a mask only
// the pixels that passed the alpha test change.
template <typename t_mix, bool masked>
LANES_FN void write(size_t n, const uint32_t* src, const uint32_t* mask, t_mix mix, uint32_t* dst) {
  for (size_t i = 0; i < n; i += 8) {
    const __m256i s = load8(src + i), d = load8(dst + i);
    __m256i out = _mm256_packus_epi16(mix.f(i, low16(s), low16(d), 0), mix.f(i, high16(s), high16(d), 1));
    if constexpr (masked) out = _mm256_blendv_epi8(d, out, load8(mask + i));
    store8(dst + i, out);
  }
}

// No blending: the source.
struct t_replace {
  LANES_FN __m256i f(size_t, __m256i s, __m256i, int) const { return s; }
};
// The usual alpha blend: s a + d (255 - a), which never passes 255 x 255.
struct t_alpha_blend {
  LANES_FN __m256i f(size_t, __m256i s, __m256i d, int) const {
    const __m256i a = alpha_of(s);
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, inverse(a)));
    return div255(_mm256_add_epi16(sum, splat16(127)));
  }
};
// Any factors, from arrays: min(255, (s fs + d fd + 127) / 255), the sum saturating at 65535
// (where the quotient is past 255 either way).
struct t_factor_blend {
  const uint32_t* fs;
  const uint32_t* fd;
  LANES_FN __m256i f(size_t i, __m256i s, __m256i d, int half) const {
    const __m256i a = load8(fs + i), b = load8(fd + i);
    const __m256i ws = half ? high16(a) : low16(a), wd = half ? high16(b) : low16(b);
    const __m256i sum =
        _mm256_adds_epu16(_mm256_add_epi16(_mm256_mullo_epi16(s, ws), splat16(127)), _mm256_mullo_epi16(d, wd));
    return _mm256_min_epu16(splat16(255), div255(sum));
  }
};

template <typename t_mix>
LANES_FN void write_masked(bool masked, size_t n, const uint32_t* src, const uint32_t* mask, t_mix mix, uint32_t* dst) {
  if (masked)
    write<t_mix, true>(n, src, mask, mix, dst);
  else
    write<t_mix, false>(n, src, mask, mix, dst);
}

// The colours of n (a multiple of 8) pixels out of the stages, into src.
__attribute__((target("avx2"))) void source_run(const t_state& st, uint32_t stages, uint32_t diffuse,
                                                const uint32_t* const texels[GFX_STAGES], size_t n, uint32_t* src) {
  alignas(32) uint32_t colour[CHUNK], alpha[CHUNK];
  for (size_t at = 0; at < n; at += CHUNK) {
    const size_t count = std::min(CHUNK, n - at);
    uint32_t* current = src + at;
    bool shaded = false;  // false: every pixel is still the diffuse colour
    for (uint32_t i = 0; i < stages; ++i) {
      const t_stage& s = st.stages[i];
      auto arg = [&](uint32_t which) -> t_arg {
        switch (which & 0xF) {
          case TA_DIFFUSE: return {nullptr, diffuse};
          case TA_TEXTURE: return {texels[i] + at, 0};
          case TA_TFACTOR: return {nullptr, st.texture_factor};
          default: return {shaded ? current : nullptr, diffuse};
        }
      };
      const bool same = s.alpha_op == s.color_op && s.alpha_arg1 == s.color_arg1 && s.alpha_arg2 == s.color_arg2;
      if (same) {
        combine_args(s.color_op, count, arg(s.color_arg1), arg(s.color_arg2), current);
      } else {
        combine_args(s.color_op, count, arg(s.color_arg1), arg(s.color_arg2), colour);
        const t_arg keep = arg(TA_CURRENT);
        if (s.alpha_op != TOP_DISABLE) {
          combine_args(s.alpha_op, count, arg(s.alpha_arg1), arg(s.alpha_arg2), alpha);
        } else if (keep.p) {
          std::memcpy(alpha, keep.p, count * sizeof(uint32_t));
        } else {
          std::fill(alpha, alpha + count, keep.colour);
        }
        for (size_t k = 0; k < count; ++k) current[k] = (colour[k] & 0x00FFFFFFu) | (alpha[k] & 0xFF000000u);
      }
      shaded = true;
    }
    if (!shaded) std::fill(current, current + count, diffuse);
  }
}

bool has_wide_unit() { return current_path().load(std::memory_order_relaxed) == LANES_AVX512; }

// The usual alpha blend and the texel reads again, sixteen pixels to a register, where the
// processor has the wider unit.
#define WIDE_FN __attribute__((target("avx512f,avx512bw"))) inline __attribute__((always_inline))

WIDE_FN __m512i wide_splat16(uint32_t value) { return _mm512_set1_epi16(static_cast<int16_t>(value)); }
WIDE_FN __m512i wide_alpha_blend(__m512i s, __m512i d) {
  const __m512i a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m512i sum =
      _mm512_add_epi16(_mm512_mullo_epi16(s, a), _mm512_mullo_epi16(d, _mm512_sub_epi16(wide_splat16(255), a)));
  return _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_add_epi16(sum, wide_splat16(127)), wide_splat16(0x8081)), 7);
}

// Blends whole registers of src over dst; gives the pixels done.
__attribute__((target("avx512f,avx512bw"))) size_t alpha_blend_wide(const uint32_t* src, uint32_t* dst, size_t n) {
  const __m512i zero = _mm512_setzero_si512();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i s = _mm512_loadu_si512(src + i), d = _mm512_loadu_si512(dst + i);
    const __m512i low = wide_alpha_blend(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(d, zero));
    const __m512i high = wide_alpha_blend(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(d, zero));
    _mm512_storeu_si512(dst + i, _mm512_packus_epi16(low, high));
  }
  return i;
}

__attribute__((target("avx512f,avx512bw"))) size_t gather_wide(const uint8_t* row, const int32_t* offsets, size_t n,
                                                               uint32_t or_mask, uint32_t* out) {
  const __m512i mask = _mm512_set1_epi32(static_cast<int>(or_mask));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v =
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, _mm512_loadu_si512(offsets + i), row, 1);
    _mm512_storeu_si512(out + i, _mm512_or_si512(v, mask));
  }
  return i;
}

// Tests and writes n (a multiple of 8, at most CHUNK) pixels of src into dst.
__attribute__((target("avx2"))) void write_chunk(const t_state& st, const uint32_t* src, size_t n, uint32_t* dst) {
  alignas(32) uint32_t fs[CHUNK], fd[CHUNK], mask[CHUNK];
  if (st.alpha_test) alpha_masks(st, n, src, mask);
  if (!st.blend) return write_masked(st.alpha_test, n, src, mask, t_replace{}, dst);
  if (blends_by_alpha(st)) return write_masked(st.alpha_test, n, src, mask, t_alpha_blend{}, dst);
  factors(st.src_blend, n, src, dst, fs);
  factors(st.dest_blend, n, src, dst, fd);
  write_masked(st.alpha_test, n, src, mask, t_factor_blend{fs, fd}, dst);
}

__attribute__((target("avx2"))) void write_run(const t_state& st, const uint32_t* src, uint32_t* dst, size_t n) {
  if (!st.alpha_test && !st.blend) {
    std::memcpy(dst, src, n * sizeof(uint32_t));
    return;
  }
  if (plain_alpha_blend(st) && has_wide_unit()) {
    const size_t done = alpha_blend_wide(src, dst, n);
    src += done;
    dst += done;
    n -= done;
  }
  size_t at = 0;
  for (; at + 8 <= n; at += CHUNK) {
    const size_t count = std::min(CHUNK, (n - at) / 8 * 8);
    write_chunk(st, src + at, count, dst + at);
    if (count < CHUNK) {
      at += count;
      break;
    }
  }
  if (at >= n) return;
  // The last few pixels go through a copy eight long (the source arrays are padded past the
  // run), loaded and stored under a mask of the run's lanes.
  const __m256i lanes =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n - at)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  int* const tail = reinterpret_cast<int*>(dst + at);
  alignas(32) uint32_t pixels[8];
  store8(pixels, _mm256_maskload_epi32(tail, lanes));
  if (plain_alpha_blend(st))
    write<t_alpha_blend, false>(8, src + at, nullptr, t_alpha_blend{}, pixels);
  else
    write_chunk(st, src + at, 8, pixels);
  _mm256_maskstore_epi32(tail, lanes, load8(pixels));
}

// A run of pixels that put_block writes block by block: the state, the source and the target
// row, the target row's length (room), the run's lanes from `from` up to `to` (index holds the
// lanes' numbers), and how the pixels go: replaced, by the plain alpha blend, or by the state's
// own test and blend.
struct t_block_run {
  const t_state& st;
  const uint32_t* src;
  uint32_t* dst;
  size_t room;
  __m256i index, from, to;
  bool replace, alpha_blend;
};

LANES_FN t_block_run block_run(const t_state& st, const uint32_t* src, uint32_t* dst, size_t skip, size_t n,
                               size_t room) {
  return {st,
          src,
          dst,
          room,
          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
          _mm256_set1_epi32(static_cast<int>(skip)),
          _mm256_set1_epi32(static_cast<int>(skip + n)),
          !st.alpha_test && !st.blend,
          plain_alpha_blend(st)};
}

// The source block s (also at src + b) written over the target's block at b, in the run's lanes:
// a block that lies whole in the target's row is read and stored whole, the row's last one under
// the lanes' mask.
LANES_FN void put_block(const t_block_run& run, size_t b, __m256i s) {
  const __m256i at = _mm256_add_epi32(run.index, _mm256_set1_epi32(static_cast<int>(b)));
  const __m256i lanes = _mm256_andnot_si256(_mm256_cmpgt_epi32(run.from, at), _mm256_cmpgt_epi32(run.to, at));
  uint32_t* const dst = run.dst;
  int* const block = reinterpret_cast<int*>(dst + b);
  const bool whole = b + 8 <= run.room;
  const __m256i d = whole ? load8(dst + b) : _mm256_maskload_epi32(block, lanes);
  __m256i out;
  if (run.replace) {
    out = s;
  } else if (run.alpha_blend) {
    const t_alpha_blend mix;
    out = _mm256_packus_epi16(mix.f(0, low16(s), low16(d), 0), mix.f(0, high16(s), high16(d), 1));
  } else {
    alignas(32) uint32_t pixels[8];
    store8(pixels, d);
    write_chunk(run.st, run.src + b, 8, pixels);
    out = load8(pixels);
  }
  out = _mm256_blendv_epi8(d, out, lanes);
  if (whole)
    store8(dst + b, out);
  else
    _mm256_maskstore_epi32(block, lanes, out);
}

// Runs at least this long are written from their first pixel on, the wider unit's way.
constexpr size_t LONG_RUN = 32;

__attribute__((target("avx2"))) void write_blocks(const t_state& st, const uint32_t* src, uint32_t* dst, size_t skip,
                                                  size_t n, size_t room) {
  if (n >= LONG_RUN) return write_run(st, src + skip, dst + skip, n);
  const t_block_run run = block_run(st, src, dst, skip, n, room);
  for (size_t b = 0; b < skip + n; b += 8) put_block(run, b, load8(src + b));
}

// combine() of gfx_raster_ops.h on eight pixels in a register.
template <typename t_op>
LANES_FN __m256i combine8(__m256i a, __m256i b) {
  return _mm256_packus_epi16(t_op::f(low16(a), low16(b)), t_op::f(high16(a), high16(b)));
}
LANES_FN __m256i combine8(uint32_t op, __m256i a, __m256i b) {
  switch (op) {
    case TOP_SELECT_ARG1: return a;
    case TOP_SELECT_ARG2: return b;
    case TOP_MODULATE_2X: return combine8<t_modulate2>(a, b);
    case TOP_MODULATE_4X: return combine8<t_modulate4>(a, b);
    case TOP_ADD: return combine8<t_add>(a, b);
    case TOP_ADD_SIGNED: return combine8<t_add_signed>(a, b);
    case TOP_SUBTRACT: return combine8<t_subtract>(a, b);
    default: return combine8<t_modulate>(a, b);
  }
}

// A stage's argument of eight pixels: the diffuse colour, the texels, the factor or the current
// colour.
struct t_args8 {
  __m256i diffuse, texels, factor, current;
  LANES_FN __m256i operator()(uint32_t which) const {
    switch (which & 0xF) {
      case TA_DIFFUSE: return diffuse;
      case TA_TEXTURE: return texels;
      case TA_TFACTOR: return factor;
      default: return current;
    }
  }
};

// source_run() on one block of eight pixels, in registers.
LANES_FN __m256i source8(const t_state& st, uint32_t stages, __m256i diffuse, const __m256i texels[GFX_STAGES]) {
  const __m256i factor = _mm256_set1_epi32(static_cast<int>(st.texture_factor));
  __m256i current = diffuse;
  for (uint32_t i = 0; i < stages; ++i) {
    const t_stage& s = st.stages[i];
    const t_args8 arg{diffuse, texels[i], factor, current};
    const __m256i colour = combine8(s.color_op, arg(s.color_arg1), arg(s.color_arg2));
    if (s.alpha_op == s.color_op && s.alpha_arg1 == s.color_arg1 && s.alpha_arg2 == s.color_arg2) {
      current = colour;
      continue;
    }
    const __m256i alpha =
        s.alpha_op != TOP_DISABLE ? combine8(s.alpha_op, arg(s.alpha_arg1), arg(s.alpha_arg2)) : current;
    current = _mm256_blendv_epi8(colour, alpha, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
  }
  return current;
}

// Eight texels at the byte offsets from row, read one by one (sooner than the vector unit's
// gather on some processors).
LANES_FN __m256i gather8(const uint8_t* row, const int32_t* at) {
  auto texel = [row, at](int i) { return static_cast<int>(LoadLe32(row + at[i])); };
  return _mm256_setr_epi32(texel(0), texel(1), texel(2), texel(3), texel(4), texel(5), texel(6), texel(7));
}

__attribute__((target("avx2"))) void shade_blocks(const t_state& st, uint32_t stages, uint32_t diffuse,
                                                  const t_block_read reads[GFX_STAGES], uint32_t* src, uint32_t* dst,
                                                  size_t skip, size_t n, size_t room) {
  const size_t end = skip + n;
  const t_block_run run = block_run(st, src, dst, skip, n, room);
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(diffuse)), white = _mm256_set1_epi32(-1);
  for (size_t b = 0; b < end; b += 8) {
    __m256i texels[GFX_STAGES];
    for (uint32_t i = 0; i < stages; ++i) {
      const t_block_read& r = reads[i];
      texels[i] = r.columns
                      ? _mm256_or_si256(gather8(r.row, r.columns + b), _mm256_set1_epi32(static_cast<int>(r.or_mask)))
                      : white;
    }
    const __m256i s = source8(st, stages, colour, texels);
    store8(src + b, s);
    put_block(run, b, s);
  }
}

__attribute__((target("avx2"))) void gather_vector(const uint8_t* row, const int32_t* offsets, size_t n,
                                                   uint32_t or_mask, uint32_t* out) {
  size_t i = has_wide_unit() ? gather_wide(row, offsets, n, or_mask, out) : 0;
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(or_mask));
  for (; i + 8 <= n; i += 8) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i));
    const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), at, 1);
    store8(out + i, _mm256_or_si256(v, mask));
  }
  if (i >= n) return;
  // The last few under a mask of the run's lanes.
  const __m256i lanes =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n - i)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i at = _mm256_maskload_epi32(offsets + i, lanes);
  const __m256i v =
      _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(row), at, lanes, 1);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), lanes, _mm256_or_si256(v, mask));
}

// The vertex-colour rows. Every lane works out its planes in the order t_plane::at() does
// (base + gx px, then + gy py; no fused products), so its floats are those of the per-pixel path.
// A channel is rounded as lround() rounds a value in 0..255: the floor, plus one where the
// fraction (exact in float) is at least a half.

// A plane along a row, taken into registers once (the row's stores cannot change it then).
struct t_row_plane {
  __m256 base, gx, gy_py;
  LANES_FN t_row_plane(const t_plane& p, float py)
      : base(_mm256_set1_ps(p.base)), gx(_mm256_set1_ps(p.gx)), gy_py(_mm256_set1_ps(p.gy * py)) {}
  // Each lane on a row of its own (py per lane): the same products, lane by lane.
  LANES_FN t_row_plane(const t_plane& p, __m256 py)
      : base(_mm256_set1_ps(p.base)), gx(_mm256_set1_ps(p.gx)), gy_py(_mm256_mul_ps(_mm256_set1_ps(p.gy), py)) {}
  LANES_FN __m256 at(__m256 px) const { return _mm256_add_ps(_mm256_add_ps(base, _mm256_mul_ps(gx, px)), gy_py); }
};

LANES_FN __m256i plain_channel(const t_row_plane& p, __m256 px, __m256 w) {
  // max() first: a value that is not a number becomes 0, which is what lround() of it keeps in
  // the channel's bits.
  const __m256 v =
      _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(p.at(px), w), _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  const __m256 t = _mm256_floor_ps(v);
  const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(v, t), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  return _mm256_sub_epi32(_mm256_cvttps_epi32(t), _mm256_castps_si256(up));
}

// compare() of gfx_raster_ops.h on eight depths; FUNC 0: no depth test.
template <uint32_t FUNC>
LANES_FN __m256 plain_depth_pass(__m256 z, __m256 d) {
  switch (FUNC) {
    case CMP_LESS: return _mm256_cmp_ps(z, d, _CMP_LT_OQ);
    case CMP_EQUAL: return _mm256_cmp_ps(z, d, _CMP_EQ_OQ);
    case CMP_LESS_EQUAL: return _mm256_cmp_ps(z, d, _CMP_LE_OQ);
    case CMP_GREATER: return _mm256_cmp_ps(z, d, _CMP_GT_OQ);
    case CMP_NOT_EQUAL: return _mm256_cmp_ps(z, d, _CMP_NEQ_UQ);
    case CMP_GREATER_EQUAL: return _mm256_cmp_ps(z, d, _CMP_GE_OQ);
    default: return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  }
}

// factor() of gfx_raster_ops.h on the 16-bit channels of four pixels.
LANES_FN __m256i factor16(uint32_t mode, __m256i s, __m256i d) {
  switch (mode) {
    case BLEND_ZERO: return _mm256_setzero_si256();
    case BLEND_SRC_COLOR: return s;
    case BLEND_INV_SRC_COLOR: return inverse(s);
    case BLEND_SRC_ALPHA: return alpha_of(s);
    case BLEND_INV_SRC_ALPHA: return inverse(alpha_of(s));
    case BLEND_DEST_ALPHA: return alpha_of(d);
    case BLEND_INV_DEST_ALPHA: return inverse(alpha_of(d));
    case BLEND_DEST_COLOR: return d;
    case BLEND_INV_DEST_COLOR: return inverse(d);
    default: return splat16(255);
  }
}

// Any factors on four pixels' 16-bit channels, as t_factor_blend gives them.
LANES_FN __m256i factor_blend16(const t_state& st, __m256i s, __m256i d) {
  const __m256i ws = factor16(st.src_blend, s, d), wd = factor16(st.dest_blend, s, d);
  const __m256i sum =
      _mm256_adds_epu16(_mm256_add_epi16(_mm256_mullo_epi16(s, ws), splat16(127)), _mm256_mullo_epi16(d, wd));
  return _mm256_min_epu16(splat16(255), div255(sum));
}

// blend() of gfx_raster_ops.h on eight pixels in registers: the usual alpha blend and any other
// factors as write() gives them.
LANES_FN __m256i blend8(const t_state& st, bool alpha_blend, __m256i s, __m256i d) {
  if (!st.blend) return s;
  const __m256i sl = low16(s), sh = high16(s), dl = low16(d), dh = high16(d);
  if (alpha_blend) {
    const t_alpha_blend mix;
    return _mm256_packus_epi16(mix.f(0, sl, dl, 0), mix.f(0, sh, dh, 1));
  }
  return _mm256_packus_epi16(factor_blend16(st, sl, dl), factor_blend16(st, sh, dh));
}

// A stage's texture as the lanes read it (point sampled; see textures_in_lanes()): its size, or
// no texture (white).
struct t_texture_size {
  const uint8_t* data = nullptr;  // null: the stage reads white
  __m256 width, height;
  __m256i x_mask, y_mask, pitch, or_mask;
  LANES_FN explicit t_texture_size(const t_small_state::t_texture& t)
      : data(t.data), width(_mm256_set1_ps(t.width)), height(_mm256_set1_ps(t.height)),
        x_mask(_mm256_set1_epi32(t.x_mask)), y_mask(_mm256_set1_epi32(t.y_mask)), pitch(_mm256_set1_epi32(t.pitch)),
        or_mask(_mm256_set1_epi32(static_cast<int>(t.or_mask))) {}
};

// The same, with the coordinates' planes along a row.
struct t_texture_lanes : t_texture_size {
  t_row_plane u, v;
  LANES_FN t_texture_lanes(const t_stage* stage, const t_plane* planes, float py)
      : t_texture_size(texture_read(stage)), u(planes ? planes[0] : t_plane{0, 0, 0}, py),
        v(planes ? planes[1] : t_plane{0, 0, 0}, py) {}
};

// The texels eight pixels read (at the centres px of the row, 1 / w given), in the lanes of the
// mask (the others read nothing and hold 0). Each coordinate is taken as sample() takes it: the
// texel's index is the floor of coordinate x size, wrapped by the power-of-two size. Where a lane's
// product lies beyond what the lanes' integers hold exactly (or is no number), the block's texels
// come from sample() itself, one by one.
// texels8() with the coordinates' planes over w taken at the lanes' centres already.
LANES_FN __m256i texels8_at(const t_texture_size& t, const t_stage& stage, __m256 u_over_w, __m256 v_over_w, __m256 w,
                            __m256i lanes) {
  const __m256 u = _mm256_mul_ps(u_over_w, w), v = _mm256_mul_ps(v_over_w, w);
  const __m256 fu = _mm256_mul_ps(u, t.width), fv = _mm256_mul_ps(v, t.height);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)), limit = _mm256_set1_ps(1e9f);
  const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(fu, magnitude), limit, _CMP_LT_OQ),
                                      _mm256_cmp_ps(_mm256_and_ps(fv, magnitude), limit, _CMP_LT_OQ));
  if (!_mm256_testc_si256(_mm256_castps_si256(inside), lanes)) {
    alignas(32) float us[8], vs[8];
    alignas(32) int32_t in[8], out[8];
    _mm256_store_ps(us, u);
    _mm256_store_ps(vs, v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(in), lanes);
    for (int i = 0; i < 8; ++i) out[i] = in[i] ? static_cast<int32_t>(sample(stage, us[i], vs[i])) : 0;
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(out));
  }
  const __m256i x = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_floor_ps(fu)), t.x_mask);
  const __m256i y = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_floor_ps(fv)), t.y_mask);
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, t.pitch), _mm256_slli_epi32(x, 2));
  const __m256i texels =
      _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(t.data), at, lanes, 1);
  return _mm256_or_si256(texels, t.or_mask);
}
LANES_FN __m256i texels8(const t_texture_lanes& t, const t_stage& stage, __m256 px, __m256 w, __m256i lanes) {
  return texels8_at(t, stage, t.u.at(px), t.v.at(px), w, lanes);
}

// The rows in blocks of eight. Without a state (plain) each pixel that passes the depth test
// takes its vertex colour; with one (SHADE) the colour goes through the state's stages, the alpha
// test and the blend as pixel() takes it: depth test, shading, alpha test, then the depth write
// and the blend of the pixels that passed. The stages read white, or (TEX) their textures.
template <uint32_t FUNC, bool SMOOTH, bool WRITE, bool SHADE, bool TEX>
__attribute__((target("avx2"))) void plain_blocks(const t_plain_planes& p, const t_state* st, float py,
                                                  uint32_t* colour, float* depth, size_t from, size_t to, size_t room) {
  const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const size_t end = to + 1;
  const __m256i first = _mm256_set1_epi32(static_cast<int>(from)), last = _mm256_set1_epi32(static_cast<int>(end));
  const __m256i flat = _mm256_set1_epi32(static_cast<int>(p.diffuse));
  const t_plane none{0, 0, 0};
  const t_row_plane pz(*p.z, py), prw(SMOOTH || TEX ? *p.rw : none, py);
  const t_row_plane pa(SMOOTH ? p.colour[0] : none, py), pr(SMOOTH ? p.colour[1] : none, py);
  const t_row_plane pg(SMOOTH ? p.colour[2] : none, py), pb(SMOOTH ? p.colour[3] : none, py);
  // What the shading needs, taken once a row.
  __m256i texels[GFX_STAGES] = {_mm256_set1_epi32(-1), _mm256_set1_epi32(-1)};
  const t_texture_lanes textures[GFX_STAGES] = {{TEX ? &st->stages[0] : nullptr, TEX ? p.uv[0] : nullptr, py},
                                                {TEX ? &st->stages[1] : nullptr, TEX ? p.uv[1] : nullptr, py}};
  uint32_t stages = 0;
  bool alpha_test = false, alpha_blend = false;
  __m256i reference = _mm256_setzero_si256();
  if constexpr (SHADE) {
    stages = active_stages(*st);
    alpha_test = st->alpha_test;
    alpha_blend = blends_by_alpha(*st);
    reference = alpha_reference(*st);
  }
  for (size_t b = from / 8 * 8; b < end; b += 8) {
    const __m256i at = _mm256_add_epi32(index, _mm256_set1_epi32(static_cast<int>(b)));
    const __m256 px = _mm256_add_ps(_mm256_cvtepi32_ps(at), _mm256_set1_ps(0.5f));
    const __m256 z = pz.at(px);
    // In the row and in the depth range (z < 0 or z > 1 is out; a value that is no number is in).
    const __m256 out = _mm256_or_ps(_mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_LT_OQ),
                                    _mm256_cmp_ps(z, _mm256_set1_ps(1.0f), _CMP_GT_OQ));
    const __m256i row = _mm256_andnot_si256(_mm256_cmpgt_epi32(first, at), _mm256_cmpgt_epi32(last, at));
    __m256i lanes = _mm256_andnot_si256(_mm256_castps_si256(out), row);
    const bool whole = b + 8 <= room;
    __m256 d = _mm256_setzero_ps();
    if (FUNC != 0) {
      d = whole ? _mm256_loadu_ps(depth + b) : _mm256_maskload_ps(depth + b, lanes);
      lanes = _mm256_and_si256(lanes, _mm256_castps_si256(plain_depth_pass<FUNC>(z, d)));
    }
    if (_mm256_testz_si256(lanes, lanes)) continue;
    __m256i c = flat;
    __m256 w = _mm256_setzero_ps();
    if (SMOOTH || TEX) {
      const __m256 rw = prw.at(px);
      // plane_w(): 1 / rw, 0 where rw is 0.
      w = _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), rw), _mm256_cmp_ps(rw, _mm256_setzero_ps(), _CMP_NEQ_UQ));
    }
    if (SMOOTH) {
      const __m256i a = plain_channel(pa, px, w), r = plain_channel(pr, px, w);
      const __m256i g = plain_channel(pg, px, w), bl = plain_channel(pb, px, w);
      c = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(r, 16)),
                          _mm256_or_si256(_mm256_slli_epi32(g, 8), bl));
    }
    int* const target = reinterpret_cast<int*>(colour + b);
    __m256i under = _mm256_setzero_si256();
    if (SHADE || whole) under = whole ? load8(colour + b) : _mm256_maskload_epi32(target, lanes);
    if constexpr (SHADE) {
      if constexpr (TEX)
        for (uint32_t i = 0; i < stages; ++i)
          if (textures[i].data) texels[i] = texels8(textures[i], st->stages[i], px, w, lanes);
      c = source8(*st, stages, c, texels);
      if (alpha_test) {
        lanes = _mm256_and_si256(lanes, alpha_mask(st->alpha_func, reference, c));
        if (_mm256_testz_si256(lanes, lanes)) continue;
      }
      c = blend8(*st, alpha_blend, c, under);
    }
    // A block inside the row is read and stored whole (the next triangle reads it whole); the
    // row's last block under the lanes' mask.
    if (whole)
      store8(colour + b, _mm256_blendv_epi8(under, c, lanes));
    else
      _mm256_maskstore_epi32(target, lanes, c);
    if (FUNC != 0 && WRITE) {
      if (whole)
        _mm256_storeu_ps(depth + b, _mm256_blendv_ps(d, z, _mm256_castsi256_ps(lanes)));
      else
        _mm256_maskstore_ps(depth + b, lanes, z);
    }
  }
}

template <uint32_t FUNC, bool SHADE, bool TEX>
__attribute__((target("avx2"))) void plain_blocks_of(const t_plain_planes& p, const t_state* st, float py,
                                                     uint32_t* colour, float* depth, size_t from, size_t to,
                                                     size_t room) {
  if (p.colour)
    return p.z_write ? plain_blocks<FUNC, true, true, SHADE, TEX>(p, st, py, colour, depth, from, to, room)
                     : plain_blocks<FUNC, true, false, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
  p.z_write ? plain_blocks<FUNC, false, true, SHADE, TEX>(p, st, py, colour, depth, from, to, room)
            : plain_blocks<FUNC, false, false, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
}

template <bool SHADE, bool TEX>
__attribute__((target("avx2"))) void plain_row_vector(const t_plain_planes& p, const t_state* st, float py,
                                                      uint32_t* colour, float* depth, size_t from, size_t to,
                                                      size_t room) {
  if (!depth) return plain_blocks_of<0, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
  switch (p.z_func) {
    case CMP_NEVER: return;
    case CMP_LESS: return plain_blocks_of<CMP_LESS, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
    case CMP_EQUAL: return plain_blocks_of<CMP_EQUAL, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
    case CMP_LESS_EQUAL: return plain_blocks_of<CMP_LESS_EQUAL, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
    case CMP_GREATER: return plain_blocks_of<CMP_GREATER, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
    case CMP_NOT_EQUAL: return plain_blocks_of<CMP_NOT_EQUAL, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
    case CMP_GREATER_EQUAL:
      return plain_blocks_of<CMP_GREATER_EQUAL, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
    default: return plain_blocks_of<CMP_ALWAYS, SHADE, TEX>(p, st, py, colour, depth, from, to, room);
  }
}

// Four pixels (or depths) from first and, where two, the four a row below: read whole, or under
// the mask's lanes (the others read nothing and hold 0).
LANES_FN __m256i load_rows(const int* first, size_t width, bool two, bool whole, __m256i mask) {
  const __m128i low = whole ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(first))
                            : _mm_maskload_epi32(first, _mm256_castsi256_si128(mask));
  __m128i high = _mm_setzero_si128();
  if (two)
    high = whole ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + width))
                 : _mm_maskload_epi32(first + width, _mm256_extracti128_si256(mask, 1));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}
// And back: stored whole, or in the mask's lanes alone.
LANES_FN void store_rows(int* first, size_t width, bool two, bool whole, __m256i mask, __m256i value) {
  if (whole) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm256_castsi256_si128(value));
    if (two) _mm_storeu_si128(reinterpret_cast<__m128i*>(first + width), _mm256_extracti128_si256(value, 1));
    return;
  }
  _mm_maskstore_epi32(first, _mm256_castsi256_si128(mask), _mm256_castsi256_si128(value));
  if (two) _mm_maskstore_epi32(first + width, _mm256_extracti128_si256(mask, 1), _mm256_extracti128_si256(value, 1));
}

// A small triangle's pixels (see t_small_cover) two rows to a register: the lanes 0..3 hold the
// columns x0..x0 + 3 of a row, the lanes 4..7 those of the next. Each pixel centre inside the
// three edges and in the depth range is depth tested, shaded and written as plain_blocks() does
// it, every value from the same per-pixel formulas, taken lane by lane at the lane's own row.
template <uint32_t FUNC, bool SMOOTH, bool WRITE, bool SHADE, bool TEX>
__attribute__((target("avx2"))) void small_blocks(const t_plain_planes& p, const t_small_state& ss,
                                                  const t_small_cover& cv, uint32_t* colour, float* depth,
                                                  size_t width) {
  const __m256i column = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  const __m256i lower = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i upper_half = _mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0);
  const __m256i in_columns = _mm256_cmpgt_epi32(_mm256_set1_epi32(cv.columns), column);
  // Each edge's values at the first two rows' centres, stepped two rows at a time.
  __m256i edge[3], two_rows[3];
  for (int i = 0; i < 3; ++i) {
    const __m256i across = _mm256_mullo_epi32(column, _mm256_set1_epi32(cv.across[i]));
    const __m256i down = _mm256_mullo_epi32(lower, _mm256_set1_epi32(cv.down[i]));
    edge[i] = _mm256_add_epi32(_mm256_set1_epi32(cv.edge[i]), _mm256_add_epi32(across, down));
    two_rows[i] = _mm256_set1_epi32(2 * cv.down[i]);
  }
  const __m256 px =
      _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(column, _mm256_set1_epi32(cv.x0))), _mm256_set1_ps(0.5f));
  const __m256i flat = _mm256_set1_epi32(static_cast<int>(p.diffuse));
  const t_state* const st = ss.state;
  const uint32_t stages = ss.stages;
  const bool alpha_test = ss.alpha_test, alpha_blend = ss.alpha_blend;
  __m256i reference = _mm256_setzero_si256();
  if constexpr (SHADE) reference = alpha_reference(*st);
  // The textures' sizes (their coordinates' planes are taken at each pass's rows).
  const t_texture_size textures[GFX_STAGES] = {t_texture_size(ss.textures[0]), t_texture_size(ss.textures[1])};
  // A row of four pixels is read and stored whole where the target's row holds them all.
  const bool whole = static_cast<size_t>(cv.x0) + 4 <= width;
  for (int32_t r = 0; r < cv.rows; r += 2) {
    const bool two = r + 1 < cv.rows;
    // Inside every edge: no value negative.
    const __m256i outside = _mm256_srai_epi32(_mm256_or_si256(_mm256_or_si256(edge[0], edge[1]), edge[2]), 31);
    __m256i lanes = _mm256_andnot_si256(outside, two ? in_columns : _mm256_and_si256(in_columns, upper_half));
    for (int i = 0; i < 3; ++i) edge[i] = _mm256_add_epi32(edge[i], two_rows[i]);
    if (_mm256_testz_si256(lanes, lanes)) continue;
    const __m256 py =
        _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(lower, _mm256_set1_epi32(cv.y0 + r))), _mm256_set1_ps(0.5f));
    const t_row_plane pz(*p.z, py);
    const __m256 z = pz.at(px);
    // In the depth range (z < 0 or z > 1 is out; a value that is no number is in).
    const __m256 out = _mm256_or_ps(_mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_LT_OQ),
                                    _mm256_cmp_ps(z, _mm256_set1_ps(1.0f), _CMP_GT_OQ));
    lanes = _mm256_andnot_si256(_mm256_castps_si256(out), lanes);
    const size_t at = static_cast<size_t>(cv.y0 + r) * width + static_cast<size_t>(cv.x0);
    __m256 d = _mm256_setzero_ps();
    if (FUNC != 0) {
      d = _mm256_castsi256_ps(load_rows(reinterpret_cast<const int*>(depth + at), width, two, whole, lanes));
      lanes = _mm256_and_si256(lanes, _mm256_castps_si256(plain_depth_pass<FUNC>(z, d)));
    }
    if (_mm256_testz_si256(lanes, lanes)) continue;
    __m256i c = flat;
    __m256 w = _mm256_setzero_ps();
    if (SMOOTH || TEX) {
      const __m256 rw = t_row_plane(*p.rw, py).at(px);
      // plane_w(): 1 / rw, 0 where rw is 0.
      w = _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), rw), _mm256_cmp_ps(rw, _mm256_setzero_ps(), _CMP_NEQ_UQ));
    }
    if (SMOOTH) {
      const __m256i a = plain_channel(t_row_plane(p.colour[0], py), px, w);
      const __m256i red = plain_channel(t_row_plane(p.colour[1], py), px, w);
      const __m256i g = plain_channel(t_row_plane(p.colour[2], py), px, w);
      const __m256i bl = plain_channel(t_row_plane(p.colour[3], py), px, w);
      c = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(red, 16)),
                          _mm256_or_si256(_mm256_slli_epi32(g, 8), bl));
    }
    const __m256i under = load_rows(reinterpret_cast<const int*>(colour + at), width, two, whole, lanes);
    if constexpr (SHADE) {
      __m256i texels[GFX_STAGES] = {_mm256_set1_epi32(-1), _mm256_set1_epi32(-1)};
      if constexpr (TEX)
        for (uint32_t i = 0; i < stages; ++i)
          if (textures[i].data)
            texels[i] = texels8_at(textures[i], st->stages[i], t_row_plane(p.uv[i][0], py).at(px),
                                   t_row_plane(p.uv[i][1], py).at(px), w, lanes);
      c = source8(*st, stages, c, texels);
      if (alpha_test) {
        lanes = _mm256_and_si256(lanes, alpha_mask(st->alpha_func, reference, c));
        if (_mm256_testz_si256(lanes, lanes)) continue;
      }
      c = blend8(*st, alpha_blend, c, under);
    }
    store_rows(reinterpret_cast<int*>(colour + at), width, two, whole, lanes, _mm256_blendv_epi8(under, c, lanes));
    if (FUNC != 0 && WRITE)
      store_rows(reinterpret_cast<int*>(depth + at), width, two, whole, lanes,
                 _mm256_castps_si256(_mm256_blendv_ps(d, z, _mm256_castsi256_ps(lanes))));
  }
}

// A depth test that never passes draws nothing.
void small_none(const t_plain_planes&, const t_small_state&, const t_small_cover&, uint32_t*, float*, size_t) {}

template <uint32_t FUNC, bool SHADE, bool TEX>
t_small_kernel small_kernel_of(bool smooth, bool write) {
  if (smooth) return write ? &small_blocks<FUNC, true, true, SHADE, TEX> : &small_blocks<FUNC, true, false, SHADE, TEX>;
  return write ? &small_blocks<FUNC, false, true, SHADE, TEX> : &small_blocks<FUNC, false, false, SHADE, TEX>;
}

// The kernel for the depth function (0: no depth buffer).
template <bool SHADE, bool TEX>
t_small_kernel small_kernel_for(uint32_t func, bool smooth, bool write) {
  switch (func) {
    case 0: return small_kernel_of<0, SHADE, TEX>(smooth, false);
    case CMP_NEVER: return &small_none;
    case CMP_LESS: return small_kernel_of<CMP_LESS, SHADE, TEX>(smooth, write);
    case CMP_EQUAL: return small_kernel_of<CMP_EQUAL, SHADE, TEX>(smooth, write);
    case CMP_LESS_EQUAL: return small_kernel_of<CMP_LESS_EQUAL, SHADE, TEX>(smooth, write);
    case CMP_GREATER: return small_kernel_of<CMP_GREATER, SHADE, TEX>(smooth, write);
    case CMP_NOT_EQUAL: return small_kernel_of<CMP_NOT_EQUAL, SHADE, TEX>(smooth, write);
    case CMP_GREATER_EQUAL: return small_kernel_of<CMP_GREATER_EQUAL, SHADE, TEX>(smooth, write);
    default: return small_kernel_of<CMP_ALWAYS, SHADE, TEX>(smooth, write);
  }
}

bool has_vector_unit() { return current_path().load(std::memory_order_relaxed) >= LANES_AVX2; }

#else

bool has_vector_unit() { return false; }

#endif

}  // namespace

bool force_lanes_path(t_lanes_path path) {
  if (path == LANES_BEST) path = processor_path();
  if (path > processor_path()) return false;
  current_path().store(path, std::memory_order_relaxed);
  return true;
}

void source_lanes(const t_state& state, uint32_t stages, uint32_t diffuse, const uint32_t* const texels[GFX_STAGES],
                  uint32_t* src, size_t n) {
#if RASTER_LANES
  if (has_vector_unit()) {
    // Whole registers: the lanes past the run shade whatever the padding holds.
    source_run(state, stages, diffuse, texels, (n + 7) / 8 * 8, src);
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) {
    const uint32_t texel[GFX_STAGES] = {texels[0][i], texels[1][i]};
    src[i] = shade_texels(state, diffuse, texel);
  }
}

void write_block_lanes(const t_state& state, const uint32_t* src, uint32_t* dst, size_t skip, size_t n, size_t room) {
#if RASTER_LANES
  if (has_vector_unit()) {
    write_blocks(state, src, dst, skip, n, room);
    return;
  }
#endif
  for (size_t i = skip; i < skip + n; ++i)
    if (alpha_passes(state, src[i])) dst[i] = blend(state, src[i], dst[i]);
}

bool block_lanes() { return has_vector_unit(); }

bool textures_in_lanes(const t_state& state) {
  if (state.fill != FILL_SOLID) return false;
  for (uint32_t i = 0; i < active_stages(state); ++i) {
    const t_stage& s = state.stages[i];
    if (!s.texture || !wants_texture(s)) continue;
    const t_texels& t = *s.texture;
    const auto power_of_two = [](uint32_t n) { return n != 0 && (n & (n - 1)) == 0; };
    if (s.linear || t.grey || !t.data || !power_of_two(t.width) || !power_of_two(t.height) ||
        static_cast<uint64_t>(t.pitch) * t.height > static_cast<uint64_t>(INT32_MAX))
      return false;
  }
  return true;
}

void shade_block_lanes(const t_state& state, uint32_t stages, uint32_t diffuse, const t_block_read reads[GFX_STAGES],
                       uint32_t* src, uint32_t* dst, size_t skip, size_t n, size_t room) {
#if RASTER_LANES
  if (has_vector_unit()) shade_blocks(state, stages, diffuse, reads, src, dst, skip, n, room);
#else
  (void)state, (void)stages, (void)diffuse, (void)reads, (void)src, (void)dst, (void)skip, (void)n, (void)room;
#endif
}

void plain_row_lanes(const t_plain_planes& planes, float py, uint32_t* colour, float* depth, size_t from, size_t to,
                     size_t room) {
#if RASTER_LANES
  if (has_vector_unit()) plain_row_vector<false, false>(planes, nullptr, py, colour, depth, from, to, room);
#else
  (void)planes, (void)py, (void)colour, (void)depth, (void)from, (void)to, (void)room;
#endif
}

void shaded_row_lanes(const t_plain_planes& planes, const t_state& state, float py, uint32_t* colour, float* depth,
                      size_t from, size_t to, size_t room) {
#if RASTER_LANES
  if (!has_vector_unit()) return;
  if (planes.uv)
    plain_row_vector<true, true>(planes, &state, py, colour, depth, from, to, room);
  else
    plain_row_vector<true, false>(planes, &state, py, colour, depth, from, to, room);
#else
  (void)planes, (void)state, (void)py, (void)colour, (void)depth, (void)from, (void)to, (void)room;
#endif
}

t_small_state small_state(const t_state& state, bool shade, bool textured) {
  t_small_state out;
  if (!shade) return out;
  out.state = &state;
  out.stages = active_stages(state);
  out.alpha_test = state.alpha_test;
  out.alpha_blend = blends_by_alpha(state);
  if (textured)
    for (uint32_t i = 0; i < out.stages; ++i) out.textures[i] = texture_read(&state.stages[i]);
  return out;
}

t_small_kernel small_kernel(const t_state& state, bool shade, bool depth, bool smooth, bool textured) {
#if RASTER_LANES
  if (!has_vector_unit()) return nullptr;
  const uint32_t func = depth ? state.z_func : 0;
  if (!shade) return small_kernel_for<false, false>(func, smooth, state.z_write);
  if (textured) return small_kernel_for<true, true>(func, smooth, state.z_write);
  return small_kernel_for<true, false>(func, smooth, state.z_write);
#else
  (void)state, (void)shade, (void)depth, (void)smooth, (void)textured;
  return nullptr;
#endif
}

void gather_lanes(const uint8_t* row, const int32_t* offsets, size_t n, uint32_t or_mask, uint32_t* out) {
#if RASTER_LANES
  if (has_vector_unit()) {
    gather_vector(row, offsets, n, or_mask, out);
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) out[i] = LoadLe32(row + offsets[i]) | or_mask;
}

}  // namespace plat::raster
