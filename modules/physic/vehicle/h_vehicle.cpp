// The vehicle base: construction, links, message handlers and the unit-interface answers that
// every vehicle shares. The model binding, zones and seats are in h_vehicle_model.cpp.
#include "h_vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "byte_order.h"
#include "i_audioman.h"
#include "i_buildingseff.h"
#include "i_camera.h"
#include "i_coldet.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_explgen.h"
#include "i_generprior.h"
#include "i_headlighteff.h"
#include "i_landman.h"
#include "i_matman.h"
#include "i_meshtech.h"
#include "i_message.h"
#include "i_modelseff.h"
#include "i_objman.h"
#include "i_partphys.h"
#include "i_physprior.h"
#include "i_pileff.h"
#include "i_raineff.h"
#include "i_random.h"
#include "i_sighteff.h"
#include "i_sights.h"
#include "i_tactics.h"
#include "i_texman.h"
#include "i_trackeff.h"
#include "t_field_list.h"
#include "t_state_buffer.h"
#include "unit_messages.h"

namespace {

// The group a vehicle created without stored data joins.
constexpr const char* GROUP_TECH = "tech";

// Entries 0..26 of the second factor table after its reset; 27..29 stay 1.0.
constexpr float SECOND_FACTORS[27] = {1,    2,  3,  1004, 1005, 6,  7,  8,    9,    10,   11,   12,   13, 14,
                                      1015, 16, 17, 18,   19,   20, 21, 1022, 1026, 1023, 1024, 1025, 26};

// Bits of the switch word that get_switch and set_switch indexes 0..3 select.
constexpr uint32_t SWITCH_BITS[4] = {1, 2, 4, 4};

}  // namespace

