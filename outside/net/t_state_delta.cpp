// The byte coder of a network game's state packets.
#include "t_state_delta.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

uint32_t Word(const std::vector<uint8_t>& bytes, size_t w) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + 4 * w, 4);
  return v;
}

// A float that is neither zero, subnormal, infinite nor NaN: its arithmetic is the same on every
// machine whatever the flush-to-zero setting.
bool Normal(uint32_t bits) {
  const uint32_t exponent = (bits >> 23) & 0xFF;
  return exponent != 0 && exponent != 0xFF;
}

// The next value of a word from its last two (PredictStateRecord).
uint32_t PredictWord(uint32_t older, uint32_t before) {
  if (Normal(older) && Normal(before)) {
    constexpr float TURN = 6.2831855f, HALF_TURN = 3.1415927f, QUARTER_TURN = 1.5707964f;
    const float a = std::bit_cast<float>(older), b = std::bit_cast<float>(before);
    const bool angle = std::fabs(a) < TURN && std::fabs(b) < TURN;
    float step = b - a;
    // An angle kept within a turn: the step modulo a turn.
    if (angle && step > HALF_TURN)
      step -= TURN;
    else if (angle && step < -HALF_TURN)
      step += TURN;
    float p = b + step;
    if (angle) {
      // Back within a turn. A wheel turning more than half a turn a packet shows a step of the
      // other sign while its angle keeps its sign: a prediction that crossed zero by more than a
      // quarter turn goes a turn on.
      if (p >= TURN)
        p -= TURN;
      else if (p <= -TURN)
        p += TURN;
      else if (b > 0 && p < 0 && step < -QUARTER_TURN)
        p += TURN;
      else if (b < 0 && p > 0 && step > QUARTER_TURN)
        p -= TURN;
    }
    const uint32_t bits = std::bit_cast<uint32_t>(p);
    if (Normal(bits)) return bits;
  }
  return StateWordOrder(2u * StateWordOrder(before) - StateWordOrder(older));
}

// The prediction of word w of a record whose words before w are `now`'s: a word that repeated the
// one `REPEAT` words before it in the last two records (the same value in every item of a list,
// such as the spin of the road wheels on one track) repeats it again; any other word is
// predicted from its own last two (its last one alone past `predicted`).
constexpr size_t REPEAT = 2;
uint32_t PredictAt(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before,
                   const std::vector<uint8_t>& now, size_t w, size_t predicted) {
  if (w >= REPEAT && w < predicted && Word(before, w) == Word(before, w - REPEAT) &&
      Word(older, w) == Word(older, w - REPEAT))
    return Word(now, w - REPEAT);
  return w < predicted ? PredictWord(Word(older, w), Word(before, w)) : Word(before, w);
}

}  // namespace

uint32_t StateWordOrder(uint32_t bits) { return bits ^ (static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31) >> 1); }

std::vector<uint8_t> PredictStateRecord(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before) {
  std::vector<uint8_t> out(before);
  const size_t words = std::min(older.size(), before.size()) / 4;
  for (size_t w = 0; w < words; ++w) {
    const uint32_t p = PredictWord(Word(older, w), Word(before, w));
    std::memcpy(out.data() + 4 * w, &p, 4);
  }
  return out;
}

void EncodeStateRecord(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before,
                       const std::vector<uint8_t>& now, std::vector<uint8_t>& out) {
  std::vector<uint8_t> residual(now.size());
  const size_t words = std::min(before.size(), now.size()) / 4, predicted = std::min(words, older.size() / 4);
  for (size_t w = 0; w < words; ++w) {
    const uint32_t p = PredictAt(older, before, now, w, predicted);
    const uint32_t r = StateWordOrder(Word(now, w)) - StateWordOrder(p);
    const uint32_t z = (r << 1) ^ static_cast<uint32_t>(static_cast<int32_t>(r) >> 31);
    std::memcpy(residual.data() + 4 * w, &z, 4);
  }
  for (size_t at = 4 * words; at < now.size(); ++at) residual[at] = static_cast<uint8_t>(now[at] ^ Before(before, at));
  static const std::vector<uint8_t> nothing;
  EncodeStateDelta(nothing, residual, out);
}

bool DecodeStateRecord(const std::vector<uint8_t>& older, const std::vector<uint8_t>& before, const uint8_t* coded,
                       size_t coded_size, size_t size, std::vector<uint8_t>& now) {
  static const std::vector<uint8_t> nothing;
  std::vector<uint8_t> out;
  if (!DecodeStateDelta(nothing, coded, coded_size, size, out)) return false;
  const size_t words = std::min(before.size(), size) / 4, predicted = std::min(words, older.size() / 4);
  // In record order: a word repeating an earlier one is predicted from it as decoded.
  for (size_t w = 0; w < words; ++w) {
    const uint32_t p = PredictAt(older, before, out, w, predicted);
    const uint32_t z = Word(out, w);
    const uint32_t r = (z >> 1) ^ (0u - (z & 1u));
    const uint32_t bits = StateWordOrder(StateWordOrder(p) + r);
    std::memcpy(out.data() + 4 * w, &bits, 4);
  }
  for (size_t at = 4 * words; at < size; ++at) out[at] = static_cast<uint8_t>(out[at] ^ Before(before, at));
  now = std::move(out);
  return true;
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
