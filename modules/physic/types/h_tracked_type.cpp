#include "h_tracked_type.h"

h_tracked_type::h_tracked_type(t_create_ctx* ctx, const t_tracked_type& type)
    : h_tracked(ctx, type.class_name), m_type(type) {
  if (type.parts) define_parts(*type.parts);
  if (!params_read()) setup();
}

void h_tracked_type::setup() {
  if (m_type.setup) m_type.setup(*this);
  build_running_gear();
}
