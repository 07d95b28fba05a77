// The ground works that a mission lays over its terrain, as the stand-ins keep them: the road,
// zone and trench generators each hold the packed points the missions editor hands them (each
// point names its record's ordinal and point count) and give them back. Nothing is drawn or cut
// into the ground. Creation record: a u32 count and the points' bytes.
#pragma once

#include <string>
#include <vector>

#include "edit_arrays.h"
#include "h_object.h"
#include "t_field_list.h"

namespace outside {

template <class P>
class h_edit_points_object final : public h_object {
 public:
  h_edit_points_object(t_create_ctx* ctx, const char* interface_name)
      : h_object(ctx->objman, std::string(interface_name) + ":" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry handlers[] = {
        {MSG_GET_EDIT, Handler(&h_edit_points_object::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_edit_points_object::OnSetEdit), 0},
    };
    AddHandlers(handlers, std::size(handlers));
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.custom(
        "points", [this](t_bin_reader& in) { read_edit_array(in, m_points, "points"); },
        [this](t_bin_writer& out) { write_edit_array(out, m_points); });
  }

 private:
  int32_t OnGetEdit(t_msg* msg) {
    if (!is_array_record(msg)) return 1;
    auto* data = static_cast<t_msg_data*>(msg);
    data->word[0] = m_points.size();
    data->word[1] = reinterpret_cast<uintptr_t>(m_points.data());
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    if (!is_array_record(msg)) return 1;
    const auto* data = static_cast<const t_msg_data*>(msg);
    m_points = copy_edit_array(data->word[0], reinterpret_cast<const P*>(data->word[1]));
    return 0;
  }

  std::vector<P> m_points;
};

}  // namespace outside
