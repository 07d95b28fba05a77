// The texture manager "i_texman:texman": textures held in memory and reached by handles.
//
// Textures are loaded from image files found under "Texture folder" (the name as given, or
// with ".pgm" or ".bmp" added): binary grey maps (P5, 8 bits) and uncompressed bitmaps of 8
// bits (their palette indexes, one byte a texel), 24 or 32 bits (X8R8G8B8). Every texture has
// one level. Files are outside input: a header that does not fit the file is refused.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "h_factory.h"
#include "i_objman.h"
#include "i_texman.h"
#include "kernel.h"
#include "t_field_list.h"

namespace {

// Images larger than this on a side are refused.
constexpr uint32_t kMaxSide = 16384;

// One texture and its single level. The rows lie top to bottom in texels without padding, so
// pitch() times height is the buffer's size and the offset of a texel follows from pitch() and
// texel_bytes().
struct t_texture {
  std::string name;
  int32_t format = TF_X8R8G8B8;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> texels;
  // Shared by lock and lock_rect: while it is set, both answer null, whichever of them set it.
  bool locked = false;
  uint32_t commits = 0;

  // Any format other than TF_L8 counts as four bytes a texel.
  uint32_t texel_bytes() const { return format == TF_L8 ? 1 : 4; }
  uint32_t pitch() const { return width * texel_bytes(); }
};

// Reads a little-endian number from its highest byte down: the bytes 36 04 00 00 give 0x436, which
// is 1078. It does not check the length of b, so the caller must have made sure that at + bytes
// lies within it.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// A binary grey map: "P5", width, height, maximum (at most 255), one blank, then the rows.
bool ReadPgm(const std::string& file, t_texture& t) {
  // The caller has already matched the two bytes "P5", so reading starts behind them.
  size_t pos = 2;
  uint32_t fields[3] = {0, 0, 0};
  for (uint32_t& f : fields) {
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
    // Nine digits at most keep the value below 2^32, so f cannot wrap.
    while (pos < file.size() && file[pos] >= '0' && file[pos] <= '9' && digits < 9) {
      f = f * 10 + static_cast<uint32_t>(file[pos++] - '0');
      ++digits;
    }
    if (digits == 0) return false;
  }
  // This may carry pos one past the end when the file stops after the maximum. The check below
  // therefore compares pos with the size before subtracting, as the unsigned difference would
  // wrap.
  ++pos;  // the single blank after the maximum
  const uint32_t w = fields[0], h = fields[1];
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || fields[2] == 0 || fields[2] > 255) return false;
  if (pos > file.size() || file.size() - pos < static_cast<size_t>(w) * h) return false;
  t.format = TF_L8;
  t.width = w;
  t.height = h;
  t.texels.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                  file.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<size_t>(w) * h));
  return true;
}

// An uncompressed bitmap (BITMAPINFOHEADER or later), rows bottom-up unless the height is
// negative.
bool ReadBmp(const std::string& file, t_texture& t) {
  // 14 bytes of file header and 40 of info header. Every fixed offset read below lies inside them,
  // which is what Le relies on.
  if (file.size() < 54) return false;
  const uint32_t offset = Le(file, 10, 4), header = Le(file, 14, 4);
  const int32_t w = static_cast<int32_t>(Le(file, 18, 4)), hs = static_cast<int32_t>(Le(file, 22, 4));
  const uint32_t bits = Le(file, 28, 2), compression = Le(file, 30, 4);
  // INT32_MIN is refused because its negation below would overflow.
  if (header < 40 || w <= 0 || hs == 0 || hs == INT32_MIN || compression != 0) return false;
  const uint32_t h = static_cast<uint32_t>(hs < 0 ? -hs : hs);
  if (static_cast<uint32_t>(w) > kMaxSide || h > kMaxSide || (bits != 8 && bits != 24 && bits != 32)) return false;
  // Rows in the file are padded to a multiple of four bytes: 5 texels of 24 bits are 120 bits,
  // (120 + 31) / 32 = 4 words, so 16 bytes for 15 of colour.
  const size_t row = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  // Dividing the bytes that remain by the row size counts the whole rows present. The offset is
  // tested first so that the subtraction cannot wrap, and row is not zero because w is positive.
  if (offset > file.size() || (file.size() - offset) / row < h) return false;
  t.width = static_cast<uint32_t>(w);
  t.height = h;
  t.format = bits == 8 ? TF_L8 : TF_X8R8G8B8;
  // pitch() depends on the width and the format, so both must be set before this line.
  t.texels.assign(static_cast<size_t>(t.pitch()) * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    // In a bottom-up file of 3 rows, y = 0 reads file row 2 and y = 2 reads file row 0, which
    // leaves the texels top-down.
    const size_t src = offset + row * (hs < 0 ? y : h - 1 - y);
    uint8_t* dst = &t.texels[static_cast<size_t>(y) * t.pitch()];
    for (uint32_t x = 0; x < t.width; ++x) {
      if (bits == 8) {
        dst[x] = static_cast<uint8_t>(file[src + x]);
      } else {
        const size_t s = src + static_cast<size_t>(x) * (bits / 8);
        // Little-endian X8R8G8B8: blue, green, red, then the unused byte.
        dst[x * 4 + 0] = static_cast<uint8_t>(file[s]);
        dst[x * 4 + 1] = static_cast<uint8_t>(file[s + 1]);
        dst[x * 4 + 2] = static_cast<uint8_t>(file[s + 2]);
        dst[x * 4 + 3] = 0xff;
      }
    }
  }
  return true;
}

