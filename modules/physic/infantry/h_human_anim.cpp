// The soldier's look and voice: the model, the animations chosen from an action code, and the
// sounds chosen once on the first tick.
#include <algorithm>
#include <deque>
#include <string>

#include "h_human.h"
#include "i_animeff.h"
#include "i_animstore.h"
#include "i_audioman.h"
#include "i_env.h"
#include "i_meshman.h"
#include "i_random.h"

namespace {

// "<prefix>01" .. "<prefix>NN".
void AddNumbered(std::vector<std::string>& out, const char* prefix, int count) {
  // Indices below 10 get a leading zero, so a count of 10 would end in "09", "10".
  for (int i = 1; i <= count; ++i) out.push_back(prefix + std::string(i < 10 ? "0" : "") + std::to_string(i));
}

const std::vector<std::string>& DeathNames() {
  // Built once, on the first call. The counts add up to 6 + 7 + 3 + 5 = 21 names, and
  // choose_sounds draws with a width of 21 and a last index of 20, so a change here must be
  // matched there.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    AddNumbered(v, "Die", 6);
    AddNumbered(v, "Person_mortal", 7);
    AddNumbered(v, "Person_SayWound", 3);
    AddNumbered(v, "Person_wound", 5);
    return v;
  }();
  return names;
}

// The count matters on the first call for a prefix; later calls return the stored list whatever
// count they pass. A deque holds the lists because appending to it leaves earlier elements in
// place, so references already handed out stay valid.
const std::vector<std::string>& Names(const char* prefix, int count) {
  // One list per prefix, built once.
  static std::deque<std::pair<std::string, std::vector<std::string>>> lists;
  for (const auto& [p, v] : lists)
    if (p == prefix) return v;
  std::vector<std::string> v;
  AddNumbered(v, prefix, count);
  lists.emplace_back(prefix, std::move(v));
  return lists.back().second;
}

// A truncated draw in [0, width), at most last.
size_t Pick(float value, size_t last) {
  // Written as a negated test so that NaN also gives 0; casting NaN or a negative value to size_t
  // would be undefined.
  if (!(value > 0)) return 0;
  return std::min(static_cast<size_t>(value), last);
}

}  // namespace

// ---- model and animations ----

void h_human::load_model() {
  // The flag is set before any loading starts, so the work is tried once. Without a mesh manager
  // the flag stays clear and a later call can still load.
  if (m_model_loaded || !m_meshman) return;
  m_model_loaded = true;
  m_mesh_id = m_meshman->load_mesh(&m_mesh_name);
  bind_animations();
  m_instance = m_meshman->create_instance(m_mesh_id);
  if (m_animeff) {
    t_matrix scale;
    matrix_scaling(&scale, m_mesh_scale, m_mesh_scale, m_mesh_scale);
    m_player = m_animeff->create(&GetName(), m_instance, &m_mesh_name, &scale);
  }
}

void h_human::bind_animations() {
  m_bound.clear();
  const int32_t count = m_animstore ? m_animstore->count() : 0;
  m_bound.assign(static_cast<size_t>(std::max(count, 0)), 0);
  std::string name;
  for (int32_t i = 0; i < count; ++i) {
    if (m_animstore->get_name(i, &name) != 0) continue;
    const std::string full = m_mesh_name + "_" + name;
    // Animations are looked up per mesh, as "<mesh name>_<animation name>". A result of -1 is kept
    // in the table, and start_next_animation then changes the key without playing anything.
    m_bound[static_cast<size_t>(i)] = m_animstore->find(&full);
    if (m_bound[static_cast<size_t>(i)] == -1) Log("BIND_ANIMATION: " + name + " failed!!!!");
  }
  // The queue holds key 0 while the current key is -1, so the first start_next_animation sees a
  // change and starts key 0.
  m_queue.assign(1, 0);
  m_key = -1;
}

