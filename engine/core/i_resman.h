// The resource object: hands out the dialog templates and menus of the system's dialogs.
// It is an outside object reached by name; the dialog framework calls it for every dialog.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "ui_types.h"

class i_resman : public h_object {
 public:
  using h_object::h_object;

  // Finds the module that holds the resource of that id and type (plat::RT_DIALOG,
  // plat::RT_MENU) and writes it to *module (null when none holds it). 0 when found, else 1.
  virtual int32_t find_resource(uint32_t id, uint32_t type, plat::t_instance* module) = 0;
};
