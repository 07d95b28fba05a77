// The AI executor stand-in: the AI object of one vehicle. It ticks in the physics group before
// the vehicle (it answers MSG_GET_PRIORITY with 1000) and drives the vehicle through its command
// channels from a script of {time, channel, value} entries, each sent once when the executor's
// clock reaches its time. With reporting on, it logs the vehicle's position, its forward speed
// (CH_FORWARD_SPEED), how far it has come since the report's start time, its side and whether it
// lives (a live crew and strength left), once every simulated second.
// It can also be the vehicle's controller (counting the events the vehicle tells it of), set the
// vehicle's side, send 16-word record values (the AI orders), and report the vehicle's shots per
// weapon station and its fire activity.
//
// Orders ({time, order record}) are handed to the vehicle's `order` once when they are due, and
// the movement report adds the vehicle's heading, follow-done and arrived answers
// (CH_AI_HEADING, CH_FOLLOW_DONE, CH_ARRIVED) and its dashboard's gear and speed. With the camera word set the executor
// switches the vehicle's chase camera on (behind and above) and logs its eye once every simulated second.
//
// Stream: the links to the physics scheduler and to the vehicle, the report bits (1 the movement
// line, 2 the fire line), the report's start time, then the script (a count and its entries:
// time, channel, value type, value word), then the side to give the vehicle (-1: its own), the
// controller flag and the record values (a count and 16 words each), then, optional together (a
// record that ends before them has none), the orders (a count and their entries) and the camera
// word. An entry of value type VALUE_RECORD sends the record whose index is its value word.
//
// Then, optional, the boarding list (a count and its entries: time, the soldier's full name, seat
// index, inside flag): at its time each soldier boards the vehicle's seat through h_unit::board,
// and with the movement report on the executor logs each boarded soldier's life state once a
// second, with the vehicle's crew count and strength.
//
// Then, optional, the end entry, the mission's end as its logic decides it: a time, the target
// unit's full name, the end menu's and the input object's. At its time the end menu shows the win
// page when the target is destroyed (or gone), else the defeat page, and the input object hands
// it the input. An end entry that names no target, menu nor input object is no end entry: it only
// stands before the crew entry.
//
// Then, optional, the crew entry: the full name of the commander the executor answers to and its
// experience (0 to 1), which screens read through the controller's interface.
//
// Then, optional, the AI object record the missions editor exchanges with MSG_GET_EDIT and
// MSG_SET_EDIT (an executor made without one starts from its name and its vehicle link, and saves
// none until one is handed to it; with one, the boarding count, the end entry and the crew entry
// are always written before it). A record whose LinkName is set makes that unit the executor's
// vehicle; one that names a script has it read on MSG_LINK. The executor joins the group "ai"
// when it is created.
#include <cmath>
#include <cstdio>
#include <vector>

#include "ai_edit_record.h"
#include "h_factory.h"
#include "h_unit.h"
#include "i_camera.h"
#include "i_controller.h"
#include "i_endmenueff.h"
#include "i_env.h"
#include "i_keybinp.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "t_field_list.h"
#include "t_unit_records.h"
#include "t_weapon_station.h"
#include "ui/t_player_view.h"

