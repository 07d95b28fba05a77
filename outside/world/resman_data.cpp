#include "resman_data.h"

namespace {

// The property dialog: a report-style list view (1043), OK (1044) and Cancel (1045).
// Styles: the dialog is a visible popup with caption and system menu; the list view has the
// report style with single selection, a border and a tab stop; the buttons are tab stops, OK
// the default one.
constexpr const char* PROPERTY_DIALOG = R"(# property dialog
dialog 0 0 480 320 0x90C80000 "Properties"
control 1043 "SysListView32" 0x0081000D 8 8 464 264 ""
control 1044 "BUTTON" 0x00010001 312 280 76 24 "OK"
control 1045 "BUTTON" 0x00010000 396 280 76 24 "Cancel"
)";

plat::t_resource_module make_resources() {
  plat::t_resource_module m;
  m.name = "outside";
  m.entries.push_back({plat::RT_DIALOG, 143, PROPERTY_DIALOG});
  add_editor_resources(m);
  return m;
}

}  // namespace

const plat::t_resource_module& system_resources() {
  static const plat::t_resource_module module = make_resources();
  return module;
}
