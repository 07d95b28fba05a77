// Reading and writing picture files.
#include "gfx_picture.h"

#include "byte_order.h"
#include "kernel.h"

namespace plat {

namespace {

// A little-endian word of 2 or 4 bytes at a place the caller checked.
uint32_t le(const std::string& b, size_t at, int bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.data()) + at;
  return bytes == 2 ? LoadLe16(p) : LoadLe32(p);
}

// Appends the low 2 or 4 bytes of v, little-endian.
void put_le(std::string& b, uint32_t v, int bytes) {
  uint8_t t[4];
  // All four bytes are stored lowest first, so the first two are the low half that a 2-byte field
  // needs.
  StoreLe32(t, v);
  b.append(reinterpret_cast<const char*>(t), static_cast<size_t>(bytes));
}

// "P5", width, height, maximum (at most 255), one blank, then the rows.
bool decode_pgm(const std::string& file, t_picture& t) {
  // Starts behind the two signature bytes, which decode_picture has already matched.
  size_t pos = 2;
  uint32_t fields[3] = {0, 0, 0};
  for (uint32_t& f : fields) {
    // Skips blanks and # comments before a number. A comment ends at its newline, which the next
    // round consumes as a blank.
    while (pos < file.size()) {
      if (file[pos] == '#') {
        while (pos < file.size() && file[pos] != '\n') ++pos;
      } else if (file[pos] == ' ' || file[pos] == '\t' || file[pos] == '\r' || file[pos] == '\n') {
        ++pos;
      } else {
        break;
      }
    }
    size_t digits = 0;
    // Nine digits give at most 999,999,999, so the sum cannot overflow 32 bits.
    while (pos < file.size() && file[pos] >= '0' && file[pos] <= '9' && digits < 9) {
      f = f * 10 + static_cast<uint32_t>(file[pos++] - '0');
      ++digits;
    }
    if (digits == 0) return false;
  }
  ++pos;  // the single blank after the maximum
  const uint32_t w = fields[0], h = fields[1];
  if (w == 0 || h == 0 || w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE || fields[2] == 0 || fields[2] > 255)
    return false;
  // A file that ends right after the maximum leaves pos one past its size, so that is tested
  // first; the subtraction would wrap otherwise. Bytes after the last row are ignored.
  if (pos > file.size() || file.size() - pos < static_cast<size_t>(w) * h) return false;
  t.format = PICTURE_L8;
  t.width = w;
  t.height = h;
  t.texels.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                  file.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<size_t>(w) * h));
  return true;
}

// A 32-bit picture keeps its alpha where it varies or lies between 0 and 255 somewhere; a
// fourth byte of 0 or 255 throughout is no alpha, and the picture is opaque.
void keep_alpha(t_picture& t) {
  bool zero = true, full = true;
  for (size_t i = 3; i < t.texels.size(); i += 4) {
    zero = zero && t.texels[i] == 0;
    full = full && t.texels[i] == 0xff;
  }
  if (!zero && !full) {
    t.format = PICTURE_A8R8G8B8;
    return;
  }
  // The format stays the opaque one that decode_bmp set, and the unused bytes are filled with 255
  // so that they also read as opaque.
  for (size_t i = 3; i < t.texels.size(); i += 4) t.texels[i] = 0xff;
}

