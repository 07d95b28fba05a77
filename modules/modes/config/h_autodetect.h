// The hardware report "i_autodetect": on MSG_RUN it checks the graphics card's capabilities, the
// memory, the operating system, the processor's clock and SSE, and the video codecs, writes what
// the machine lacks to "autodetect.txt" of the current folder and shows the report.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "h_object.h"

class i_timer;

// Severities of a finding: the top 8 bits of its code.
enum : uint32_t { FINDING_ERROR = 0, FINDING_WARNING = 1, FINDING_INFO = 2 };
constexpr uint32_t finding(uint32_t severity, uint32_t index) { return severity << 24 | index; }

// The text a finding adds to the report: the severity's name, ": ", the index, a line break,
// the finding's text and an empty line (line breaks as CR LF). A severity past INFO counts as
// INFO, an index past a severity's texts as its last.
std::string finding_text(uint32_t code);

// The operating system as the version record of a Windows machine describes it.
struct t_os_version {
  uint32_t platform = 0;  // 0 Win32s, 1 Windows 9x, 2 NT
  uint32_t major = 0, minor = 0, build = 0;
  std::string service;  // the service pack text
};
struct t_os_label {
  std::string label;
  bool supported = false;
};
t_os_label windows_label(const t_os_version& version);
// This system: "Linux" and the kernel release, supported.
t_os_label system_label();

class h_autodetect final : public h_object {
 public:
  explicit h_autodetect(t_create_ctx* ctx);
  ~h_autodetect() override;

  // The clock rate in MHz: cycles counted over a timer wait of one second, divided by the
  // microseconds the timer measured; -1 when the measurement fails.
  float measure_clock();

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  int32_t OnRun(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  void run_checks();
  void write(uint32_t code);

  std::fstream m_report;
  std::string m_timer_name = "i_timer:timer";
  i_timer* m_timer = nullptr;
};
