// An uncompressed bitmap file of bytes in rows: the material object's debug picture of its
// radiosity.
#pragma once

#include <cstdint>
#include <string>

// The bytes of the file: a 14-byte file header, a 40-byte info header (height positive, so the
// rows are stored bottom-up; 2835 pixels per metre), for one byte per pixel a palette of 256
// entries (the given one, or a grey ramp when null), then the rows, last input row first, each
// width x bytes_per_pixel bytes without padding. Input rows are pitch bytes apart (width x bytes
// per pixel when 0). A bytes_per_pixel outside 1..4 counts as 1.
std::string encode_bmp_rows(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t bytes_per_pixel,
                            const uint32_t* palette, uint32_t pitch);
// Writes those bytes to the file, replacing an old one; false (nothing written) when the file
// cannot be created. A missing folder means no picture is wanted and passes in silence; any other
// failure leaves a notice naming the picture and the reason.
bool write_bmp(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, int32_t bytes_per_pixel,
               const uint32_t* palette, uint32_t pitch);