class h_texman final : public i_texman {
 public:
  explicit h_texman(t_create_ctx* ctx) : i_texman(ctx->objman, "i_texman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  // Returns the handle, or 0 on failure. A name already held, even by a created texture, gives the
  // existing handle without touching the disk; among duplicates the lowest handle wins, as the map
  // is ordered.
  int32_t load_texture(const std::string& name, int32_t, int32_t) override {
    if (name.empty()) return 0;
    for (const auto& [handle, t] : m_textures)
      if (t->name == name) return handle;
    const std::string base = m_folder.empty() ? name : m_folder + "/" + name;
    for (const char* ext : {"", ".pgm", ".bmp"}) {
      std::string file;
      if (!plat::read_file(base + ext, file)) continue;
      auto t = std::make_unique<t_texture>();
      t->name = name;
      const bool ok = file.size() >= 2 && file[0] == 'P' && file[1] == '5' ? ReadPgm(file, *t)
                      : file.size() >= 2 && file[0] == 'B' && file[1] == 'M' ? ReadBmp(file, *t)
                                                                             : false;
      // The first file that can be read decides: if its content is refused, the remaining
      // extensions are not tried.
      if (!ok) return 0;
      return Add(std::move(t));
    }
    return 0;
  }

  // The side comes from the "created side" field and not from the arguments, clamped so that 0
  // gives a 1 by 1 texture. The name is not looked up first, so a repeated name gets a second
  // texture with its own handle.
  int32_t create_texture(const std::string& name, int32_t, int32_t, int32_t) override {
    auto t = std::make_unique<t_texture>();
    t->name = name;
    t->format = TF_X8R8G8B8;
    t->width = t->height = std::clamp<uint32_t>(m_created_side, 1, kMaxSide);
    t->texels.assign(static_cast<size_t>(t->pitch()) * t->height, 0);
    return Add(std::move(t));
  }

  // Destroys the texels too, so pointers obtained from get_texture, lock or lock_rect for this
  // handle dangle afterwards.
  int32_t release_texture(int32_t handle) override { return m_textures.erase(handle) ? 0 : 1; }

  int32_t set_texture(int32_t handle, int32_t stage) override {
    // Handle 0 is accepted without a lookup, since no texture carries it.
    if (handle != 0 && !Find(handle)) return 1;
    m_stages[stage] = handle;
    return 0;
  }

  int32_t get_info(int32_t handle, t_texture_desc* out, int32_t level) override {
    t_texture* t = Find(handle);
    if (!t || !out || level != 0) return 1;
    out->format = t->format;
    out->width = t->width;
    out->height = t->height;
    out->levels = 1;
    return 0;
  }

  void* get_texture(int32_t handle) override { return Find(handle); }

  // Returns the address of the rectangle's first texel, or of the whole level without a rectangle.
  // The pitch reported is that of the full texture row, so the caller steps by it even inside a
  // rectangle. With 8 texels of 4 bytes a row, left 2 and top 3 start at 3 * 32 + 8 = 104.
  void* lock(int32_t handle, int32_t level, int32_t* pitch, uint32_t, const t_tex_rect* rect) override {
    t_texture* t = Find(handle);
    if (!t || level != 0 || t->locked) return nullptr;
    size_t at = 0;
    if (rect) {
      if (!Inside(*t, *rect)) return nullptr;
      at = static_cast<size_t>(rect->top) * t->pitch() + static_cast<size_t>(rect->left) * t->texel_bytes();
    }
    // Set only after all the checks, so a refused lock leaves nothing to unlock.
    t->locked = true;
    if (pitch) *pitch = static_cast<int32_t>(t->pitch());
    return t->texels.data() + at;
  }

  int32_t unlock(int32_t handle, int32_t level) override {
    t_texture* t = Find(handle);
    if (!t || level != 0 || !t->locked) return 1;
    t->locked = false;
    return 0;
  }

  // Copies the source rectangle into the destination, stretching or shrinking by nearest texel.
  // data points to the origin of the source image, not to the rectangle's corner, and no
  // destination means the whole texture. Formats are compared by texel size only; nothing is
  // converted.
  int32_t update(int32_t handle, const t_tex_rect* source, const void* data, int32_t format, int32_t pitch,
                 int32_t, const t_tex_rect* destination, int32_t level, int32_t) override {
    t_texture* t = Find(handle);
    if (!t || !source || !data || level != 0) return 1;
    const uint32_t bytes = format == TF_L8 ? 1 : 4;
    if (bytes != t->texel_bytes() || source->left < 0 || source->top < 0 || source->right < source->left ||
        source->bottom < source->top)
      return 1;
    // Widened to 64 bits because the difference of two int32 edges can overflow.
    const int64_t w = int64_t(source->right) - source->left, h = int64_t(source->bottom) - source->top;
    const t_tex_rect dst = destination ? *destination
                                       : t_tex_rect{0, 0, int32_t(t->width), int32_t(t->height)};
    if (!Inside(*t, dst) || pitch < w * bytes) return 1;
    const int64_t dw = int64_t(dst.right) - dst.left, dh = int64_t(dst.bottom) - dst.top;
    // Must come before the loops, which divide by dh and dw.
    if (w == 0 || h == 0 || dw == 0 || dh == 0) return 0;  // nothing to copy
    const uint8_t* src = static_cast<const uint8_t*>(data);
    const size_t src_pitch = static_cast<size_t>(pitch);
    for (int64_t y = 0; y < dh; ++y) {
      // The nearest source row and column: the one whose span holds the destination's.
      const uint8_t* row = src + static_cast<size_t>(source->top + y * h / dh) * src_pitch +
                           static_cast<size_t>(source->left) * bytes;
      uint8_t* out = &t->texels[static_cast<size_t>(dst.top + y) * t->pitch() + static_cast<size_t>(dst.left) * bytes];
      // Equal widths need no column mapping, so the row is copied whole. Otherwise x * w / dw
      // picks the column: 2 columns onto 4 read 0, 0, 1, 1, and 4 onto 2 read 0 and 2.
      if (dw == w) {
        std::memcpy(out, row, static_cast<size_t>(w) * bytes);
      } else {
        for (int64_t x = 0; x < dw; ++x)
          std::memcpy(out + static_cast<size_t>(x) * bytes, row + static_cast<size_t>(x * w / dw) * bytes, bytes);
      }
    }
    return 0;
  }

  int32_t commit(int32_t handle, int32_t level, int32_t) override {
    t_texture* t = Find(handle);
    if (!t || level != 0) return 1;
    ++t->commits;
    return 0;
  }

  // Differs from lock in that the rectangle is required and may not be empty, and bytes receives
  // the length of one row of the rectangle, not the distance between rows.
  const void* lock_rect(int32_t handle, const t_tex_rect* rect, int32_t* bytes, uint32_t) override {
    t_texture* t = Find(handle);
    if (!t || !rect || t->locked || !Inside(*t, *rect) || rect->left == rect->right || rect->top == rect->bottom)
      return nullptr;
    t->locked = true;
    if (bytes) *bytes = static_cast<int32_t>(static_cast<uint32_t>(rect->right - rect->left) * t->texel_bytes());
    return t->texels.data() + static_cast<size_t>(rect->top) * t->pitch() +
           static_cast<size_t>(rect->left) * t->texel_bytes();
  }

  int32_t unlock_rect(int32_t handle) override { return unlock(handle, 0); }

 private:
  void DescribeFields(t_field_list& f) override { f.str("folder", m_folder).u32("created side", m_created_side); }

  // Takes ownership of the texture. Handles count up from 1 and are not reused after a release,
  // which keeps 0 free to mean no texture.
  int32_t Add(std::unique_ptr<t_texture> t) {
    const int32_t handle = m_next++;
    m_textures.emplace(handle, std::move(t));
    return handle;
  }
  t_texture* Find(int32_t handle) {
    auto it = m_textures.find(handle);
    return it == m_textures.end() ? nullptr : it->second.get();
  }
  // The right and bottom edges are exclusive, and an empty rectangle passes. The casts to unsigned
  // are sound because the earlier tests have shown right and bottom to be at least 0.
  static bool Inside(const t_texture& t, const t_tex_rect& r) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
           static_cast<uint32_t>(r.right) <= t.width && static_cast<uint32_t>(r.bottom) <= t.height;
  }

  std::string m_folder;           // "Texture folder": where textures are looked for
  uint32_t m_created_side = 1024; // "Created size": side of a created texture
  // Textures are held by pointer, so their addresses stay the same while others are added or
  // released.
  std::map<int32_t, std::unique_ptr<t_texture>> m_textures;
  std::map<int32_t, int32_t> m_stages;
  int32_t m_next = 1;
};

h_object* CreateTexman(t_create_ctx* ctx) { return new h_texman(ctx); }

}  // namespace

REGISTER_CLASS("i_texman", CreateTexman);
