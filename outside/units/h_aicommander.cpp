// The AI commander "i_aicommander:<name>" of a mission: the side's commander whose orders the
// mission's AI script holds in its block. The stand-in keeps its AI object record for the
// missions editor and, when the record names a script, reads it on MSG_LINK and logs what it
// holds; it commands nobody. Its side is the record's side word (0 for a commander made without
// a record). It joins the group "ai" when it is created.
// Creation record: the AI object record (optional).
#include "ai_edit_record.h"
#include "h_factory.h"
#include "h_object.h"
#include "i_aicommander.h"
#include "i_objman.h"
#include "t_field_list.h"

namespace {

class h_aicommander final : public i_aicommander {
 public:
  explicit h_aicommander(t_create_ctx* ctx) : i_aicommander(ctx->objman, "i_aicommander:" + ctx->instance, OF_CACHED) {
    m_edit.start(GetName(), "");
    LoadFields(ctx);
    if (m_owner) m_owner->AddToGroup(this, "ai");
    static const t_handler_entry handlers[] = {
        {MSG_GET_EDIT, Handler(&h_aicommander::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_aicommander::OnSetEdit), 0},
        {MSG_LINK, Handler(&h_aicommander::OnLink), 0},
    };
    AddHandlers(handlers, std::size(handlers));
  }

  // 6: the side word of the AI object record (-1 only reads); a side set here is saved with a
  // record the commander was given.
  int32_t side(int32_t value) override {
    const int32_t before = m_edit.side();
    if (value != -1) m_edit.set_side(value);
    return before;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.custom(
        "AI object", [this](t_bin_reader& in) { m_edit.read(in); }, [this](t_bin_writer& out) { m_edit.write(out); });
  }

 private:
  int32_t OnGetEdit(t_msg* msg) { return m_edit.get(msg) ? 0 : 1; }
  int32_t OnSetEdit(t_msg* msg) { return m_edit.set(msg) ? 0 : 1; }
  int32_t OnLink(t_msg*) {
    m_edit.report_script(*this);
    return 0;
  }

  outside::t_ai_edit_record m_edit;
};

h_object* CreateAicommander(t_create_ctx* ctx) { return new h_aicommander(ctx); }

}  // namespace

REGISTER_CLASS("i_aicommander", CreateAicommander);
