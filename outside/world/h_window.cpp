// The window object: a game window of the platform layer, and a MSG_RUN that runs the
// world's generation steps and then frames at a fixed step (physics ticks, timer ticks,
// MSG_FRAME) until the window is closed (WM_CLOSE, WM_QUIT) or a limit of frames or simulated
// seconds from its parameters is reached (a limit closes the window with WM_CLOSE, as a user
// would, but without asking the groups first). Every message of the game window reaches the
// window groups as MSG_WINDOW; any other close is first put to them as WINDOW_MSG_QUERY_CLOSE.
//
// Fields: the scheduler links, "step", "frame limit", "time limit", "real time", "title", then,
// optional together (an older record ends before them), "width" and "height" of the game window
// (default 1024 x 768; worlds with screens give the renderer the same size, so that mouse pixels
// are target pixels). Where the data folder of the world's environment holds the player's
// configuration file with a display mode (game_config.h), the window has that size instead (the
// record keeps its own).
//
// Where a display is present (ui_screen.h decides: the display, CORE_HEADLESS, the setting
// "Window"), the run shows the game window on the desktop, full screen with the setting
// "FullScreen": the renderer presents its frames there, the person's keys and mouse arrive as the
// window's messages, closing it ends the run, and the frames keep pace with the clock. Anywhere
// else it stays headless.
//
// With CORE_USER_SCRIPT naming a file, the run plays that file's section for the world's program
// cache (user_script.h): each frame first takes the actions due, as a person at the window would.
//
// Unpaced (headless and not in real time), the window's game time is the process's media clock
// (media_clock.h), which the sound library mixes by: the sound of a headless run is the game as
// heard at its own pace. Every 10 s of game time the run's log gets a line of where the frames'
// wall time went (frame_budget.h): the world's ticks, the drawing, presenting, sound and the wait
// for the clock.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include "frame_budget.h"
#include "frame_costs.h"
#include "game_config.h"
#include "h_factory.h"
#include "i_generprior.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_renderman.h"
#include "i_timer.h"
#include "i_window.h"
#include "kernel.h"
#include "media_clock.h"
#include "notice.h"
#include "t_field_list.h"
#include "ui_desktop.h"
#include "ui_screen.h"
#include "ui_user.h"
#include "ui_window.h"
#include "user_script.h"
#include "world_groups.h"

namespace {

constexpr float DEFAULT_STEP = 0.025f;
// The shortest and longest waits of a window that shows the same frame again (milliseconds). The
// person's actions and the program's messages end a wait at once; its end alone only draws one
// frame to look around, which is all an idle editor spends: a frame every half minute, not every
// few seconds (a sanitised build's frame takes a large part of a second).
constexpr uint64_t IDLE_FIRST_MS = 100, IDLE_MOST_MS = 30000;
constexpr const char* WINDOW_CLASS = "core_game_window";
constexpr uint32_t DEFAULT_WIDTH = 1024, DEFAULT_HEIGHT = 768, MAX_SIDE = 8192;
constexpr size_t USER_SCRIPT_MAX_BYTES = 1u << 20;
// The most of a file that the scripted user's "until" reads (a log of a long run fits).
constexpr size_t AWAITED_FILE_MAX_BYTES = 64u << 20;
// Seconds of game time between the log lines of where the frames' time went.
constexpr double BUDGET_PERIOD = 10.0;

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
    // The player's configured display mode goes over the world's own size; the record keeps its own.
    uint32_t width = m_width, height = m_height;
    outside::ConfiguredDisplay(m_owner, &width, &height);
    m_handle = plat::create_window(WINDOW_CLASS, m_title, plat::WS_OVERLAPPED | plat::WS_VISIBLE, 0, 0,
                                   static_cast<int32_t>(width), static_cast<int32_t>(height), nullptr, 0);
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
    if (message == plat::WM_CLOSE && !self->m_forced_close && self->KeptOpen(window)) return 0;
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