// Packs the soldier's condition into bits: one gait bit (0x1, 0x2, 0x4) and one posture bit (0x20,
// 0x40, 0x80) are set in each code, the rest are added as they apply. Bit 0x8 is carried over from
// m_action, where weapon_step keeps it. Gait 1 with posture 0, alive and on foot, gives 0x2 | 0x20
// = 0x22.
uint32_t h_human::action_code() {
  uint32_t code = m_gait == 1 ? 0x2u : (m_gait == 2 ? 0x4u : 0x1u);
  code |= m_action & 0x8u;
  code |= m_posture == 0 ? 0x20u : (m_posture == 1 ? 0x40u : 0x80u);
  if (!m_alive) code |= 0x100u;
  if (m_in_seat) code |= 0x800u;
  if (!m_in_seat) {
    if (m_seat_posture == 2) code |= 0x2000u;
    if (m_seat_posture == 3) code |= 0x8000u;
    if (m_seat_posture == 4) code |= 0x4000u;
  }
  if (m_burning) code |= 0x200u;
  if (m_body.state == h_infantry_body::STATE_AIR) code |= 0x10u;
  if (m_dodge_count > 0 && m_dodge_time > 10.0f) code |= draw() > 0.5f ? 0x10000u : 0x20000u;
  return code;
}

// Turns the bits of m_action into a list of bit numbers, 0x22 becoming {1, 5}, and asks the store
// for a route of keys from the current one.
void h_human::seek_animation() {
  m_wanted.clear();
  for (int32_t bit = 0; bit < 32; ++bit)
    if (m_action & (1u << bit)) m_wanted.push_back(bit);
  if (!m_animstore) return;
  // The plan is made in a buffer of its own that changes places with the queue: both keep their
  // storage, so a soldier changing its action allocates nothing once warm.
  m_plan.clear();
  if (m_animstore->plan_transitions(m_key, &m_wanted, &m_plan, &m_bound) != 0) return;
  // An empty plan is not taken over, since start_next_animation does nothing on an empty queue;
  // the old queue stays in use.
  if (!m_plan.empty()) m_queue.swap(m_plan);
}

// The first matching test wins: dead, then in the air, then posture bit 0x80, then the other
// postures. Code 0x22 falls through to the last branch and gives state 1; 0x81 gives state 5.
void h_human::set_state_from_code(uint32_t code) {
  int32_t state;
  if (code & 0x100u)
    state = 7;
  else if (code & 0x10u)
    state = 11;
  else if (code & 0x80u)
    state = (code & 0x1u) ? 5 : (code & 0x10000u) ? 9 : (code & 0x20000u) ? 10 : 6;
  else
    state = (code & 0x1u) ? 0 : (code & 0x2u) ? 1 : (code & 0x10000u) ? 2 : (code & 0x20000u) ? 3 : 4;
  m_body.state = state;
  m_dodging = (code & 0x30000u) != 0;
  m_seat_posture_flag = (code & 0xe000u) != 0;
}

void h_human::start_next_animation() {
  if (m_queue.empty()) return;
  // The dodge count goes down once per call made while dodging, not by time; a call that finds it
  // at zero clears the dodge time, which stops action_code from asking for a dodge.
  if (m_dodging) {
    if (m_dodge_count > 0)
      --m_dodge_count;
    else
      m_dodge_time = 0;
  }
  // The plan is consumed from its end. The last remaining key is not removed, so the queue never
  // runs dry and the soldier stays in that animation.
  const int32_t next = m_queue.back();
  if (m_queue.size() > 1) m_queue.pop_back();
  if (next == m_key) return;
  m_key = next;
  // Aim has to be earned again in every new animation; weapon_step sets it once the body faces the
  // wanted heading.
  m_aimed = false;
  uint32_t play_word = 0;
  m_interruptible = 0;
  if (m_animstore) m_animstore->get_play_info(m_key, &play_word, &m_interruptible);
  const int32_t id =
      m_key >= 0 && static_cast<size_t>(m_key) < m_bound.size() ? m_bound[static_cast<size_t>(m_key)] : -1;
  if (id != -1 && m_animeff && m_player) m_animeff->play(m_player, id, play_word == 0 ? 1 : 0);
  uint32_t code = 0;
  if (m_animstore && m_animstore->get_key_bits(m_key, &m_key_bits) == 0)
    for (int32_t bit : m_key_bits)
      if (bit >= 0 && bit < 32) code |= 1u << bit;
  m_key_code = code;
  if (m_animstore) m_animstore->get_extents(m_key, m_extents);
  // The state follows the animation that has started, not the one wanted, so it changes step by
  // step along the planned route.
  set_state_from_code(code);
}

