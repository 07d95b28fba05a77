// The soldier's construction, saved fields, links, messages and the plain answers of the unit
// interface.
#include "h_human.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "byte_order.h"
#include "h_prop_dialog.h"
#include "i_animeff.h"
#include "i_animstore.h"
#include "i_camera.h"
#include "i_coldet.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_flamegen.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "i_matman.h"
#include "i_meshman.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_random.h"
#include "i_shellphys.h"
#include "i_sights.h"
#include "i_statistic.h"
#include "i_tactics.h"
#include "i_weapons.h"
#include "messages.h"
#include "t_field_list.h"
#include "t_human_state.h"
#include "t_prop_item.h"
#include "t_state_buffer.h"
#include "vehicle/replication/t_peer_pose.h"
#include "vehicle/unit_messages.h"

namespace {

// The description record every soldier starts from; the leaf patches words 3 and 11.
struct t_description_defaults {
  uint32_t word[14];
  t_description_defaults() {
    // The speeds are divided in double and rounded once: 15 / 3.6 is 4.1666665 and 5 / 3.6 is
    // 1.3888888, where the float product with 1 / 3.6 lands one bit above each.
    const float fast = static_cast<float>(std::max(15.0 / 3.6, 5.0 / 3.6));
    const float slow = static_cast<float>(std::min(15.0 / 3.6, 5.0 / 3.6));
    // 25 degrees is about 0.436 rad, well inside the limits of zero and a quarter turn.
    const float angle = std::clamp(25.0f * MATH_DEG_TO_RAD, 0.0f, MATH_HALF_PI);
    const uint32_t w[14] = {1,
                            23,
                            1613,
                            8,
                            FloatBits(0.2f),
                            FloatBits(fast),
                            FloatBits(slow),
                            FloatBits(angle),
                            FloatBits(0.01f),
                            FloatBits(0.01f),
                            FloatBits(0.01f),
                            FloatBits(0.01f),
                            2,
                            1};
    std::copy(std::begin(w), std::end(w), word);
  }
};
const t_description_defaults DESCRIPTION;

constexpr float SETUP_BLOCK[30] = {5.0f,  2.0f,   -0.5f, 1000.0f, 30.0f, 6.0f,   1.0f,   3.0f, 10.0f,  20.0f,
                                   10.0f, 2.0f,   6.0f,  7.0f,    4.0f,  100.0f, 10.0f,  1.0f, 3.0f,   1.5f,
                                   20.0f, 100.0f, 1.0f,  10.0f,   10.0f, 10.0f,  100.0f, 1.0f, 999.0f, 999.0f};

}  // namespace

