// The mission observer: the lines of the mission's tasks, from its stream (a count and rows
// {text, colour, done}), for the end menu's observer page. Like the other AI objects it keeps
// its AI object record for the missions editor (at the end of its stream, optional), joins the
// group "ai" when it is created and reads the script its record names on MSG_LINK.
#include <vector>

#include "ai_edit_record.h"
#include "h_factory.h"
#include "i_aiobserver.h"
#include "i_objman.h"
#include "t_field_list.h"

namespace {

constexpr uint32_t OBSERVER_LINES_MAX = 1024;

class h_aiobserver final : public i_aiobserver {
 public:
  explicit h_aiobserver(t_create_ctx* ctx) : i_aiobserver(ctx->objman, "i_aiobserver:" + ctx->instance, OF_CACHED) {
    m_edit.start(GetName(), "");
    LoadFields(ctx);
    if (m_owner) m_owner->AddToGroup(this, "ai");
    static const t_handler_entry handlers[] = {
        {MSG_GET_EDIT, Handler(&h_aiobserver::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_aiobserver::OnSetEdit), 0},
        {MSG_LINK, Handler(&h_aiobserver::OnLink), 0},
    };
    AddHandlers(handlers, std::size(handlers));
  }

  uint32_t get_line(uint32_t index, t_observer_line* line) override {
    if (!line) return static_cast<uint32_t>(m_lines.size());
    if (index >= m_lines.size()) return 1;
    *line = m_lines[index];
    return 0;
  }

 private:
  void ReadLines(t_bin_reader& in) {
    uint32_t count = 0;
    if (!in.read_u32(count, "lines")) return;
    if (count > OBSERVER_LINES_MAX) {
      in.fail("lines: " + std::to_string(count) + ", at most " + std::to_string(OBSERVER_LINES_MAX));
      return;
    }
    std::vector<t_observer_line> lines(count);
    for (t_observer_line& l : lines) {
      in.read_string(l.text, 1024, "line text");
      in.read_u32(l.color, "line colour");
      in.read_u32(l.done, "line done");
    }
    if (in.ok()) m_lines = std::move(lines);
  }

  void WriteLines(t_bin_writer& out) const {
    out.write_u32(static_cast<uint32_t>(m_lines.size()));
    for (const t_observer_line& l : m_lines) {
      out.write_string(l.text);
      out.write_u32(l.color);
      out.write_u32(l.done);
    }
  }

  void DescribeFields(t_field_list& f) override {
    f.custom(
         "lines", [this](t_bin_reader& in) { ReadLines(in); }, [this](t_bin_writer& out) { WriteLines(out); })
        .custom(
            "AI object", [this](t_bin_reader& in) { m_edit.read(in); },
            [this](t_bin_writer& out) { m_edit.write(out); });
  }

  int32_t OnGetEdit(t_msg* msg) { return m_edit.get(msg) ? 0 : 1; }
  int32_t OnSetEdit(t_msg* msg) { return m_edit.set(msg) ? 0 : 1; }
  int32_t OnLink(t_msg*) {
    m_edit.report_script(*this);
    return 0;
  }

  std::vector<t_observer_line> m_lines;
  outside::t_ai_edit_record m_edit;
};

h_object* CreateAiobserver(t_create_ctx* ctx) { return new h_aiobserver(ctx); }

}  // namespace

REGISTER_CLASS("i_aiobserver", CreateAiobserver);
