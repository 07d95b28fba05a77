// The mesh-object effect "i_objeff:objeff" of a mission: the houses, posts and other placed meshes
// as the missions editor hands them over (map-object entries whose name field holds the mesh
// name, a word and a common name), kept and given back. Nothing is drawn.
// Creation record: the word, the common name, a u32 count and the 112-byte entries.
#include <string>
#include <vector>

#include "edit_arrays.h"
#include "h_factory.h"
#include "h_object.h"
#include "t_field_list.h"
#include "t_map_records.h"

namespace {

constexpr uint32_t COMMON_NAME_MAX = 1024;

class h_objeff final : public h_object {
 public:
  explicit h_objeff(t_create_ctx* ctx) : h_object(ctx->objman, "i_objeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry handlers[] = {
        {MSG_GET_EDIT, Handler(&h_objeff::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_objeff::OnSetEdit), 0},
    };
    AddHandlers(handlers, std::size(handlers));
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.u32("word", m_word)
        .str("common name", m_common_name, COMMON_NAME_MAX)
        .custom(
            "entries", [this](t_bin_reader& in) { outside::read_edit_array(in, m_entries, "entries"); },
            [this](t_bin_writer& out) { outside::write_edit_array(out, m_entries); });
  }

 private:
  int32_t OnGetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_objeff)) return 1;
    auto* edit = static_cast<t_msg_objeff*>(msg);
    edit->word = m_word;
    edit->common_name = m_common_name;
    edit->count = m_entries.size();
    edit->first = m_entries.data();
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_objeff)) return 1;
    const auto* edit = static_cast<const t_msg_objeff*>(msg);
    m_word = edit->word;
    m_common_name = edit->common_name.substr(0, COMMON_NAME_MAX);
    m_entries = outside::copy_edit_array(edit->count, edit->first);
    return 0;
  }

  uint32_t m_word = 0;
  std::string m_common_name;
  std::vector<t_map_object> m_entries;
};

h_object* CreateObjeff(t_create_ctx* ctx) { return new h_objeff(ctx); }

}  // namespace

REGISTER_CLASS("i_objeff", CreateObjeff);