h_human::h_human(t_create_ctx* ctx, const t_human_leaf* leaf)
    : h_unit(ctx->objman, std::string(leaf->class_name) + ":" + ctx->instance, OF_CACHED), m_leaf(leaf) {
  std::copy(std::begin(DESCRIPTION.word), std::end(DESCRIPTION.word), m_description);
  // Each soldier gets its own copy of the block. get_setup_block hands out a writable pointer to
  // that copy, so a caller's change stays with this one soldier.
  std::copy(std::begin(SETUP_BLOCK), std::end(SETUP_BLOCK), m_setup_block);
  m_last_tick_vehicle = this;
  matrix_identity(&m_named_node.matrix);
  m_named_node.name = "human";
  // A slot's kind equals its index. The saved fields and the leaf values rely on these positions:
  // slot 0 holds the "ap" count and slot 2 the "hc" count.
  for (size_t i = 0; i < AMMO_SLOT_COUNT; ++i) m_station.slots[i].kind = static_cast<int32_t>(i);
  // The defaults must go in before the stream is read, since running them later would overwrite
  // the saved values.
  base_defaults();

  if (ctx->reader) {
    // The flag has to be set before setup() runs below, because setup() uses it to decide which
    // saved values the leaf may replace.
    m_from_stream = true;
    t_field_list fields;
    DescribeFields(fields);
    fields.read(*ctx->reader);
    // The stream fills only the saved parameters, while the body still holds the zero pose from
    // base_defaults, so the pose is copied across by hand.
    m_body.position = m_position;
    m_body.target_angles = m_angles;
  } else if (m_owner) {
    m_owner->AddToGroup(this, "tech");
    m_owner->AddToGroup(this, "humans");
  }

  // The list is built after the stream is read because the link names are themselves saved fields.
  // Links flagged 0 are optional, so their pointers need a null check before use, as OnLink does
  // for m_generprior.
  const t_link links[] = {
      Link(m_landman_name, &m_landman, LF_CRITICAL),
      Link(m_meshman_name, &m_meshman, LF_CRITICAL),
      Link(m_camera_name, &m_camera, LF_CRITICAL),
      Link(m_physprior_name, &m_physprior, LF_CRITICAL),
      Link(m_matman_name, &m_matman, LF_CRITICAL),
      Link(m_animeff_name, &m_animeff, LF_CRITICAL),
      Link(m_random_name, &m_random, LF_CRITICAL),
      Link(m_shellphys_name, &m_shellphys, LF_CRITICAL),
      Link(m_audioman_name, &m_audioman, 0),
      Link(m_weapons_name, &m_weapons, LF_CRITICAL),
      Link(m_crossman_name, &m_crossman, LF_CRITICAL),
      Link(m_animstore_name, &m_animstore, LF_CRITICAL),
      Link(m_sights_name, &m_sights, LF_CRITICAL),
      Link(m_env_name, &m_env, LF_CRITICAL),
      Link(m_flamegen_name, &m_flamegen, 0),
      Link(m_statistic_name, &m_statistic, 0),
      Link(m_tactics_name, &m_tactics, 0),
      Link(m_coldet_name, &m_coldet, LF_CRITICAL),
      Link(m_generprior_name, &m_generprior, 0),
  };
  static_assert(std::size(links) == LINK_COUNT);
  AddLinks(links, std::size(links));

  setup();

  // One table serves all soldiers: it is built on the first construction and holds only message
  // codes and member handlers, nothing that belongs to a single object.
  static const t_handler_entry table[] = {
      {MSG_EDIT, Handler(&h_human::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_human::OnDefaults), 0},
      {MSG_TICK, Handler(&h_human::OnTick), 0},
      {MSG_LINK, Handler(&h_human::OnLink), 0},
      {MSG_GET_PRIORITY, Handler(&h_human::OnGetPriority), 0},
      {MSG_GET_EDIT, Handler(&h_human::OnGetEdit), 0},
      {MSG_SET_EDIT, Handler(&h_human::OnSetEdit), 0},
      {MSG_ENABLE, Handler(&h_human::OnEnable), 0},
      {MSG_FORGET, Handler(&h_human::OnForget), 0},
      {MSG_PACK_STATE, Handler(&h_human::OnPackState), 0},
      {MSG_UNPACK_STATE, Handler(&h_human::OnUnpackState), 0},
  };
  AddHandlers(table, std::size(table));
}

h_human::~h_human() = default;

// The constructor reads a stream through this description, so a field added here also needs a
// value in base_defaults or setup() for soldiers made without a stream. Of the ammunition slots
// only 0 and 2 are saved.
void h_human::DescribeFields(t_field_list& f) {
  f.links({&m_landman_name, &m_meshman_name, &m_camera_name, &m_physprior_name, &m_matman_name, &m_animeff_name,
           &m_random_name, &m_shellphys_name, &m_audioman_name, &m_weapons_name, &m_crossman_name, &m_animstore_name,
           &m_sights_name, &m_env_name, &m_flamegen_name, &m_statistic_name, &m_tactics_name, &m_coldet_name,
           &m_generprior_name})
      .u32("Alive", m_alive)
      .str("Mesh name", m_mesh_name, 260)
      .i32("Priority", m_priority)
      .f32("Mesh scale", m_mesh_scale)
      .f32("Human coordinate x", m_position.x)
      .f32("Human coordinate y", m_position.y)
      .f32("Human coordinate z", m_position.z)
      .f32("Initial angle about x axis", m_angles.x)
      .f32("Initial angle about y axis", m_angles.y)
      .f32("Initial angle about z axis", m_angles.z)
      .str("Weapon", m_station.weapon_name, 260)
      .i32("Ammo ap", m_station.slots[0].count)
      .i32("Ammo hc", m_station.slots[2].count)
      .f32("Fire activity modulation", m_fire_modulation)
      .f32("Fire activity decay", m_fire_decay)
      .i32("Priority", m_priority);
}

