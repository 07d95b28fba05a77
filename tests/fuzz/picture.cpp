// Picture files come from data folders and from the editors' open dialogs: decoding any bytes
// must never crash or read out of bounds, and a picture it accepts holds exactly its texels.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gfx_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::t_picture picture;
  if (plat::decode_picture(std::string(reinterpret_cast<const char*>(data), size), picture)) {
    if (picture.width == 0 || picture.height == 0 || picture.width > plat::PICTURE_MAX_SIDE ||
        picture.height > plat::PICTURE_MAX_SIDE ||
        picture.texels.size() != static_cast<size_t>(picture.pitch()) * picture.height)
      std::abort();
  }
  return 0;
}
