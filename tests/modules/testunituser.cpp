// The module "testunituser": class "i_unituser", a caller of units from another module library,
// as the collision and shell services are.
//
// Its one link (default "i_testunit:unit") is typed h_unit*. On MSG_RUN it also finds the unit by
// name through the object manager, then calls it as an h_unit the way the services do: it asks
// for the self-description, traces a segment through the box and one beside it, pushes it, hits
// it, reads its status block and state words and calls the contact handler named in the
// self-description. Through the probe interface: GetValue() the number of checks that passed,
// GetText() the failed checks (empty when all passed), GetPeer() the linked unit.
#include <cmath>

#include "h_factory.h"
#include "h_unit.h"
#include "i_objman.h"
#include "probe.h"
#include "t_field_list.h"

namespace {

class h_unit_user : public i_probe {
 public:
  explicit h_unit_user(t_create_ctx* ctx)
      : i_probe(ctx->objman, "i_unituser:" + ctx->instance, OF_CACHED), m_link_name("i_testunit:unit") {
    LoadFields(ctx);
    static const t_handler_entry table[] = {{MSG_RUN, Handler(&h_unit_user::OnRun), 0}};
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_link_name, &m_unit, 0)};
    AddLinks(links, 1);
  }

  uint32_t GetValue() override { return m_passed; }
  const std::string& GetText() override { return m_failed; }
  int32_t GetRuns() override { return m_runs; }
  h_object* GetPeer() override { return m_unit; }
  const char* ModuleName() override { return "testunituser"; }

  void DescribeFields(t_field_list& f) override { f.links({&m_link_name}); }

  int32_t OnRun(t_msg*) {
    ++m_runs;
    m_passed = 0;
    m_failed.clear();
    Check(m_unit != nullptr, "typed link");
    h_object* found = nullptr;
    Check(m_owner->FindObject(m_link_name, &found) == 0, "found by name");
    h_unit* unit = dynamic_cast<h_unit*>(found);
    Check(unit != nullptr && unit == m_unit, "dynamic_cast of the found object");
    if (!unit) return 1;

    t_colhit self;
    Check(unit->describe_body(&self) == 0, "describe_body result");
    Check(self.kind == 4 && self.material == 12 && self.factor == 1.1f, "self-description kind and material");
    Check(self.part_count == 1 && self.parts && self.parts[0] != 0, "part table");
    Check(self.on_contact != nullptr, "contact handler");
    t_vec3 position;
    unit->get_position(&position);
    Check(self.position == position, "position");

    t_node_box box;
    Check(unit->get_part_node_info(0, &box) == 0 && box.position == position, "part node box");
    Check(unit->get_part_node_info(1, &box) == 1, "missing part node");

    // A segment along z through the box hits its near face; one 10 m aside misses.
    t_segment through{position + t_vec3(0, 0, -50), position + t_vec3(0, 0, 50)};
    t_colhit out;
    Check(unit->test_shot(&through, &out, nullptr, nullptr) == 0, "shot through the box");
    Check(std::fabs(out.point.z - (position.z - box.half_extents.z)) < 1e-4f && out.material == 12,
          "hit point on the near face");
    t_segment aside{through.from + t_vec3(10, 0, 0), through.to + t_vec3(10, 0, 0)};
    Check(unit->test_shot(&aside, &out, nullptr, nullptr) == 1, "shot beside the box");
    Check(unit->test_shot(&through, &out, unit, nullptr) == 1, "own shot");

    // The shell service's order: the push first, then the hit.
    t_vec3 impulse(0, 0, 1000), before, after;
    unit->point_velocity(&position, &before);
    Check(unit->apply_impulse(&position, &impulse, 0, nullptr, 0) == 0, "apply_impulse result");
    unit->point_velocity(&position, &after);
    Check(after.z > before.z, "impulse changes the velocity");
    t_hit h(HIT_CUMULATIVE, through.from, out.point, t_vec3(0, 0, 800), 5.0f, nullptr, nullptr, nullptr, 123.0f);
    Check(unit->hit(&h) == 0, "hit result");

    t_status_block* status = unit->get_status_block();
    Check(status && status->word[STATUS_CLASS] == UNIT_CLASS_VEHICLE, "status block class word");
    Check(unit->side(2) == 1 && unit->side(-1) == 2, "side returns the previous value");
    Check(unit->state_word(5) == 5 && unit->state_word(-1) == 5, "state word returns the value after the call");
    Check(!unit->is_infantry(), "is_infantry");
    Check(unit->contact_unit(nullptr, 3) == 0, "contact_unit");

    // The collision service calls the handler hooked into the record: code of the unit's module.
    Check(self.on_contact(unit, nullptr, &self) == 0, "contact handler result");
    return 0;
  }

 private:
  void Check(bool ok, const char* what) {
    if (ok) {
      ++m_passed;
    } else {
      if (!m_failed.empty()) m_failed += "; ";
      m_failed += what;
    }
  }

  std::string m_link_name;
  h_unit* m_unit = nullptr;
  uint32_t m_passed = 0;
  std::string m_failed;
  int32_t m_runs = 0;
};

h_object* CreateUnitUser(t_create_ctx* ctx) { return new h_unit_user(ctx); }

}  // namespace

REGISTER_CLASS("i_unituser", CreateUnitUser);
