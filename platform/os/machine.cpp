// The machine's answers from the kernel (sysinfo, uname), the processor (cpuid, rdtsc) and the
// program's own path, each replaceable by a test.
#include "machine.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace plat {

namespace {

// Each query looks for a replacement under the one shared lock and returns it if set; otherwise it
// drops the lock and asks the real source. The setters write the same fields under the same lock,
// so tests may switch answers while other threads read. A field's default value means "not
// replaced", and storing it again brings the machine's answer back. Nothing real is cached: each
// call without a replacement asks anew.
struct t_overrides {
  std::mutex lock;
  uint64_t memory = 0;
  std::string name, release;
  std::function<uint64_t()> counter;
  int32_t sse = -1;
  std::string folder;
};

// A function-local static is built on first use, thread-safely, so calls from other static
// initialisers work too.
t_overrides& Overrides() {
  static t_overrides o;
  return o;
}

}  // namespace

uint64_t physical_memory() {
  {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    if (Overrides().memory) return Overrides().memory;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes: 4194304 units of 4096 give 16 GiB. Widening first
  // keeps the product from overflowing where long has 32 bits.
  return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

std::string system_name() {
  {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    if (!Overrides().name.empty()) return Overrides().name;
  }
  struct utsname u {};
  return uname(&u) == 0 ? std::string(u.sysname) : std::string("Linux");
}

std::string system_release() {
  {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    // The name decides here, not the release, so a test can replace the release with an empty one.
    if (!Overrides().name.empty()) return Overrides().release;
  }
  struct utsname u {};
  return uname(&u) == 0 ? std::string(u.release) : std::string();
}

uint64_t cycle_counter() {
  // Copied under the lock but called outside it: a counter that calls back into these functions
  // would otherwise deadlock on the non-recursive mutex.
  std::function<uint64_t()> counter;
  {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    counter = Overrides().counter;
  }
  if (counter) return counter();
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
#endif
}

bool has_sse() {
  {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    if (Overrides().sse >= 0) return Overrides().sse != 0;
  }
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  // CPUID leaf 1 reports SSE in bit 25 of EDX.
  return (d & (1u << 25)) != 0;
#else
  return false;
#endif
}

std::string system_folder() {
  {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    if (!Overrides().folder.empty()) return Overrides().folder;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "lib";
  // A program at /opt/game/core gives /opt/game/lib.
  return (self.parent_path() / "lib").string();
}

void set_physical_memory(uint64_t bytes) {
  std::lock_guard<std::mutex> guard(Overrides().lock);
  Overrides().memory = bytes;
}

void set_system_release(const std::string& name, const std::string& release) {
  std::lock_guard<std::mutex> guard(Overrides().lock);
  Overrides().name = name;
  Overrides().release = release;
}

void set_cycle_counter(std::function<uint64_t()> counter) {
  std::lock_guard<std::mutex> guard(Overrides().lock);
  Overrides().counter = std::move(counter);
}

// Zero reports SSE as absent, a positive value as present.
void set_sse(int32_t present) {
  std::lock_guard<std::mutex> guard(Overrides().lock);
  Overrides().sse = present;
}

void set_system_folder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(Overrides().lock);
  Overrides().folder = folder;
}

}  // namespace plat
