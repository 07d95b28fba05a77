// The resource object: finds the module of a template or menu, and its property-dialog
// template makes a working property dialog.
#include <gtest/gtest.h>

#include <memory>

#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_resman.h"
#include "ui_user.h"

using namespace plat;

namespace {

// Both tests get the resource object from the factory and reach it through its interface. The
// pointer's deleter sends MSG_DELETE in place of a plain delete and skips null, which is what a
// failed cast leaves. One test parses the dialog template out of the module that the lookup
// returns, the other has a scripted user edit a value in a dialog run on that template.
std::unique_ptr<i_resman, void (*)(i_resman*)> MakeResman() {
  t_create_ctx ctx("resman", nullptr, nullptr, nullptr);
  auto* object = GetFactory()->Create("i_resman", &ctx);
  return {dynamic_cast<i_resman*>(object), [](i_resman* r) {
            if (r) r->Message(MSG_DELETE, nullptr);
          }};
}

TEST(ResmanTest, FindsThePropertyTemplateWithItsControls) {
  auto res = MakeResman();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->GetName(), "i_resman:resman");
  t_instance module = nullptr;
  ASSERT_EQ(res->find_resource(PROP_DIALOG_TEMPLATE, RT_DIALOG, &module), 0);
  ASSERT_TRUE(module);
  t_dialog_template tmpl;
  std::string error;
  ASSERT_TRUE(parse_dialog_template(*module->find(RT_DIALOG, PROP_DIALOG_TEMPLATE), tmpl, &error)) << error;
  ASSERT_EQ(tmpl.items.size(), 3u);
  EXPECT_EQ(tmpl.items[0].id, PROP_LIST_ID);
  EXPECT_EQ(tmpl.items[0].class_name, UI_CLASS_LISTVIEW);
  EXPECT_EQ(tmpl.items[0].style & LVS_REPORT, LVS_REPORT);
  EXPECT_EQ(tmpl.items[1].id, PROP_OK_ID);
  EXPECT_EQ(tmpl.items[2].id, PROP_CANCEL_ID);
  EXPECT_NE(tmpl.style & WS_VISIBLE, 0u);

  // A non-null value goes in, so the null check below shows that a failed lookup clears the
  // output.
  module = reinterpret_cast<t_instance>(&error);
  EXPECT_EQ(res->find_resource(PROP_DIALOG_TEMPLATE, RT_MENU, &module), 1);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(res->find_resource(9999, RT_DIALOG, &module), 1);
}

TEST(ResmanTest, ThePropertyDialogRunsOnItsTemplate) {
  reset_ui();
  auto res = MakeResman();
  ASSERT_TRUE(res);
  int32_t value = 3;
  // The item points at the local itself, so 42 in it after Run can only come from the edit.
  t_prop_item items[] = {{PT_INT, &value, "Value", PF_RANGE, 0, 100}};
  // Queued before Run opens the dialog, so each step looks its windows up when it runs.
  set_user_steps({
      [] {
        t_window list = get_dlg_item(find_window(UI_CLASS_DIALOG, ""), PROP_LIST_ID);
        user_click_list_cell(list, 0, 2);
        user_type("42");
        user_key(VK_RETURN);
      },
      [] { user_click(get_dlg_item(find_window(UI_CLASS_DIALOG, ""), PROP_OK_ID)); },
  });
  h_prop_dialog dialog(items, 1, PROP_LIST_ID, PROP_OK_ID, PROP_CANCEL_ID, nullptr);
  EXPECT_EQ(dialog.Run(PROP_DIALOG_TEMPLATE, res.get(), nullptr, 0), 0);
  EXPECT_EQ(value, 42);
  reset_ui();
}

}  // namespace
