// The per-frame program stand-in. A program joins the window's frame groups when it links; once
// a caller has named its group and enabled it, the physics program sends MSG_TICK (the window's
// step in simulated seconds) to the group's members every window frame. The render
// program (instance "render") drives nothing: the renderer already frames its render groups.
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_objman.h"
#include "i_program.h"
#include "i_window.h"
#include "t_field_list.h"
#include "world_groups.h"

namespace {

constexpr const char* FRAME_GROUP = "programs";

class h_program final : public i_program {
 public:
  explicit h_program(t_create_ctx* ctx) : i_program(ctx->objman, "i_program:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    m_ticks = ctx->instance != "render";
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_program::OnLink), 0},
        {MSG_FRAME, Handler(&h_program::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_window_name, &m_window)};
    AddLinks(links, std::size(links));
  }

  int32_t set_group(const std::string* group, int32_t) override {
    if (!group) return 1;
    m_groups = {*group};
    return 0;
  }

  const std::string& get_group() override {
    static const std::string none;
    return m_groups.empty() ? none : m_groups[0];
  }

 private:
  int32_t OnLink(t_msg*) {
    if (m_window && m_ticks) {
      const std::string group = FRAME_GROUP;
      m_window->add_frame_group(&group);
      m_owner->AddToGroup(this, FRAME_GROUP);
    }
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    if (!m_window || !m_ticks || m_activation <= 0 || m_groups.empty()) return 0;
    const float step = m_window->get_step();
    m_members.ForEach(m_owner, m_groups, [&](const outside::t_member& m) {
      if (m.object == this) return;
      t_msg_data tick = t_msg_data::Float(step);
      m.object->Message(MSG_TICK, &tick);
    });
    return 0;
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_window_name}); }

  std::string m_window_name = "i_window:window";
  i_window* m_window = nullptr;
  bool m_ticks = true;
  std::vector<std::string> m_groups;
  outside::t_member_list m_members;
};

h_object* Create(t_create_ctx* ctx) { return new h_program(ctx); }

}  // namespace

REGISTER_CLASS("i_program", Create);
