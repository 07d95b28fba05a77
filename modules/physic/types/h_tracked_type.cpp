/*
 * Builds a tracked vehicle from its type's tables: the part table goes in first, then, unless the
 * parameters were already read, setup writes sheet, mesh and chassis values and builds the running
 * gear.
 */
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
    // The list is positional. The literals 0.3 and 400 are the wheel radius and mass that all
    // types share, and they must stay between hull position and spring stiffness.
    apply_chassis_values(
        *this, {t->engine_power, t->engine_moment, t->min_rotation, t->max_rotation, t->current_rotation, t->hull_mass,
                t->hull_inertia, t->hull_position, 0.3f, 400.0f, t->spring_stiffness, t->wheel_inertia, t->up_damping,
                t->down_damping, t->suspension_min, t->suspension_max});
    caterpillar_width = t->caterpillar_width;
    caterpillar_height = t->caterpillar_height;
    adhesion = t->adhesion;
    reserved[0] = 0;
  }
  // Has to stay last, since the running gear is built from the values written above; it runs even
  // when a table pointer is null.
  build_running_gear();
}

void set_wheel_counts(h_tracked& v, int32_t wheels, int32_t sprung) {
  v.wheel_count = wheels;
  v.sprung_wheel_count = sprung;
  v.wheel_shock_scale = 15.0f;
  v.track_mark_spacing = 1.5f;
}
