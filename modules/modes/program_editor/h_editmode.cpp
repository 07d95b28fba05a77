/*
 * Registers "i_editmode", whose object obtains the resource manager while it is built and, on
 * MSG_RUN, runs the editor's dialog over its private level until the window closes.
 */
#include "h_editmode.h"

#include "core_result.h"
#include "h_except.h"
#include "h_factory.h"
#include "t_msg.h"

namespace {

constexpr const char* RESMAN_NAME = "i_resman:resman";

}  // namespace

h_editmode::h_editmode(t_create_ctx* ctx)
    : h_object(ctx->objman, "i_editmode:" + ctx->instance, OF_SINGLE), m_level("", "bin") {
  static const t_handler_entry table[] = {
      {MSG_RUN, Handler(&h_editmode::OnRun), 0},
  };
  AddHandlers(table, std::size(table));
  t_link links[] = {Link(RESMAN_NAME, &m_resman, LF_CRITICAL)};
  AddLinks(links, std::size(links));
  // The resource object has to exist before the MSG_LINK below resolves the link to it.
  t_msg_create create(RESMAN_NAME, this, nullptr, 1);
  if (m_owner->Message(MSG_CREATE, &create) != 0) throw core::RES_FAIL;
  Message(MSG_LINK, nullptr);
}

int32_t h_editmode::OnRun(t_msg*) {
  // This comes before Run because the dialog's OnInit already lists the level's classes and
  // objects.
  m_dialog.SetObjman(&m_level);
  m_dialog.Run(EDITMODE_TEMPLATE, m_resman, nullptr, PROGRAM_EDITOR_MENU_ID);
  std::string text;
  int32_t code = 0;
  if (m_dialog.TakeRunError(text, code)) throw errors::h_except(text, code);
  return 0;
}

namespace {

h_object* CreateEditmode(t_create_ctx* ctx) { return new h_editmode(ctx); }

}  // namespace

REGISTER_CLASS("i_editmode", CreateEditmode);