// Order matters here: the tables get their defaults first, the links are registered with default
// names, and only then may a creation record replace those names. The chassis constructor
// continues from where the reader stops.
h_vehicle::h_vehicle(t_create_ctx* ctx, const std::string& full_name)
    : h_unit(ctx ? ctx->objman : nullptr, full_name, OF_CACHED) {
  for (t_aim& aim : m_aims) aim.reset();
  m_engine.reset();
  reset_factor_table(&m_setup);
  reset_factor_table(&m_factors2);
  // This has to follow the reset of m_factors2, which would otherwise wipe the 27 values out
  // again.
  std::copy(std::begin(SECOND_FACTORS), std::end(SECOND_FACTORS), m_factors2.factors);
  // The template is an array of raw 32-bit words, so floats go in by their bit pattern. Word 4 is
  // the radius min_radius() reports and word 7 starts at pi/2; a part table applied later replaces
  // both.
  m_status_template[4] = FloatBits(1.0f);
  m_status_template[7] = FloatBits(1.5707964f);

  // The links, each with its target's default name: the one list of the 28, which MSG_SAVE
  // writes and a creation record's names replace, in this order.
  const t_link links[] = {
      Link("i_landman:landman", &m_landman, LF_CRITICAL),
      Link("i_meshtech:meshtech", &m_meshtech, LF_CRITICAL),
      Link("i_camera:camera", &m_camera, LF_CRITICAL),
      Link("i_physprior:physprior", &m_physprior, LF_CRITICAL),
      Link("i_matman:matman", &m_matman, LF_CRITICAL),
      Link("i_modelseff:modelseff", &m_modelseff, LF_CRITICAL),
      Link("i_shellphys:shellphys", &m_shellphys, LF_CRITICAL),
      Link("i_weapons:weapons", &m_weapons, LF_CRITICAL),
      Link("i_explgen:explgen", &m_explgen, LF_CRITICAL),
      Link("i_random:random", &m_random, LF_CRITICAL),
      Link("i_pileff:pileff", &m_pileff, LF_CRITICAL),
      Link("i_coldet:coldet", &m_coldet, LF_CRITICAL),
      Link("i_crossman:crossman", &m_crossman, LF_CRITICAL),
      Link("i_texman:texman", &m_texman, LF_CRITICAL),
      Link("i_env:env", &m_env, LF_CRITICAL),
      Link("i_audioman:audioman", &m_audioman, 0),
      Link("i_buildingseff:buildingseff", &m_buildingseff, LF_CRITICAL),
      Link("i_partphys:partphys", &m_partphys, LF_CRITICAL),
      Link("i_sighteff:sighteff", &m_sighteff, LF_CRITICAL),
      Link("i_sights:sights", &m_sights, LF_CRITICAL),
      Link("i_raineff:raineff", &m_raineff, 0),
      Link("i_headlighteff:headlighteff", &m_headlighteff, LF_CRITICAL),
      Link("i_trackeff:trackeff", &m_trackeff, 0),
      Link("i_tactics:tactics", &m_tactics, 0),
      Link("i_cpeff:cpeff", &m_cpeff, 0),
      Link("i_statistic:statistic", &m_statistic, 0),
      Link("i_message:message", &m_message, 0),
      Link("i_generprior:generprior", &m_generprior, 0),
  };
  // The record loop below indexes the registered links up to LINK_COUNT, so the list and the
  // constant must change together.
  static_assert(std::size(links) == LINK_COUNT);
  AddLinks(links, std::size(links));

  // With a creation record: the link names, which the chassis's parameters follow.
  if (ctx && ctx->reader) {
    // Set as soon as a record exists, even if reading a link name fails further down.
    m_params_read = true;
    m_reader = ctx->reader;
    uint32_t stored = 0;
    if (m_reader->read_u32(stored, "link count")) {
      // A stored count of 20 replaces links 0..19 and leaves 20..27 on their default names; the
      // upper limit keeps the index inside the registered links.
      const uint32_t count = std::min<uint32_t>(stored, LINK_COUNT);
      for (uint32_t i = 0; i < count; ++i)
        if (!m_reader->read_string(GetLinks()[i].target, t_bin_reader::NO_LIMIT, "link name")) break;
    }
  } else if (m_owner) {
    // Only a vehicle created without a record is put into the group here, and only when it has an
    // owner.
    m_owner->AddToGroup(this, GROUP_TECH);
  }

  static const t_handler_entry table[] = {
      {MSG_GET_PRIORITY, Handler(&h_vehicle::OnGetPriority), 0},
      {MSG_LINK, Handler(&h_vehicle::OnLink), 0},
      {MSG_ENABLE, Handler(&h_vehicle::OnEnable), 0},
      {MSG_PACK_STATE, Handler(&h_vehicle::OnPackState), 0},
      {MSG_UNPACK_STATE, Handler(&h_vehicle::OnUnpackState), 0},
  };
  AddHandlers(table, std::size(table));
}

// The link members are raw pointers, so destroying a vehicle leaves the linked services alone.
h_vehicle::~h_vehicle() = default;

// Works once: it uses the reader the constructor kept, not the argument, and a second call returns
// false. It runs inside the chassis constructor, so a DescribeFields in a type derived from that
// chassis is not reached.
bool h_vehicle::load_parameters(t_create_ctx*) {
  if (!m_reader) return false;
  t_field_list fields;
  DescribeFields(fields);
  fields.read_fields(*m_reader);
  m_reader = nullptr;  // the caller's reader does not outlive the construction
  return true;
}

// The order must mirror write_stations exactly. On a failed read the stations already done keep
// their new values and the later ones stay as they were.
void h_vehicle::read_stations(t_bin_reader& in) {
  for (t_weapon_station& station : m_stations) {
    if (!in.read_string(station.weapon_name, t_bin_reader::NO_LIMIT, "weapon name")) return;
    for (t_ammo_slot& slot : station.slots) {
      uint32_t entry_word = 0;
      in.read_i32(slot.kind, "ammunition kind");
      in.read_u32(entry_word, "ammunition entry");
      in.read_i32(slot.count, "ammunition count");
      // One test covers the three reads above, so the kind or count of the failing slot may
      // already have changed.
      if (!in.ok()) return;
      // Any earlier binding belongs to the old kind; the slot has no table entry until
      // bind_weapon_stations runs.
      slot.entry = nullptr;
    }
  }
}