void h_human::animate(float dt) {
  if (!m_player) return;
  const uint32_t code = action_code();
  if (code != m_action) {
    m_action = code;
    seek_animation();
  }
  const int32_t ended = m_animeff ? m_animeff->update(m_player, dt) : 0;
  // A new plan takes effect when the running animation ends, or at once if that animation can be
  // interrupted.
  if (ended == 1 || m_interruptible) start_next_animation();
}

// ---- sounds ----

bool h_human::sound_off() const { return m_env_params && m_env_params->sound_off != 0; }

void h_human::play(t_sound_key key, const t_vec3& at, uint32_t flags) {
  if (!m_audioman || !key || sound_off()) return;
  m_audioman->play_sound(key, &at, nullptr, flags, 1.0f);
}

void h_human::choose_sounds() {
  if (!m_audioman) return;
  // The choices are drawn either way, so the soldier's random stream runs the same; the sounds
  // are loaded only while sound is on. The settings record is asked here, since the first tick
  // takes it only after the sounds are chosen.
  const t_env_params* params = m_env_params ? m_env_params : m_env ? m_env->get_params() : nullptr;
  const bool sound_on = !params || params->sound_off == 0;
  auto load = [this, sound_on](const std::string& name) {
    return sound_on ? m_audioman->load_sound(&name, 4, 7) : t_sound_key{};
  };
  const std::vector<std::string>& death = DeathNames();
  m_death_sound = load(death[Pick(draw(21.0f), 20)]);
  m_burn_sound = load(Names("Person_burn", 5)[Pick(draw(5.0f), 4)]);
  m_crush_sound = load(Names("CrashMan", 2)[Pick(draw(2.0f), 1)]);
  // One draw serves all four speech lists, so the numbers match: v = 1 picks "02" in each. With a
  // width of 2.1, index 2 comes from the last 0.1 of the range alone.
  const size_t v = Pick(draw(2.1f), 2);
  m_speech[0] = load(Names("Person_SayHTA", 3)[v]);
  m_speech[1] = load(Names("Person_SayGo", 3)[v]);
  m_speech[2] = load(Names("Person_SayFight", 3)[v]);
  m_speech[3] = load(Names("Person_panic", 3)[v]);
  m_remark_sound = load(Names("Person_rnd", 9)[Pick(draw(6.1f), 6)]);
}

void h_human::remarks(float dt) {
  if (!m_alive || !m_audioman) return;
  if (m_vehicle && m_vehicle->is_user_controlled()) return;
  m_remark_time -= dt;
  if (m_remark_time >= 0) return;
  // The next remark is due after 5 plus a draw of up to 60, whether or not this one is heard.
  m_remark_time = draw(60.0f) + 5.0f;
  const size_t k = Pick(draw(4.1f), 4);
  const t_sound_key handles[5] = {m_speech[0], m_speech[1], m_speech[2], m_speech[3], m_remark_sound};
  if (handles[k] && draw() > 0.1f) play(handles[k], m_body.position);
}

// The bits are those set by the combat code: 1 death, 2 burning, 4 crushing, 8 a shot. Clearing
// them at the end makes each event sound once per setting.
void h_human::play_received_sounds() {
  if (m_sound_events & 4u) play(m_crush_sound, m_body.position);
  if (m_sound_events & 8u) play(m_shot_sound, m_body.position + t_vec3(0, 1.0f, 0), 6);
  if (m_sound_events & 2u) play(m_burn_sound, m_body.position);
  if (m_sound_events & 1u) play(m_death_sound, m_body.position);
  m_sound_events = 0;
}
