// The explosion manager "i_explman": turns a shell's burst into an explosion. A burst is queued
// with its blast radius and powers taken from the shell's ammunition, its explosion effect (and,
// over burning ground, two fires) starts at once, and the next physics tick applies it to
// buildings and units through the collision service and to the flora, then retires it.
#include <algorithm>
#include <list>
#include <string>

#include "byte_order.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_explgen.h"
#include "i_explman.h"
#include "i_flamegen.h"
#include "i_floraman.h"
#include "i_landman.h"
#include "i_matman.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_weapons.h"
#include "t_field_list.h"

namespace {

constexpr int32_t DEFAULT_PRIORITY = 500;
// Every entry carries this flag: apply it to the world.
constexpr uint32_t APPLY = 2;
// Ground whose burny value is at or below this does not burn, and a fire share at or below it
// starts nothing.
constexpr float NO_FIRE = 0.05f;

// One queued explosion. Centre and radius form the sphere handed to the collision service and
// the flora manager.
struct t_explosion {
  const t_ammo_data* ammo = nullptr;
  const t_weapon_data* weapon = nullptr;
  h_unit* shooter = nullptr;
  t_sphere sphere;
  uint32_t flags = APPLY;
  float growth = 0;   // m/s
  float life = 0;     // seconds
  float power_a = 0;  // charge
  float power_b = 0;  // fragments
  float power_c = 0;  // blast
  float power_d = 0;  // shaped charge
  float mass = 0;
  uint32_t words[2] = {0, 0};
};

class h_explman final : public i_explman {
 public:
  explicit h_explman(t_create_ctx* ctx) : i_explman(ctx->objman, "i_explman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_explman::OnEdit), 0}, {MSG_DEFAULTS, Handler(&h_explman::OnDefaults), 0},
        {MSG_LINK, Handler(&h_explman::OnLink), 0}, {MSG_GET_PRIORITY, Handler(&h_explman::OnGetPriority), 0},
        {MSG_TICK, Handler(&h_explman::OnTick), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {
        Link(m_weapons_name, &m_weapons, LF_CRITICAL),   Link(m_env_name, &m_env, LF_CRITICAL),
        Link(m_camera_name, &m_camera, LF_CRITICAL),     Link(m_landman_name, &m_landman, LF_CRITICAL),
        Link(m_clipman_name, &m_clipman, LF_CRITICAL),   Link(m_matman_name, &m_matman, LF_CRITICAL),
        Link(m_crossman_name, &m_crossman, LF_CRITICAL), Link(m_physprior_name, &m_physprior, LF_CRITICAL),
        Link(m_floraman_name, &m_floraman, LF_CRITICAL), Link(m_explgen_name, &m_explgen, LF_CRITICAL),
        Link(m_audioman_name, &m_audioman, 0),           Link(m_coldet_name, &m_coldet, LF_CRITICAL),
        Link(m_flamegen_name, &m_flamegen, 0),
    };
    AddLinks(links, std::size(links));
  }

  int32_t add_explosion(const t_explosion_req* request) override {
    // Without its ammunition a burst has no size and no power: nothing to queue.
    if (!request || !request->ammo) return 1;
    const t_ammo_data& ammo = *request->ammo;
    t_explosion e;
    e.ammo = request->ammo;
    e.weapon = request->weapon;
    e.shooter = request->shooter;
    e.sphere.centre = request->position;
    e.sphere.radius = (ammo.blast_coef * 0.5f + ammo.charge_coef) * ammo.mass / 2.0f;
    e.growth = ammo.muzzle_speed * 0.12f;
    e.power_a = ammo.charge_coef * ammo.mass / 30.0f;
    e.power_b = ammo.fragment_coef * ammo.mass / 30.0f;
    e.power_c = ammo.blast_coef * ammo.mass / 30.0f * 0.5f;
    e.power_d = ammo.shaped_charge_coef * ammo.mass / 30.0f;
    e.mass = ammo.mass;
    if (m_spare.empty()) {
      m_live.push_back(e);
    } else {
      m_spare.front() = e;
      m_live.splice(m_live.end(), m_spare, m_spare.begin());
    }
    if (m_flamegen) StartFires(*request);
    if (m_explgen) {
      const t_effect_explosion effect(request->weapon, request->ammo, request->position, request->direction,
                                      request->velocity.length(), request->material & 0xffu, request->normal);
      m_explgen->spawn(&effect.head);
    }
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_weapons_name, &m_env_name, &m_camera_name, &m_landman_name, &m_clipman_name, &m_matman_name,
             &m_crossman_name, &m_physprior_name, &m_floraman_name, &m_explgen_name, &m_audioman_name, &m_coldet_name,
             &m_flamegen_name})
        .i32("Physic priority", m_priority);
  }

