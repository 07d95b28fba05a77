/*
 * Checks the machine against fixed limits and writes the findings to a text report. OnRun opens
 * the report, lets run_checks go through graphics, memory, system, clock, codecs and SSE, then
 * closes it and has the owner open it in Notepad. A finding travels as one number, severity in the
 * top 8 bits and index below, which write turns into text through finding_text and the table in
 * Texts.
 */
#include "h_autodetect.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_objman.h"
#include "i_timer.h"
#include "machine.h"
#include "movie.h"
#include "t_field_list.h"

namespace {

h_object* CreateAutodetect(t_create_ctx* ctx) { return new h_autodetect(ctx); }

const char* const REPORT_FILE = "autodetect.txt";

const char* const SEVERITY_NAMES[3] = {"ERROR", "WARNING", "INFO"};

// The severity must be 0 to 2, which finding_text ensures by clamping. A text's position is the
// index that run_checks passes, so entries cannot be removed or reordered without changing the
// calls there. The second ERROR entry repeats the first and keeps the later ones at 2 to 7.
const std::vector<std::string>& Texts(uint32_t severity) {
  static const std::vector<std::string> texts[3] = {
      {
          "DirectX 9.0c is not installed.",
          "DirectX 9.0c is not installed.",
          "Your video card is not support multitexturing.\nMost likely game will not work properly.",
          "Your video card is not support 6-blending.\nMost likely game will not work.",
          "You have less than 256Mb RAM installed.\nMost likely game will work very slow, install extra RAM.",
          "Game is not support your OS.\n Probably game will not work.",
          "Your processor clock rate less than 1.3GHz.\nGame will work very slow.",
          "Your processor is not support SSE extension.\nGame will not run.",
      },
      {
          "Your video card is not support Pixel shader 1.0.\nThis will bring to suggestive worsening of game graphic.",
          "Your video card is not support Vertex shader 1.0.\nThis will bring the significant decreasing of FPS.",
          "Your video card is not support Cubic map.\nThis will bring to incorrect displaying of reflections.",
          "Your video card is not support 4-texturing.\nMost of visual effects will be disabled.",
          "You have less than 512Mb RAM installed.\nMost likely game will work slow, install extra RAM.",
          "You have Morgan Multimedia Stream Switcher codec installed.\nUninstall this codec. For this delete file "
          "Windows\\System32\\MMSwitch.ax.",
          "To play video install codec DIVX (you should find it on game CD).",
      },
      {
          "Your video card is not support Pixel shader 2.0.\nThis will bring to slight worsening of game graphic.",
          "Your video card is not support 2-window tracing.\nThermal sights will be displayed incorrect.",
          "If your video card has less than 128Mb VRAM:\n- set texture quality to medium or low;\n- set grass quality "
          "to minimum;\n- set trees quality to minimum.",
          "If you like to use joystick, then:\n- enable joystick in configurator.",
          "If you overclocking processor, then:\n- game will crush;\n- show BSOD.\nDisable overclocking.",
      },
  };
  return texts[severity];
}

// The report's line breaks are CR LF.
std::string WithCrLf(const std::string& text) {
  // The report is a binary stream, which does not translate line ends, so each LF gets its CR
  // here.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A shader version compared without its kind (the high word).
uint32_t ShaderVersion(uint32_t version) { return version & 0xFFFF; }

// Releases the root on every way out of run_checks, including the early return and an exception.
struct t_graphics_ref {
  plat::t_graphics* root;
  ~t_graphics_ref() {
    if (root) root->release();
  }
};

bool Readable(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return file.is_open();
}

}  // namespace

REGISTER_CLASS("i_autodetect", CreateAutodetect);

std::string finding_text(uint32_t code) {
  // Values out of range are clamped for the lookup only: 0x05000009 becomes severity 2 and the
  // fifth INFO text, but the number printed is still 9.
  const uint32_t severity = std::min<uint32_t>(code >> 24, FINDING_INFO);
  const uint32_t index = code & 0xFFFFFF;
  const std::vector<std::string>& texts = Texts(severity);
  const size_t text = std::min<size_t>(index, texts.size() - 1);
  return std::string(SEVERITY_NAMES[severity]) + ": " + std::to_string(index) + "\r\n" + WithCrLf(texts[text]) +
         "\r\n\r\n";
}

// Platform 2 is split by major version and, within 5, by build: 2195 gives Windows 2000, 2600
// gives XP, and a higher build the first "Perspective OS" label. Platform 2 with a major version
// of 5 or more is the only supported case.
t_os_label windows_label(const t_os_version& v) {
  const std::string service = " " + v.service;
  switch (v.platform) {
    case 0: return {"Windows 32s", false};
    case 1: return {(v.minor == 0 ? "Windows 95" : "Windows 98/SE/ME") + service, false};
    case 2:
      if (v.major == 5) {
        if (v.build == 2600) return {"Windows XP" + service, true};
        if (v.build > 2600) return {"Perspective OS on NT base :)" + service, true};
        return {"Windows 2000" + service, true};
      }
      if (v.major < 5) return {"Windows NT" + service, false};
      return {"Perspective OS from uncle Reraz :)" + service, true};
    default: return {"Unknown OS", false};
  }
}

t_os_label system_label() { return {plat::system_name() + " " + plat::system_release(), true}; }

h_autodetect::h_autodetect(t_create_ctx* ctx) : h_object(ctx->objman, "i_autodetect:" + ctx->instance, OF_CACHED) {
  LoadFields(ctx);
  static const t_handler_entry table[] = {
      {MSG_DEFAULTS, Handler(&h_autodetect::OnDefaults), 0},
      {MSG_RUN, Handler(&h_autodetect::OnRun), 0},
  };
  AddHandlers(table, std::size(table));
  const t_link links[] = {Link(m_timer_name, &m_timer, LF_CRITICAL)};
  AddLinks(links, std::size(links));
}

h_autodetect::~h_autodetect() = default;

void h_autodetect::DescribeFields(t_field_list& f) { f.links({&m_timer_name}); }

int32_t h_autodetect::OnDefaults(t_msg*) { return 0; }

int32_t h_autodetect::OnRun(t_msg*) {
  m_report.open(REPORT_FILE, std::ios::out | std::ios::trunc | std::ios::binary);
  // An exception ends the checks but not the report: what was written before it is kept, closed
  // and shown.
  try {
    run_checks();
  } catch (...) {
    Log("i_autodetect: the checks ended early");
  }
  // Closing flushes the text, so the program started below finds the whole report on disk.
  m_report.close();
  const std::string file = REPORT_FILE, verb = "open";
  if (m_owner) m_owner->Execute("notepad", 0, &file, nullptr, nullptr, &verb, 3);
  return 0;
}

void h_autodetect::write(uint32_t code) {
  if (m_report.is_open()) m_report << finding_text(code);
}

void h_autodetect::run_checks() {
  t_graphics_ref graphics{plat::create_graphics(plat::GFX_SDK_VERSION)};
  if (!graphics.root) {
    // Without graphics the report holds this one finding; the memory, system and clock checks are
    // not reached.
    write(finding(FINDING_ERROR, 0));
    return;
  }
  plat::t_device_caps caps;
  graphics.root->get_device_caps(0, plat::DEVICE_HARDWARE, &caps);
  // Only the low word is compared, with the major version in its high byte: pixel shader 1.4 gives
  // 0x0104, which passes the first limit and earns only the INFO note, while 0 earns both
  // findings.
  const uint32_t ps = ShaderVersion(caps.pixel_shader_version), vs = ShaderVersion(caps.vertex_shader_version);
  if (ps < 0x0100) write(finding(FINDING_WARNING, 0));
  if (ps < 0x0200) write(finding(FINDING_INFO, 0));
  if (vs < 0x0100) write(finding(FINDING_WARNING, 1));
  if (!(caps.texture_caps & plat::TEXTURE_CAPS_CUBEMAP)) write(finding(FINDING_WARNING, 2));
  if (caps.max_texture_blend_stages < 6) write(finding(FINDING_ERROR, 3));
  // The two texture limits overlap: a card with one simultaneous texture gets the warning and then
  // the error.
  if (caps.max_simultaneous_textures < 4) write(finding(FINDING_WARNING, 3));
  if (caps.max_simultaneous_textures < 2) write(finding(FINDING_ERROR, 2));
  if (caps.num_simultaneous_rts < 2) write(finding(FINDING_INFO, 1));
  write(finding(FINDING_INFO, 2));

  // The shift turns bytes into MiB. The limits lie below the 256 and 512 named in the texts: 240
  // brings only the warning, 150 both findings.
  const uint64_t mib = plat::physical_memory() >> 20;
  if (mib < 200) write(finding(FINDING_ERROR, 4));
  if (mib < 500) write(finding(FINDING_WARNING, 4));

  const t_os_label os = system_label();
  if (m_report.is_open()) m_report << "Operating system " << os.label << "\r\n\r\n";
  if (!os.supported) write(finding(FINDING_ERROR, 5));

  const float clock = measure_clock();
  const double rounded = std::round(static_cast<double>(clock));
  if (m_report.is_open()) m_report << "CPU clock rate " << static_cast<int64_t>(rounded) << " MHz\r\n\r\n";
  if (clock < 1300.0f) write(finding(FINDING_ERROR, 6));
  write(finding(FINDING_INFO, 3));
  write(finding(FINDING_INFO, 4));

  const std::string folder = plat::system_folder();
  if (Readable(folder + "/MMSwitch.ax")) write(finding(FINDING_WARNING, 5));
  // The intro is decoded by FFmpeg: without its MPEG-4 part 2 decoder no video plays.
  if (!plat::mpeg4_decoder_available()) write(finding(FINDING_WARNING, 6));
  if (!plat::has_sse()) write(finding(FINDING_ERROR, 7));
}

float h_autodetect::measure_clock() {
  try {
    if (!m_timer) return -1.0f;
    const uint64_t t0 = plat::cycle_counter();
    uint64_t record = 0;
    m_timer->mark(&record);
    m_timer->wait(1000000);
    const uint64_t ticks = plat::cycle_counter() - t0;
    // The same variable first holds the timer's mark and then, after this call, the microseconds
    // since it.
    m_timer->elapsed(&record);
    if (static_cast<int64_t>(record) <= 0) return -1.0f;
    // Cycles per microsecond are MHz: 2,400,000,000 cycles over 1,000,000 microseconds give 2400.
    // Dividing by the measured time, not the requested second, allows for a wait that runs long.
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(ticks)) /
                              static_cast<double>(static_cast<int64_t>(record)));
  } catch (...) {
    return -1.0f;
  }
}
