// The map effect "i_mapeff:mapeff" of a mission: the labels written on the level's map and the
// path of the map image, as the missions editor hands them over, kept and given back (the labels
// as one packed block). Nothing is drawn. The labels are also its map points (i_mapeff), at
// height 0; a point added through it becomes a label of the map.
// Creation record: the map image path, a u32 count and the 80-byte labels.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "edit_arrays.h"
#include "h_factory.h"
#include "i_mapeff.h"
#include "t_field_list.h"
#include "t_map_records.h"

namespace {

constexpr uint32_t PATH_MAX_LENGTH = 1024;

class h_mapeff final : public i_mapeff {
 public:
  explicit h_mapeff(t_create_ctx* ctx) : i_mapeff(ctx->objman, "i_mapeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry handlers[] = {
        {MSG_GET_EDIT, Handler(&h_mapeff::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_mapeff::OnSetEdit), 0},
    };
    AddHandlers(handlers, std::size(handlers));
  }

  int32_t get_point(t_map_point* out, uint32_t index) override {
    if (out && index < m_labels.size()) {
      const t_map_label& label = m_labels[index];
      out->position = t_vec3(label.PosX, 0.0f, label.PosZ);
      out->name.assign(label.Text, strnlen(label.Text, sizeof label.Text));
      out->colour = label.Color;
    }
    return static_cast<int32_t>(m_labels.size());
  }

  int32_t add_point(const t_map_point* point) override {
    if (!point) return 1;
    t_map_label label{};
    const size_t n = std::min(point->name.size(), sizeof label.Text - 1);
    std::memcpy(label.Text, point->name.data(), n);
    label.Color = point->colour;
    label.PosX = point->position.x;
    label.PosZ = point->position.z;
    m_labels.push_back(label);
    Log(std::string("map point added: ").append(point->name));
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.str("map image", m_map_image, PATH_MAX_LENGTH)
        .custom(
            "labels", [this](t_bin_reader& in) { outside::read_edit_array(in, m_labels, "labels"); },
            [this](t_bin_writer& out) { outside::write_edit_array(out, m_labels); });
  }

 private:
  int32_t OnGetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_mapeff)) return 1;
    auto* edit = static_cast<t_msg_mapeff*>(msg);
    edit->count = m_labels.size();
    edit->first = m_labels.data();
    edit->map_image = m_map_image;
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_mapeff)) return 1;
    const auto* edit = static_cast<const t_msg_mapeff*>(msg);
    m_labels = outside::copy_edit_array(edit->count, edit->first);
    m_map_image = edit->map_image.substr(0, PATH_MAX_LENGTH);
    return 0;
  }

  std::string m_map_image;
  std::vector<t_map_label> m_labels;
};

h_object* CreateMapeff(t_create_ctx* ctx) { return new h_mapeff(ctx); }

}  // namespace

REGISTER_CLASS("i_mapeff", CreateMapeff);
