// The window object, headless: a game window of the platform layer, and a MSG_RUN that runs the
// world's generation steps and then frames at a fixed step (physics ticks, timer ticks,
// MSG_FRAME) until the window is closed (WM_CLOSE, WM_QUIT) or a limit of frames or simulated
// seconds from its parameters is reached. Every message of the game window reaches the window
// groups as MSG_WINDOW.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include "h_factory.h"
#include "i_generprior.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_timer.h"
#include "i_window.h"
#include "t_field_list.h"
#include "ui_window.h"
#include "world_groups.h"

namespace {

constexpr float DEFAULT_STEP = 0.025f;
constexpr const char* WINDOW_CLASS = "core_game_window";

class h_window final : public i_window {
 public:
  explicit h_window(t_create_ctx* ctx) : i_window(ctx->objman, "i_window:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_RUN, Handler(&h_window::OnRun), 0},
    };
    AddHandlers(table, std::size(table));
    // Every scheduler is optional: a world without one simply has nothing of that kind to run.
    t_link links[] = {
        Link(m_generprior_name, &m_generprior),
        Link(m_physprior_name, &m_physprior),
        Link(m_timer_name, &m_timer),
    };
    AddLinks(links, std::size(links));
  }

  ~h_window() override { CloseWindow(); }

  plat::t_window add_group(const std::string* group, void*) override {
    if (group && std::find(m_window_groups.begin(), m_window_groups.end(), *group) == m_window_groups.end())
      m_window_groups.push_back(*group);
    return Handle();
  }

  void set_title(const char* text) override {
    m_title = text ? text : "";
    if (m_handle) plat::set_window_text(m_handle, m_title);
  }

  int32_t post(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    plat::t_window w = Handle();
    return w && plat::post_message(w, message, wparam, lparam) ? 0 : 1;
  }

  int32_t add_frame_group(const std::string* group) override {
    if (!group) return 1;
    if (std::find(m_frame_groups.begin(), m_frame_groups.end(), *group) == m_frame_groups.end())
      m_frame_groups.push_back(*group);
    return 0;
  }

  uint64_t get_frames() override { return m_frames; }
  double get_time() override { return m_time; }
  const std::string& get_title() override { return m_title; }
  float get_step() override { return m_step; }

 private:
  // The game window, created on first use; none once the run has closed it.
  plat::t_window Handle() {
    if (m_handle || m_closed) return m_handle;
    static const bool registered = plat::register_class(WINDOW_CLASS, &h_window::Proc) || true;
    (void)registered;
    m_handle =
        plat::create_window(WINDOW_CLASS, m_title, plat::WS_OVERLAPPED | plat::WS_VISIBLE, 0, 0, 1024, 768, nullptr, 0);
    if (m_handle) plat::set_window_long(m_handle, plat::GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
    return m_handle;
  }

  void CloseWindow() {
    m_closed = true;
    if (!m_handle) return;
    plat::t_window w = m_handle;
    m_handle = nullptr;
    plat::set_window_long(w, plat::GWLP_USERDATA, 0);
    plat::destroy_window(w);
  }

  static plat::t_lresult Proc(plat::t_window window, uint32_t message, plat::t_wparam wparam, plat::t_lparam lparam) {
    auto* self = reinterpret_cast<h_window*>(plat::get_window_long(window, plat::GWLP_USERDATA));
    if (!self) return plat::def_window_proc(window, message, wparam, lparam);
    self->Deliver(window, message, wparam, lparam);
    if (message == plat::WM_CLOSE) {
      self->CloseWindow();
      return 0;
    }
    if (message == plat::WM_DESTROY) {
      self->m_handle = nullptr;
      self->m_closed = true;
    }
    return plat::def_window_proc(window, message, wparam, lparam);
  }

  void Deliver(plat::t_window window, uint32_t message, plat::t_wparam wparam, plat::t_lparam lparam) {
    m_window_members.ForEach(m_owner, m_window_groups, [&](const outside::t_member& m) {
      t_msg_window msg(window, message, wparam, lparam);
      m.object->Message(MSG_WINDOW, &msg);
    });
  }

  int32_t OnRun(t_msg*) {
    if (m_running) return 1;
    struct t_guard {
      h_window* w;
      ~t_guard() {
        w->m_running = false;
        w->CloseWindow();
      }
    } guard{this};
    m_running = true;
    m_closed = false;  // a window closed by an earlier run is made anew
    m_frames = 0;
    m_time = 0.0;
    if (!Handle()) return 1;

    if (m_generprior) m_generprior->generate();
    // The world is set up: the window tells its groups it exists.
    post(WINDOW_MSG_READY, 0, 0);

    const auto start = std::chrono::steady_clock::now();
    t_frame_times times;
    for (;;) {
      Pump();
      if (m_closed || LimitReached()) break;
      const double cpu = CpuSeconds();
      Frame();
      times.add(CpuSeconds() - cpu);
      ++m_frames;
      m_time = static_cast<double>(m_frames) * m_step;
      if (m_real_time) {
        auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(m_time));
        std::this_thread::sleep_until(due);
      }
    }
    if (times.count > 0) {
      char line[160];
      std::snprintf(line, sizeof line, "window: %llu frames of %.0f ms, CPU per frame %.3f ms mean, %.3f ms worst",
                    static_cast<unsigned long long>(times.count), m_step * 1e3, times.total * 1e3 / double(times.count),
                    times.worst * 1e3);
      Log(line);
    }
    return 0;
  }

