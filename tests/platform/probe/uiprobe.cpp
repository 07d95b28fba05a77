// Test module "uiprobe": the class i_uiprobe has one integer parameter, edited on MSG_EDIT
// with the property dialog, and read back with MSG_GET_EDIT (one word: the address of an
// int32_t that receives it).
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_objman.h"

namespace {

class h_uiprobe : public h_object {
 public:
  explicit h_uiprobe(t_create_ctx* ctx) : h_object(ctx->objman, "i_uiprobe:" + ctx->instance, OF_CACHED) {
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_uiprobe::OnEdit), 0},
        {MSG_GET_EDIT, Handler(&h_uiprobe::OnGetEdit), 0},
    };
    AddHandlers(table, std::size(table));
  }
  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {{PT_INT, &m_value, "Value", PF_RANGE, 0, 1000}};
    return EditProperties(this, msg, items, 1);
  }
  int32_t OnGetEdit(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data || !data->word[0]) return 1;
    *data->Ptr<int32_t>(0) = m_value;
    return 0;
  }
  int32_t m_value = 5;
};

h_object* CreateUiprobe(t_create_ctx* ctx) { return new h_uiprobe(ctx); }

}  // namespace

REGISTER_CLASS("i_uiprobe", CreateUiprobe);
