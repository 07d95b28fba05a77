#include "h_tracked_type.h"

h_tracked_type::h_tracked_type(t_create_ctx* ctx, const t_tracked_type& type)
    : h_tracked(ctx, type.class_name), m_type(type) {
  if (type.parts) define_parts(*type.parts);
  if (!params_read()) setup();
}

void h_tracked_type::setup() {
  if (m_type.sheet) apply_type_sheet(*this, *m_type.sheet);
  if (m_type.mesh) m_mesh_name = m_type.mesh;
  if (const t_tracked_values* t = m_type.values) {
    engine_power = t->engine_power;
    engine_moment = t->engine_moment;
    min_rotation = t->min_rotation;
    max_rotation = t->max_rotation;
    current_rotation = t->current_rotation;
    engine_extra[0] = 0.6f;
    engine_extra[1] = 4000.0f;
    hull_mass = t->hull_mass;
    hull_inertia = t->hull_inertia;
    hull_position = t->hull_position;
    initial_angles = {0.0f, 0.0f, 0.0f};
    wheel_radius = 0.3f;
    wheel_mass = 400.0f;
    spring_stiffness = t->spring_stiffness;
    wheel_inertia = t->wheel_inertia;
    up_damping = t->up_damping;
    down_damping = t->down_damping;
    suspension_min = t->suspension_min;
    suspension_max = t->suspension_max;
    damper_max_force = 100000.0f;
    wheel_max_time = 0.01f;
    caterpillar_width = t->caterpillar_width;
    caterpillar_height = t->caterpillar_height;
    adhesion = t->adhesion;
    reserved[0] = 0;
  }
  build_running_gear();
}

void set_wheel_counts(h_tracked& v, int32_t wheels, int32_t sprung) {
  v.wheel_count = wheels;
  v.sprung_wheel_count = sprung;
  v.wheel_shock_scale = 15.0f;
  v.track_mark_spacing = 1.5f;
}
