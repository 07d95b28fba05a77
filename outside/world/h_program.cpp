// The per-frame programs "i_program:physic" and "i_program:render": each keeps the name of the
// group of its loop that runs, switches it (remembering the one before) and switches back. Once a
// caller has enabled it (MSG_ENABLE), the physics program sends MSG_TICK (the window's step) to
// its group's members every window frame; the render program drives nothing: the renderer frames
// its render groups.
//
// A started physics program hands the timer every group the renderer serves and the group named
// after the renderer, so that each screen drawn there is ticked once a frame; it does so on
// MSG_LINK and again when the game window says it is ready (the screens have then handed the
// renderer their groups). While its group is PROGRAM_PHYSIC_MENU it holds the physics scheduler:
// the world stands still under the in-game menu. The render program only records its group:
// the renderer draws its groups whatever runs.
//
// Fields: the links (physics scheduler, timer, renderer, window), "start" (0: never started),
// "group" (the group at the start: "p_main" for the physics program, "r_main" otherwise).
#include <cstdio>
#include <vector>

#include "h_factory.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_program.h"
#include "i_renderman.h"
#include "i_timer.h"
#include "i_window.h"
#include "t_field_list.h"
#include "world_groups.h"

namespace {

// The window frame group the physics program joins to be driven.
constexpr const char* FRAME_GROUP = "programs";

class h_program final : public i_program {
 public:
  explicit h_program(t_create_ctx* ctx)
      : i_program(ctx->objman, "i_program:" + ctx->instance, OF_CACHED), m_physics(ctx->instance != "render") {
    m_group = m_physics ? PROGRAM_PHYSIC_MAIN : PROGRAM_RENDER_MAIN;
    // A physics program is any but the render program.
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_program::OnLink), 0},
        {MSG_WINDOW, Handler(&h_program::OnWindow), 0},
        {MSG_FRAME, Handler(&h_program::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_physprior_name, &m_physprior), Link(m_timer_name, &m_timer),
                      Link(m_renderman_name, &m_renderman), Link(m_window_name, &m_window)};
    AddLinks(links, std::size(links));
  }

  int32_t get_group(std::string* out) override {
    if (!out) return 1;
    *out = m_group;
    return 0;
  }

  int32_t set_group(const std::string* group, int32_t) override {
    if (!group) return 1;
    m_history.push_back(m_group);
    m_group = *group;
    Apply();
    return 0;
  }

  int32_t back() override {
    if (m_history.empty()) return 1;
    m_group = m_history.back();
    m_history.pop_back();
    Apply();
    return 0;
  }

  bool is_started() override { return m_start != 0; }

  const std::string& get_group() override { return m_group; }

 private:
  // Holds or releases the physics for the current group; a change is logged with the window's
  // time.
  void Apply() {
    if (!m_physics || !m_start || !m_physprior) return;
    const bool hold = m_group == PROGRAM_PHYSIC_MENU;
    if (hold == m_physprior->is_held()) return;
    if (hold)
      m_physprior->hold();
    else
      m_physprior->release();
    char line[96];
    std::snprintf(line, sizeof line, "physics %s at %.3f s", hold ? "held" : "released",
                  m_window ? m_window->get_time() : 0.0);
    Log(line);
  }

  void HandRenderGroups() {
    if (!m_physics || !m_start || !m_timer || !m_renderman) return;
    std::vector<std::string> groups = m_renderman->get_groups();
    groups.push_back(m_renderman->GetName());
    for (const std::string& g : groups) m_timer->add_group(nullptr, &g);
  }

  int32_t OnLink(t_msg*) {
    if (m_physics && m_start && m_window && m_owner) {
      const std::string group = GetName();
      m_window->add_group(&group, nullptr);
      m_owner->AddToGroup(this, group.c_str());
      const std::string frames = FRAME_GROUP;
      m_window->add_frame_group(&frames);
      m_owner->AddToGroup(this, FRAME_GROUP);
    }
    HandRenderGroups();
    Apply();
    return 0;
  }

  // An enabled physics program ticks its group's members every window frame.
  int32_t OnFrame(t_msg*) {
    if (!m_window || !m_physics || !m_start || m_activation <= 0 || m_group.empty()) return 0;
    const float step = m_window->get_step();
    const std::vector<std::string> groups{m_group};
    m_members.ForEach(m_owner, groups, [&](const outside::t_member& m) {
      if (m.object == this) return;
      outside::SendTick(m.object, step);
    });
    return 0;
  }

  int32_t OnWindow(t_msg* msg) {
    auto* w = AsRecord<t_msg_window>(msg);
    if (w && w->message == WINDOW_MSG_READY) HandRenderGroups();
    return 0;
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_physprior_name, &m_timer_name, &m_renderman_name, &m_window_name})
        .u32("start", m_start)
        .str("group", m_group, 260);
  }

  const bool m_physics;
  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_timer_name = "i_timer:timer";
  std::string m_renderman_name = "i_renderman:renderman";
  std::string m_window_name = "i_window:window";
  i_physprior* m_physprior = nullptr;
  i_timer* m_timer = nullptr;
  i_renderman* m_renderman = nullptr;
  i_window* m_window = nullptr;
  uint32_t m_start = 1;  // "Start"
  std::string m_group;   // the group that runs
  std::vector<std::string> m_history;
  outside::t_member_list m_members;  // of the group an enabled physics program ticks
};

h_object* CreateProgram(t_create_ctx* ctx) { return new h_program(ctx); }

}  // namespace

REGISTER_CLASS("i_program", CreateProgram);
