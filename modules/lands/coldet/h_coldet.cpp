// The collision service "i_coldet": the participants of its group (units only), the physics
// tick with its contact pass, trigger zones and smoke clouds, and the object contacts between
// participants' part boxes, buildings and flora.
#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "coldet_effects.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "h_unit.h"
#include "i_buildingseff.h"
#include "i_clipman.h"
#include "i_coldet.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_floraman.h"
#include "i_landman.h"
#include "i_matman.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_random.h"
#include "i_tactics.h"
#include "t_coldet_contacts.h"
#include "t_coldet_queries.h"
#include "t_field_list.h"
#include "t_probe_grid.h"
#include "t_state_buffer.h"

namespace {

constexpr int32_t DEFAULT_PRIORITY = 5000;
constexpr int32_t DEFAULT_SKIP_TICKS = 3;
constexpr int32_t MAX_INT = 0x7fffffff;
// How far a participant's shot sphere is grown for the segment tests' buckets: the travel of two
// seconds at its speed in the tick that made them and a few metres more, far more than a unit
// moves in the one tick it takes until they are made again.
constexpr float PROBE_SECONDS = 2.0f;
constexpr float PROBE_SLACK = 4.0f;

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

class h_coldet final : public i_coldet {
 public:
  explicit h_coldet(t_create_ctx* ctx) : i_coldet(ctx->objman, "i_coldet:" + ctx->instance, OF_CACHED) {
    if (!LoadFields(ctx) && m_owner) m_owner->AddToGroup(this, "land");
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_coldet::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_coldet::OnDefaults), 0},
        {MSG_LINK, Handler(&h_coldet::OnLink), 0},
        {MSG_TICK, Handler(&h_coldet::OnTick), 0},
        {MSG_PACK_STATE, Handler(&h_coldet::OnPackState), 0},
        {MSG_UNPACK_STATE, Handler(&h_coldet::OnUnpackState), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {
        Link(m_landman_name, &m_landman, LF_CRITICAL),     Link(m_crossman_name, &m_crossman, LF_CRITICAL),
        Link(m_clipman_name, &m_clipman, LF_CRITICAL),     Link(m_buildingseff_name, &m_buildings, LF_CRITICAL),
        Link(m_physprior_name, &m_physprior, LF_CRITICAL), Link(m_audioman_name, &m_audioman, 0),
        Link(m_matman_name, &m_matman, LF_CRITICAL),       Link(m_meshman_name, &m_meshman, LF_CRITICAL),
        Link(m_floraman_name, &m_floraman, LF_CRITICAL),   Link(m_meshtech_name, &m_meshtech, LF_CRITICAL),
        Link(m_explman_name, &m_explman, LF_CRITICAL),     Link(m_env_name, &m_env, LF_CRITICAL),
        Link(m_random_name, &m_random, LF_CRITICAL),       Link(m_tactics_name, &m_tactics, 0),
    };
    AddLinks(links, std::size(links));
  }

  // ---- the operations ----------------------------------------------------------------------

  int32_t is_place_free(t_colhit* query, h_unit* object, int32_t first) override {
    if (!query || !object) return 1;
    return m_contacts.is_place_free(Contacts(), m_participants, *query, object, first);
  }

  int32_t set_object_group(const std::string* group) override {
    if (group) m_group = *group;
    m_participants.clear();
    m_bounds_kept = false;
    m_probes.clear();
    m_probes_due = false;
    if (!m_owner) return 0;
    m_removals_seen = m_owner->RemovalCount();
    t_strings names;
    m_owner->ListObjects(names, m_group.c_str());
    m_participants.reserve(names.size());
    for (const std::string& name : names) {
      h_object* found = nullptr;
      if (m_owner->FindObject(name, &found) != 0 || !found) continue;
      // Only units take part; anything else in the group is left out rather than held as a
      // member that every tick would call.
      if (auto* unit = dynamic_cast<h_unit*>(found)) m_participants.push_back(t_member::of(name, unit));
    }
    return 0;
  }

