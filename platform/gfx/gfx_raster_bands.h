// The rasteriser's threads (not a public header): a fixed pool, one thread for each core but the
// caller's, started on first use and kept for the life of the process. A draw splits the target
// into horizontal bands and runs one job per band; the caller takes bands too, and wakes only as
// many of the pool's threads as the draw asks (waking a sleeping thread costs the kernel's time on
// both sides, more than a small draw's bands save). A band is drawn by one thread from its start
// to its end, so each pixel is written by one thread, in draw order.
//
// Threads: run() is called by one thread at a time (the rasteriser holds its own lock around it);
// the jobs of one run() may run at once on every thread of the pool. Nothing is allocated by a
// run. In a child process made by fork() the pool's threads do not exist: every band is then
// drawn by the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace plat::raster {

class t_band_pool {
 public:
  // A band's job: the slot names the thread (0 the caller, 1.. the pool's), so that a job may
  // keep scratch memory per slot.
  using t_job = void (*)(void* context, uint32_t slot, uint32_t band);

  // The process's pool.
  static t_band_pool& shared();

  // The threads that take part in a run, the caller's included: slots 0 .. slots() - 1.
  uint32_t slots() const { return m_slots; }

  // Runs job(context, slot, band) once for every band 0 .. bands - 1 on the caller and up to
  // helpers of the pool's threads (at most slots() - 1 take part) and returns when all are done.
  void run(t_job job, void* context, uint32_t bands, uint32_t helpers);

  t_band_pool(const t_band_pool&) = delete;
  t_band_pool& operator=(const t_band_pool&) = delete;

 private:
  t_band_pool();
  ~t_band_pool();

  // Takes bands of the run generation until none are left.
  void take_bands(uint32_t generation, uint32_t slot);
  void work(uint32_t slot);
  bool forked() const;

  std::vector<std::thread> m_threads;
  uint32_t m_slots = 1;
  int m_pid = 0;
  // The run: its job (written before the run is published), its generation and the bands not yet
  // taken (generation in the high half, so that a thread woken late takes nothing of a later run),
  // and the bands done.
  t_job m_job = nullptr;
  void* m_context = nullptr;
  std::atomic<uint64_t> m_left{0};
  std::atomic<uint32_t> m_done{0};
  // For each slot, the generation of the last run that woke its thread; the thread waits on it
  // (a line of its own, so that waking one thread does not disturb the others).
  struct alignas(64) t_wake {
    std::atomic<uint32_t> generation{0};
  };
  std::unique_ptr<t_wake[]> m_wakes;
  uint32_t m_generation = 0;
  uint32_t m_bands = 0;
  std::atomic<bool> m_stop{false};
};

}  // namespace plat::raster
