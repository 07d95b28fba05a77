// The AI executor stand-in: the AI object of one vehicle. It ticks in the physics group before
// the vehicle (it answers MSG_GET_PRIORITY with 1000) and drives the vehicle through its command
// channels from a script of {time, channel, value} entries, each sent once when the executor's
// clock reaches its time. With reporting on, it logs the vehicle's position, its forward speed
// (query 16) and how far it has come since the report's start time, once every simulated second.
//
// Stream: the links to the physics scheduler and to the vehicle, the report flag, the report's
// start time, then the script (a count and its entries: time, channel, value type, value word),
// then the boarding list (a count and its entries: time, the soldier's full name, seat index,
// inside flag): at its time each soldier boards the vehicle's seat through h_unit::board, and
// with reporting on the executor logs each soldier's life state once a second.
#include <cmath>
#include <cstdio>
#include <vector>

#include "h_factory.h"
#include "h_unit.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "t_field_list.h"

namespace {

constexpr int32_t PRIORITY = 1000;
constexpr uint32_t SCRIPT_ENTRY_BYTES = 16;
constexpr uint32_t BOARD_ENTRY_MIN_BYTES = 16;  // time, name length, seat, inside

struct t_script_entry {
  float time = 0;
  int32_t channel = 0;
  uint32_t type = UV_FLOAT;
  uint32_t word = 0;
};

class h_aiexecutor final : public h_object {
 public:
  explicit h_aiexecutor(t_create_ctx* ctx) : h_object(ctx->objman, "i_aiexecutor:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    const t_link links[] = {Link(m_physprior_name, &m_physprior), Link(m_vehicle_name, &m_vehicle)};
    AddLinks(links, std::size(links));
    static const t_handler_entry handlers[] = {
        {MSG_GET_PRIORITY, Handler(&h_aiexecutor::OnGetPriority), 0},
        {MSG_LINK, Handler(&h_aiexecutor::OnLink), 0},
        {MSG_TICK, Handler(&h_aiexecutor::OnTick), 0},
    };
    AddHandlers(handlers, std::size(handlers));
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_physprior_name, &m_vehicle_name})
        .u32("report", m_report)
        .f32("report from", m_report_from)
        .custom(
            "script", [this](t_bin_reader& in) { ReadScript(in); }, [this](t_bin_writer& out) { WriteScript(out); })
        .custom(
            "board", [this](t_bin_reader& in) { ReadBoard(in); }, [this](t_bin_writer& out) { WriteBoard(out); });
  }

 private:
  void ReadScript(t_bin_reader& in) {
    uint32_t count = 0;
    if (!in.read_u32(count, "script count")) return;
    if (count > in.remaining() / SCRIPT_ENTRY_BYTES) {
      in.fail("script: " + std::to_string(count) + " entries, " + std::to_string(in.remaining()) + " bytes left");
      return;
    }
    m_script.assign(count, t_script_entry{});
    for (t_script_entry& e : m_script) {
      in.read_float(e.time, "script time");
      in.read_i32(e.channel, "script channel");
      in.read_u32(e.type, "script value type");
      in.read_u32(e.word, "script value");
    }
  }

  void WriteScript(t_bin_writer& out) {
    out.write_u32(static_cast<uint32_t>(m_script.size()));
    for (const t_script_entry& e : m_script) {
      out.write_float(e.time);
      out.write_i32(e.channel);
      out.write_u32(e.type);
      out.write_u32(e.word);
    }
  }

  int32_t OnGetPriority(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    data->word[0] = static_cast<uintptr_t>(static_cast<uint32_t>(PRIORITY));
    return 0;
  }

  // Joins the physics scheduler's group, as the vehicles do.
  int32_t OnLink(t_msg*) {
    if (m_physprior) {
      m_physprior->add_group(&m_group);
      if (m_owner) m_owner->AddToGroup(this, m_group.c_str());
    }
    return 0;
  }

  int32_t OnTick(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    const float dt = data->GetFloat(0);
    if (!(dt >= 0.0f) || !std::isfinite(dt)) return 0;
    m_clock += dt;
    if (!m_vehicle) return 0;
    while (m_next < m_script.size() && m_script[m_next].time <= m_clock) {
      const t_script_entry& e = m_script[m_next++];
      t_unit_value value;
      value.value[0] = e.word;
      value.type = e.type;
      m_vehicle->command(e.channel, &value, 0);
    }
    RunBoard();
    if (m_report) Report();
    return 0;
  }

  // ---- boarding list ----

  struct t_board_entry {
    float time = 0;
    std::string soldier;  // full object name
    int32_t seat = 0;
    uint32_t inside = 0;
  };

  void ReadBoard(t_bin_reader& in) {
    uint32_t count = 0;
    if (in.remaining() == 0) return;  // a record made before boarding lists boards nobody
    if (!in.read_u32(count, "board count")) return;
    if (count > in.remaining() / BOARD_ENTRY_MIN_BYTES) {
      in.fail("board: " + std::to_string(count) + " entries, " + std::to_string(in.remaining()) + " bytes left");
      return;
    }
    m_board.assign(count, t_board_entry{});
    for (t_board_entry& e : m_board) {
      in.read_float(e.time, "board time");
      in.read_string(e.soldier, 260, "board soldier");
      in.read_i32(e.seat, "board seat");
      in.read_u32(e.inside, "board inside");
    }
  }

  void WriteBoard(t_bin_writer& out) {
    if (m_board.empty()) return;  // a record without a list reads back the same
    out.write_u32(static_cast<uint32_t>(m_board.size()));
    for (const t_board_entry& e : m_board) {
      out.write_float(e.time);
      out.write_string(e.soldier);
      out.write_i32(e.seat);
      out.write_u32(e.inside);
    }
  }

  void RunBoard() {
    while (m_next_board < m_board.size() && m_board[m_next_board].time <= m_clock) {
      t_board_entry& e = m_board[m_next_board++];
      h_object* object = nullptr;
      h_unit* soldier = nullptr;
      if (m_owner && m_owner->FindObject(e.soldier, &object) == 0) soldier = dynamic_cast<h_unit*>(object);
      if (!soldier) {
        Log("board: no soldier " + e.soldier);
        continue;
      }
      soldier->board(m_vehicle, &e.seat, static_cast<int32_t>(e.inside));
      Log("board: " + e.soldier + " seat " + std::to_string(e.seat));
    }
  }

  void ReportCrew() {
    for (size_t i = 0; i < m_next_board; ++i) {
      h_object* object = nullptr;
      h_unit* soldier = nullptr;
      if (m_owner && m_owner->FindObject(m_board[i].soldier, &object) == 0) soldier = dynamic_cast<h_unit*>(object);
      if (soldier)
        Log("crew: " + m_board[i].soldier + " life state " + std::to_string(soldier->life_state(-1)) +
            (soldier->is_alive() ? ", alive" : ", dead"));
    }
  }

  void Report() {
    if (m_clock + 1e-4f < m_next_report) return;
    m_next_report += 1.0f;
    t_vec3 p;
    m_vehicle->get_position(&p);
    t_unit_value speed;
    m_vehicle->query(16, &speed, 0);
    if (!m_started && m_clock + 1e-4f >= m_report_from) {
      m_started = true;
      m_start = p;
    }
    const float travelled = m_started ? (p - m_start).length() : 0.0f;
    char line[200];
    std::snprintf(line, sizeof line, "report: t=%.1f s at (%.2f, %.2f, %.2f), speed %.2f m/s, %.2f m from the start",
                  static_cast<double>(m_clock), static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z), static_cast<double>(speed.as_float()), static_cast<double>(travelled));
    Log(line);
    ReportCrew();
  }

  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_vehicle_name;
  i_physprior* m_physprior = nullptr;
  h_unit* m_vehicle = nullptr;
  uint32_t m_report = 0;
  float m_report_from = 0;
  std::vector<t_script_entry> m_script;
  std::string m_group;  // the physics group the vehicles join (the empty name)
  float m_clock = 0;
  size_t m_next = 0;
  float m_next_report = 1.0f;
  bool m_started = false;
  std::vector<t_board_entry> m_board;
  size_t m_next_board = 0;
  t_vec3 m_start;
};

h_object* CreateAiexecutor(t_create_ctx* ctx) { return new h_aiexecutor(ctx); }

}  // namespace

REGISTER_CLASS("i_aiexecutor", CreateAiexecutor);
