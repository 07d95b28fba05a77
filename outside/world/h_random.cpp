// The random service: named streams of uniform values that repeat after the same seed.
#include <deque>
#include <map>
#include <vector>

#include "h_factory.h"
#include "i_objman.h"
#include "i_random.h"
#include "t_field_list.h"

namespace {

// Callers open a stream by name and draw through the returned handle, an index into m_streams;
// streams are not removed, so handles stay valid. Name and seed together fix a stream's sequence,
// whatever the order of opening or the draws on other streams. Values queued by script come out
// before generated ones.
constexpr uint32_t DEFAULT_SEED = 1;
// A request asks for at most this many values at once; larger counts are refused.
constexpr uint32_t MAX_COUNT = 1u << 20;

uint32_t NameHash(const std::string& name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Scatters close inputs, so that seeds 1 and 2 start far apart.
uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// One stream: a permuted congruential generator (32-bit output, 64-bit state).
struct t_stream {
  std::string name;
  uint32_t flags = 0;
  uint32_t seed = 0;
  uint64_t state = 0;
  uint64_t inc = 1;

  void Start(uint32_t seed_) {
    seed = seed_;
    // Name hash in the high half, seed in the low: streams sharing a seed still differ unless
    // their hashes collide.
    uint64_t key = (static_cast<uint64_t>(NameHash(name)) << 32) | seed_;
    // The increment must be odd for the state to run through its full period.
    inc = (SplitMix(key ^ 0xDA3E39CB94B95BDBull) << 1) | 1u;
    state = 0;
    Next32();
    state += SplitMix(key);
    Next32();
  }
  uint32_t Next32() {
    // The output comes from the state before the advance.
    uint64_t old = state;
    state = old * 6364136223846793005ull + inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask handles rot 0: a shift by 32 would be undefined, while 32 & 31 gives 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
  // Uniform in [0, 1): 24 random bits, exact in a float.
  float Unit() { return static_cast<float>(Next32() >> 8) * (1.0f / 16777216.0f); }
};

class h_random final : public i_random {
 public:
  explicit h_random(t_create_ctx* ctx) : i_random(ctx->objman, "i_random:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t open_stream(const std::string* name, uint32_t flags) override {
    if (!name) return -1;
    // Reopening a name returns the existing handle and keeps its position, seed and first flags.
    for (size_t i = 0; i < m_streams.size(); ++i)
      if (m_streams[i].name == *name) return static_cast<int32_t>(i);
    t_stream s;
    s.name = *name;
    s.flags = flags;
    s.Start(m_seed);
    m_streams.push_back(std::move(s));
    return static_cast<int32_t>(m_streams.size() - 1);
  }

  uint32_t get_seed(int32_t stream) override {
    t_stream* s = Find(stream);
    return s ? s->seed : 0xFFFFFFFFu;
  }

  int32_t next(int32_t stream, t_random_req* req) override {
    t_stream* s = Find(stream);
    if (!s || !req) return 1;
    // A count of 0 asks for one value in req->value and needs no array.
    if (req->count == 0) {
      req->value = Draw(*s, req->width, req->lower);
      return 0;
    }
    // Checked before drawing, so a refused request does not advance the stream.
    if (!req->values || req->count > MAX_COUNT) return 1;
    for (uint32_t i = 0; i < req->count; ++i) req->values[i] = Draw(*s, req->width, req->lower);
    return 0;
  }

  int32_t set_seed(int32_t stream, uint32_t seed) override {
    t_stream* s = Find(stream);
    if (!s) return 1;
    // Rewinds to the start of the seed's sequence; scripted values stay queued.
    s->Start(seed);
    return 0;
  }

  void script(const std::string& name, const float* values, uint32_t count) override {
    if (!values) return;
    // Keyed by name, so values can be queued before the stream is opened; later calls append.
    std::deque<float>& q = m_scripts[name];
    q.insert(q.end(), values, values + count);
  }

 private:
  t_stream* Find(int32_t stream) {
    if (stream < 0 || static_cast<size_t>(stream) >= m_streams.size()) return nullptr;
    return &m_streams[static_cast<size_t>(stream)];
  }

  float Draw(t_stream& s, float width, float lower) {
    // A scripted value is returned as it is, without width or lower, and leaves the generator
    // untouched.
    auto it = m_scripts.find(s.name);
    if (it != m_scripts.end() && !it->second.empty()) {
      float v = it->second.front();
      it->second.pop_front();
      return v;
    }
    // With width 4 and lower 2, a unit value of 0.5 gives 4.
    return lower + width * s.Unit();
  }

  void DescribeFields(t_field_list& f) override { f.u32("seed", m_seed); }

  // Applies to streams opened later; set_seed changes one stream only.
  uint32_t m_seed = DEFAULT_SEED;
  std::vector<t_stream> m_streams;
  std::map<std::string, std::deque<float>> m_scripts;
};

h_object* CreateRandom(t_create_ctx* ctx) { return new h_random(ctx); }

}  // namespace

REGISTER_CLASS("i_random", CreateRandom);
