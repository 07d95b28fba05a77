// The property dialog's template for the lands objects' edit tests, and an application
// window to parent the dialog.
#pragma once

#include "h_dialog.h"
#include "h_prop_dialog.h"
#include "i_resman.h"
#include "ui_user.h"

// Supplies the property dialog's template.
class t_prop_resman final : public i_resman {
 public:
  t_prop_resman() : i_resman(nullptr, "i_resman:test", OF_CACHED) {
    m_module.name = "test";
    m_module.entries.push_back({plat::RT_DIALOG, PROP_DIALOG_TEMPLATE, R"(dialog 0 0 480 320 0x90C80000 "Properties"
control 1043 "SysListView32" 0x0081000D 8 8 464 264 ""
control 1044 "BUTTON" 0x00010001 312 280 76 24 "OK"
control 1045 "BUTTON" 0x00010000 396 280 76 24 "Cancel"
)"});
  }
  int32_t find_resource(uint32_t id, uint32_t type, plat::t_instance* module) override {
    const bool found = m_module.find(type, id) != nullptr;
    *module = found ? &m_module : nullptr;
    return found ? 0 : 1;
  }

 private:
  plat::t_resource_module m_module;
};

inline plat::t_lresult AppProc(plat::t_window w, uint32_t msg, plat::t_wparam wp, plat::t_lparam lp) {
  return plat::def_window_proc(w, msg, wp, lp);
}