// Both copies of the pose, the saved parameters and the body's own, are reset together. The weapon
// name and ammunition are not touched here; they come from setup() or the stream.
void h_human::base_defaults() {
  m_alive = 1;
  m_mesh_name = "off";
  m_position = {};
  m_angles = {};
  m_body.mass = 80.0f;
  m_body.inertia = {80.0f, 80.0f, 80.0f};
  m_side = 0;
  m_controller = nullptr;
  m_strength = 1.0f;
  m_mesh_scale = 1.0f;
  m_fire_modulation = 1.0f;
  m_fire_decay = 1.0f;
  m_body.position = {};
  m_body.target_angles = {};
  m_priority = 1000;
  m_needs_init = true;
}

void h_human::setup() {
  // The leaf: a soldier from a stream keeps its look and fire values; civilians keep their
  // weapon too.
  const t_human_leaf& leaf = *m_leaf;
  // Three cases follow from the two tests. A new soldier takes everything from the leaf. A soldier
  // from a stream keeps its mesh, scale and fire values but has its saved weapon and ammunition
  // replaced by the leaf's. A civilian from a stream keeps all of them.
  if (!m_from_stream) {
    m_mesh_name = leaf.mesh;
    m_mesh_scale = 1.0f;
    m_fire_modulation = leaf.fire_modulation;
    m_fire_decay = leaf.fire_decay;
  }
  if (!leaf.civilian || !m_from_stream) {
    m_station.weapon_name = leaf.weapon;
    m_station.slots[0].count = leaf.ammo_ap;
    m_station.slots[2].count = leaf.ammo_hc;
  }
  // These two words are patched in every case: they are not among the saved fields, so a soldier
  // from a stream would otherwise keep the shared defaults.
  m_description[3] = leaf.unit_kind;
  m_description[11] = FloatBits(leaf.description_word11);
}

// ---- messages ----

int32_t h_human::OnEdit(t_msg* msg) {
  t_prop_item items[] = {
      {PT_BOOL32, &m_alive, "Alive"},
      {PT_FLOAT, &m_position.x, "Human coordinate x"},
      {PT_FLOAT, &m_position.y, "Human coordinate y"},
      {PT_FLOAT, &m_position.z, "Human coordinate z"},
      {PT_FLOAT, &m_angles.x, "Initial angle about x axis"},
      {PT_FLOAT, &m_angles.y, "Initial angle about y axis"},
      {PT_FLOAT, &m_angles.z, "Initial angle about z axis"},
      {PT_STRING, &m_mesh_name, "Mesh name"},
      {PT_FLOAT, &m_mesh_scale, "Mesh scale"},
      {PT_INT, &m_priority, "Priority"},
      {PT_STRING, &m_station.weapon_name, "Weapon"},
      {PT_INT, &m_station.slots[0].count, "Ammo ap"},
      {PT_INT, &m_station.slots[2].count, "Ammo hc"},
      {PT_FLOAT, &m_fire_modulation, "Fire activity modulation"},
      {PT_FLOAT, &m_fire_decay, "Fire activity decay"},
      {PT_INT, &m_priority, "Priority"},
  };
  EditProperties(this, msg, items, std::size(items));
  // The dialog edits the saved parameters, not the body, so the start pose is copied over again
  // and the soldier is marked for a fresh initialisation.
  m_body.position = m_position;
  m_body.target_angles = m_angles;
  m_needs_init = true;
  return 0;
}

int32_t h_human::OnDefaults(t_msg*) {
  setup();
  return 0;
}

int32_t h_human::OnTick(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  // A tick message without its data is ignored and answers 0, the same value as a normal step.
  if (!data) return 0;
  return tick(data->GetFloat(0));
}

int32_t h_human::OnLink(t_msg*) {
  static const std::string group;  // the soldier's physics group: an empty name
  join_physics_group(this, m_physprior, group);
  // The body keeps its own pointers to these services, so they are handed over when the links are
  // made. Anything that changes m_landman or m_matman later must repeat this.
  m_body.landman = m_landman;
  m_body.matman = m_matman;
  m_body.position = m_position;
  m_body.target_angles = m_angles;
  m_needs_init = true;
  if (m_generprior) m_generprior->add(&GetName(), 0);
  return 0;
}

int32_t h_human::OnGetPriority(t_msg* msg) { return answer_priority(msg, m_priority); }

// The answer comes from the saved start parameters, y angle and position, and not from where the
// body has moved since.
int32_t h_human::OnGetEdit(t_msg* msg) { return answer_placement(msg, m_angles.y, m_position); }

