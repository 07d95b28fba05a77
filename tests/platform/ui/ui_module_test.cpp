// Modules share one window system: a property dialog opened inside a module library takes a
// parent window made by the program that loaded it, and the program's user drives it.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "h_objman.h"
#include "h_prop_dialog.h"
#include "temp_dir.h"
#include "ui_user.h"

using namespace plat;
using namespace dialog_test;

namespace {

TEST_F(UiFixture, APropertyDialogInsideAModuleUsesTheCallersParentAndUser) {
  std::string bin = test_support::make_temp_dir("bin");
  test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/uiprobe.so", bin + "/uiprobe.so");
  h_objman man("", bin);
  t_msg_create create("i_uiprobe:probe", nullptr, nullptr, 0);
  ASSERT_EQ(man.Message(MSG_CREATE, &create), 0);
  ASSERT_TRUE(create.created);

  t_window app = make_app_window();
  bool parent_disabled = false;
  set_user_steps({
      [&] {
        parent_disabled = !is_window_enabled(app);
        t_window dlg = find_window(UI_CLASS_DIALOG, "Properties");
        ASSERT_TRUE(dlg);
        user_click_list_cell(get_dlg_item(dlg, PROP_LIST_ID), 0, 2);
        user_type("777");
        user_key(VK_RETURN);
        user_click(get_dlg_item(dlg, PROP_OK_ID));
      },
  });
  t_msg_data edit(reinterpret_cast<uintptr_t>(static_cast<i_resman*>(&res)), reinterpret_cast<uintptr_t>(app));
  EXPECT_EQ(create.created->Message(MSG_EDIT, &edit), 0);
  EXPECT_TRUE(parent_disabled);
  EXPECT_TRUE(is_window_enabled(app));
  int32_t value = 0;
  t_msg_data get = t_msg_data::One(reinterpret_cast<uintptr_t>(&value));
  EXPECT_EQ(create.created->Message(MSG_GET_EDIT, &get), 0);
  EXPECT_EQ(value, 777);
}

}  // namespace
