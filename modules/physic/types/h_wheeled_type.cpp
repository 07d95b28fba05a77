#include "h_wheeled_type.h"

h_wheeled_type::h_wheeled_type(t_create_ctx* ctx, const t_wheeled_type& type)
    : h_wheeled(ctx, type.class_name), m_type(type) {
  if (type.parts) define_parts(*type.parts);
  if (!params_read()) setup();
}

void h_wheeled_type::setup() {
  if (m_type.sheet) apply_type_sheet(*this, *m_type.sheet);
  if (m_type.mesh) m_mesh_name = m_type.mesh;
  if (const t_wheeled_values* t = m_type.values) {
    apply_chassis_values(*this, {t->engine_power, t->engine_moment, 1000.0f, 6000.0f, 0.0f, t->hull_mass,
                                 t->hull_inertia, t->hull_position, 0.6f, t->wheel_mass, t->spring_stiffness, 100.0f,
                                 t->up_damping, t->down_damping, t->suspension_min, t->suspension_max});
    adhesion = t->adhesion;
    if (t->clears_stabilizer) stabilizer_fitted = stabilizer_aux = 0;
  }
  build_running_gear();
}

void set_axles(h_wheeled& v, int32_t count, int32_t steered, int32_t first_driven, int32_t driven) {
  v.axle_count = count;
  v.steered_axle_count = steered;
  v.first_steered_axle = 0;
  v.driven_axle_count = driven;
  v.first_driven_axle = first_driven;
  v.dust_scale = 15.0f;
  v.mark_spacing = 1.5f;
  v.stabilizer_fitted = 0;
  v.stabilizer_aux = 0;
}

void set_float_sections(h_wheeled& v, const t_vec3& low, const t_vec3& high) {
  v.hull.float_box_low = low;
  v.hull.float_box_high = high;
}

void set_truck_load_factors(h_wheeled& v) {
  v.m_engine.gear_coupling[0] = 1.0f;
  set_gear_entries(v.m_engine.gear_coupling, 2, {1.0f, 1.0f, 1.0f, 0.7f, 0.5f});
}
