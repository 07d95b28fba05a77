// The byte coder of a network game's state packets.
#include "t_state_delta.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace outside {

namespace {

constexpr size_t GROUP = 8;
constexpr size_t MAX_ZERO_RUN = 255;

uint8_t Before(const std::vector<uint8_t>& before, size_t at) { return at < before.size() ? before[at] : 0; }

// Walks the control bytes of a coded record of `size` bytes: `group(g, mask)` for every group with
// a non-zero mask. The number of control bytes read, or 0 when they run past `coded_size` or
// describe groups or bytes past the record (a record of no bytes has no control bytes).
template <class t_group>
size_t WalkControls(const uint8_t* coded, size_t coded_size, size_t size, t_group&& group) {
  const size_t groups = (size + GROUP - 1) / GROUP;
  size_t in = 0, g = 0;
  while (g < groups) {
    if (in >= coded_size) return 0;
    const uint8_t mask = coded[in++];
    if (mask == 0) {
      if (in >= coded_size) return 0;
      const size_t run = coded[in++];
      if (run > groups - g - 1) return 0;
      g += 1 + run;
      continue;
    }
    if (g * GROUP + (GROUP - static_cast<size_t>(std::countl_zero(mask))) > size) return 0;
    group(g, mask);
    ++g;
  }
  return in;
}

}  // namespace

std::vector<uint8_t> PredictStateRecord(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before) {
  std::vector<uint8_t> out(before);
  const size_t words = std::min(older.size(), before.size()) / 4;
  for (size_t w = 0; w < words; ++w) {
    uint32_t a = 0, b = 0;
    std::memcpy(&a, older.data() + 4 * w, 4);
    std::memcpy(&b, before.data() + 4 * w, 4);
    const uint32_t p = 2u * b - a;
    std::memcpy(out.data() + 4 * w, &p, 4);
  }
  return out;
}

void EncodeStateDelta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, std::vector<uint8_t>& out) {
  const size_t size = now.size();
  const size_t groups = (size + GROUP - 1) / GROUP;
  auto mask_of = [&](size_t g) {
    uint8_t mask = 0;
    const size_t end = std::min(size, (g + 1) * GROUP);
    for (size_t at = g * GROUP; at < end; ++at)
      if ((now[at] ^ Before(before, at)) != 0) mask = static_cast<uint8_t>(mask | (1u << (at - g * GROUP)));
    return mask;
  };
  std::vector<uint8_t> data;
  size_t g = 0;
  while (g < groups) {
    const uint8_t mask = mask_of(g);
    out.push_back(mask);
    if (mask == 0) {
      size_t run = 0;
      while (run < MAX_ZERO_RUN && g + 1 + run < groups && mask_of(g + 1 + run) == 0) ++run;
      out.push_back(static_cast<uint8_t>(run));
      g += 1 + run;
      continue;
    }
    for (size_t i = 0; i < GROUP; ++i)
      if (mask & (1u << i)) {
        const size_t at = g * GROUP + i;
        data.push_back(static_cast<uint8_t>(now[at] ^ Before(before, at)));
      }
    ++g;
  }
  out.insert(out.end(), data.begin(), data.end());
}

bool DecodeStateDelta(const std::vector<uint8_t>& before, const uint8_t* coded, size_t coded_size, size_t size,
                      std::vector<uint8_t>& now) {
  // The controls are checked whole first: they tell where the changed bytes start and how many
  // there are.
  size_t changed = 0;
  const size_t controls =
      WalkControls(coded, coded_size, size, [&](size_t, uint8_t mask) { changed += std::popcount(mask); });
  if (size != 0 && controls == 0) return false;
  if (controls + changed != coded_size) return false;
  std::vector<uint8_t> out(size);
  for (size_t at = 0; at < size && at < before.size(); ++at) out[at] = before[at];
  const uint8_t* data = coded + controls;
  WalkControls(coded, controls, size, [&](size_t g, uint8_t mask) {
    for (size_t i = 0; i < GROUP; ++i)
      if (mask & (1u << i)) {
        const size_t at = g * GROUP + i;
        out[at] = static_cast<uint8_t>(out[at] ^ *data++);
      }
  });
  now = std::move(out);
  return true;
}

}  // namespace outside
