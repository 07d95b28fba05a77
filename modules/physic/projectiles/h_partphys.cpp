// The particle service "i_partphys": flies the loose parts of unit models (a part shot off a
// vehicle) under gravity and a drag that grows with speed, spins them, stops each where its path
// meets the terrain and places its model node through the model-instance service every tick.
// A part that has come to rest is placed once more and then leaves the list: the model keeps
// its last matrix, so the cost of a tick stays with the parts still flying.
//
// It ticks in the timer's empty group (where the physics scheduler drives that group, once per
// physics step). The first tick after creation, MSG_DEFAULTS or MSG_EDIT only clears the skip
// flag and returns 1. Creation stream: the eleven link names; nothing else is saved.
#include <cmath>
#include <list>
#include <string>

#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_landman.h"
#include "i_meshtech.h"
#include "i_objman.h"
#include "i_partphys.h"
#include "i_timer.h"
#include "phys_math.h"
#include "t_field_list.h"

namespace {

constexpr float DRAG = 0.01f;  // the velocity loses DRAG x |velocity| x dt of itself per step

class h_partphys final : public i_partphys {
 public:
  explicit h_partphys(t_create_ctx* ctx) : i_partphys(ctx->objman, "i_partphys:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_partphys::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_partphys::OnDefaults), 0},
        {MSG_LINK, Handler(&h_partphys::OnLink), 0},
        {MSG_TICK, Handler(&h_partphys::OnTick), 0},
    };
    AddHandlers(table, std::size(table));
    const t_link links[] = {
        Link(m_landman_name, &m_landman, LF_CRITICAL),
        Link(m_matman_name, &m_matman, LF_CRITICAL),
        Link(m_camera_name, &m_camera, LF_CRITICAL),
        Link(m_timer_name, &m_timer, LF_CRITICAL),
        Link(m_weapons_name, &m_weapons, LF_CRITICAL),
        Link(m_explgen_name, &m_explgen, LF_CRITICAL),
        Link(m_audioman_name, &m_audioman, 0),
        Link(m_coldet_name, &m_coldet, LF_CRITICAL),
        Link(m_buildingseff_name, &m_buildingseff, LF_CRITICAL),
        Link(m_meshman_name, &m_meshman, LF_CRITICAL),
        Link(m_meshtech_name, &m_meshtech, LF_CRITICAL),
    };
    AddLinks(links, std::size(links));
  }

  int32_t add_particle(const t_particle* particle) override {
    if (!particle) return 1;
    m_particles.push_back(*particle);
    return 0;
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_landman_name, &m_matman_name, &m_camera_name, &m_timer_name, &m_weapons_name, &m_explgen_name,
             &m_audioman_name, &m_coldet_name, &m_buildingseff_name, &m_meshman_name, &m_meshtech_name});
  }

 private:
  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {{PT_BOOL, &m_alive, "Alive"}};
    EditProperties(this, msg, items, std::size(items));
    m_skip = 1;
    return 0;
  }

  int32_t OnDefaults(t_msg*) {
    m_skip = 1;
    return 0;
  }

  int32_t OnLink(t_msg*) {
    if (m_timer) m_timer->add_group(nullptr, &m_group);
    if (m_owner) m_owner->AddToGroup(this, m_group.c_str());
    return 0;
  }

  int32_t OnTick(t_msg* msg) {
    if (m_skip) {
      m_skip = 0;
      return 1;
    }
    const t_msg_data* data = AsData(msg, 1);
    const float dt = data ? data->GetFloat(0) : 0.0f;
    // A step of no length (or of no number) moves nothing and traces nothing.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return 0;
    for (auto it = m_particles.begin(); it != m_particles.end();) {
      Step(*it, dt);
      it = it->moving ? std::next(it) : m_particles.erase(it);
    }
    return 0;
  }

  void Step(t_particle& p, float dt) {
    if (p.moving) {
      p.prev_position = p.position;
      p.position += p.velocity * dt;
      p.spin_step += p.spin * dt;
      p.velocity *= std::max(0.0f, 1.0f - DRAG * p.velocity.length() * dt);
      p.velocity.y -= GRAVITY * dt;
      const t_vec3 path = p.position - p.prev_position;
      const float length = path.length();
      if (length > 0.0f && m_landman) {
        t_vec3 ground = p.prev_position;
        const t_vec3 unit = path / length;
        if (m_landman->trace_ray(&ground, &unit, length) == 0) {
          p.position = ground;
          p.moving = 0;
        }
      }
    }
    if (!p.moving) {
      p.spin_step = {};
      p.velocity = {};
      p.spin = {};
    }
    // Roll first, then pitch, then yaw, after the orientation the part already has.
    t_matrix r, world;
    matrix_rotation_yaw_pitch_roll(&r, p.spin_step.y, p.spin_step.x, p.spin_step.z);
    matrix_multiply(&p.orientation, &p.orientation, &r);
    p.spin_step = {};
    world = p.orientation;
    world.translate(p.position.x, p.position.y, p.position.z);
    if (m_meshtech) m_meshtech->set_node_matrix(p.instance, p.node, &world, this, 1);
  }

  std::string m_group;  // the timer's group this service ticks in; neither saved nor edited
  uint8_t m_skip = 1;
  // Link names, in the order of the creation stream.
  std::string m_landman_name = "i_landman:landman";
  std::string m_matman_name = "i_matman:matman";
  std::string m_camera_name = "i_camera:camera";
  std::string m_timer_name = "i_timer:timer";
  std::string m_weapons_name = "i_weapons:weapons";
  std::string m_explgen_name = "i_explgen:explgen";
  std::string m_audioman_name = "i_audioman:audioman";
  std::string m_coldet_name = "i_coldet:coldet";
  std::string m_buildingseff_name = "i_buildingseff:buildingseff";
  std::string m_meshman_name = "i_meshman:meshman";
  std::string m_meshtech_name = "i_meshtech:meshtech";

  i_landman* m_landman = nullptr;
  h_object* m_matman = nullptr;  // resolved, never called
  h_object* m_camera = nullptr;  // resolved, never called
  i_timer* m_timer = nullptr;
  h_object* m_weapons = nullptr;       // resolved, never called
  h_object* m_explgen = nullptr;       // resolved, never called
  h_object* m_audioman = nullptr;      // resolved, never called
  h_object* m_coldet = nullptr;        // resolved, never called
  h_object* m_buildingseff = nullptr;  // resolved, never called
  h_object* m_meshman = nullptr;       // resolved, never called
  i_meshtech* m_meshtech = nullptr;
  uint8_t m_alive = 0;  // "Alive"; nothing reads it
  std::list<t_particle> m_particles;
};

h_object* CreatePartphys(t_create_ctx* ctx) { return new h_partphys(ctx); }

}  // namespace

REGISTER_CLASS("i_partphys", CreatePartphys);
