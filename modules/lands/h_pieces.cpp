// The pieces placeholder "i_pieces": carries a link name it never resolves and does nothing.
#include "h_factory.h"
#include "i_objman.h"
#include "i_pieces.h"
#include "t_field_list.h"

namespace {

class h_pieces final : public i_pieces {
 public:
  explicit h_pieces(t_create_ctx* ctx) : i_pieces(ctx->objman, "i_pieces:" + ctx->instance, OF_CACHED) {
    if (!LoadFields(ctx) && m_owner) m_owner->AddToGroup(this, "land");
    // The name is kept but no link is added: MSG_LINK resolves nothing and MSG_SAVE writes an
    // empty link list.
    static const t_handler_entry table[] = {
        {MSG_SAVE, Handler(&h_pieces::Nothing), 0},
        {MSG_EDIT, Handler(&h_pieces::Nothing), 0},
        {MSG_DEFAULTS, Handler(&h_pieces::Nothing), 0},
        {MSG_LINK, Handler(&h_pieces::Nothing), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t get_type(int32_t, int32_t) override { return 3; }

 protected:
  void DescribeFields(t_field_list& f) override { f.links({&m_env_name}); }

 private:
  int32_t Nothing(t_msg*) { return 0; }

  std::string m_env_name = "i_env:env";
};

h_object* CreatePieces(t_create_ctx* ctx) { return new h_pieces(ctx); }

}  // namespace

REGISTER_CLASS("i_pieces", CreatePieces);
