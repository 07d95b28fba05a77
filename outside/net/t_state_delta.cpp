// The byte coder of a network game's state packets.
#include "t_state_delta.h"

#include <algorithm>

namespace outside {

namespace {

constexpr size_t GROUP = 8;
constexpr size_t MAX_ZERO_RUN = 255;

uint8_t Before(const std::vector<uint8_t>& before, size_t at) { return at < before.size() ? before[at] : 0; }

}  // namespace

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
        out.push_back(static_cast<uint8_t>(now[at] ^ Before(before, at)));
      }
    ++g;
  }
}

bool DecodeStateDelta(const std::vector<uint8_t>& before, const uint8_t* coded, size_t coded_size, size_t size,
                      std::vector<uint8_t>& now) {
  std::vector<uint8_t> out(size);
  for (size_t at = 0; at < size && at < before.size(); ++at) out[at] = before[at];
  const size_t groups = (size + GROUP - 1) / GROUP;
  size_t in = 0, g = 0;
  while (g < groups) {
    if (in >= coded_size) return false;
    const uint8_t mask = coded[in++];
    if (mask == 0) {
      if (in >= coded_size) return false;
      const size_t run = coded[in++];
      if (run > groups - g - 1) return false;
      g += 1 + run;
      continue;
    }
    for (size_t i = 0; i < GROUP; ++i) {
      if (!(mask & (1u << i))) continue;
      const size_t at = g * GROUP + i;
      if (at >= size || in >= coded_size) return false;
      out[at] = static_cast<uint8_t>(out[at] ^ coded[in++]);
    }
    ++g;
  }
  if (in != coded_size) return false;
  now = std::move(out);
  return true;
}

}  // namespace outside