// Each station is a name followed by five slots of three words, 15 words in all. Changing this
// layout means changing read_stations too.
void h_vehicle::write_stations(t_bin_writer& out) {
  for (const t_weapon_station& station : m_stations) {
    out.write_string(station.weapon_name);
    for (const t_ammo_slot& slot : station.slots) {
      out.write_i32(slot.kind);
      out.write_u32(0);
      out.write_i32(slot.count);
    }
  }
}

// ---- message handlers ----

int32_t h_vehicle::OnGetPriority(t_msg* msg) { return answer_priority(msg, m_priority); }

// The scheduler link is not critical, so it may be null; the vehicle is then simply not registered
// by name.
int32_t h_vehicle::OnLink(t_msg*) {
  if (m_generprior) {
    const std::string& name = GetName();
    m_generprior->add(&name, 0);
  }
  return 0;
}

int32_t h_vehicle::OnEnable(t_msg*) {
  load_model();
  return 0;
}

// A message that carries no state buffer is ignored. write_state is virtual, so a chassis with its
// own record format is served by this same handler.
int32_t h_vehicle::OnPackState(t_msg* msg) {
  if (t_state_buffer* buffer = t_state_buffer::from_msg(msg)) write_state(buffer);
  return 0;
}

int32_t h_vehicle::OnUnpackState(t_msg* msg) {
  if (t_state_buffer* buffer = t_state_buffer::from_msg(msg)) read_state(buffer);
  return 0;
}

// ---- unit interface ----

int32_t h_vehicle::get_part_node_info(int32_t index, t_node_box* out) {
  // The caller should stay below the count describe_body reported; an index past the list
  // answers 1 and writes nothing rather than reading past it.
  if (index < 0 || static_cast<size_t>(index) >= m_collision_nodes.size() || !out || !m_meshtech) return 1;
  return m_meshtech->get_node_world(m_model_instance, m_collision_nodes[static_cast<size_t>(index)], out, 0);
}

// The count reported is that of the boxes, not of the module records. Passing it on as the limit
// keeps get_module_records from writing past the box array, and boxes of modules without a node
// keep their former contents.
t_node_box* h_vehicle::refresh_modules(int32_t* count) {
  int32_t n = static_cast<int32_t>(m_module_boxes.size());
  if (count) *count = n;
  get_module_records(m_module_boxes.data(), &n);
  m_modules_refresh = 0;
  return m_module_boxes.data();
}

// The selection changes only when the sight exists; a failed request leaves the previous one in
// force.
t_sight_record* h_vehicle::select_node(int32_t kind, int32_t index) {
  t_sight_record* sight = get_named_node(kind, index);
  if (sight) {
    m_selected_sight_kind = kind;
    m_selected_sight_index = index;
  }
  return sight;
}

t_sight_record* h_vehicle::get_named_node(int32_t kind, int32_t index) {
  if (kind < 1 || kind > SIGHT_KINDS || index < 0) return nullptr;
  // Kinds count from 1 and indexes from 0: kind 1 is list 0 and kind 4 is list 3.
  std::vector<t_sight_record>& sights = m_sights_of[static_cast<size_t>(kind - 1)];
  if (static_cast<size_t>(index) >= sights.size()) return nullptr;
  t_sight_record& sight = sights[static_cast<size_t>(index)];
  if (sight.node == 0) return nullptr;
  // A successful lookup also clears this word, so calling get_named_node is not a pure query.
  sight.restore = 0;
  return &sight;
}

t_weapon_station* h_vehicle::get_equipment(int32_t index) {
  if (index < 0 || index >= STATION_COUNT) return nullptr;
  return &m_stations[static_cast<size_t>(index)];
}

// Passing -1 only asks. The answer is the side before the call: with side 1, side(2) returns 1 and
// a following side(-1) returns 2.
int32_t h_vehicle::side(int32_t value) {
  const int32_t old = m_side;
  if (value != -1) m_side = value;
  return old;
}

// A non-zero keep only asks. With keep 0 a null object is stored too, which removes the
// controller; the former one is returned either way.
h_object* h_vehicle::controller(int32_t keep, h_object* object) {
  h_object* old = m_controller;
  if (keep == 0) m_controller = object;
  return old;
}

