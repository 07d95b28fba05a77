// The animation-store stand-in. Its stream holds a table: a count of animations, each {name,
// bit mask (bit n = action bit n), play word, interruptible, four extents (three half extents
// and the base height), muzzle point}, then a count of meshes and their names. Every mesh has
// every animation, as "<mesh>_<name>". Without a stream it holds stand, walk, run, duck, prone,
// crawl, dead, fire and seated for the nine soldier meshes. plan_transitions queues the first
// key whose bits cover the wanted list, or else the one sharing the most bits with it.
#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_animstore.h"
#include "t_field_list.h"

namespace {

// An animation's index in m_anims is its key, the number the get_ methods take. It is the same for
// all meshes; an id from find also carries the mesh, and key_of strips it off again.
struct t_anim {
  std::string name;
  uint32_t bits = 0;
  uint32_t play_word = 0;
  uint32_t interruptible = 1;
  float extents[4] = {0.3f, 0.9f, 0.3f, 0.0f};
  t_vec3 muzzle{0.2f, 1.4f, 0.6f};
};

// Bounds of a table from a stream: more is refused, not allocated.
constexpr uint32_t MAX_ANIMS = 256;
// With at most 256 meshes of 256 animations, ids stay below 65536 and fit the int32_t that find
// returns.
constexpr uint32_t MAX_MESHES = 256;
constexpr uint32_t MAX_NAME = 64;

// The order matters, as plan_transitions takes the first key that covers the wanted bits. Bit 0
// alone gives "stand", which comes before "fire"; bits 0 and 3 make the mask 0x9, which "stand"
// (0x21) lacks in part, so "fire" (0x29) is taken.
std::vector<t_anim> DefaultAnims() {
  auto make = [](const char* name, uint32_t bits, uint32_t play, uint32_t inter, float h) {
    t_anim a;
    a.name = name;
    a.bits = bits;
    a.play_word = play;
    a.interruptible = inter;
    a.extents[1] = h;
    // The muzzle height follows from the half height h: 0.9 gives 1.4 for a standing figure, 0.2
    // gives 0 for a prone one.
    a.muzzle = {0.2f, h * 2.0f - 0.4f, 0.6f};
    return a;
  };
  return {make("stand", 0x1 | 0x20, 0, 1, 0.9f), make("walk", 0x2 | 0x20, 0, 1, 0.9f),
          make("run", 0x4 | 0x20, 0, 1, 0.9f),   make("duck", 0x1 | 0x40, 0, 1, 0.6f),
          make("prone", 0x1 | 0x80, 0, 1, 0.2f), make("crawl", 0x2 | 0x80, 0, 1, 0.2f),
          make("dead", 0x100, 1, 0, 0.15f),      make("fire", 0x1 | 0x8 | 0x20, 1, 1, 0.9f),
          make("seated", 0x800, 0, 1, 0.6f)};
}

class h_animstore final : public i_animstore {
 public:
  explicit h_animstore(t_create_ctx* ctx) : i_animstore(ctx->objman, "i_animstore:" + ctx->instance, OF_CACHED) {
    if (!LoadFields(ctx)) {
      m_anims = DefaultAnims();
      m_meshes = {"tankman", "artman", "radioman", "civil1", "civil2", "civil3", "off", "bom", "ag"};
    }
  }

  int32_t count() override { return static_cast<int32_t>(m_anims.size()); }

  int32_t get_name(int32_t key, std::string* out) override {
    if (!Known(key) || !out) return 1;
    *out = m_anims[static_cast<size_t>(key)].name;
    return 0;
  }

  // The id counts through the meshes in blocks of m_anims.size(). With the nine default animations
  // "artman_run" is mesh 1, key 2, so 1 x 9 + 2 = 11. Where two entries build the same name, the
  // first wins; a null or unknown name gives -1.
  int32_t find(const std::string* name) override {
    if (!name) return -1;
    for (size_t m = 0; m < m_meshes.size(); ++m)
      for (size_t a = 0; a < m_anims.size(); ++a)
        if (*name == m_meshes[m] + "_" + m_anims[a].name) return static_cast<int32_t>(m * m_anims.size() + a);
    return -1;
  }

  // The queue receives a key, not an id, and whatever it held is replaced by that single entry.
  // The two unnamed arguments have no effect on the choice.
  int32_t plan_transitions(int32_t, const std::vector<int32_t>* wanted, std::vector<int32_t>* queue,
                           const std::vector<int32_t>*) override {
    if (!wanted || !queue || m_anims.empty()) return 1;
    uint32_t mask = 0;
    // Bits outside 0 to 31 are skipped, since shifting by them would be undefined. If no bit is
    // left the mask is 0, which any animation covers, so key 0 is queued.
    for (int32_t bit : *wanted)
      if (bit >= 0 && bit < 32) mask |= 1u << bit;
    int32_t best = -1;
    // Starting at -1 lets even an animation that shares no bits become the choice, so best is a
    // valid key once the loop ends.
    int32_t best_shared = -1;
    for (size_t a = 0; a < m_anims.size(); ++a) {
      const uint32_t bits = m_anims[a].bits;
      if ((bits & mask) == mask) {
        best = static_cast<int32_t>(a);
        break;
      }
      const int32_t shared = std::popcount(bits & mask);
      // The strict comparison keeps the earlier key on a tie. Bits 1 and 6 (mask 0x42) are covered
      // by no default animation; "walk", "duck" and "crawl" share one bit each, and "walk" stays.
      if (shared > best_shared) {
        best_shared = shared;
        best = static_cast<int32_t>(a);
      }
    }
    queue->assign(1, best);
    return 0;
  }