// An uncompressed bitmap (an information header of 40 bytes or more), rows bottom-up unless
// the height is negative.
bool decode_bmp(const std::string& file, t_picture& t) {
  // 14 bytes of file header and 40 of information header cover the fixed fields read below.
  if (file.size() < 54) return false;
  const uint32_t offset = le(file, 10, 4), header = le(file, 14, 4);
  const int32_t w = static_cast<int32_t>(le(file, 18, 4)), hs = static_cast<int32_t>(le(file, 22, 4));
  const uint32_t bits = le(file, 28, 2), compression = le(file, 30, 4);
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (header < 40 || w <= 0 || hs == 0 || hs == INT32_MIN || compression != 0) return false;
  const uint32_t h = static_cast<uint32_t>(hs < 0 ? -hs : hs);
  if (static_cast<uint32_t>(w) > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE || (bits != 8 && bits != 24 && bits != 32))
    return false;
  // Rows in the file are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which
  // round up to 3 words, or 12 bytes.
  const size_t row = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  // The offset is held against the size before the subtraction, and dividing by the row length
  // avoids a product that could overflow. The last row must have its padding too.
  if (offset < 14 + header || offset > file.size() || (file.size() - offset) / row < h) return false;
  t.width = static_cast<uint32_t>(w);
  t.height = h;
  t.format = bits == 8 ? PICTURE_L8 : PICTURE_X8R8G8B8;
  t.texels.assign(static_cast<size_t>(t.pitch()) * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    // Texels are stored top row first. In a bottom-up file of height 4, y = 0 reads file row 3.
    const size_t src = offset + row * (hs < 0 ? y : h - 1 - y);
    uint8_t* dst = &t.texels[static_cast<size_t>(y) * t.pitch()];
    for (uint32_t x = 0; x < t.width; ++x) {
      if (bits == 8) {
        // The byte is taken directly as the grey level; the color table is not consulted.
        dst[x] = static_cast<uint8_t>(file[src + x]);
      } else {
        const size_t s = src + static_cast<size_t>(x) * (bits / 8);
        dst[x * 4 + 0] = static_cast<uint8_t>(file[s]);
        dst[x * 4 + 1] = static_cast<uint8_t>(file[s + 1]);
        dst[x * 4 + 2] = static_cast<uint8_t>(file[s + 2]);
        // 24-bit pixels get an opaque fourth byte here, so only 32-bit pictures need keep_alpha
        // afterwards.
        dst[x * 4 + 3] = bits == 32 ? static_cast<uint8_t>(file[s + 3]) : 0xff;
      }
    }
  }
  if (bits == 32) keep_alpha(t);
  return true;
}

}  // namespace

// Picks the decoder by the first two bytes, not by a file name. Decoding goes into a local
// picture, so out keeps its old contents when the data is refused.
bool decode_picture(const std::string& bytes, t_picture& out) {
  t_picture t;
  bool ok = false;
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '5')
    ok = decode_pgm(bytes, t);
  else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    ok = decode_bmp(bytes, t);
  if (ok) out = std::move(t);
  return ok;
}

// A failed read stops before decoding, so out is left alone in that case as well.
bool read_picture_file(const std::string& path, t_picture& out) {
  std::string bytes;
  return read_file(path, bytes, PICTURE_MAX_FILE) && decode_picture(bytes, out);
}

// Builds a 32-bit bitmap with a 54-byte header. A 2 by 2 image has 16 bytes of pixels and makes 70
// in all; a negative side counts as 0 and leaves just the header.
std::string encode_bmp(const t_image& image) {
  const uint32_t w = static_cast<uint32_t>(image.width > 0 ? image.width : 0);
  const uint32_t h = static_cast<uint32_t>(image.height > 0 ? image.height : 0);
  const uint32_t data = w * h * 4;
  std::string b;
  b.reserve(54 + data);
  b += "BM";
  put_le(b, 54 + data, 4);
  put_le(b, 0, 4);
  // Where the pixels start, directly behind both headers.
  put_le(b, 54, 4);
  put_le(b, 40, 4);  // information header
  put_le(b, w, 4);
  // A positive height declares the rows bottom-up, which the loop below must match.
  put_le(b, h, 4);
  put_le(b, 1, 2);
  put_le(b, 32, 2);
  put_le(b, 0, 4);  // uncompressed
  put_le(b, data, 4);
  put_le(b, 2835, 4);  // 72 dots per inch
  put_le(b, 2835, 4);
  put_le(b, 0, 4);
  put_le(b, 0, 4);
  // The test comes before the decrement, so the unsigned y runs from h - 1 down to 0 and an empty
  // image writes nothing. Four-byte pixels need no row padding.
  for (uint32_t y = h; y-- > 0;)
    for (uint32_t x = 0; x < w; ++x) put_le(b, image.pixels[static_cast<size_t>(y) * w + x], 4);
  return b;
}

bool write_bmp_file(const std::string& path, const t_image& image) {
  // The whole file is put together in memory before the path is touched.
  const std::string bytes = encode_bmp(image);
  return write_file_replacing(path, bytes.data(), bytes.size());
}

}  // namespace plat