float h_vehicle::add_fire_activity(float x) {
  // A modulation of zero, below zero or not a number would make the level NaN or infinite for
  // good (0/0 never decays); the level then stays as it is.
  if (m_fire_modulation > 0.0f && std::isfinite(m_fire_modulation)) {
    // With a level of 1, x of 6 and a modulation of 2 the new level is 1 + 6 / 2 = 4.
    const float level = m_fire_activity + x / m_fire_modulation;
    // Catches an x that is not finite and a quotient that overflows because the modulation is
    // tiny.
    if (std::isfinite(level)) m_fire_activity = level;
  }
  return m_fire_activity;
}

int32_t h_vehicle::get_module_records(t_node_box* out, int32_t* count) {
  if (!count) return 0;
  // With 37 records a count of 10 gives 10, 50 gives 37 and -3 gives 0.
  const int32_t n = std::max(0, std::min(*count, static_cast<int32_t>(m_modules.size())));
  // The number is still returned when nothing could be written, so it does not prove that out was
  // filled.
  if (!out || !m_meshtech) return n;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t node = m_modules[static_cast<size_t>(i)].node;
    if (node != 0) m_meshtech->get_node_world(m_model_instance, node, &out[i], 0);
  }
  return n;
}

int32_t h_vehicle::get_module_position(int32_t index, t_vec3* out) {
  // has_module is virtual, while the index is used on m_modules below: an override must not accept
  // an index beyond that list.
  if (!has_module(index) || !out || !m_meshtech) return 1;
  t_node_box box;
  // The local box keeps *out untouched when the service fails.
  if (m_meshtech->get_node_world(m_model_instance, m_modules[static_cast<size_t>(index)].node, &box, 0) != 0) return 1;
  *out = box.position;
  return 0;
}

// Storing node 0 makes has_module answer false for this module from then on.
void h_vehicle::set_module_node(int32_t index, const uint32_t* node) {
  if (index < 0 || static_cast<size_t>(index) >= m_modules.size() || !node) return;
  m_modules[static_cast<size_t>(index)].node = *node;
}

bool h_vehicle::has_module(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < m_modules.size() && m_modules[static_cast<size_t>(index)].node != 0;
}

// A null offset means zero, not the previous offset, and a null unit leaves nobody to follow. The
// follow state restarts in both cases.
int32_t h_vehicle::set_follow(h_unit* unit, const t_vec3* offset) {
  m_follow = unit;
  m_follow_offset = offset ? *offset : t_vec3(0, 0, 0);
  m_follow_state = 0;
  return 0;
}

t_seat* h_vehicle::get_seats(int32_t* count) {
  if (count) *count = static_cast<int32_t>(m_seats.size());
  return m_seats.empty() ? nullptr : m_seats.data();
}

t_seat* h_vehicle::get_seat(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= m_seats.size()) return nullptr;
  t_seat& seat = m_seats[static_cast<size_t>(index)];
  if (seat.node == 0) return nullptr;
  if (m_meshtech) {
    t_node_box box;
    // The seat names its own model instance, which is used here instead of the vehicle's. If the
    // lookup fails, the seat is still returned with its last matrix.
    if (m_meshtech->get_node_world(seat.instance, seat.node, &box, 0) == 0) seat.matrix = box.matrix;
  }
  return &seat;
}

// While notification is not ready, only the latest flags are held; a second call replaces the
// first rather than adding to it.
int32_t h_vehicle::notify_crew(uint32_t flags) {
  if (m_notify_ready == 0) {
    m_pending_flags = flags;
    return 0;
  }
  if ((flags & 8u) != 0 && m_live_crew != 0) m_hatches_open = 1;
  // An occupant is told only when every bit of the seat's mask is present: mask 6 is met by flags
  // 7 but not by flags 2, and mask 0 is met by any flags.
  for (t_seat& seat : m_seats)
    if (seat.occupant && (flags & seat.mask) == seat.mask) seat.occupant->notify_crew(flags);
  m_pending_flags = 0;
  return 0;
}