  int32_t trace_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data* weapon) override {
    KeepBounds();
    return Queries().trace_shot(segment, out, shooter, weapon);
  }
  int32_t trace_segment(const t_segment* segment, t_colhit* out, h_unit* excluded, int32_t fine,
                        int32_t objects) override {
    KeepBounds();
    if (m_probes_due && fine == 0) PlaceProbes();
    return Queries().trace_segment(segment, out, excluded, fine, objects);
  }
  int32_t apply_explosion(const t_sphere* sphere, float speed, uint32_t, const float* powers, h_unit* shooter,
                          const t_ammo_data* ammo, const t_weapon_data* weapon) override {
    if (!sphere) return 1;
    DropRemoved();
    std::vector<h_unit*> units;
    units.reserve(m_participants.size());
    for (const t_member& m : m_participants) units.push_back(m.unit);
    const int32_t result = ApplyExplosion(World(), units, *sphere, speed, powers, shooter, ammo, weapon);
    t_smoke_cloud cloud;
    if (SmokeCloud(*sphere, ammo, &cloud)) add_smoke_cloud(cloud);
    return result;
  }
  int32_t collect_visible(t_object_weights* list, const t_view_sector* sector, h_unit* excluded) override {
    return Queries().collect_visible(list, sector, excluded);
  }
  int32_t find_in_radius(const t_vec3* centre, float radius, t_object_weights* list) override {
    return Queries().find_in_radius(centre, radius, list);
  }

  int32_t add_trigger_zone(const t_trigger_zone* zone) override {
    if (zone) m_zones.push_back(*zone);
    return 0;
  }

  int32_t test_contacts(t_colhit* query) override {
    if (!query) return 1;
    return m_contacts.test_contacts(Contacts(), *query);
  }

  float dig_pit(const t_pit_spec* pit) override {
    if (!pit) return 0.0f;
    const float strongness = DigPit(World(), *pit);
    if (IsRecording()) m_pits.push_back(*pit);
    return strongness;
  }
  int32_t any_in_radius(const t_vec3* centre, float radius, h_unit* excluded) override {
    return Queries().any_in_radius(centre, radius, excluded);
  }

  void add_smoke_cloud(const t_smoke_cloud& cloud) override {
    if (m_spare.empty()) {
      m_clouds.push_back(cloud);
    } else {
      m_spare.front() = cloud;
      m_clouds.splice(m_clouds.end(), m_spare, m_spare.begin());
    }
  }
  const std::list<t_smoke_cloud>& smoke_clouds() override { return m_clouds; }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_landman_name, &m_crossman_name, &m_clipman_name, &m_buildingseff_name, &m_physprior_name,
             &m_audioman_name, &m_matman_name, &m_meshman_name, &m_floraman_name, &m_meshtech_name, &m_explman_name,
             &m_env_name, &m_random_name, &m_tactics_name})
        .str("Collision directory", m_group, 260)
        .i32("Priority", m_priority)
        // A negative count from a cache would never reach 0 by counting down: it counts as 0.
        .i32("Skip ticks", m_skip_ticks)
        .range(0, MAX_INT, 0)
        .u32("Seed", m_seed);
  }

 private:
  using t_member = t_coldet_member;

  // The segment and area queries over the service's links, participants and clouds.
  t_coldet_queries Queries() {
    return {m_landman,    m_matman,   m_crossman, m_clipman,     m_buildings,  m_env,     &m_participants, &m_clouds,
            m_skip_ticks, &m_shooter, &m_weapon,  m_bounds_kept, &m_looked_at, &m_probes, &m_near};
  }

  // The participants' model links as they are now, looked at again when the list was made anew
  // or any object has resolved its links since the last look; nothing kept when the object
  // manager does not count link resolutions.
  void KeepBounds() {
    const uint64_t count = m_owner ? m_owner->LinkCount() : i_objman::NO_STAMP;
    if (count == i_objman::NO_STAMP) {
      m_bounds_kept = false;
      return;
    }
    if (m_bounds_kept && count == m_bounds_count) return;
    m_probes.clear();  // made over the old list
    m_looked_at.clear();
    for (size_t i = 0; i < m_participants.size(); ++i) {
      t_member& m = m_participants[i];
      m.keep_bounds();
      if (m.kept != t_member::KEPT_NO_MODEL) m_looked_at.push_back(static_cast<uint32_t>(i));
    }
    m_bounds_count = count;
    m_bounds_kept = true;
  }

  // ---- messages ----------------------------------------------------------------------------

  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {
        {PT_STRING, &m_group, "Collision directory"},
        {PT_INT, &m_priority, "Priority"},
        {PT_INT, &m_skip_ticks, "Skip ticks"},
        {PT_HEX, &m_seed, "Seed"},
    };
    EditProperties(this, msg, items, std::size(items));
    if (m_skip_ticks < 0) m_skip_ticks = 0;
    return 0;
  }

  int32_t OnDefaults(t_msg*) {
    m_group = "tech";
    m_priority = DEFAULT_PRIORITY;
    m_skip_ticks = DEFAULT_SKIP_TICKS;
    return 0;
  }

  int32_t OnLink(t_msg*) {
    join_physics_group(this, m_physprior, m_physics_group);
    set_object_group(nullptr);
    const std::string& name = GetName();
    if (m_random) m_stream = m_random->open_stream(&name, 1);
    return 0;
  }

  int32_t OnTick(t_msg* msg) {
    const t_msg_data* data = AsData(msg, 1);
    const float dt = data ? data->GetFloat(0) : 0.0f;
    if (m_skip_ticks > 0) {
      --m_skip_ticks;
      m_probes.clear();
      m_probes_due = false;
      return 1;
    }
    DropRemoved();
    int32_t touching = 0;
    if (m_mode != OBJMODE_FOLLOWER) {
      // Each pair of participants is tested once, by the lower index.
      m_contacts.begin(Contacts(), m_participants);
      for (size_t i = 0; i < m_participants.size(); ++i) {
        // A crew member seated inside meets nothing: without zones to test, no record is made.
        if (m_zones.empty() && m_contacts.pass_partless(i)) continue;
        t_colhit record = m_contacts.describe(i);
        record.user = FloatBits(dt);
        if (!m_zones.empty()) TriggerTest(m_participants[i].unit);
        if (m_contacts.place_free(i, record) == 0) ++touching;
      }
    }
    AgeClouds(dt);
    // The segment tests' buckets are made anew when the first segment test after the pass asks
    // for them: a tick without one pays nothing for them.
    m_probes.clear();
    m_probes_due = m_mode != OBJMODE_FOLLOWER && dt >= 0;
    return touching == 0 ? 1 : 0;
  }

  // The pit log: packed and emptied while the world records (modes 2 and 3), replayed through
  // dig_pit in the other modes without being logged again.
  int32_t OnPackState(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    if (!buffer) return 1;
    if (!IsRecording()) return 0;
    WritePitLog(m_pits, *buffer);
    m_pits.clear();
    return 0;
  }

  int32_t OnUnpackState(t_msg* msg) {
    t_state_buffer* buffer = t_state_buffer::from_msg(msg);
    if (!buffer) return 1;
    if (IsRecording()) return 0;
    for (const t_pit_spec& pit : ReadPitLog(*buffer, this)) dig_pit(&pit);
    return 0;
  }

  t_coldet_contacts_links Contacts() { return {m_crossman, m_buildings, m_floraman}; }

  t_coldet_world World() {
    return {this, m_landman, m_matman, m_floraman, m_env, m_buildings, m_random, m_stream, m_mode};
  }

  // ---- the tick ----------------------------------------------------------------------------

  // A unit removed from the world since the list was made is never called: when the object
  // manager has removed anything since the last look, a held member whose name no longer finds
  // it leaves the list. New units join only through set_object_group.
  void DropRemoved() {
    if (!m_owner) return;
    const uint64_t removals = m_owner->RemovalCount();
    if (removals == m_removals_seen) return;
    m_removals_seen = removals;
    const size_t erased = std::erase_if(m_participants, [this](const t_member& m) {
      h_object* found = nullptr;
      return m_owner->FindObject(m.name, &found) != 0 || found != m.unit;
    });
    if (erased != 0) m_bounds_kept = false;  // the kept indices are of the old list
  }

  // A cloud lives one tick past its time: it is counted down while its time is 0 or more and
  // removed by the first tick that finds it below 0.
  void AgeClouds(float dt) {
    for (auto it = m_clouds.begin(); it != m_clouds.end();) {
      auto next = std::next(it);
      if (it->remaining >= 0) {
        it->remaining -= dt;
      } else {
        m_spare.splice(m_spare.end(), m_clouds, it);
      }
      it = next;
    }
  }

  void TriggerTest(h_unit* unit) {
    if (!m_tactics) return;
    const t_status_block* status = unit->get_status_block();
    if (!status) return;
    const uint32_t cls = status->word[STATUS_CLASS];
    if (cls == UNIT_CLASS_HELICOPTER) return;
    t_node_box box{};
    unit->get_part_node_info(0, &box);
    for (const t_trigger_zone& zone : m_zones) {
      if (zone.kind == 0 && cls == UNIT_CLASS_INFANTRY) continue;
      const float dx = box.position.x - zone.centre.x, dz = box.position.z - zone.centre.z;
      if (dx * dx + dz * dz <= zone.radius * zone.radius)
        m_tactics->trigger(&box, zone.kind == 0 ? 1 : 0, zone.word_a, zone.word_b);
    }
  }

  // The buckets of the segment tests until the next tick: every participant a segment without a
  // shooter may meet, its shot sphere grown by two seconds of its travel (at least a few metres),
  // made once after the tick's pass (without it there are no speeds to grow them by, and no
  // buckets). Each unit has moved by one tick at most since the pass or moves by one until the
  // next.
  void PlaceProbes() {
    m_probes_due = false;
    KeepBounds();
    if (!m_bounds_kept || !m_contacts.described(m_participants.size())) {
      m_probes.clear();
      return;
    }
    m_probes.build(m_looked_at, [this](uint32_t index, t_probe_grid::t_sphere* out) {
      const t_member& m = m_participants[index];
      float radius = 0;
      int32_t known = 1;
      if (m.kept == t_member::KEPT_MODEL) {
        known = read_shot_sphere(m.bounds, &out->centre, &radius);
      } else if (!m.sourced) {
        known = m.unit->shot_bounds(&out->centre, &radius);
      }
      // A unit that gives no bounds, or none now, is looked at by every segment.
      if (known != 0 || radius < 0) return false;
      out->radius = radius + PROBE_SLACK + PROBE_SECONDS * m_contacts.speed(index);
      return true;
    });
    // The list of a segment's candidates keeps room for twice as many as the grid can give
    // whenever it grows: the grid's memberships grow as the units speed up and spread.
    const size_t most = m_probes.most_candidates();
    if (most > m_near.capacity()) m_near.reserve(2 * most);
  }

  // ---- data --------------------------------------------------------------------------------

  int32_t m_priority = DEFAULT_PRIORITY;  // stored, saved and edited only
  std::string m_landman_name = "i_landman:landman";
  std::string m_matman_name = "i_matman:matman";
  std::string m_crossman_name = "i_crossman:crossman";
  std::string m_clipman_name = "i_clipman:clipman";
  std::string m_buildingseff_name = "i_buildingseff:buildingseff";
  std::string m_floraman_name = "i_floraman:floraman";
  std::string m_tactics_name = "i_tactics:tactics";
  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_audioman_name = "i_audioman:audioman";
  std::string m_meshman_name = "i_meshman:meshman";
  std::string m_meshtech_name = "i_meshtech:meshtech";
  std::string m_explman_name = "i_explman:explman";
  std::string m_env_name = "i_env:env";
  std::string m_random_name = "i_random:random";
  i_landman* m_landman = nullptr;
  i_matman* m_matman = nullptr;
  i_crossman* m_crossman = nullptr;
  i_clipman* m_clipman = nullptr;
  i_buildingseff* m_buildings = nullptr;
  i_floraman* m_floraman = nullptr;
  std::string m_group = "tech";  // "Collision directory"
  i_tactics* m_tactics = nullptr;
  i_physprior* m_physprior = nullptr;
  std::string m_physics_group;  // handed to the physics scheduler; no parameter sets it
  h_object* m_audioman = nullptr;
  h_object* m_meshman = nullptr;
  h_object* m_meshtech = nullptr;
  h_object* m_explman = nullptr;
  i_env* m_env = nullptr;
  int32_t m_skip_ticks = DEFAULT_SKIP_TICKS;
  i_random* m_random = nullptr;
  uint32_t m_seed = 0;
  int32_t m_stream = -1;
  std::vector<t_member> m_participants;
  std::vector<t_trigger_zone> m_zones;
  std::vector<t_pit_spec> m_pits;  // the pits dug while recording, oldest first
  std::list<t_smoke_cloud> m_clouds;
  std::list<t_smoke_cloud> m_spare;
  h_unit* m_shooter = nullptr;  // of the last trace_shot, until the next segment test
  const t_weapon_data* m_weapon = nullptr;
  uint64_t m_removals_seen = 0;  // the object manager's removal count when last looked at
  // Kept by KeepBounds: whether the participants' model links are, the object manager's link
  // count when they were, and the participants kept with a model link or without a source.
  bool m_bounds_kept = false;
  uint64_t m_bounds_count = 0;
  std::vector<uint32_t> m_looked_at;
  t_coldet_contacts m_contacts;  // the contact tests and what the tick's pass keeps between ticks
  t_probe_grid m_probes;         // the buckets of the segment tests without a shooter
  bool m_probes_due = false;     // a pass ran since they were made: made again when next asked
  std::vector<uint32_t> m_near;  // the participants near one such segment
};

h_object* CreateColdet(t_create_ctx* ctx) { return new h_coldet(ctx); }

}  // namespace

REGISTER_CLASS("i_coldet", CreateColdet);