  // The CPU time the frames took: what the world costs, whatever else the machine runs.
  struct t_frame_times {
    uint64_t count = 0;
    double total = 0, worst = 0;
    void add(double seconds) {
      ++count;
      total += seconds;
      worst = std::max(worst, seconds);
    }
  };
  static double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }

  bool LimitReached() const {
    if (m_frame_limit && m_frames >= m_frame_limit) return true;
    // A small tolerance: a limit that is a whole number of steps runs exactly that many.
    if (m_time_limit > 0.0f && m_time >= static_cast<double>(m_time_limit) - 1e-6 * m_step) return true;
    return false;
  }

  // Dispatches what is queued for the thread's windows; WM_QUIT, or the game window closing,
  // ends the run.
  void Pump() {
    plat::t_message msg;
    while (!m_closed && plat::peek_message(msg, nullptr, plat::PM_REMOVE)) {
      if (msg.message == plat::WM_QUIT) {
        CloseWindow();
        break;
      }
      plat::translate_message(msg);
      plat::dispatch_message(msg);
    }
  }

  void Frame() {
    if (m_physprior) m_physprior->advance(m_step);
    if (m_timer) m_timer->tick(m_step);
    m_frame_members.ForEach(m_owner, m_frame_groups,
                            [](const outside::t_member& m) { m.object->Message(MSG_FRAME, nullptr); });
  }

  // A step that is not a positive finite number takes the default; a time limit that is not a
  // finite number of seconds or more is none.
  void DescribeFields(t_field_list& f) override {
    constexpr float kMax = std::numeric_limits<float>::max();
    f.links({&m_generprior_name, &m_physprior_name, &m_timer_name})
        .f32("step", m_step)
        .range(std::numeric_limits<float>::denorm_min(), kMax, DEFAULT_STEP)
        .u32("frame limit", m_frame_limit)
        .f32("time limit", m_time_limit)
        .range(0.0, kMax, 0.0)
        .u32("real time", m_real_time)
        .str("title", m_title);
  }

  std::string m_generprior_name = "i_generprior:generprior";
  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_timer_name = "i_timer:timer";
  i_generprior* m_generprior = nullptr;
  i_physprior* m_physprior = nullptr;
  i_timer* m_timer = nullptr;

  float m_step = DEFAULT_STEP;  // simulated seconds per frame
  uint32_t m_frame_limit = 0;   // frames to run; 0: no limit
  float m_time_limit = 0.0f;    // simulated seconds to run; 0: no limit
  uint32_t m_real_time = 0;     // non-zero: frames keep pace with the clock
  std::string m_title;

  plat::t_window m_handle = nullptr;
  std::vector<std::string> m_window_groups;
  std::vector<std::string> m_frame_groups;
  outside::t_member_list m_window_members;
  outside::t_member_list m_frame_members;
  uint64_t m_frames = 0;
  double m_time = 0.0;
  bool m_running = false;
  bool m_closed = false;
};

h_object* CreateWindow(t_create_ctx* ctx) { return new h_window(ctx); }

}  // namespace

REGISTER_CLASS("i_window", CreateWindow);
