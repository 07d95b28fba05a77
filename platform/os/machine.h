// The machine: its physical memory, the system's name and release, the processor's cycle counter
// and SSE support, and the system folder. Tests may replace each answer (the machine a report
// describes is then theirs).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// Bytes of physical memory.
uint64_t physical_memory();
// The system's name ("Linux") and its release ("6.1.0-13-amd64").
std::string system_name();
std::string system_release();
// The processor's cycle counter (the time-stamp counter where there is one, else a nanosecond
// clock).
uint64_t cycle_counter();
// Whether the processor offers SSE.
bool has_sse();
// The folder of the system's shared libraries of this installation: the program's folder's "lib".
std::string system_folder();

// Test replacements; each call with the "none" value (0, empty, null, -1) restores the machine's.
void set_physical_memory(uint64_t bytes);
void set_system_release(const std::string& name, const std::string& release);
void set_cycle_counter(std::function<uint64_t()> counter);
void set_sse(int32_t present);
void set_system_folder(const std::string& folder);

}  // namespace plat