 private:
  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {{PT_INT, &m_priority, "Physic priority"}};
    EditProperties(this, msg, items, std::size(items));
    return 0;
  }

  int32_t OnDefaults(t_msg*) {
    m_priority = DEFAULT_PRIORITY;
    return 0;
  }

  int32_t OnLink(t_msg*) {
    join_physics_group(this, m_physprior, m_physics_group);
    return 0;
  }

  int32_t OnGetPriority(t_msg* msg) { return answer_priority(msg, m_priority); }

  // Applies every queued explosion in the order it came and retires it: an explosion acts on
  // the world once, in the first tick after its burst, whatever the tick's length.
  int32_t OnTick(t_msg* msg) {
    const t_msg_data* data = AsData(msg, 1);
    const float dt = data ? data->GetFloat(0) : 0.0f;
    for (auto it = m_live.begin(); it != m_live.end();) {
      auto next = std::next(it);
      t_explosion& e = *it;
      if (e.flags & APPLY) {
        const float powers[3] = {4.0f * e.power_a, 4.0f * e.power_b, 8.0f * e.power_c};
        if (m_coldet)
          m_coldet->apply_explosion(&e.sphere, e.growth, FloatBits(e.mass), powers, e.shooter, e.ammo, e.weapon);
        if (m_floraman)
          m_floraman->affect_sphere(&e.sphere, e.growth, (e.power_c * 0.5f + e.power_a) * 0.15f, e.power_d, 0);
      }
      e.sphere.radius += dt * e.growth;
      e.life -= dt;
      if (!(e.life > 0.0f)) m_spare.splice(m_spare.end(), m_live, it);
      it = next;
    }
    return 0;
  }

  // Two fires where a burst close to burning ground sets it alight.
  void StartFires(const t_explosion_req& request) {
    const t_ammo_data& ammo = *request.ammo;
    const float calibre = request.weapon ? request.weapon->calibre : 0.0f;
    const float a1 = std::clamp((ammo.blast_coef * 0.15f + ammo.shaped_charge_coef) * calibre * 10.0f, 0.0f, 1.0f);
    const float a2 = std::clamp((ammo.blast_coef * 0.25f + ammo.shaped_charge_coef) * calibre * 3.3333333f, 0.0f, 1.0f);
    t_vec3 ground(request.position.x, 0.0f, request.position.z);
    if (m_landman) m_landman->get_heights(&ground, 1);
    uint8_t id = MAT_GRASS;
    if (m_matman) m_matman->get_materials(&ground, &id, 1);
    const t_material* material = m_matman ? m_matman->get_material(id) : nullptr;
    const float burn = material ? material->burny : 0.0f;
    if (!(burn > NO_FIRE) || !(a1 > NO_FIRE || a2 > NO_FIRE) || !(request.position.y - 1.0f < ground.y)) return;
    const float s = (a1 + a2) * burn * 0.5f;
    const float L = 2.0f * s, M = 10.0f * s, N = s * burn;
    const float duration = 60.0f * N;
    const float length = std::clamp(5.0f * N, 3.0f, 7.0f);
    const t_flame_entry entries[2] = {
        {t_effect_puff(ground, t_vec3(L, 0.35f * M, L), 2, 3.5f * a1, a1 * burn * 0.4f, 0, 0.3f, 1), duration, 0, 3,
         length, 0, 0},
        {t_effect_puff(ground, t_vec3(L, M, L), 0, 25.0f * a2, 15.0f * a2 * burn, 1, 0.8f, 1), duration, 0, 3,
         0.75f * length, 0, 0},
    };
    m_flamegen->start(entries, 2);
  }

  // Link names, in the order of the creation stream.
  std::string m_weapons_name = "i_weapons:weapons";
  std::string m_env_name = "i_env:env";
  std::string m_camera_name = "i_camera:camera";
  std::string m_landman_name = "i_landman:landman";
  std::string m_clipman_name = "i_clipman:clipman";
  std::string m_matman_name = "i_matman:matman";
  std::string m_crossman_name = "i_crossman:crossman";
  std::string m_physprior_name = "i_physprior:physprior";
  std::string m_floraman_name = "i_floraman:floraman";
  std::string m_explgen_name = "i_explgen:explgen";
  std::string m_audioman_name = "i_audioman:audioman";
  std::string m_coldet_name = "i_coldet:coldet";
  std::string m_flamegen_name = "i_flamegen:flamegen";

  // Resolved, never called.
  i_weapons* m_weapons = nullptr;
  i_env* m_env = nullptr;
  h_object* m_camera = nullptr;
  h_object* m_clipman = nullptr;
  h_object* m_crossman = nullptr;
  h_object* m_audioman = nullptr;

  i_landman* m_landman = nullptr;
  i_matman* m_matman = nullptr;
  i_physprior* m_physprior = nullptr;
  i_floraman* m_floraman = nullptr;
  std::string m_physics_group;  // handed to the physics scheduler; no parameter sets it
  i_explgen* m_explgen = nullptr;
  i_coldet* m_coldet = nullptr;
  i_flamegen* m_flamegen = nullptr;
  int32_t m_priority = DEFAULT_PRIORITY;  // "Physic priority"
  std::list<t_explosion> m_live;
  std::list<t_explosion> m_spare;
};

h_object* CreateExplman(t_create_ctx* ctx) { return new h_explman(ctx); }

}  // namespace

REGISTER_CLASS("i_explman", CreateExplman);
