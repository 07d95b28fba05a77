// Class "i_killprobe" of the module "testunit": a battle's outcome told to the statistics
// service without a battle, for the tests of what a mission's end makes of it. On MSG_LINK,
// once its links are resolved, it credits the killer with the victim (i_statistic::add_killer)
// and counts the victim as killed.
//
// Creation stream: the link names of the statistics service, the killer and the victim
// (defaults "i_statistic:statistic", "i_testunit:killer", "i_testunit:victim").
#include "h_factory.h"
#include "h_unit.h"
#include "i_statistic.h"
#include "t_field_list.h"

namespace {

class h_killprobe final : public h_object {
 public:
  explicit h_killprobe(t_create_ctx* ctx) : h_object(ctx->objman, "i_killprobe:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {{MSG_LINK, Handler(&h_killprobe::OnLink), 0}};
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_statistic_name, &m_statistic), Link(m_killer_name, &m_killer),
                      Link(m_victim_name, &m_victim)};
    AddLinks(links, std::size(links));
  }

 private:
  int32_t OnLink(t_msg*) {
    if (!m_statistic || !m_killer || !m_victim) return 0;
    m_statistic->add_killer(m_killer, m_victim, 1);
    m_statistic->count_kill(m_victim);
    return 0;
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_statistic_name, &m_killer_name, &m_victim_name}); }

  std::string m_statistic_name = "i_statistic:statistic";
  std::string m_killer_name = "i_testunit:killer";
  std::string m_victim_name = "i_testunit:victim";
  i_statistic* m_statistic = nullptr;
  h_unit* m_killer = nullptr;
  h_unit* m_victim = nullptr;
};

h_object* CreateKillProbe(t_create_ctx* ctx) { return new h_killprobe(ctx); }

}  // namespace

REGISTER_CLASS("i_killprobe", CreateKillProbe);