int32_t h_human::OnSetEdit(t_msg* msg) { return take_placement(msg, &m_angles.y, &m_position); }

int32_t h_human::OnEnable(t_msg*) {
  load_model();
  return 0;
}

int32_t h_human::OnForget(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  // The test for a zero word matters: a null flame would equal an empty m_flames[0] and kill a
  // soldier who is not burning.
  if (!data || data->word[0] == 0) return 0;
  void* flame = data->Ptr<void>(0);
  if (flame == m_flames[0]) {
    // The end of the first flame brings death, while the end of the second only clears its slot.
    // The pointer is dropped before die() so that nothing called from there can reach a flame that
    // is gone.
    m_flames[0] = nullptr;
    die();
  } else if (flame == m_flames[1]) {
    m_flames[1] = nullptr;
  }
  return 0;
}

int32_t h_human::OnPackState(t_msg* msg) {
  t_state_buffer* buffer = t_state_buffer::from_msg(msg);
  // Nothing is written by a follower, or before the first initialisation has given the soldier a
  // state worth sending.
  if (!buffer || !IsRecording() || m_needs_init) return 0;
  t_human_state state;
  state.rotation = m_body.rotation;
  state.position = m_body.position;
  state.velocity = m_body.velocity;
  state.angular_velocity = m_body.angular_velocity;
  // A soldier with no animation has key -1, which travels as 0xffffffff. OnUnpackState casts it
  // back to -1 and its range test leaves it out.
  state.animation_key = static_cast<uint32_t>(m_key);
  state.movement_state = static_cast<uint32_t>(m_body.state);
  state.alive = m_alive;
  state.sound_events = m_sound_events;
  state.state_word = m_status.word[STATUS_STATE];
  state.write(buffer);
  // The sound bits are cleared once written, so each event goes out in one record only.
  m_sound_events = 0;
  m_body.forward = vec3_transform_normal({0, 0, 1}, m_body.rotation);
  return 0;
}

int32_t h_human::OnUnpackState(t_msg* msg) {
  t_state_buffer* buffer = t_state_buffer::from_msg(msg);
  // The side that records is the source of the state and ignores incoming records.
  if (!buffer || IsRecording()) return 0;
  t_human_state state;
  state.read(buffer);
  // A peer's values are checked before they are applied: a record whose orientation is not a
  // rotation, whose place is off the map or whose velocities are not finite is refused whole
  // with a log line; of a record taken, a movement state the body does not have and an
  // animation key past the store's list are left out.
  if (const char* fault = peer_pose::PoseFault(state.rotation, state.position, state.velocity, state.angular_velocity,
                                               m_env ? m_env->get_params() : nullptr)) {
    if (m_owner) Log(std::string("state record refused: ") + fault);
    return 0;
  }
  m_body.rotation = state.rotation;
  m_body.position = state.position;
  m_body.velocity = state.velocity;
  m_body.angular_velocity = state.angular_velocity;
  m_shown.take(state.rotation, state.position, state.velocity, t_vec3());
  const int32_t key = static_cast<int32_t>(state.animation_key);
  // The upper limit is the number of bound animations, so while none are bound every key is left
  // out and the last accepted one stays.
  if (key >= 0 && static_cast<size_t>(key) < m_bound.size()) m_received_key = key;
  // The comparison is unsigned, so a single test keeps 0 to 11 and also rejects a negative state,
  // which arrives as a very large number.
  if (state.movement_state <= 11) m_body.state = static_cast<int32_t>(state.movement_state);
  m_alive = state.alive ? 1 : 0;
  // The bits are merged rather than assigned, so if two records arrive before the sounds are
  // played, the events of the first are not lost.
  m_sound_events |= state.sound_events;
  // state_word also shows or hides the player. A received value of -1 changes nothing, because
  // there it means a plain query.
  if (!m_needs_init) state_word(static_cast<int32_t>(state.state_word));
  return 0;
}

// ---- unit interface ----

int32_t h_human::get_placement(int32_t, t_body_placement* out) {
  if (!out) return 0;
  out->velocity = m_body.velocity;
  out->world = m_body.world_matrix();
  // The kind is ignored, and the box is always a cube of 2 m around the origin of the returned
  // matrix, whatever the model's extents are.
  out->flag = 0;
  out->box_centre = {};
  out->box_half_extents = {1.0f, 1.0f, 1.0f};
  return 0;
}

