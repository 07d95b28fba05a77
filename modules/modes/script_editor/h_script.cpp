#include "script_editor/h_script.h"

#include "h_factory.h"
#include "t_field_list.h"
#include "t_msg.h"
#include "tools/ignore_message.h"

h_script::h_script(t_create_ctx* ctx)
    : h_object(ctx->objman, "i_script:" + ctx->instance, OF_CACHED), m_private("", "bin") {
  LoadFields(ctx);
  static const t_handler_entry table[] = {
      {MSG_RUN, Handler(&h_script::OnRun), 0},
      {MSG_SAVE, Handler(&h_script::OnSave), 0},
  };
  AddHandlers(table, std::size(table));
  t_link links[] = {Link(m_resman_name, &m_resman, LF_CRITICAL)};
  AddLinks(links, std::size(links));
}

// The base class writes the link names; the editor saves nothing more.
int32_t h_script::OnSave(t_msg* msg) { return ignore_message(this, msg); }

void h_script::DescribeFields(t_field_list& fields) { fields.links({&m_resman_name}); }

int32_t h_script::OnRun(t_msg*) {
  if (!LinksResolved()) {
    h_object* found = nullptr;
    if (m_owner->FindObject(m_resman_name, &found) != 0 || !found) {
      t_msg_create create(m_resman_name, this, nullptr, 1);
      m_owner->Message(MSG_CREATE, &create);
    }
    // A resource object that still cannot be had fails with the link error.
    Message(MSG_LINK, nullptr);
  }
  m_dialog.SetOwner(this, &m_private);
  m_dialog.Run(SCRIPT_DIALOG_TEMPLATE, m_resman, nullptr, 0);
  return 0;
}

namespace {

h_object* CreateScript(t_create_ctx* ctx) { return new h_script(ctx); }

}  // namespace

REGISTER_CLASS("i_script", CreateScript);
