/*
 * Builds the whole bitmap in a string, then hands it to the platform layer in a single write. The
 * header fields have no names, so the order of the append calls is the file's layout. The target
 * folder is examined only after a failed write, to choose between silence and a notice.
 */
#include "write_bmp.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "byte_order.h"
#include "kernel.h"
#include "notice.h"

namespace {

void Put16(std::string& out, uint16_t v) {
  uint8_t b[2];
  StoreLe16(b, v);
  out.append(reinterpret_cast<const char*>(b), 2);
}

void Put32(std::string& out, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

}  // namespace

std::string encode_bmp_rows(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t bytes_per_pixel,
                            const uint32_t* palette, uint32_t pitch) {
  const uint32_t b = bytes_per_pixel >= 1 && bytes_per_pixel <= 4 ? static_cast<uint32_t>(bytes_per_pixel) : 1;
  const uint32_t row = width * b;
  if (pitch == 0) pitch = row;
  // Where the pixels begin: 14 + 40 = 54, plus 256 palette entries of 4 bytes (1024) gives 1078.
  const uint32_t offset = b == 1 ? 1078 : 54;
  const uint32_t image = width * height * b;
  std::string out;
  out.reserve(offset + image);
  Put16(out, 0x4D42);
  Put32(out, offset + image);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(b * 8));
  Put32(out, 0);
  Put32(out, image);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // The grey ramp repeats the index in all four bytes: entry 128 becomes 0x80808080.
  if (b == 1)
    for (uint32_t i = 0; i < 256; ++i) Put32(out, palette ? palette[i] : i * 0x01010101u);
  // Testing before decrementing keeps the unsigned counter from wrapping: height 3 visits 2, 1, 0,
  // and height 0 visits none.
  for (uint32_t r = height; r-- > 0;)
    out.append(reinterpret_cast<const char*>(pixels) + static_cast<size_t>(r) * pitch, row);
  return out;
}

bool write_bmp(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, int32_t bytes_per_pixel,
               const uint32_t* palette, uint32_t pitch) {
  if (!pixels && width != 0 && height != 0) return false;
  const std::string bytes = encode_bmp_rows(pixels, width, height, bytes_per_pixel, palette, pitch);
  const std::string native = plat::native_path(path);
  // Cleared so that an older error is not reported as this one's reason.
  errno = 0;
  if (plat::write_file_replacing(native, bytes.data(), bytes.size())) return true;
  // Saved before the folder check below can change it.
  const int error = errno;
  // No folder for the picture means none is wanted; any other failure is said.
  const std::filesystem::path folder = std::filesystem::path(native).parent_path();
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec))
    core::Notice("the picture " + path + " cannot be written (" +
                 (error != 0 ? std::string(std::strerror(error)) : std::string("write failed")) + ")");
  return false;
}