namespace {

constexpr int32_t PRIORITY = 1000;
constexpr uint32_t SCRIPT_ENTRY_BYTES = 16;
constexpr uint32_t RECORD_BYTES = 64;
constexpr uint32_t REPORT_MOVEMENT = 1;
constexpr uint32_t REPORT_FIRE = 2;
// The value type of a script entry that sends a record value.
constexpr uint32_t VALUE_RECORD = 16;

constexpr uint32_t ORDER_ENTRY_BYTES = 48;
constexpr float CAMERA_AHEAD = -12.0f;
constexpr float CAMERA_HEIGHT = 6.0f;
// The environment, whose world record tells when a screen holds the view.
constexpr const char* ENV_NAME = "i_env:env";

// An order and when it is due. The unit word of a follow order is never read from a stream.
struct t_order_entry {
  float time = 0;
  t_order order;
};

constexpr uint32_t BOARD_ENTRY_MIN_BYTES = 16;  // time, name length, seat, inside

struct t_script_entry {
  float time = 0;
  int32_t channel = 0;
  uint32_t type = UV_FLOAT;
  uint32_t word = 0;
};

class h_aiexecutor final : public i_controller {
 public:
  explicit h_aiexecutor(t_create_ctx* ctx) : i_controller(ctx->objman, "i_aiexecutor:" + ctx->instance, OF_CACHED) {
    m_edit.start(GetName(), "");
    LoadFields(ctx);
    if (!m_edit.given()) m_edit.start(GetName(), m_vehicle_name);
    if (m_owner) m_owner->AddToGroup(this, "ai");
    // The world's camera (not critical) follows the chase camera when it is on.
    const t_link links[] = {Link(m_physprior_name, &m_physprior), Link(m_vehicle_name, &m_vehicle),
                            Link(m_view_camera_name, &m_view_camera)};
    AddLinks(links, std::size(links));
    static const t_handler_entry handlers[] = {
        {MSG_GET_PRIORITY, Handler(&h_aiexecutor::OnGetPriority), 0},
        {MSG_LINK, Handler(&h_aiexecutor::OnLink), 0},
        {MSG_TICK, Handler(&h_aiexecutor::OnTick), 0},
        {MSG_GET_EDIT, Handler(&h_aiexecutor::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_aiexecutor::OnSetEdit), 0},
    };
    AddHandlers(handlers, std::size(handlers));
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_physprior_name, &m_vehicle_name, &m_view_camera_name})
        .u32("report", m_report)
        .f32("report from", m_report_from)
        .custom(
            "script", [this](t_bin_reader& in) { ReadScript(in); }, [this](t_bin_writer& out) { WriteScript(out); });
    DescribeFireFields(f);
    f.custom(
         "orders", [this](t_bin_reader& in) { ReadOrders(in); }, [this](t_bin_writer& out) { WriteOrders(out); })
        .custom(
            "camera", [this](t_bin_reader& in) { ReadCamera(in); },
            [this](t_bin_writer& out) { out.write_u32(m_camera); })
        .custom(
            "board", [this](t_bin_reader& in) { ReadBoard(in); }, [this](t_bin_writer& out) { WriteBoard(out); })
        .custom(
            "end", [this](t_bin_reader& in) { ReadEnd(in); }, [this](t_bin_writer& out) { WriteEnd(out); })
        .custom(
            "crew", [this](t_bin_reader& in) { ReadCrew(in); }, [this](t_bin_writer& out) { WriteCrew(out); })
        .custom(
            "AI object", [this](t_bin_reader& in) { m_edit.read(in); },
            [this](t_bin_writer& out) {
              if (m_edit.given()) m_edit.write(out);
            });
  }

  int32_t get_vehicle_name(std::string* out) override {
    if (!out || m_vehicle_name.empty()) return 1;
    *out = m_vehicle_name;
    return 0;
  }
  float experience() override { return m_experience; }
  void commander_name(std::string& out) override { out = m_commander; }

  // The controller's events: counted.
  int32_t event(int32_t, const t_unit_value*, const std::string*) override {
    ++m_events;
    return 0;
  }

 private:
  void ReadScript(t_bin_reader& in) {
    uint32_t count = 0;
    if (!in.read_u32(count, "script count")) return;
    if (count > in.remaining() / SCRIPT_ENTRY_BYTES) {
      in.fail("script: " + std::to_string(count) + " entries, " + std::to_string(in.remaining()) + " bytes left");
      return;
    }
    m_script.assign(count, t_script_entry{});  // record indexes are checked when the records are read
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

  // Per order: f32 time, u32 type, u32 wait word, f32 destination x, y, z, f32 direction x, y,
  // z, f32 radius, f32 value, u32 trace word (48 bytes).
  void ReadOrders(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    uint32_t count = 0;
    if (!in.read_u32(count, "order count")) return;
    if (count > in.remaining() / ORDER_ENTRY_BYTES) {
      in.fail("orders: " + std::to_string(count) + " entries, " + std::to_string(in.remaining()) + " bytes left");
      return;
    }
    m_orders.assign(count, t_order_entry{});
    for (t_order_entry& e : m_orders) {
      t_order& o = e.order;
      in.read_float(e.time, "order time");
      in.read_u32(o.type, "order type");
      in.read_u32(o.wait, "order wait");
      for (float* f : {&o.destination.x, &o.destination.y, &o.destination.z, &o.direction.x, &o.direction.y,
                       &o.direction.z, &o.radius, &o.value})
        in.read_float(*f, "order value");
      in.read_u32(o.trace, "order trace");
    }
  }

  void WriteOrders(t_bin_writer& out) {
    out.write_u32(static_cast<uint32_t>(m_orders.size()));
    for (const t_order_entry& e : m_orders) {
      const t_order& o = e.order;
      out.write_float(e.time);
      out.write_u32(o.type);
      out.write_u32(o.wait);
      for (float f : {o.destination.x, o.destination.y, o.destination.z, o.direction.x, o.direction.y, o.direction.z,
                      o.radius, o.value})
        out.write_float(f);
      out.write_u32(o.trace);
    }
  }

  void ReadCamera(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    in.read_u32(m_camera, "camera");
  }

  // The orders that are due, each once.
  void SendOrders() {
    while (m_next_order < m_orders.size() && m_orders[m_next_order].time <= m_clock)
      m_vehicle->order(&m_orders[m_next_order++].order);
  }

  // Places the world's camera at the chase camera's eye (its matrix is the eye's placement in
  // the world; the view is its inverse; a vehicle that keeps no chase camera of its own is
  // followed from behind and above, as the player's chase view does). Not while the statistics or encyclopedia screen
  // holds the input: its static camera shows the unit it is about.
  void PlaceViewCamera() {
    if (!m_camera_on || !m_view_camera) return;
    auto* env = dynamic_cast<i_env*>(FindNamed(ENV_NAME));
    const t_env_world* world = env ? env->get_world() : nullptr;
    if (world && world->screen_active != 0) return;
    t_matrix eye, view;
    if (!outside::SeatEye(*m_vehicle, nullptr, 0, true, &eye) || !matrix_inverse(&view, nullptr, &eye)) return;
    m_view_camera->set_placement(view, t_vec3(eye._41, eye._42, eye._43));
  }

  // The movement answers and the dashboard's gear and speed; the chase camera's eye.
  void ReportMovement() {
    t_unit_value heading, follow_done, arrived;
    m_vehicle->query(CH_AI_HEADING, &heading, 0);
    m_vehicle->query(CH_FOLLOW_DONE, &follow_done, 0);
    m_vehicle->query(CH_ARRIVED, &arrived, 0);
    t_dashboard dash;
    const bool has_dash = m_vehicle->get_status(&dash) == 0;
    char line[200];
    std::snprintf(line, sizeof line, "report: heading %.3f, follow done %d, arrived %d, gear %d, speed %.2f m/s",
                  static_cast<double>(heading.as_float()), follow_done.as_bool() ? 1 : 0, arrived.as_bool() ? 1 : 0,
                  has_dash ? static_cast<int>(dash.word[DASH_GEAR]) : -1,
                  static_cast<double>(has_dash ? dash.float_at(DASH_SPEED) : 0.0f));
    Log(line);
    if (!m_camera) return;
    t_matrix eye;
    if (!outside::SeatEye(*m_vehicle, nullptr, 0, true, &eye)) return;
    std::snprintf(line, sizeof line, "camera: eye at (%.2f, %.2f, %.2f)", static_cast<double>(eye._41),
                  static_cast<double>(eye._42), static_cast<double>(eye._43));
    Log(line);
  }

  int32_t OnGetPriority(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    data->word[0] = static_cast<uintptr_t>(static_cast<uint32_t>(PRIORITY));
    return 0;
  }

  int32_t OnGetEdit(t_msg* msg) { return m_edit.get(msg) ? 0 : 1; }

  // A record that names a unit makes it the vehicle the executor drives.
  int32_t OnSetEdit(t_msg* msg) {
    if (!m_edit.set(msg)) return 1;
    const std::string link = m_edit.link_name();
    if (link.empty() || link == m_vehicle_name) return 0;
    m_vehicle_name = link;
    for (t_link& l : GetLinks())
      if (l.member == &m_vehicle) l.target = link;
    return 0;
  }

  // Joins the physics scheduler's group, as the vehicles do.
  int32_t OnLink(t_msg*) {
    m_edit.report_script(*this);
    if (m_physprior) {
      m_physprior->add_group(&m_group);
      if (m_owner) m_owner->AddToGroup(this, m_group.c_str());
    }
    TakeVehicle();
    return 0;
  }

  // ---- side, controller, record values and the fire report ----
  void DescribeFireFields(t_field_list& f) {
    f.i32("side", m_side)
        .u32("controller", m_controller)
        .custom(
            "records", [this](t_bin_reader& in) { ReadRecords(in); }, [this](t_bin_writer& out) { WriteRecords(out); });
  }

  void ReadRecords(t_bin_reader& in) {
    uint32_t count = 0;
    if (!in.read_u32(count, "record count")) return;
    if (count > in.remaining() / RECORD_BYTES) {
      in.fail("records: " + std::to_string(count) + " records, " + std::to_string(in.remaining()) + " bytes left");
      return;
    }
    m_records.assign(count, t_unit_record{});
    for (t_unit_record& r : m_records)
      for (int i = 0; i < 16; ++i) {
        uint32_t w = 0;
        in.read_u32(w, "record word");
        r.set_word(i, w);
      }
    for (const t_script_entry& e : m_script)
      if (e.type == VALUE_RECORD && e.word >= count) {
        in.fail("script: record " + std::to_string(e.word) + " of " + std::to_string(count));
        return;
      }
  }

  void WriteRecords(t_bin_writer& out) {
    out.write_u32(static_cast<uint32_t>(m_records.size()));
    for (const t_unit_record& r : m_records)
      for (int i = 0; i < 16; ++i) out.write_u32(r.word(i));
  }

  void TakeVehicle() {
    if (!m_vehicle) return;
    if (m_side != -1) m_vehicle->side(m_side);
    if (m_controller) m_vehicle->controller(0, this);
  }

  void Send(const t_script_entry& e) {
    if (e.type == VALUE_RECORD) {
      if (e.word < m_records.size()) {
        t_unit_record record = m_records[e.word];
        m_vehicle->command(e.channel, &record, 0);
      }
      return;
    }
    t_unit_value value;
    value.value[0] = e.word;
    value.type = e.type;
    m_vehicle->command(e.channel, &value, 0);
  }

  void FireReport() {
    std::string shots;
    for (int32_t b = 0; b < 8; ++b) {
      const t_weapon_station* st = m_vehicle->get_equipment(b);
      if (b) shots += '/';
      shots += std::to_string(st ? st->shots_fired : 0);
    }
    char line[240];
    std::snprintf(line, sizeof line, "fire report %s: t=%.1f s, shots per station %s, fire activity %.4f, %d events",
                  m_vehicle_name.c_str(), static_cast<double>(m_clock), shots.c_str(),
                  static_cast<double>(m_vehicle->add_fire_activity(0)), m_events);
    Log(line);
  }

  int32_t OnTick(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    const float dt = data->GetFloat(0);
    if (!(dt >= 0.0f) || !std::isfinite(dt)) return 0;
    m_clock += dt;
    if (!m_vehicle) return 0;
    while (m_next < m_script.size() && m_script[m_next].time <= m_clock) Send(m_script[m_next++]);
    SendOrders();
    if (m_camera && !m_camera_on) {
      m_vehicle->get_view_matrix(nullptr, 0, 1, CAMERA_AHEAD, CAMERA_HEIGHT, 0.0f);
      m_camera_on = true;
    }
    PlaceViewCamera();
    RunBoard();
    RunEnd();
    Report();
    return 0;
  }

  // ---- end entry ----

  void ReadEnd(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    in.read_float(m_end_time, "end time");
    in.read_string(m_end_target, 260, "end target");
    in.read_string(m_end_menu, 260, "end menu");
    in.read_string(m_end_input, 260, "end input");
    m_end = in.ok() && !(m_end_target.empty() && m_end_menu.empty() && m_end_input.empty());
  }

  void WriteEnd(t_bin_writer& out) {
    if (!m_end && !HasCrew() && !m_edit.given()) return;
    out.write_float(m_end_time);
    out.write_string(m_end_target);
    out.write_string(m_end_menu);
    out.write_string(m_end_input);
  }

  h_object* FindNamed(const std::string& name) {
    h_object* object = nullptr;
    return m_owner && m_owner->FindObject(name, &object) == 0 ? object : nullptr;
  }

  void RunEnd() {
    if (!m_end || m_end_done || m_clock < m_end_time) return;
    m_end_done = true;
    auto* target = dynamic_cast<h_unit*>(FindNamed(m_end_target));
    const bool destroyed = !target || target->get_strength() < 0.01f;
    auto* menu = dynamic_cast<i_endmenueff*>(FindNamed(m_end_menu));
    Log(std::string("mission end: ") + (destroyed ? "win" : "defeat"));
    if (!menu) return;
    menu->set_mode(destroyed ? ENDMENU_WIN : ENDMENU_DEFEAT);
    if (auto* input = dynamic_cast<i_keybinp*>(FindNamed(m_end_input))) input->hand_input(menu);
  }

  // ---- crew entry ----

  bool HasCrew() const { return !m_commander.empty() || m_experience != 0.0f; }

  void ReadCrew(t_bin_reader& in) {
    if (in.remaining() == 0) return;
    in.read_string(m_commander, 260, "commander");
    in.read_float(m_experience, "experience");
  }

  void WriteCrew(t_bin_writer& out) {
    if (!HasCrew() && !m_edit.given()) return;
    out.write_string(m_commander);
    out.write_float(m_experience);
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
    // A record without a list reads back the same; an end entry after it needs the count.
    if (m_board.empty() && !m_end && !HasCrew() && !m_edit.given()) return;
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

  // Each boarded soldier's life state (2 inside a vehicle, 1 in an open seat, 0 on foot) and
  // whether he lives, then the vehicle's crew count and strength.
  void ReportCrew() {
    if (m_board.empty()) return;
    int32_t alive = 0, boarded = 0;
    for (size_t i = 0; i < m_next_board; ++i) {
      h_object* object = nullptr;
      h_unit* soldier = nullptr;
      if (m_owner && m_owner->FindObject(m_board[i].soldier, &object) == 0) soldier = dynamic_cast<h_unit*>(object);
      if (!soldier) continue;
      ++boarded;
      const bool lives = soldier->is_alive() != 0;
      alive += lives ? 1 : 0;
      Log("crew: " + m_board[i].soldier + " life state " + std::to_string(soldier->life_state(-1)) +
          (lives ? ", alive" : ", dead"));
    }
    char line[160];
    std::snprintf(line, sizeof line, "crew of %s: %d boarded, %d alive; the vehicle counts %d, strength %.4f",
                  m_vehicle_name.c_str(), boarded, alive, m_vehicle->is_alive(),
                  static_cast<double>(m_vehicle->get_strength()));
    Log(line);
  }

  void Report() {
    if (!m_report || m_clock + 1e-4f < m_next_report) return;
    m_next_report += 1.0f;
    if (m_report & REPORT_FIRE) FireReport();
    if (!(m_report & REPORT_MOVEMENT)) return;
    t_vec3 p;
    m_vehicle->get_position(&p);
    t_unit_value speed;
    m_vehicle->query(CH_FORWARD_SPEED, &speed, 0);
    if (!m_started && m_clock + 1e-4f >= m_report_from) {
      m_started = true;
      m_start = p;
    }
    const float travelled = m_started ? (p - m_start).length() : 0.0f;
    // The vehicle lives while it has a live crew and strength left.
    const bool lives = m_vehicle->is_alive() > 0 && m_vehicle->get_strength() > 0.0f;
    char line[240];
    std::snprintf(line, sizeof line,
                  "report: t=%.1f s at (%.2f, %.2f, %.2f), speed %.2f m/s, %.2f m from the start, side %d, lives %d",
                  static_cast<double>(m_clock), static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z), static_cast<double>(speed.as_float()), static_cast<double>(travelled),
                  m_vehicle->side(-1), lives ? 1 : 0);
    Log(line);
    ReportMovement();
    ReportCrew();
  }

  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_vehicle_name;
  outside::t_ai_edit_record m_edit;
  i_physprior* m_physprior = nullptr;
  h_unit* m_vehicle = nullptr;
  std::string m_view_camera_name = "i_camera:camera";
  i_camera* m_view_camera = nullptr;
  uint32_t m_report = 0;
  float m_report_from = 0;
  std::vector<t_script_entry> m_script;
  int32_t m_side = -1;
  uint32_t m_controller = 0;
  std::vector<t_unit_record> m_records;
  int32_t m_events = 0;
  std::vector<t_order_entry> m_orders;
  size_t m_next_order = 0;
  uint32_t m_camera = 0;
  bool m_camera_on = false;
  std::string m_group;  // the physics group the vehicles join (the empty name)
  float m_clock = 0;
  size_t m_next = 0;
  float m_next_report = 1.0f;
  bool m_started = false;
  bool m_end = false;  // the end entry is set
  bool m_end_done = false;
  float m_end_time = 0.0f;
  std::string m_end_target, m_end_menu, m_end_input;
  std::string m_commander;  // the crew entry
  float m_experience = 0.0f;
  std::vector<t_board_entry> m_board;
  size_t m_next_board = 0;
  t_vec3 m_start;
};

h_object* CreateAiexecutor(t_create_ctx* ctx) { return new h_aiexecutor(ctx); }

}  // namespace

REGISTER_CLASS("i_aiexecutor", CreateAiexecutor);