  // Whether a member of the groups keeps the window open when asked before a close.
  bool KeptOpen(plat::t_window window) {
    bool kept = false;
    m_window_members.ForEach(m_owner, m_window_groups, [&](const outside::t_member& m) {
      t_msg_window msg(window, WINDOW_MSG_QUERY_CLOSE, 0, 0);
      if (!kept && m.object->Message(MSG_WINDOW, &msg) == WINDOW_KEEP_OPEN) kept = true;
    });
    return kept;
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
        plat::media_clock_steady();
      }
    } guard{this};
    m_running = true;
    m_closed = false;  // a window closed by an earlier run is made anew
    m_frames = 0;
    m_time = 0.0;
    if (!Handle()) return 1;
    const bool on_screen = ShowOnScreen();

    // Unpaced (headless), the process's sound follows the frames' game time from the start.
    const bool paced = m_real_time || on_screen;
    if (!paced) plat::media_clock_game_time(0.0);
    if (m_generprior) m_generprior->generate();
    // The world is set up: the window tells its groups it exists.
    post(WINDOW_MSG_READY, 0, 0);

    LoadUserScript();
    auto start = std::chrono::steady_clock::now();
    t_frame_times times;
    outside::t_frame_budget budget(BUDGET_PERIOD);
    // How long the next wait on an unchanged window may last: it grows while frames stay the
    // same and starts short again after one changes.
    uint64_t idle_ms = IDLE_FIRST_MS;
    for (;;) {
      PlayUserScript();
      Pump();
      if (m_closed) break;
      if (LimitReached()) {
        // The limit closes the window as a user would: its groups receive WM_CLOSE first.
        m_forced_close = true;
        if (m_handle) plat::send_message(m_handle, plat::WM_CLOSE, 0, 0);
        m_forced_close = false;
        break;
      }
      const double cpu = CpuSeconds();
      Frame(budget);
      times.add(CpuSeconds() - cpu);
      ++m_frames;
      m_time = static_cast<double>(m_frames) * m_step;
      // A person at the window plays in real time, whatever the world's own setting; unpaced,
      // the sound follows the game's time.
      if (paced) {
        auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(m_time));
        budget.waited(std::chrono::duration<double>(due - std::chrono::steady_clock::now()).count());
        std::this_thread::sleep_until(due);
      } else {
        plat::media_clock_game_time(m_time);
      }
      if (budget.end_frame(m_time)) Log(budget.line());
      // A window on the desktop that showed the same frame again waits for the person instead of
      // drawing it over and over, a while that grows as long as nothing changes; the world's
      // clock stands meanwhile.
      if (on_screen && PersonAtTheWindow()) {
        const auto before = std::chrono::steady_clock::now();
        if (plat::wait_while_unchanged(m_handle, plat::ui_clock() + idle_ms)) {
          start += std::chrono::steady_clock::now() - before;
          idle_ms = std::min(idle_ms * 2, IDLE_MOST_MS);
        } else {
          idle_ms = IDLE_FIRST_MS;
        }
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

  // Opens the game window on the desktop where one is wanted; a display that refuses it leaves a
  // notice and the run goes on headless.
  bool ShowOnScreen() {
    if (!plat::screen_wanted()) return false;
    std::string error;
    switch (plat::open_screen(m_handle, error, plat::screen_full_wanted())) {
      case plat::SCREEN_OPEN: return true;
      case plat::SCREEN_FAILED:
        core::Notice("window: the game window does not open (" + error + "): running headless");
        return false;
      default: return false;
    }
  }

  // The scripted user's actions for this world, from the file CORE_USER_SCRIPT names.
  void LoadUserScript() {
    m_actions.clear();
    m_next_action = 0;
    m_wait = 0;
    const char* file = std::getenv("CORE_USER_SCRIPT");
    if (!file || !*file) return;
    std::string script;
    if (!plat::read_file(file, script, USER_SCRIPT_MAX_BYTES)) {
      Log(std::string("user script: cannot read ") + file);
      return;
    }
    std::string cache;
    if (m_owner) m_owner->GetCacheName(cache);
    std::vector<std::string> problems;
    m_actions = outside::ParseUserScript(script, cache, &problems);
    for (const std::string& p : problems) Log(p);
  }

  // Takes the actions due this frame: up to the next wait that has frames left.
  void PlayUserScript() {
    if (m_wait > 0) {
      --m_wait;
      if (m_wait > 0) return;
    }
    while (m_next_action < m_actions.size() && !m_closed) {
      const outside::t_user_action& a = m_actions[m_next_action++];
      if (a.kind == outside::t_user_action::WAIT) {
        m_wait = a.x;
        if (m_wait > 0) return;
        continue;
      }
      // "until": the same action is looked at again on the next frame.
      if (a.kind == outside::t_user_action::UNTIL && !FileHolds(a.text, a.awaited)) {
        --m_next_action;
        return;
      }
      Act(a);
    }
  }

  // Whether the file can be read and holds the text.
  static bool FileHolds(const std::string& file, const std::string& text) {
    std::string bytes;
    return plat::read_file(file, bytes, AWAITED_FILE_MAX_BYTES) && bytes.find(text) != std::string::npos;
  }

  void Act(const outside::t_user_action& a) {
    using t = outside::t_user_action;
    const intptr_t at = static_cast<intptr_t>((static_cast<uint32_t>(m_cursor_y & 0xFFFF) << 16) |
                                              static_cast<uint32_t>(m_cursor_x & 0xFFFF));
    switch (a.kind) {
      case t::MOVE: {
        m_cursor_x = a.x;
        m_cursor_y = a.y;
        plat::t_point p{a.x, a.y};
        if (m_handle) plat::client_to_screen(m_handle, p);
        plat::set_cursor_pos(p.x, p.y);
        post(plat::WM_SETCURSOR, 0, 0);
        post(plat::WM_MOUSEMOVE, 0,
             static_cast<intptr_t>((static_cast<uint32_t>(a.y & 0xFFFF) << 16) | static_cast<uint32_t>(a.x & 0xFFFF)));
        break;
      }
      case t::BUTTON_DOWN: post(a.x ? plat::WM_RBUTTONDOWN : plat::WM_LBUTTONDOWN, a.x ? 2 : 1, at); break;
      case t::BUTTON_UP: post(a.x ? plat::WM_RBUTTONUP : plat::WM_LBUTTONUP, 0, at); break;
      // The key's state follows the hand, so a key pressed while Shift is held reads as shifted.
      // The character a key types follows its key down at once, as a window system gives it
      // before the next key (posted later by the loop's translation, it would come after the
      // script's next keys).
      case t::KEY_DOWN: {
        plat::set_key_down(static_cast<uint32_t>(a.x), true);
        uint8_t state[256] = {};
        plat::get_keyboard_state(state);
        char typed[4] = {};
        const bool types =
            plat::to_ascii(static_cast<uint32_t>(a.x), 0, state, typed, 0, plat::get_keyboard_layout(0)) == 1;
        post(plat::WM_KEYDOWN, static_cast<uintptr_t>(a.x), types ? 1 | plat::SCREEN_KEY_TEXT_APART : 1);
        if (types) post(plat::WM_CHAR, static_cast<uint8_t>(typed[0]), 1);
        break;
      }
      case t::KEY_UP:
        plat::set_key_down(static_cast<uint32_t>(a.x), false);
        post(plat::WM_KEYUP, static_cast<uintptr_t>(a.x), static_cast<intptr_t>(0xC0000001u));
        break;
      case t::TEXT:
        for (char c : a.text) post(plat::WM_CHAR, static_cast<uint8_t>(c), 1);
        break;
      case t::PICTURE: {
        h_object* found = nullptr;
        auto* renderer = m_owner && m_owner->FindObject("i_renderman:renderman", &found) == 0
                             ? dynamic_cast<i_renderman*>(found)
                             : nullptr;
        if (!renderer || renderer->save_frame(a.text) != 0) Log("user script: no picture written to " + a.text);
        break;
      }
      case t::CLOSE: post(WINDOW_MSG_CLOSE, 0, 0); break;
      case t::WAIT:
      case t::UNTIL: break;
      // Dialog actions run as the user's steps while a modal dialog waits, not on frames.
      default: break;
    }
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

  bool PersonAtTheWindow() const {
    return plat::person_present() && m_actions.empty() && plat::pending_user_steps() == 0;
  }

  bool LimitReached() const {
    // On a desktop the person closes the window: the frame limit ends only a headless run or
    // one under a scripted user.
    if (m_frame_limit && m_frames >= m_frame_limit && !PersonAtTheWindow()) return true;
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

  void Frame(outside::t_frame_budget& budget) {
    const double start = plat::frame_cost_clock();
    if (m_physprior) m_physprior->advance(m_step);
    if (m_timer) m_timer->tick(m_step);
    const double ticked = plat::frame_cost_clock();
    budget.ticks(ticked - start);
    m_frame_members.ForEach(m_owner, m_frame_groups,
                            [](const outside::t_member& m) { m.object->Message(MSG_FRAME, nullptr); });
    budget.drawing(plat::frame_cost_clock() - ticked);
  }

  // A step that is not a positive finite number takes the default; a time limit that is not a
  // finite number of seconds or more is none.
  void DescribeFields(t_field_list& f) override {
    constexpr float MAX = std::numeric_limits<float>::max();
    f.links({&m_generprior_name, &m_physprior_name, &m_timer_name})
        .f32("step", m_step)
        .range(std::numeric_limits<float>::denorm_min(), MAX, DEFAULT_STEP)
        .u32("frame limit", m_frame_limit)
        .f32("time limit", m_time_limit)
        .range(0.0, MAX, 0.0)
        .u32("real time", m_real_time)
        .str("title", m_title)
        .custom(
            "size", [this](t_bin_reader& in) { ReadSize(in); },
            [this](t_bin_writer& out) {
              out.write_u32(m_width);
              out.write_u32(m_height);
            });
  }

  // The size is optional: a record that ends before it keeps the default.
  void ReadSize(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    in.read_u32(m_width, "width");
    in.read_u32(m_height, "height");
    if (m_width < 1 || m_width > MAX_SIDE) m_width = DEFAULT_WIDTH;
    if (m_height < 1 || m_height > MAX_SIDE) m_height = DEFAULT_HEIGHT;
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
  uint32_t m_width = DEFAULT_WIDTH;    // "Width"
  uint32_t m_height = DEFAULT_HEIGHT;  // "Height"

  std::vector<outside::t_user_action> m_actions;  // the scripted user's, for this run
  size_t m_next_action = 0;
  int32_t m_wait = 0;  // frames until the next action
  int32_t m_cursor_x = 0, m_cursor_y = 0;

  plat::t_window m_handle = nullptr;
  std::vector<std::string> m_window_groups;
  std::vector<std::string> m_frame_groups;
  outside::t_member_list m_window_members;
  outside::t_member_list m_frame_members;
  uint64_t m_frames = 0;
  double m_time = 0.0;
  bool m_running = false;
  bool m_closed = false;
  bool m_forced_close = false;  // the limit's close, which nobody is asked about
};

h_object* CreateWindow(t_create_ctx* ctx) { return new h_window(ctx); }

}  // namespace

REGISTER_CLASS("i_window", CreateWindow);
