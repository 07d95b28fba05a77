// The player's bindings at work: the action table and what each kind of action sends.
#include "t_player_bindings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "t_unit_channel.h"

namespace outside {

namespace {

enum t_kind : uint32_t {
  ACT_SEAT,    // value: the seat taken
  ACT_HOLD,    // the channel true while the key is held, false when it goes up
  ACT_TOGGLE,  // each press sends the channel the other bool
  ACT_PRESS,   // each press sends the channel true
  ACT_DRIVE,   // value: the DRIVE_* bit held
  ACT_GEAR,    // value: the gear step from the engaged gear
  ACT_RATE,    // value: radians a second the channel turns its mount while the key is held
  ACT_AIM,     // an analog axis turns the channel's mount
  ACT_ZOOM,    // value: the zoom step of the channel's sight (also the view's zoom, doubled or halved)
  ACT_MODE,    // value: the weapon mode the channel selects
  ACT_ENGINE,  // starts a standing engine (the starter held until it runs), stops a running one
  ACT_CHASE,   // switches between the chase camera and the seat's sight
  ACT_SHIFT,   // switches the driver's own gear changes (below) on and off
};

enum : uint32_t {
  DRIVE_FORWARD = 1,
  DRIVE_BACKWARD = 2,
  DRIVE_LEFT = 4,
  DRIVE_RIGHT = 8,
  DRIVE_BRAKE = 16,
};

// Engine gears of the gear channel, and the lever of the inner track in a driven turn.
constexpr int32_t GEAR_REVERSE = 0, GEAR_FIRST = 2;
// The driver's gear changes while he drives ahead: up a gear once the engine turns at
// SHIFT_UP_ROTATION (rad/s), down one below SHIFT_DOWN_ROTATION, at most once each
// SHIFT_SECONDS. Every tracked type's engine turns between 600..900 and 4500..5500: the driver
// changes up near the middle of the range, where the next gear still pulls, as a driver who
// wants to get going does; the chassis's own automatic gearbox waits for the top of the range
// and a second between changes, and a 44-tonne tank then needs 4 s for its first 3 m.
constexpr float START_SPEED = 1.0f;  // m/s: below it the driver starts off in first gear
constexpr float SHIFT_UP_ROTATION = 2200.0f, SHIFT_DOWN_ROTATION = 1200.0f, SHIFT_SECONDS = 0.3f;
constexpr float TURN_LEVER = 0.3f;
constexpr uint32_t ZOOM_STEPS_MAX = 3;  // zoom 8

// Text numbers of the seats' names.
constexpr uint32_t TEXT_DRIVER = 5019, TEXT_GUNNER = 5020, TEXT_COMMANDER = 5021, TEXT_AAMG = 5025;

}  // namespace

struct t_player_action {
  uint32_t seat;
  const char* name;
  t_kind kind;
  int32_t channel;
  float value;
};

namespace {

// What each action does, by seat. The common keys act in every seat.
// clang-format off
const t_player_action ACTIONS[] = {
    {SEAT_COMMON, "seat_driver", ACT_SEAT, 0, PLAYER_DRIVER},
    {SEAT_COMMON, "seat_gunner", ACT_SEAT, 0, PLAYER_GUNNER},
    {SEAT_COMMON, "seat_commander", ACT_SEAT, 0, PLAYER_COMMANDER},
    {SEAT_COMMON, "seat_aamg", ACT_SEAT, 0, PLAYER_AAMG},
    {SEAT_COMMON, "chase_view", ACT_CHASE, 0, 0},
    {SEAT_COMMON, "engine", ACT_ENGINE, CH_ENGINE, 0},
    {SEAT_COMMON, "lights", ACT_TOGGLE, CH_LIGHTS, 0},
    {SEAT_COMMON, "hatches", ACT_PRESS, CH_HATCHES, 0},
    {SEAT_COMMON, "horn", ACT_HOLD, CH_HORN, 0},
    {SEAT_DRIVER, "forward", ACT_DRIVE, 0, DRIVE_FORWARD},
    {SEAT_DRIVER, "backward", ACT_DRIVE, 0, DRIVE_BACKWARD},
    {SEAT_DRIVER, "left", ACT_DRIVE, 0, DRIVE_LEFT},
    {SEAT_DRIVER, "right", ACT_DRIVE, 0, DRIVE_RIGHT},
    {SEAT_DRIVER, "brake", ACT_DRIVE, 0, DRIVE_BRAKE},
    {SEAT_DRIVER, "gear_up", ACT_GEAR, CH_GEAR, 1},
    {SEAT_DRIVER, "gear_down", ACT_GEAR, CH_GEAR, -1},
    {SEAT_DRIVER, "auto_gearbox", ACT_SHIFT, 0, 0},
    {SEAT_GUNNER, "fire", ACT_HOLD, CH_MAIN_TRIGGER, 0},
    {SEAT_GUNNER, "coax_fire", ACT_HOLD, CH_COAX_TRIGGER, 0},
    {SEAT_GUNNER, "aim_x", ACT_AIM, CH_GUNNER_TRAVERSE, 0},
    {SEAT_GUNNER, "aim_y", ACT_AIM, CH_GUNNER_ELEVATION, 0},
    {SEAT_GUNNER, "turret_left", ACT_RATE, CH_GUNNER_TRAVERSE, -0.6f},
    {SEAT_GUNNER, "turret_right", ACT_RATE, CH_GUNNER_TRAVERSE, 0.6f},
    {SEAT_GUNNER, "gun_up", ACT_RATE, CH_GUNNER_ELEVATION, -0.15f},
    {SEAT_GUNNER, "gun_down", ACT_RATE, CH_GUNNER_ELEVATION, 0.15f},
    {SEAT_GUNNER, "zoom_in", ACT_ZOOM, CH_GUNNER_ZOOM, 1},
    {SEAT_GUNNER, "zoom_out", ACT_ZOOM, CH_GUNNER_ZOOM, -1},
    {SEAT_GUNNER, "ammo_ap", ACT_MODE, CH_WEAPON_MODE, 0},
    {SEAT_GUNNER, "ammo_he", ACT_MODE, CH_WEAPON_MODE, 1},
    {SEAT_GUNNER, "ammo_heat", ACT_MODE, CH_WEAPON_MODE, 2},
    {SEAT_GUNNER, "ammo_atgm", ACT_MODE, CH_WEAPON_MODE, 3},
    {SEAT_GUNNER, "coax", ACT_MODE, CH_WEAPON_MODE, 4},
    {SEAT_GUNNER, "range_find", ACT_PRESS, CH_RANGE_FIND, 0},
    {SEAT_GUNNER, "fire_control", ACT_TOGGLE, CH_FIRE_CONTROL, 0},
    {SEAT_COMMANDER, "aim_x", ACT_AIM, CH_COMMANDER_TRAVERSE, 0},
    {SEAT_COMMANDER, "aim_y", ACT_AIM, CH_COMMANDER_ELEVATION, 0},
    {SEAT_COMMANDER, "sight_left", ACT_RATE, CH_COMMANDER_TRAVERSE, -0.6f},
    {SEAT_COMMANDER, "sight_right", ACT_RATE, CH_COMMANDER_TRAVERSE, 0.6f},
    {SEAT_COMMANDER, "sight_up", ACT_RATE, CH_COMMANDER_ELEVATION, -0.15f},
    {SEAT_COMMANDER, "sight_down", ACT_RATE, CH_COMMANDER_ELEVATION, 0.15f},
    {SEAT_COMMANDER, "zoom_in", ACT_ZOOM, CH_COMMANDER_ZOOM, 1},
    {SEAT_COMMANDER, "zoom_out", ACT_ZOOM, CH_COMMANDER_ZOOM, -1},
    {SEAT_COMMANDER, "commander_control", ACT_TOGGLE, CH_COMMANDER_CONTROL, 0},
    {SEAT_COMMANDER, "guns_to_sight", ACT_PRESS, CH_GUNS_TO_COMMANDER, 0},
    {SEAT_AAMG, "fire", ACT_HOLD, CH_STATION2_TRIGGER, 0},
    {SEAT_AAMG, "aim_x", ACT_AIM, CH_MG_TRAVERSE, 0},
    {SEAT_AAMG, "aim_y", ACT_AIM, CH_MG_ELEVATION, 0},
    {SEAT_AAMG, "mg_left", ACT_RATE, CH_MG_TRAVERSE, -0.8f},
    {SEAT_AAMG, "mg_right", ACT_RATE, CH_MG_TRAVERSE, 0.8f},
    {SEAT_AAMG, "mg_up", ACT_RATE, CH_MG_ELEVATION, -0.3f},
    {SEAT_AAMG, "mg_down", ACT_RATE, CH_MG_ELEVATION, 0.3f},
};
// clang-format on
constexpr size_t ACTION_COUNT = std::size(ACTIONS);

// The group's base name of a binding: the text before the first suffix it holds, tried in the
// profile reader's order; the whole name when it holds none.
std::string BaseName(const std::string& name) {
  for (const char* suffix : {"_stop_1", "_stop_0", "_1", "_0"}) {
    const size_t at = name.find(suffix);
    if (at != std::string::npos) return name.substr(0, at);
  }
  return name;
}

t_unit_value Bool(bool on) {
  t_unit_value v;
  v.set_bool(on);
  return v;
}

t_unit_value Float(float f) {
  t_unit_value v;
  v.set_float(f);
  return v;
}

t_unit_value Int(int32_t i) {
  t_unit_value v;
  v.set_int(i);
  return v;
}

// The modifier flag a key sets while it is held, 0 for other keys.
uint32_t ModifierOf(uint32_t code) {
  switch (code) {
    case 0x10: return KEYBIND_LSHIFT | KEYBIND_RSHIFT;  // VK_SHIFT
    case 0x11: return KEYBIND_LCTRL | KEYBIND_RCTRL;    // VK_CONTROL
    case 0x12: return KEYBIND_LALT | KEYBIND_RALT;      // VK_MENU
    default: return 0;
  }
}

constexpr uint32_t MODIFIER_MASK =
    KEYBIND_LCTRL | KEYBIND_RCTRL | KEYBIND_LSHIFT | KEYBIND_RSHIFT | KEYBIND_LALT | KEYBIND_RALT;

}  // namespace

uint32_t SeatFromName(const std::string& name) {
  if (name == "gunner") return PLAYER_GUNNER;
  if (name == "commander") return PLAYER_COMMANDER;
  if (name == "aamg") return PLAYER_AAMG;
  return PLAYER_DRIVER;
}

uint32_t SeatText(uint32_t seat) {
  switch (seat) {
    case PLAYER_GUNNER: return TEXT_GUNNER;
    case PLAYER_COMMANDER: return TEXT_COMMANDER;
    case PLAYER_AAMG: return TEXT_AAMG;
    default: return TEXT_DRIVER;
  }
}

bool SeatSendsChannel(uint32_t seat, int32_t channel) {
  for (const t_player_action& row : ACTIONS)
    if ((row.seat == seat || row.seat == SEAT_COMMON) && row.channel == channel && row.kind != ACT_SEAT &&
        row.kind != ACT_CHASE && row.kind != ACT_DRIVE)
      return true;
  switch (seat) {
    case PLAYER_DRIVER:
      for (int32_t c : {CH_USER_DRIVER, CH_AUTO_GEARBOX, CH_GEAR, CH_BRAKE, CH_THROTTLE, CH_LEFT_DRIVE, CH_RIGHT_DRIVE})
        if (c == channel) return true;
      return false;
    case PLAYER_GUNNER:
      for (int32_t c : {CH_USER_GUNNER, CH_FIRE_CONTROL, CH_MAIN_TRIGGER, CH_COAX_TRIGGER})
        if (c == channel) return true;
      return false;
    case PLAYER_COMMANDER: return channel == CH_USER_COMMANDER;
    case PLAYER_AAMG: return channel == CH_STATION2_TRIGGER;
    default: return false;
  }
}

float t_player_bindings::zoom() const {
  return static_cast<float>(1u << (m_seat < SEAT_COUNT ? m_zoom_steps[m_seat] : 0u));
}

const t_player_action* t_player_bindings::Find(uint32_t seat, const std::string& base) {
  for (const t_player_action& row : ACTIONS)
    if (row.seat == seat && base == row.name) return &row;
  return nullptr;
}

bool t_player_bindings::ModifiersMatch(const t_key_binding& b) const {
  const uint32_t mask = b.mask & MODIFIER_MASK;
  // A binding asks for a modifier group (Ctrl, Shift, Alt) when its mask holds one of the
  // group's two flags; either key of the group answers.
  for (uint32_t group : {KEYBIND_LCTRL | KEYBIND_RCTRL, KEYBIND_LSHIFT | KEYBIND_RSHIFT, KEYBIND_LALT | KEYBIND_RALT}) {
    if (!(mask & group)) continue;
    const bool wanted = (b.flags & group) != 0, held = (m_modifiers & group) != 0;
    if (wanted != held) return false;
  }
  return true;
}

void t_player_bindings::take_seat(uint32_t seat, t_player_unit& unit) {
  if (seat < PLAYER_DRIVER || seat > PLAYER_AAMG) return;
  if (seat != m_seat) {
    Leave(unit);
    m_seat = seat;
    Enter(unit);
  }
  m_notice = SeatText(seat);
  ++m_notice_count;
}

// The seat's held actions end and its place goes back to the crew.
void t_player_bindings::Leave(t_player_unit& unit) {
  m_rates.assign(ACTION_COUNT, 0.0f);
  switch (m_seat) {
    case PLAYER_DRIVER:
      m_drive = 0;
      m_starting = false;
      unit.command(CH_USER_DRIVER, Bool(false));
      break;
    case PLAYER_GUNNER:
      unit.command(CH_MAIN_TRIGGER, Bool(false));
      unit.command(CH_COAX_TRIGGER, Bool(false));
      unit.command(CH_USER_GUNNER, Bool(false));
      break;
    case PLAYER_COMMANDER: unit.command(CH_USER_COMMANDER, Bool(false)); break;
    case PLAYER_AAMG: unit.command(CH_STATION2_TRIGGER, Bool(false)); break;
    default: break;
  }
}

// The player takes the seat's place from the crew: the driver starts the engine (the starter held
// until it runs) and drives with the automatic gearbox, the gunner has the fire control on and
// his triggers let go.
void t_player_bindings::Enter(t_player_unit& unit) {
  if (m_toggled.size() != ACTION_COUNT) m_toggled.assign(ACTION_COUNT, 0);
  auto set_toggle = [&](int32_t channel, bool on) {
    for (size_t i = 0; i < ACTION_COUNT; ++i)
      if (ACTIONS[i].kind == ACT_TOGGLE && ACTIONS[i].channel == channel) m_toggled[i] = on ? 1 : 0;
    unit.command(channel, Bool(on));
  };
  switch (m_seat) {
    case PLAYER_DRIVER:
      unit.command(CH_USER_DRIVER, Bool(true));
      // The chassis's gearbox would refuse the driver's gear requests while it is automatic:
      // the driver changes gears himself (tick), or with the gear keys.
      unit.command(CH_AUTO_GEARBOX, Bool(false));
      m_auto_shift = true;
      m_shift_clock = 0.0f;
      m_starting = true;
      m_parked = true;
      Drive(unit);
      break;
    case PLAYER_GUNNER:
      unit.command(CH_USER_GUNNER, Bool(true));
      set_toggle(CH_FIRE_CONTROL, true);
      // The triggers are the player's hands now, whatever the crew held.
      unit.command(CH_MAIN_TRIGGER, Bool(false));
      unit.command(CH_COAX_TRIGGER, Bool(false));
      break;
    case PLAYER_COMMANDER: unit.command(CH_USER_COMMANDER, Bool(true)); break;
    default: break;
  }
}

bool t_player_bindings::key(uint32_t code, bool pressed, t_player_unit& unit) {
  if (const uint32_t modifier = ModifierOf(code)) {
    if (pressed)
      m_modifiers |= modifier;
    else
      m_modifiers &= ~modifier;
  }
  if (m_toggled.size() != ACTION_COUNT) m_toggled.assign(ACTION_COUNT, 0);
  if (m_rates.size() != ACTION_COUNT) m_rates.assign(ACTION_COUNT, 0.0f);
  bool taken = false;
  // The seat's own list first, then the common keys. A seat change ends the walk: the rest of
  // the lists belong to the seat left.
  const uint32_t seat = m_seat;
  for (uint32_t list : {seat, static_cast<uint32_t>(SEAT_COMMON)}) {
    if (list >= SEAT_COUNT) continue;
    for (const t_key_group& group : m_controls.seats[list]) {
      for (const t_key_binding& b : group) {
        if (b.kind != BIND_KEY || b.key != code) continue;
        const t_player_action* a = Find(list, BaseName(b.name));
        if (!a) continue;
        const bool on_release = (b.flags & KEYBIND_KEYUP) != 0;
        bool act = false, on = pressed;
        if (a->kind == ACT_HOLD || a->kind == ACT_DRIVE || a->kind == ACT_RATE) {
          // A held action starts with its modifiers and ends whatever is held then.
          act = !pressed || ModifiersMatch(b);
        } else {
          act = pressed != on_release && ModifiersMatch(b);
          on = true;
        }
        if (!act) continue;
        taken = true;
        if (Act(*a, on, unit)) return true;
      }
    }
  }
  return taken;
}

// Returns true when the action changed the seat.
bool t_player_bindings::Act(const t_player_action& a, bool on, t_player_unit& unit) {
  const size_t row = static_cast<size_t>(&a - ACTIONS);
  switch (a.kind) {
    case ACT_SEAT: {
      if (m_seat_locked) return false;
      // A seat taken by its key is seen through its own sight.
      m_chase = false;
      const uint32_t before = m_seat;
      take_seat(static_cast<uint32_t>(a.value), unit);
      return m_seat != before;
    }
    case ACT_HOLD: unit.command(a.channel, Bool(on)); break;
    case ACT_TOGGLE:
      m_toggled[row] = m_toggled[row] ? 0 : 1;
      unit.command(a.channel, Bool(m_toggled[row] != 0));
      break;
    case ACT_PRESS: unit.command(a.channel, Bool(true)); break;
    case ACT_DRIVE: {
      const uint32_t bit = static_cast<uint32_t>(a.value);
      const uint32_t before = m_drive;
      m_drive = on ? (m_drive | bit) : (m_drive & ~bit);
      if (m_drive != before) Drive(unit);
      break;
    }
    case ACT_GEAR: {
      // A gear key takes the gears into the driver's hands until the gear-change key gives them
      // back (the engaged gear is read as it is: the chassis's gearbox is not automatic here).
      m_auto_shift = false;
      const int32_t gear = unit.query(CH_GEAR).as_int() + static_cast<int32_t>(a.value);
      unit.command(CH_GEAR, Int(std::max(gear, 0)));
      break;
    }
    case ACT_SHIFT:
      m_auto_shift = !m_auto_shift;
      m_shift_clock = 0.0f;
      break;
    case ACT_RATE: m_rates[row] = on ? a.value : 0.0f; break;
    case ACT_AIM: break;  // axes only
    case ACT_ZOOM: {
      uint32_t& steps = m_zoom_steps[m_seat < SEAT_COUNT ? m_seat : 0];
      if (a.value > 0 && steps < ZOOM_STEPS_MAX) ++steps;
      if (a.value < 0 && steps > 0) --steps;
      unit.command(a.channel, Float(a.value));
      break;
    }
    case ACT_MODE: unit.command(a.channel, Int(static_cast<int32_t>(a.value))); break;
    case ACT_ENGINE:
      if (unit.query(CH_ENGINE).as_bool()) {
        m_starting = false;
        unit.command(CH_ENGINE, Bool(false));
      } else {
        m_starting = true;
      }
      break;
    case ACT_CHASE: m_chase = !m_chase; break;
  }
  return false;
}

// The driver's levers from the keys held: forward or backward in first or reverse gear at full
// throttle, a turn slows the inner track, a turn alone pivots on the spot; nothing held lets the
// vehicle roll out in its gear, the brake stops it (as it holds it from the seat's taking until
// the first driving key).
void t_player_bindings::Drive(t_player_unit& unit) {
  const int32_t ahead = ((m_drive & DRIVE_FORWARD) ? 1 : 0) - ((m_drive & DRIVE_BACKWARD) ? 1 : 0);
  const int32_t turn = ((m_drive & DRIVE_RIGHT) ? 1 : 0) - ((m_drive & DRIVE_LEFT) ? 1 : 0);
  // A driver who has not driven yet keeps the vehicle braked where he found it.
  if (m_drive & ~DRIVE_BRAKE) m_parked = false;
  const bool brake = (m_drive & DRIVE_BRAKE) != 0 || m_parked;
  if (brake || (ahead == 0 && turn == 0)) {
    unit.command(CH_THROTTLE, Float(0.0f));
    unit.command(CH_BRAKE, Float(brake ? 1.0f : 0.0f));
    unit.command(CH_LEFT_DRIVE, Float(1.0f));
    unit.command(CH_RIGHT_DRIVE, Float(1.0f));
    return;
  }
  float left = 1.0f, right = 1.0f;
  if (ahead == 0) {
    left = static_cast<float>(turn);
    right = static_cast<float>(-turn);
  } else if (turn > 0) {
    right = TURN_LEVER;
  } else if (turn < 0) {
    left = TURN_LEVER;
  }
  // Ahead keeps a forward gear that is engaged (a turn key does not drop it to first); from
  // reverse, neutral or standing it starts in first.
  const int32_t engaged = unit.query(CH_GEAR).as_int();
  const bool standing = std::fabs(unit.query(CH_FORWARD_SPEED).as_float()) < START_SPEED;
  int32_t gear = ahead < 0 ? GEAR_REVERSE : GEAR_FIRST;
  if (ahead > 0 && engaged >= GEAR_FIRST && !standing) gear = engaged;
  unit.command(CH_GEAR, Int(gear));
  unit.command(CH_BRAKE, Float(0.0f));
  unit.command(CH_THROTTLE, Float(1.0f));
  unit.command(CH_LEFT_DRIVE, Float(left));
  unit.command(CH_RIGHT_DRIVE, Float(right));
}

// The driver's gear change of this tick, if one is due: up while the engine turns fast in a
// forward gear below the top one, down while it labours above first gear.
void t_player_bindings::Shift(float dt, t_player_unit& unit) {
  m_shift_clock += dt;
  if (m_shift_clock < SHIFT_SECONDS || !unit.query(CH_ENGINE).as_bool()) return;
  const int32_t gear = unit.query(CH_GEAR).as_int();
  const float rotation = unit.query(CH_ENGINE_SPEED).as_float();
  int32_t next = gear;
  if (gear >= GEAR_FIRST && gear < unit.query(CH_TOP_GEAR).as_int() && rotation >= SHIFT_UP_ROTATION) next = gear + 1;
  if (gear > GEAR_FIRST && rotation < SHIFT_DOWN_ROTATION) next = gear - 1;
  if (next == gear) return;
  unit.command(CH_GEAR, Int(next));
  m_shift_clock = 0.0f;
}

void t_player_bindings::axis(uint32_t axis, float motion, t_player_unit& unit) {
  if (m_seat >= SEAT_COUNT || motion == 0.0f) return;
  for (const t_key_group& group : m_controls.seats[m_seat])
    for (const t_key_binding& b : group) {
      if (b.kind == BIND_KEY || b.key != axis) continue;
      const t_player_action* a = Find(m_seat, BaseName(b.name));
      if (a && a->kind == ACT_AIM) unit.command(a->channel, Float(motion * b.sensitivity));
    }
}

void t_player_bindings::tick(float dt, t_player_unit& unit) {
  if (m_rates.size() == ACTION_COUNT)
    for (size_t i = 0; i < ACTION_COUNT; ++i)
      if (m_rates[i] != 0.0f) unit.command(ACTIONS[i].channel, Float(m_rates[i] * dt));
  const bool moving = m_seat == PLAYER_DRIVER && (m_drive & ~DRIVE_BRAKE) != 0;
  const bool ahead = moving && (m_drive & (DRIVE_FORWARD | DRIVE_BACKWARD | DRIVE_BRAKE)) == DRIVE_FORWARD;
  if (ahead && m_auto_shift) Shift(dt, unit);
  if (!m_starting && !moving) return;
  if (unit.query(CH_ENGINE).as_bool()) {
    m_starting = false;
    return;
  }
  unit.command(CH_ENGINE, Bool(true));
}

}  // namespace outside