  // Unpacks the mask into ascending bit numbers, replacing what the list held. An unknown key
  // returns 1 and leaves the list untouched.
  int32_t get_key_bits(int32_t key, std::vector<int32_t>* out) override {
    if (!Known(key) || !out) return 1;
    out->clear();
    for (int32_t bit = 0; bit < 32; ++bit)
      if (m_anims[static_cast<size_t>(key)].bits & (1u << bit)) out->push_back(bit);
    return 0;
  }

  // Either output may be null when the caller wants only the other.
  int32_t get_play_info(int32_t key, uint32_t* play_word, int32_t* interruptible) override {
    if (!Known(key)) return 1;
    if (play_word) *play_word = m_anims[static_cast<size_t>(key)].play_word;
    if (interruptible) *interruptible = static_cast<int32_t>(m_anims[static_cast<size_t>(key)].interruptible);
    return 0;
  }

  // The array parameter is really a pointer, so the caller must provide room for four floats; the
  // size cannot be checked here.
  int32_t get_extents(int32_t key, float out[4]) override {
    if (!Known(key) || !out) return 1;
    std::copy(std::begin(m_anims[static_cast<size_t>(key)].extents),
              std::end(m_anims[static_cast<size_t>(key)].extents), out);
    return 0;
  }

  int32_t get_muzzle_point(int32_t key, t_vec3* out) override {
    if (!Known(key) || !out) return 1;
    *out = m_anims[static_cast<size_t>(key)].muzzle;
    return 0;
  }

  int32_t key_of(int32_t id) override {
    // find numbers a mesh's animations one after the other: id = mesh x count + key.
    if (id < 0 || m_anims.empty() || static_cast<size_t>(id) >= m_meshes.size() * m_anims.size()) return -1;
    // Undoes find's numbering: with nine animations id 11 gives 11 % 9 = 2. The -1 given for a bad
    // id is refused by Known, so callers can pass the result straight on.
    return static_cast<int32_t>(static_cast<size_t>(id) % m_anims.size());
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.custom(
        "animations", [this](t_bin_reader& in) { ReadTable(in); }, [this](t_bin_writer& out) { WriteTable(out); });
  }

 private:
  bool Known(int32_t key) const { return key >= 0 && static_cast<size_t>(key) < m_anims.size(); }

  // Reads into local lists and replaces the members only after the last mesh name, so a table that
  // breaks off halfway leaves the store as it was.
  void ReadTable(t_bin_reader& in) {
    uint32_t n = 0;
    if (!in.read_u32(n, "animation count")) return;
    if (n > MAX_ANIMS) {
      in.fail("animation count above the limit");
      return;
    }
    std::vector<t_anim> anims(n);
    for (t_anim& a : anims) {
      in.read_string(a.name, MAX_NAME, "animation name");
      in.read_u32(a.bits, "animation bits");
      in.read_u32(a.play_word, "play word");
      in.read_u32(a.interruptible, "interruptible");
      for (float& e : a.extents) in.read_float(e, "extent");
      in.read_float(a.muzzle.x, "muzzle x");
      in.read_float(a.muzzle.y, "muzzle y");
      in.read_float(a.muzzle.z, "muzzle z");
      if (!in.ok()) return;
    }
    uint32_t m = 0;
    if (!in.read_u32(m, "mesh count")) return;
    if (m > MAX_MESHES) {
      in.fail("mesh count above the limit");
      return;
    }
    std::vector<std::string> meshes(m);
    for (std::string& mesh : meshes)
      if (!in.read_string(mesh, MAX_NAME, "mesh name")) return;
    m_anims = std::move(anims);
    m_meshes = std::move(meshes);
  }

  // Must write the values in exactly the order and widths ReadTable expects; a field added to one
  // has to be added to the other.
  void WriteTable(t_bin_writer& out) const {
    out.write_u32(static_cast<uint32_t>(m_anims.size()));
    for (const t_anim& a : m_anims) {
      out.write_string(a.name);
      out.write_u32(a.bits);
      out.write_u32(a.play_word);
      out.write_u32(a.interruptible);
      for (float e : a.extents) out.write_float(e);
      out.write_float(a.muzzle.x);
      out.write_float(a.muzzle.y);
      out.write_float(a.muzzle.z);
    }
    out.write_u32(static_cast<uint32_t>(m_meshes.size()));
    for (const std::string& mesh : m_meshes) out.write_string(mesh);
  }

  // Reordering or resizing this list changes the keys and the ids already handed out.
  std::vector<t_anim> m_anims;
  std::vector<std::string> m_meshes;
};

h_object* Create(t_create_ctx* ctx) { return new h_animstore(ctx); }

}  // namespace

REGISTER_CLASS("i_animstore", Create);