// Passing -1 only reads, so that value cannot be stored through here. Unlike side(), the answer is
// the word after the change.
int32_t h_vehicle::StatusWord(uint32_t word, int32_t value) {
  if (value != -1) m_status.word[word] = static_cast<uint32_t>(value);
  return static_cast<int32_t>(m_status.word[word]);
}

// The arguments are kept for the camera, but the matrix handed out is the current one; nothing is
// recomputed in this call.
t_matrix* h_vehicle::get_view_matrix(t_matrix* out, uint32_t view_kind, uint32_t chase, float ahead, float height,
                                     float yaw_offset) {
  m_view_kind = view_kind;
  m_chase = chase;
  m_camera_ahead = ahead;
  m_camera_height = height;
  m_camera_yaw_offset = yaw_offset;
  if (out) *out = m_view_matrix;
  return out;
}

int32_t h_vehicle::contact_unit(h_unit* other, uint32_t flags) {
  m_contact_unit = other;
  m_contact_flags = flags;
  // Each new contact sets the full time again, whatever was left of the last one.
  m_contact_timer = 0.3f;
  return 0;
}

int32_t h_vehicle::set_collision_record(const t_colhit* record) {
  if (!record) return 0;
  m_collision_record = *record;
  // Must come after the copy, which brings in the caller's handler. One record is held at a time,
  // so a later one replaces it.
  m_collision_record.on_contact = &h_vehicle::on_contact;
  m_collision_pending = 1;
  return 0;
}

bool h_vehicle::is_user_controlled() { return m_env && m_env->test_user_unit(this) == 0; }

// Weighted choice: with weights 1, 3, 2 and r = 0.5 the target is 3, the running sums are 1 and 4,
// and zone 1 is picked. With no zones the answer is 0, which hit_zone_position turns into the
// vehicle's own position.
int32_t h_vehicle::pick_hit_zone(float r) {
  if (!(r >= 0.0f)) r = 0.0f;  // NaN counts as 0
  r = std::min(r, 1.0f);
  const float target = r * m_zone_total;
  float sum = 0;
  for (size_t i = 0; i < m_zones.size(); ++i) {
    sum += m_zones[i].weight;
    // The strict comparison keeps a zone of weight 0 from being picked here, even when r is 0.
    if (sum > target) return static_cast<int32_t>(i);
  }
  return 0;
}

int32_t h_vehicle::hit_zone_position(t_vec3* out, int32_t index) {
  if (!out) return 0;
  if (index < 0 || static_cast<size_t>(index) >= m_zones.size() || !m_meshtech) {
    *out = m_position;
    return 0;
  }
  t_matrix m;
  // The fourth row of the matrix holds the translation.
  m_meshtech->get_node_matrix(m_model_instance, m_zones[static_cast<size_t>(index)].node, &m, 0);
  *out = t_vec3(m._41, m._42, m._43);
  return 0;
}

bool h_vehicle::get_switch(int32_t index) {
  // An index outside 0..3 asks whether any switch bit at all is set, whereas set_switch ignores
  // such an index.
  const uint32_t mask = index >= 0 && index < 4 ? SWITCH_BITS[index] : 0xFFFFFFFFu;
  return (m_switches & mask) != 0;
}

// Indexes 2 and 3 share one bit, so switching 3 on or off also changes what get_switch(2) answers.
int32_t h_vehicle::set_switch(int32_t index, int32_t on) {
  if (index < 0 || index > 3) return 0;
  if (on != 0)
    m_switches |= SWITCH_BITS[index];
  else
    m_switches &= ~SWITCH_BITS[index];
  return 0;
}

// Without the service, or when a draw fails, the result is the lower bound b, so callers always
// get a value they can use.
float h_vehicle::random(float a, float b) {
  if (!m_random) return b;
  t_random_req req{0, nullptr, a, b, b};
  if (m_random->next(random_stream(), &req) != 0) return b;
  return req.value;
}

// Opened on first use under the object's name, then reused. A negative result from the service is
// not final: the next draw tries to open the stream again.
int32_t h_vehicle::random_stream() {
  if (m_random && m_random_stream < 0) {
    const std::string& name = GetName();
    m_random_stream = m_random->open_stream(&name, 0);
  }
  return m_random_stream;
}