// The record carries no part table: has_contact_parts answers false to match, so the collision
// service's pass may leave a soldier undescribed.
int32_t h_human::describe_body(t_colhit* out) {
  if (!out) return 0;
  *out = t_colhit(COLHIT_INFANTRY, 14, m_body.position, m_body.velocity, m_body.mass, &h_human::on_contact, nullptr, 0,
                  nullptr, nullptr, static_cast<uint32_t>(m_mesh_id), nullptr, 0, 1.1f);
  // This has to follow the assignment above, which replaces the whole record.
  out->object_a = this;
  return 0;
}

int32_t h_human::get_mesh_id(t_mesh_ids* out) {
  if (out) *out = {static_cast<uint32_t>(m_mesh_id), 0, 0};
  return 0;
}

int32_t h_human::stop_impulse(const t_vec3* point, t_vec3* out) {
  // The body's functions take a point relative to its position, so the world point is shifted
  // first. The result is left untouched when either pointer is null, yet the return value is still
  // 0.
  if (point && out) *out = m_body.stop_impulse(*point - m_body.position);
  return 0;
}

int32_t h_human::point_velocity(const t_vec3* point, t_vec3* out) {
  if (point && out) *out = m_body.point_velocity(*point - m_body.position);
  return 0;
}

float h_human::effective_mass(const t_vec3* point, const t_vec3* direction) {
  // A missing argument gives a mass of 0, so a caller that divides by the result has to test it
  // first.
  if (!point || !direction) return 0.0f;
  return m_body.effective_mass(*point - m_body.position, *direction);
}

int32_t h_human::get_position(t_vec3* out) { return position(out); }

int32_t h_human::position(t_vec3* out) {
  if (out) *out = m_body.position;
  return 0;
}

// m_extents holds three half sizes and, last, the height of the box's bottom above the body's
// position. With the default values 0.3, 1, 0.3 and 0 the centre lies 1 m above that position.
t_vec3 h_human::box_centre() const { return m_body.position + t_vec3(0, m_extents[1] + m_extents[3], 0); }

int32_t h_human::get_part_node_info(int32_t, t_node_box* out) {
  if (out) {
    out->position = box_centre();
    out->half_extents = {m_extents[0], m_extents[1], m_extents[2]};
    out->matrix = m_body.world_matrix();
  }
  // The return value is 1 only while the life state is 2, the exact opposite of is_exposed().
  return m_status.word[STATUS_LIFE] == 2 ? 1 : 0;
}

// The box is a fixed 0.6 x 2 x 0.6 m and does not follow m_extents. The caller gets a pointer to a
// member that is rewritten by the next call, so it must copy what it wants to keep.
t_node_box* h_human::refresh_modules(int32_t* count) {
  m_module_box.position = m_body.position + t_vec3(0, 1.0f, 0);
  m_module_box.half_extents = {0.3f, 1.0f, 0.3f};
  m_module_box.matrix = m_body.world_matrix();
  if (count) *count = 1;
  return &m_module_box;
}

t_sight_record* h_human::get_named_node(int32_t, int32_t) { return &m_named_node; }

// -1 asks without changing, so it can never be stored as a side. The answer is the side before the
// call, unlike state_word, life_state and aux_state, which return the value after it.
int32_t h_human::side(int32_t value) {
  const int32_t old = m_side;
  if (value != -1) m_side = value;
  return old;
}

h_object* h_human::controller(int32_t keep, h_object* object) {
  h_object* old = m_controller;
  // Any non-zero keep makes this a query. With keep at 0 a null object is stored too, which is how
  // a controller is removed.
  if (keep == 0) m_controller = object;
  return old;
}

float h_human::get_strength() {
  m_strength = m_alive ? 1.0f : 0.0f;
  return m_strength;
}

float h_human::add_fire_activity(float x) {
  // A modulation of zero, below zero or not a number would make the level NaN or infinite for
  // good; the level then stays as it is.
  if (m_fire_modulation > 0.0f && std::isfinite(m_fire_modulation)) {
    // A larger modulation damps the rise: with a modulation of 2, an activity of 1 adds 0.5.
    const float level = m_fire_activity + x / m_fire_modulation;
    if (std::isfinite(level)) m_fire_activity = level;
  }
  return m_fire_activity;
}

