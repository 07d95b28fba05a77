// A resource object for the dialog tests: the property dialog's template and a test dialog with
// one control of each kind the utility operations fill and read, and a menu.
#pragma once

#include <gtest/gtest.h>

#include "i_resman.h"
#include "ui_user.h"

namespace dialog_test {

enum : uint32_t {
  TEST_TEMPLATE = 900,
  TEST_MENU = 901,
  ID_LIST = 10,
  ID_COMBO = 11,
  ID_VIEW = 12,
  ID_EDIT = 13,
  ID_CLOSE = 14,
  ID_OTHER = 15,
};

inline constexpr const char* TEST_DIALOG = R"(dialog 0 0 300 200 0x90C80000 "Test"
control 10 "LISTBOX" 0x00010001 0 0 100 80 ""
control 11 "COMBOBOX" 0x00010003 110 0 100 20 ""
control 12 "SysListView32" 0x00010001 0 90 203 80 ""
control 13 "EDIT" 0x00011004 110 30 100 40 ""
control 14 "BUTTON" 0x00010000 220 170 70 20 "Close"
control 15 "BUTTON" 0x00010000 140 170 70 20 "Other"
)";

inline constexpr const char* TEST_MENU_TEXT = R"(menu
popup "File"
  item 1 "Open"
end
)";

inline constexpr const char* PROP_DIALOG = R"(dialog 0 0 480 320 0x90C80000 "Properties"
control 1043 "SysListView32" 0x0081000D 8 8 464 264 ""
control 1044 "BUTTON" 0x00010001 312 280 76 24 "OK"
control 1045 "BUTTON" 0x00010000 396 280 76 24 "Cancel"
)";

class t_test_resman : public i_resman {
 public:
  t_test_resman() : i_resman(nullptr, "i_resman:test", OF_CACHED) {
    m_module.name = "test";
    m_module.entries.push_back({plat::RT_DIALOG, TEST_TEMPLATE, TEST_DIALOG});
    m_module.entries.push_back({plat::RT_MENU, TEST_MENU, TEST_MENU_TEXT});
    m_module.entries.push_back({plat::RT_DIALOG, 143, PROP_DIALOG});
  }
  int32_t find_resource(uint32_t id, uint32_t type, plat::t_instance* module) override {
    ++calls;
    last_type = type;
    bool found = m_module.find(type, id) != nullptr;
    *module = found ? &m_module : nullptr;
    return found ? 0 : 1;
  }
  int calls = 0;
  uint32_t last_type = 0;

 private:
  plat::t_resource_module m_module;
};

// A top-level application window to serve as a dialog's parent; a click gives it the focus.
inline plat::t_lresult app_window_proc(plat::t_window w, uint32_t msg, plat::t_wparam wp, plat::t_lparam lp) {
  if (msg == plat::WM_LBUTTONDOWN) plat::set_focus(w);
  return plat::def_window_proc(w, msg, wp, lp);
}

inline plat::t_window make_app_window(int32_t x = 100, int32_t y = 100, int32_t w = 600, int32_t h = 400) {
  plat::register_class("test_app", &app_window_proc);
  return plat::create_window("test_app", "App", plat::WS_POPUP | plat::WS_VISIBLE, x, y, w, h, nullptr, 0);
}

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override { plat::reset_ui(); }
  void TearDown() override { plat::reset_ui(); }
  t_test_resman res;
};

}  // namespace dialog_test
