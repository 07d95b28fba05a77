// The control-point plan "i_cpplan" (a mission's logic, outside): when the world's generation
// runs (MSG_ENABLE from the generation scheduler, at its priority), it hands its points to the
// checkpoint overlay, each added (a map point also told to the map effect) and then given its
// state. Saved: the links (the overlay, the generation scheduler), the priority, and the points:
// a count, then each as type, state, name, followed object's full name, x and z.
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_cpeff.h"
#include "i_generprior.h"
#include "t_field_list.h"

namespace {

constexpr uint32_t POINTS_MAX = 1024;
constexpr uint32_t POINT_TEXT_MAX = 260;

class h_cpplan final : public h_object {
 public:
  explicit h_cpplan(t_create_ctx* ctx) : h_object(ctx->objman, "i_cpplan:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    t_link links[] = {Link(m_cpeff_name, &m_cpeff), Link(m_generprior_name, &m_generprior)};
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_cpplan::OnLink), 0},
        {MSG_ENABLE, Handler(&h_cpplan::OnEnable), 0},
    };
    AddHandlers(table, std::size(table));
  }

 private:
  int32_t OnLink(t_msg*) {
    if (m_generprior) {
      const std::string name = GetName();
      m_generprior->add(&name, m_priority);
    }
    return 0;
  }

  int32_t OnEnable(t_msg*) {
    if (!m_cpeff) return 0;
    for (const t_cp& cp : m_points) {
      m_cpeff->add_cp(&cp, 1);
      const int32_t index = m_cpeff->find_cp(&cp.name);
      if (index >= 0) m_cpeff->set_cp_state(static_cast<uint32_t>(index), cp.state);
    }
    std::string line = "control points: ";
    line.append(std::to_string(m_points.size())).append(" handed to the overlay, ");
    Log(line.append(std::to_string(m_cpeff->get_cp(nullptr, 0))).append(" points there"));
    return 0;
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_cpeff_name, &m_generprior_name})
        .i32("priority", m_priority)
        .custom(
            "points", [this](t_bin_reader& in) { ReadPoints(in); }, [this](t_bin_writer& out) { WritePoints(out); });
  }

  void ReadPoints(t_bin_reader& in) {
    uint32_t count = 0;
    if (!in.read_u32(count, "point count")) return;
    if (count > POINTS_MAX) {
      in.fail(std::string("control points: ")
                  .append(std::to_string(count))
                  .append(", at most ")
                  .append(std::to_string(POINTS_MAX)));
      return;
    }
    std::vector<t_cp> points(count);
    for (t_cp& cp : points) {
      in.read_u32(cp.type, "point type");
      in.read_u32(cp.state, "point state");
      in.read_string(cp.name, POINT_TEXT_MAX, "point name");
      in.read_string(cp.text, POINT_TEXT_MAX, "followed object");
      in.read_float(cp.position.x, "point x");
      in.read_float(cp.position.z, "point z");
    }
    if (in.ok()) m_points = std::move(points);
  }

  void WritePoints(t_bin_writer& out) const {
    out.write_u32(static_cast<uint32_t>(m_points.size()));
    for (const t_cp& cp : m_points) {
      out.write_u32(cp.type);
      out.write_u32(cp.state);
      out.write_string(cp.name);
      out.write_string(cp.text);
      out.write_float(cp.position.x);
      out.write_float(cp.position.z);
    }
  }

  std::string m_cpeff_name = "i_cpeff:cpeff";
  i_cpeff* m_cpeff = nullptr;
  std::string m_generprior_name = "i_generprior:generprior";
  i_generprior* m_generprior = nullptr;
  int32_t m_priority = -1;
  std::vector<t_cp> m_points;
};

h_object* CreateCpplan(t_create_ctx* ctx) { return new h_cpplan(ctx); }

}  // namespace

REGISTER_CLASS("i_cpplan", CreateCpplan);
