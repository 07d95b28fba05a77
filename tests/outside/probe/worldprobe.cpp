// Test class "i_worldprobe" of the module "worldprobe": an object of a world that registers
// with the outside schedulers and the window on MSG_LINK and writes down what it receives.
//
// Creation stream: the link names of the generation scheduler, the physics scheduler, the
// timer and the window; then a count and that many generation priorities (int32); the physics,
// timer, window and frame group names (strings; "-" registers no group); the priority it
// answers to MSG_GET_PRIORITY (int32; the answer is given only when the next dword is non-zero);
// the number of ticks after which it posts a close message to the window (0: never); the path
// of a file every journal line is appended to (empty: none); the render group it hands to the
// renderer "i_renderman:renderman" ("-" or absent: none).
#include <cstdio>
#include <sstream>

#include "h_factory.h"
#include "i_generprior.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_renderman.h"
#include "i_timer.h"
#include "i_window.h"
#include "t_field_list.h"
#include "worldprobe.h"

namespace {

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

class h_worldprobe final : public i_worldprobe {
 public:
  explicit h_worldprobe(t_create_ctx* ctx)
      : i_worldprobe(ctx->objman, "i_worldprobe:" + ctx->instance, OF_CACHED), m_instance(ctx->instance) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_worldprobe::OnLink), 0},
        {MSG_ENABLE, Handler(&h_worldprobe::OnEnable), 0},
        {MSG_TICK, Handler(&h_worldprobe::OnTick), 0},
        {MSG_FRAME, Handler(&h_worldprobe::OnFrame), 0},
        {MSG_DEVICE_RESET, Handler(&h_worldprobe::OnDeviceReset), 0},
        {MSG_DEVICE_LOST, Handler(&h_worldprobe::OnDeviceLost), 0},
        {MSG_WINDOW, Handler(&h_worldprobe::OnWindow), 0},
        {MSG_GET_PRIORITY, Handler(&h_worldprobe::OnPriority), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_names[0], &m_generprior), Link(m_names[1], &m_physprior), Link(m_names[2], &m_timer),
                      Link(m_names[3], &m_window)};
    AddLinks(links, std::size(links));
  }

  const std::vector<std::string>& journal() override { return Journal(); }
  void clear_journal() override { Journal().clear(); }
  uint32_t ticks() override { return m_ticks; }

 private:
  void Note(const std::string& line) {
    std::string text = m_instance + " " + line;
    Journal().push_back(text);
    if (m_log_file.empty()) return;
    if (FILE* f = std::fopen(m_log_file.c_str(), "ab")) {
      std::fprintf(f, "%s\n", text.c_str());
      std::fclose(f);
    }
  }

  int32_t OnLink(t_msg*) {
    if (m_generprior)
      for (int32_t p : m_priorities) m_generprior->add(&GetName(), p);
    if (m_physprior && m_phys_group != "-") {
      m_physprior->add_group(&m_phys_group);
      m_owner->AddToGroup(this, m_phys_group.c_str());
    }
    if (m_timer && m_timer_group != "-") {
      m_timer->add_group(nullptr, &m_timer_group);
      m_owner->AddToGroup(this, m_timer_group.c_str());  // refused harmlessly when already a member
    }
    if (m_window && m_window_group != "-") {
      m_window->add_group(&m_window_group, nullptr);
      m_owner->AddToGroup(this, m_window_group.c_str());
    }
    if (m_window && m_frame_group != "-") {
      m_window->add_frame_group(&m_frame_group);
      m_owner->AddToGroup(this, m_frame_group.c_str());
    }
    h_object* renderer = nullptr;
    if (m_render_group != "-" && m_owner->FindObject("i_renderman:renderman", &renderer) == 0) {
      if (auto* r = dynamic_cast<i_renderman*>(renderer)) {
        r->add_group(&m_render_group, nullptr);
        m_owner->AddToGroup(this, m_render_group.c_str());
      }
    }
    return 0;
  }
  int32_t OnDeviceReset(t_msg*) {
    Note("reset");
    return 0;
  }
  int32_t OnDeviceLost(t_msg*) {
    Note("lost");
    return 0;
  }
  int32_t OnEnable(t_msg*) {
    Note("enable");
    return 0;
  }
  int32_t OnTick(t_msg* msg) {
    t_msg_data* d = AsData(msg, 1);
    if (!d) return 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "tick %.3f", static_cast<double>(d->GetFloat(0)));
    Note(buf);
    ++m_ticks;
    if (m_close_after && m_ticks == m_close_after && m_window) m_window->post(plat::WM_CLOSE, 0, 0);
    return 0;
  }
  int32_t OnFrame(t_msg*) {
    Note("frame");
    return 0;
  }
  int32_t OnWindow(t_msg* msg) {
    t_msg_window* w = AsRecord<t_msg_window>(msg);
    if (!w) return 1;
    Note("window " + std::to_string(w->message));
    return 0;
  }
  int32_t OnPriority(t_msg* msg) {
    t_msg_data* d = AsData(msg, 1);
    if (!m_answers || !d) return MSG_RESULT_UNHANDLED;
    d->word[0] = static_cast<uintptr_t>(static_cast<intptr_t>(m_answer));
    return 0;
  }
  void DescribeFields(t_field_list& f) override {
    f.links({&m_names[0], &m_names[1], &m_names[2], &m_names[3]})
        .custom(
            "priorities",
            [this](t_bin_reader& in) {
              uint32_t count = 0;
              in.read_u32(count, "priority count");
              for (uint32_t i = 0; i < count && i < 64; ++i) {
                int32_t p = 0;
                if (!in.read_i32(p, "priority")) return;
                m_priorities.push_back(p);
              }
            },
            [this](t_bin_writer& out) {
              out.write_u32(static_cast<uint32_t>(m_priorities.size()));
              for (int32_t p : m_priorities) out.write_i32(p);
            })
        .str("physics group", m_phys_group)
        .str("timer group", m_timer_group)
        .str("window group", m_window_group)
        .str("frame group", m_frame_group)
        .i32("answer", m_answer)
        .u32("answers", m_answers)
        .u32("close after", m_close_after)
        .str("log file", m_log_file)
        .str("render group", m_render_group);
  }

  std::string m_instance;
  std::string m_names[4] = {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer", "i_window:window"};
  i_generprior* m_generprior = nullptr;
  i_physprior* m_physprior = nullptr;
  i_timer* m_timer = nullptr;
  i_window* m_window = nullptr;
  std::vector<int32_t> m_priorities;
  std::string m_phys_group = "-";
  std::string m_timer_group = "-";
  std::string m_window_group = "-";
  std::string m_frame_group = "-";
  int32_t m_answer = 0;
  uint32_t m_answers = 0;
  uint32_t m_close_after = 0;
  std::string m_log_file;
  std::string m_render_group = "-";
  uint32_t m_ticks = 0;
};

h_object* Create(t_create_ctx* ctx) { return new h_worldprobe(ctx); }

}  // namespace

REGISTER_CLASS("i_worldprobe", Create);
