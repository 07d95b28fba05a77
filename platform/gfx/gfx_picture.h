// Picture files: binary grey maps (P5, 8 bits) and uncompressed bitmaps of 8 bits (palette
// indexes, one byte a texel), 24 bits (X8R8G8B8) or 32 bits are read; images are written as
// 32-bit bitmaps with their alpha. A 32-bit bitmap's fourth byte is its alpha (A8R8G8B8) unless
// it is 0 or 255 in every texel: such a picture is opaque (X8R8G8B8), as the many writers that
// leave that byte 0 mean it. Files are outside input: a header that does not fit the file is
// refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui_gdi.h"

namespace plat {

// Format values as the graphics layer has them (gfx.h).
enum : uint32_t { PICTURE_L8 = 50, PICTURE_A8R8G8B8 = 21, PICTURE_X8R8G8B8 = 22 };

struct t_picture {
  uint32_t format = PICTURE_X8R8G8B8;
  uint32_t width = 0;
  uint32_t height = 0;
  // Rows from the top; 32-bit texels little-endian (blue, green, red, alpha: 0xFF in X8R8G8B8).
  std::vector<uint8_t> texels;

  uint32_t texel_bytes() const { return format == PICTURE_L8 ? 1 : 4; }
  uint32_t pitch() const { return width * texel_bytes(); }
};

// Pictures larger than this on a side are refused.
constexpr uint32_t PICTURE_MAX_SIDE = 16384;
// The largest picture file read: the largest accepted picture at four bytes a texel, and room
// for headers and palettes before its rows.
constexpr size_t PICTURE_MAX_FILE = size_t{PICTURE_MAX_SIDE} * PICTURE_MAX_SIDE * 4 + (1u << 20);

// Decodes the bytes of a picture file; false (out unchanged) for anything else or a broken one.
bool decode_picture(const std::string& bytes, t_picture& out);
// Reads and decodes a file (a regular file of at most PICTURE_MAX_FILE bytes).
bool read_picture_file(const std::string& path, t_picture& out);
// The bytes of a 32-bit bitmap of the image (bottom-up rows, alpha kept).
std::string encode_bmp(const t_image& image);
// Writes it to a file, replacing the old one whole; false when the file cannot be written.
bool write_bmp_file(const std::string& path, const t_image& image);

}  // namespace plat
