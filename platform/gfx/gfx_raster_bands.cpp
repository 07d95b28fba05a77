// The rasteriser's pool of threads.
#include "gfx_raster_bands.h"

#include <unistd.h>

#include <algorithm>

namespace plat::raster {

namespace {

// More threads than this add little: the bands grow thin and each pays its share of the draw.
constexpr uint32_t MAX_SLOTS = 16;

}  // namespace

t_band_pool& t_band_pool::shared() {
  static t_band_pool pool;
  return pool;
}

t_band_pool::t_band_pool() : m_pid(static_cast<int>(getpid())) {
  // hardware_concurrency() may return 0, so at least one slot is kept. Slot 0 belongs to the
  // thread calling run(), hence one thread fewer than slots.
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  m_slots = std::min(cores, MAX_SLOTS);
  m_wakes = std::make_unique<t_wake[]>(m_slots);
  m_threads.reserve(m_slots - 1);
  for (uint32_t slot = 1; slot < m_slots; ++slot) m_threads.emplace_back([this, slot] { work(slot); });
}

t_band_pool::~t_band_pool() {
  // Set before the generations change, so that a woken worker sees it and returns instead of
  // looking for bands.
  m_stop.store(true, std::memory_order_release);
  for (uint32_t slot = 1; slot < m_slots; ++slot) {
    m_wakes[slot].generation.fetch_add(1, std::memory_order_release);
    m_wakes[slot].generation.notify_one();
  }
  for (std::thread& t : m_threads)
    if (t.joinable()) t.join();
}

// A forked child has only the thread that called fork(), so run() must not wait for helpers there.
bool t_band_pool::forked() const { return static_cast<int>(getpid()) != m_pid; }

// m_left holds the generation in its high half and the count of untaken bands in its low half, so
// one compare-exchange checks both. With 4 bands left, the taker gets band 3 and leaves 3. A
// worker waking late finds another generation or a zero count and goes back to sleep.
void t_band_pool::take_bands(uint32_t generation, uint32_t slot) {
  uint64_t left = m_left.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t count = static_cast<uint32_t>(left);
    if (static_cast<uint32_t>(left >> 32) != generation || count == 0) return;
    // Taking a band of this generation means the run is not over: its job stays as published.
    if (!m_left.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    m_job(m_context, slot, count - 1);
    if (m_done.fetch_add(1, std::memory_order_acq_rel) + 1 == m_bands) m_done.notify_one();
    left = m_left.load(std::memory_order_acquire);
  }
}

void t_band_pool::work(uint32_t slot) {
  std::atomic<uint32_t>& wake = m_wakes[slot].generation;
  uint32_t seen = 0;
  for (;;) {
    wake.wait(seen, std::memory_order_acquire);
    seen = wake.load(std::memory_order_acquire);
    if (m_stop.load(std::memory_order_acquire)) return;
    take_bands(seen, slot);
  }
}

void t_band_pool::run(t_job job, void* context, uint32_t bands, uint32_t helpers) {
  if (bands == 0) return;
  // The caller takes bands too, so 5 bands need at most 4 helpers.
  helpers = std::min({helpers, m_slots - 1, bands - 1});
  if (helpers == 0 || forked()) {
    for (uint32_t band = 0; band < bands; ++band) job(context, 0, band);
    return;
  }
  m_job = job;
  m_context = context;
  m_bands = bands;
  m_done.store(0, std::memory_order_relaxed);
  ++m_generation;
  // Published last: the release store makes the job, context and band count visible to whoever
  // takes a band.
  m_left.store(static_cast<uint64_t>(m_generation) << 32 | bands, std::memory_order_release);
  for (uint32_t slot = 1; slot <= helpers; ++slot) {
    m_wakes[slot].generation.store(m_generation, std::memory_order_release);
    m_wakes[slot].generation.notify_one();
  }
  take_bands(m_generation, 0);
  // Waits for finished bands, not for helpers, so one that never woke in time holds nothing up.
  for (uint32_t done = m_done.load(std::memory_order_acquire); done != bands;
       done = m_done.load(std::memory_order_acquire))
    m_done.wait(done, std::memory_order_acquire);
}

}  // namespace plat::raster
