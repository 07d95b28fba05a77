// A vehicle type on the tracked chassis: a leaf that adds no data. Its type gives the class name,
// the part table that runs after the creation record was read, and the setup that writes the
// type's defaults into a new vehicle (and again on MSG_DEFAULTS) before the running gear is
// built from them.
#pragma once

#include "tracked/h_tracked.h"
#include "vehicle/t_part_table.h"

struct t_tracked_type {
  const char* class_name;  // "i_" and the type word
  const t_part_table* parts;
  void (*setup)(h_tracked& vehicle);
};

class h_tracked_type final : public h_tracked {
 public:
  h_tracked_type(t_create_ctx* ctx, const t_tracked_type& type);
  void setup() override;

  // The creator of a type's class: null when the allocation fails.
  template <const t_tracked_type& Type>
  static h_object* Create(t_create_ctx* ctx);

 private:
  const t_tracked_type& m_type;
};

template <const t_tracked_type& Type>
h_object* h_tracked_type::Create(t_create_ctx* ctx) {
  return new (std::nothrow) h_tracked_type(ctx, Type);
}