int32_t h_human::get_module_position(int32_t, t_vec3* out) {
  // The point lies 0.2 m below the top of the body's box: with the default extents, 2 * 1 + 0 -
  // 0.2 = 1.8 m above the body's position.
  if (out) *out = m_body.position + t_vec3(0, 2.0f * m_extents[1] + m_extents[3] - 0.2f, 0);
  return 0;
}

int32_t h_human::set_follow(h_unit* unit, const t_vec3* offset) {
  m_follow = unit;
  m_follow_offset = offset ? *offset : t_vec3();
  return 0;
}

t_seat* h_human::get_seats(int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}

int32_t h_human::state_word(int32_t value) {
  if (value != -1) {
    m_status.word[STATUS_STATE] = static_cast<uint32_t>(value);
    // Only state 0 leaves the animated figure visible. Before a player exists just the word is
    // stored, so whoever creates the player has to apply the visibility.
    if (m_animeff && m_player) m_animeff->set_visible(m_player, value == 0 ? 1 : 0);
  }
  return static_cast<int32_t>(m_status.word[STATUS_STATE]);
}

int32_t h_human::life_state(int32_t value) {
  if (value != -1) m_status.word[STATUS_LIFE] = static_cast<uint32_t>(value);
  return static_cast<int32_t>(m_status.word[STATUS_LIFE]);
}

int32_t h_human::aux_state(int32_t value) {
  if (value != -1) m_status.word[STATUS_AUX] = static_cast<uint32_t>(value);
  return static_cast<int32_t>(m_status.word[STATUS_AUX]);
}

t_matrix* h_human::get_view_matrix(t_matrix* out, uint32_t, uint32_t, float, float, float) {
  if (out) *out = m_body.rotation;
  return out;
}

int32_t h_human::contact_unit(h_unit* other, uint32_t flags) {
  m_contact_unit = other;
  m_contact_flags = flags;
  // A new contact replaces the previous one and starts the 0.3 s again.
  m_contact_time = 0.3f;
  return 0;
}

int32_t h_human::set_collision_record(const t_colhit* record) {
  if (!record) return 0;
  // There is room for one record, so a second one arriving before the first is handled replaces
  // it. The handler is set after the copy, so contacts come to the soldier whatever the incoming
  // record named.
  m_record = *record;
  m_record.on_contact = &h_human::on_contact;
  m_record_pending = true;
  return 0;
}

// The fraction is cut off, so 0.57 gives zone 5, and values from 0 up to but not including 1 give
// zones 0 to 9.
int32_t h_human::pick_hit_zone(float r) { return static_cast<int32_t>(r * 10.0f); }

int32_t h_human::hit_zone_position(t_vec3* out, int32_t index) {
  // The zone becomes a share of the body's height, kept off the very bottom and top. For a 2 m
  // box, zone 5 lies at 1 m, zone 0 is raised to 0.2 m and zone 10 lowered to 1.9 m.
  const float t = std::clamp(static_cast<float>(index) / 10.0f, 0.1f, 0.95f);
  if (out) *out = m_body.position + t_vec3(0, 2.0f * m_extents[1] * t + m_extents[3], 0);
  return 0;
}

void h_human::refresh_status() {
  for (int i = 0; i <= 7; ++i) m_status.word[i] = m_description[i];
  // The bit is added after word 2 has been copied afresh, so it disappears at the next refresh
  // once the soldier has left the vehicle.
  if (m_vehicle) m_status.word[2] |= 0x2000u;
  m_status.word[11] = m_description[11];
  // Words 8 to 10 are set here directly instead of being copied, so changing them in m_description
  // has no effect on the status block.
  for (int i = 8; i <= 10; ++i) m_status.set_float_at(i, 0.01f);
  m_status.word[14] = 0;
  m_status.set_float_at(15, 1000.0f);
  m_status.set_float_at(16, 1000.0f);
  m_status.set_float_at(17, 2000.0f);
  m_status.word[STATUS_AUX] = 1;
  m_status.word[STATUS_LIFE] = 2;
  m_status.word[STATUS_STATE] = 1;
}

float h_human::draw(float width) {
  t_random_req req;
  req.width = width;
  // Without the random service, without an open stream (index -1) or when the draw fails, the
  // answer is 0. Callers cannot tell this from a real draw of 0, so 0 must be an acceptable value
  // for them.
  if (!m_random || m_random_stream < 0 || m_random->next(m_random_stream, &req) != 0) return 0.0f;
  return req.value;
}
