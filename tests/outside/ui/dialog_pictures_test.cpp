// Every dialog the product ships, shown by the desktop presenter on the toolkit's offscreen
// platform (no display needed): a picture of each in the build's pictures folder, every control
// inside its dialog with its text whole (not cut at the control's edge) in the font it is shown
// in, and no two controls overlapping where their templates do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dialog_fixture.h"
#include "h_objman.h"
#include "h_prop_dialog.h"
#include "i_env.h"
#include "prop_dialog_user.h"
#include "temp_dir.h"
#include "ui_controls.h"
#include "ui_desktop.h"
#include "ui_dialogs.h"
#include "ui_user.h"
#include "ui_window.h"
#include "world/resman_data.h"
#include "world_fixture.h"

namespace {

bool overlap(const plat::t_rect& a, const plat::t_rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A control's place as its template gives it; a combo box shows closed at the height of one
// field, its template height being that of its open list.
constexpr int32_t CLOSED_COMBO_HEIGHT = 24;
plat::t_rect template_rect(plat::t_window control) {
  plat::t_rect r;
  plat::get_window_rect(control, r);
  plat::t_point origin{r.left, r.top};
  plat::screen_to_client(plat::get_parent(control), origin);
  const int32_t height =
      plat::get_class_name(control) == plat::UI_CLASS_COMBOBOX ? std::min(r.height(), CLOSED_COMBO_HEIGHT) : r.height();
  return plat::t_rect{origin.x, origin.y, origin.x + r.width(), origin.y + height};
}

bool is_group_box(plat::t_window control) {
  return plat::get_class_name(control) == plat::UI_CLASS_BUTTON &&
         (plat::get_window_long(control, plat::GWL_STYLE) & plat::BS_TYPEMASK) == plat::BS_GROUPBOX;
}

class DialogPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!plat::desktop_built()) GTEST_SKIP() << "built without Qt 6 Widgets (Debian qt6-base-dev): no pictures";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    plat::reset_ui();
    std::string error;
    ASSERT_TRUE(plat::start_desktop(false, error)) << error;
    ASSERT_FALSE(plat::person_present());
    std::filesystem::create_directories(CORE_PICTURES_DIR);
  }
  void TearDown() override {
    plat::stop_desktop();
    plat::reset_ui();
  }
};

TEST_F(DialogPictures, EveryShippedDialogIsPicturedWithEachControlInsideItsTextWholeAndNoneOverlappingAnother) {
  int pictured = 0;
  for (const auto& entry : system_resources().entries) {
    if (entry.type != plat::RT_DIALOG) continue;
    plat::t_dialog_template tmpl;
    ASSERT_TRUE(plat::parse_dialog_template(entry.text, tmpl)) << entry.id;
    SCOPED_TRACE("dialog " + std::to_string(entry.id) + " \"" + tmpl.caption + "\"");
    plat::t_window dialog = plat::create_dialog_indirect(tmpl, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    plat::show_window(dialog, plat::SW_SHOWNORMAL);
    const std::string file = std::string(CORE_PICTURES_DIR) + "/dialog_" + std::to_string(entry.id) + ".png";
    ASSERT_TRUE(plat::desktop_picture(dialog, file));
    EXPECT_GT(std::filesystem::file_size(file), 100u);

    plat::t_rect client;
    plat::get_client_rect(dialog, client);
    const std::vector<plat::t_window> controls = plat::get_children(dialog);
    std::vector<plat::t_rect> shown(controls.size());
    for (size_t i = 0; i < controls.size(); ++i) {
      SCOPED_TRACE("control " + std::to_string(plat::get_dlg_ctrl_id(controls[i])) + " \"" +
                   plat::get_window_text(controls[i]) + "\"");
      ASSERT_TRUE(plat::desktop_widget_rect(controls[i], shown[i]));
      const plat::t_rect& r = shown[i];
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
          << r.left << "," << r.top << " " << r.right << "," << r.bottom << " in " << client.right << "x"
          << client.bottom;
      EXPECT_TRUE(plat::desktop_text_fits(controls[i]))
          << "the text is cut in " << r.right - r.left << "x" << r.bottom - r.top;
    }
    for (size_t i = 0; i < controls.size(); ++i)
      for (size_t j = i + 1; j < controls.size(); ++j) {
        if (is_group_box(controls[i]) || is_group_box(controls[j])) continue;  // a frame round others
        if (!overlap(shown[i], shown[j])) continue;
        EXPECT_TRUE(overlap(template_rect(controls[i]), template_rect(controls[j])))
            << "controls " << plat::get_dlg_ctrl_id(controls[i]) << " \"" << plat::get_window_text(controls[i])
            << "\" and " << plat::get_dlg_ctrl_id(controls[j]) << " \"" << plat::get_window_text(controls[j])
            << "\" overlap on the desktop but not in the template";
      }
    plat::destroy_window(dialog);
    ++pictured;
  }
  EXPECT_GT(pictured, 20);
}

// The width and height of a PNG file, from its header.
std::pair<uint32_t, uint32_t> png_size(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  auto word = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  return {word(16), word(20)};
}

// A dialog of 240 by 100 units titled "Menu", shown; null when it is not made.
plat::t_window ShownMenuDialog() {
  plat::t_dialog_template tmpl;
  if (!plat::parse_dialog_template("dialog 0 0 240 100 0x90C80000 \"Menu\"\n", tmpl)) return nullptr;
  plat::t_window dialog = plat::create_dialog_indirect(tmpl, nullptr, nullptr, 0);
  if (dialog) plat::show_window(dialog, plat::SW_SHOWNORMAL);
  return dialog;
}

TEST_F(DialogPictures, AWindowGivenAMenuShowsItsMenuBarAboveItsClientArea) {
  plat::t_window dialog = ShownMenuDialog();
  ASSERT_NE(dialog, nullptr);
  const std::string file = std::string(CORE_PICTURES_DIR) + "/menu_bar.png";
  ASSERT_TRUE(plat::desktop_picture(dialog, file));
  EXPECT_EQ(png_size(file), std::make_pair(240u, 100u));
  // The menu comes after the window is shown, as the editors attach theirs.
  // A popup of eight items or more: its state's count reaches the separator bit.
  std::string text = "menu\npopup \"File\"\n";
  for (int i = 0; i < 11; ++i) text += "item " + std::to_string(40 + i) + " \"Item\"\n";
  plat::t_menu menu = plat::load_menu_text(text + "end\n");
  ASSERT_NE(menu, nullptr);
  plat::set_menu(dialog, menu);
  ASSERT_TRUE(plat::desktop_picture(dialog, file));
  const auto [width, height] = png_size(file);
  EXPECT_EQ(width, 240u);
  EXPECT_GT(height, 110u);
  EXPECT_EQ(plat::desktop_menu_bar(dialog), std::vector<std::string>{"File"});
  plat::destroy_window(dialog);
}

// The program checks and greys items of a menu the person has open (an editor sets its view
// menu's checks as it starts): the menu stays open and shows the new states.
TEST_F(DialogPictures, AnOpenMenuStaysOpenWhileTheProgramChangesItsItemsStates) {
  plat::t_window dialog = ShownMenuDialog();
  ASSERT_NE(dialog, nullptr);
  plat::t_menu menu = plat::load_menu_text(
      "menu\npopup \"File\"\nitem 40 \"Open\"\nseparator\nitem 41 \"Save\"\nitem 42 \"Grid\"\nend\n"
      "popup \"View\"\nitem 50 \"Units\"\nend\nend\n");
  ASSERT_NE(menu, nullptr);
  plat::set_menu(dialog, menu);
  plat::sync_desktop();
  ASSERT_TRUE(plat::desktop_open_menu(dialog, 0));
  EXPECT_EQ(plat::desktop_open_menu_items(dialog), (std::vector<std::string>{"Open", "Save", "Grid"}));
  plat::check_menu_item(menu, 42, plat::MF_CHECKED);
  plat::enable_menu_item(menu, 41, plat::MF_GRAYED);
  plat::sync_desktop();
  EXPECT_EQ(plat::desktop_open_menu_items(dialog), (std::vector<std::string>{"Open", "(grey) Save", "[x] Grid"}));
  plat::check_menu_item(menu, 42, plat::MF_UNCHECKED);
  plat::enable_menu_item(menu, 41, plat::MF_ENABLED);
  plat::sync_desktop();
  EXPECT_EQ(plat::desktop_open_menu_items(dialog), (std::vector<std::string>{"Open", "Save", "Grid"}));
  EXPECT_EQ(plat::desktop_menu_bar(dialog), (std::vector<std::string>{"File", "View"}));
  plat::destroy_window(dialog);
}

// A window's view goes with it: a window made next may take the ended one's record's place and
// must not be shown through the view of another kind of window (a button's, say).
TEST_F(DialogPictures, AWindowsViewEndsWithIt) {
  plat::t_window dialog = ShownMenuDialog();
  ASSERT_NE(dialog, nullptr);
  plat::set_menu(dialog, plat::load_menu_text("menu\npopup \"File\"\nitem 40 \"Open\"\nend\nend\n"));
  plat::sync_desktop();
  ASSERT_EQ(plat::desktop_menu_bar(dialog), std::vector<std::string>{"File"});
  plat::destroy_window(dialog);
  // The handle is only compared, not read.
  EXPECT_TRUE(plat::desktop_menu_bar(dialog).empty());
}

// A dialog whose record lies past the desktop's screen (the offscreen platform's is 800 pixels
// wide, and 600 or 800 high by the toolkit's version) is moved onto it, and its record follows: what the program places
// from the record (a popup, a child dialog) then comes over the window the person sees.
TEST_F(DialogPictures, ADialogMovedOntoASmallScreenTellsItsRecordWhereItWent) {
  plat::t_dialog_template tmpl;
  ASSERT_TRUE(plat::parse_dialog_template("dialog 700 900 240 100 0x90C80000 \"Far\"\n", tmpl));
  plat::t_window dialog = plat::create_dialog_indirect(tmpl, nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  plat::show_window(dialog, plat::SW_SHOWNORMAL);
  plat::t_message msg;
  plat::peek_message(msg, nullptr, plat::PM_NOREMOVE);
  plat::peek_message(msg, nullptr, plat::PM_NOREMOVE);
  plat::t_rect r;
  ASSERT_TRUE(plat::get_window_rect(dialog, r));
  EXPECT_EQ(r.left, 800 - 240);
  EXPECT_TRUE(r.top >= 600 - 100 && r.bottom <= 800) << r.top;
  EXPECT_EQ(r.width(), 240);
  EXPECT_EQ(r.height(), 100);
  // The record's place is the frame's own: the next look at the queue moves nothing again.
  plat::peek_message(msg, nullptr, plat::PM_NOREMOVE);
  ASSERT_TRUE(plat::get_window_rect(dialog, r));
  EXPECT_EQ(r.left, 800 - 240);
  plat::t_dialog_template inner;
  ASSERT_TRUE(plat::parse_dialog_template("dialog 10 10 100 50 0x90C80000 \"Near\"\n", inner));
  plat::t_window popup = plat::create_dialog_indirect(inner, dialog, nullptr, 0);
  ASSERT_TRUE(plat::get_window_rect(popup, r));
  EXPECT_EQ(r.left, 800 - 240 + 10);
  plat::destroy_window(popup);
  plat::destroy_window(dialog);
}

TEST_F(DialogPictures, TheWidgetsFollowTheRecordsAndAGoneWindowLeavesNoWidget) {
  plat::t_dialog_template tmpl;
  ASSERT_TRUE(plat::parse_dialog_template(R"(dialog 0 0 200 120 0x90C80000 "Mirror"
control 10 "LISTBOX" 0x00000001 8 8 100 80 ""
control 11 "BUTTON" 0x00010003 112 8 80 20 "Check"
control 12 "EDIT" 0x00810080 112 36 80 20 ""
)",
                                          tmpl));
  plat::t_window dialog = plat::create_dialog_indirect(tmpl, nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  plat::show_window(dialog, plat::SW_SHOWNORMAL);
  plat::t_window list = plat::get_dlg_item(dialog, 10), check = plat::get_dlg_item(dialog, 11);
  plat::sync_desktop();
  plat::t_rect r;
  ASSERT_TRUE(plat::desktop_widget_rect(list, r));
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.bottom, 88);
  // A control moved by the code moves on the desktop at the next look at the queue.
  plat::move_window(check, 112, 60, 80, 20);
  plat::t_message msg;
  plat::peek_message(msg, nullptr, plat::PM_NOREMOVE);
  ASSERT_TRUE(plat::desktop_widget_rect(check, r));
  EXPECT_EQ(r.top, 60);
  plat::destroy_window(check);
  plat::peek_message(msg, nullptr, plat::PM_NOREMOVE);
  EXPECT_FALSE(plat::desktop_widget_rect(check, r));
  plat::destroy_window(dialog);
  plat::peek_message(msg, nullptr, plat::PM_NOREMOVE);
  EXPECT_FALSE(plat::desktop_widget_rect(list, r));
}

// The box a person is asked with carries the caller's buttons, whatever the icon.
TEST_F(DialogPictures, AMessageBoxIsPicturedWithTheCallersButtons) {
  struct t_case {
    uint32_t type;
    const char* name;
    std::vector<std::string> buttons;
  };
  const t_case cases[] = {
      {plat::MB_OK | plat::MB_ICONERROR, "ok", {"OK"}},
      {plat::MB_OKCANCEL | plat::MB_ICONINFORMATION, "okcancel", {"Cancel", "OK"}},
      {plat::MB_YESNO | plat::MB_ICONQUESTION, "yesno", {"No", "Yes"}},
      {plat::MB_YESNOCANCEL | plat::MB_ICONWARNING, "yesnocancel", {"Cancel", "No", "Yes"}},
      {plat::MB_RETRYCANCEL, "retrycancel", {"Cancel", "Retry"}},
      {plat::MB_ABORTRETRYIGNORE, "abortretryignore", {"Abort", "Ignore", "Retry"}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(CORE_PICTURES_DIR) + "/message_box_" + c.name + ".png";
    std::vector<std::string> buttons;
    // The caption in code page 1251 ("Внимание"), as the callers pass it.
    ASSERT_TRUE(plat::desktop_message_box_picture(nullptr, "Save changes?", "\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5", c.type,
                                                  file, &buttons));
    EXPECT_GT(std::filesystem::file_size(file), 100u);
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, c.buttons);
  }
  // Nothing is left on the desktop to wait on.
  EXPECT_TRUE(plat::top_level_windows().empty());
}

// A list whose first column the records give no width (the configurator's grid keeps its labels
// there for the program only): that column is not shown at all, so no sliver of its texts shows and
// the list does not open scrolled sideways; the other columns keep their widths.
TEST_F(DialogPictures, AListViewColumnOfNoWidthIsNotShown) {
  plat::t_window app = dialog_test::make_app_window();
  plat::t_window lv =
      plat::create_window(plat::UI_CLASS_LISTVIEW, "", plat::WS_CHILD | plat::WS_VISIBLE, 10, 10, 300, 200, app, 1);
  ASSERT_NE(lv, nullptr);
  const char* titles[] = {"", "Parameter", "Value"};
  const int32_t widths[] = {0, 150, 150};
  for (int i = 0; i < 3; ++i) {
    plat::t_lv_column col;
    col.mask = plat::LVCF_TEXT | plat::LVCF_WIDTH;
    col.text = const_cast<char*>(titles[i]);
    col.cx = widths[i];
    plat::send_message(lv, plat::LVM_INSERTCOLUMN, static_cast<plat::t_wparam>(i),
                       reinterpret_cast<plat::t_lparam>(&col));
  }
  std::string label = "Video card";
  plat::t_lv_item it;
  it.mask = plat::LVIF_TEXT;
  it.text = label.data();
  plat::send_message(lv, plat::LVM_INSERTITEM, 0, reinterpret_cast<plat::t_lparam>(&it));
  plat::sync_desktop();
  EXPECT_EQ(plat::desktop_column_width(lv, 0), 0);
  EXPECT_EQ(plat::desktop_column_width(lv, 1), 150);
  EXPECT_EQ(plat::desktop_column_width(lv, 2), 150);
  EXPECT_TRUE(plat::desktop_picture(app, std::string(CORE_PICTURES_DIR) + "/list_hidden_column.png"));
  plat::destroy_window(app);
}

TEST_F(DialogPictures, TheOpenAndSavePickersArePicturedWithTheCallersFiltersAndFile) {
  const std::string folder = test_support::make_temp_dir("picker");
  std::ofstream(folder + "/world.ca") << "cache";
  std::ofstream(folder + "/notes.txt") << "notes";
  const char filter[] = "Program caches\0*.ca\0All files\0*.*;*\0";
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    plat::t_open_file_name ofn;
    ofn.filter.assign(filter, filter + sizeof filter);
    ofn.file = folder + "/world.ca";
    ofn.flags = save ? plat::OFN_OVERWRITEPROMPT : plat::OFN_FILEMUSTEXIST;
    const std::string file = std::string(CORE_PICTURES_DIR) + (save ? "/picker_save.png" : "/picker_open.png");
    std::vector<std::string> filters;
    ASSERT_TRUE(plat::desktop_file_picker_picture(ofn, save, file, &filters));
    EXPECT_GT(std::filesystem::file_size(file), 100u);
    EXPECT_EQ(filters, (std::vector<std::string>{"Program caches (*.ca)", "All files (*.* *)"}));
  }
  // Without a primed file the picker opens in the current folder, not in the folder above it.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  plat::t_open_file_name unprimed;
  unprimed.filter.assign(filter, filter + sizeof filter);
  std::string opened;
  EXPECT_TRUE(plat::desktop_file_picker_picture(
      unprimed, false, std::string(CORE_PICTURES_DIR) + "/picker_unprimed.png", nullptr, &opened));
  std::filesystem::current_path(was);
  EXPECT_EQ(std::filesystem::path(opened), std::filesystem::canonical(folder));
}

TEST_F(DialogPictures, APickerShowsItsCallersTitleAndABareNameOpensWhereTheLastChoiceWasMade) {
  const std::string folder = test_support::make_temp_dir("picker_memory");
  std::filesystem::create_directories(folder + "/maps");
  std::ofstream(folder + "/maps/level.bmp") << "BM";
  const char filter[] = "map image\0*.bmp\0";
  plat::t_open_file_name ofn;
  ofn.filter.assign(filter, filter + sizeof filter);
  ofn.file = "*.bmp";
  ofn.title = "Load map image...";
  std::string title, opened;
  ASSERT_TRUE(plat::desktop_file_picker_picture(ofn, false, std::string(CORE_PICTURES_DIR) + "/picker_titled.png",
                                                nullptr, nullptr, &title));
  EXPECT_EQ(title, "Load map image...");
  // The person picks a map in another folder; the next picker on a bare pattern opens there.
  plat::push_ui_answer({plat::t_ui_answer::OPEN_FILE, true, plat::IDOK, 0, folder + "/maps/level.bmp", {}});
  ASSERT_TRUE(plat::get_open_file_name(ofn));
  EXPECT_EQ(plat::ui_last_picker_title(), "Load map image...");
  ofn.file = "*.bmp";
  ASSERT_TRUE(plat::desktop_file_picker_picture(ofn, false, std::string(CORE_PICTURES_DIR) + "/picker_again.png",
                                                nullptr, &opened));
  EXPECT_EQ(std::filesystem::path(opened), std::filesystem::canonical(folder + "/maps"));
}

// The property editor of the environment object, from the real resource object's template: its
// picture with every parameter, and a value a person types reaches the object on OK.
TEST_F(DialogPictures, ThePropertyEditorOfARealObjectIsPicturedAndItsValueReachesTheObject) {
  const std::string bin = MakeWorldBin();
  const std::string level = test_support::make_relative_temp_dir("level");
  h_objman man("", bin);
  i_env* env = CreateEnv(man, "none.pd", level);
  ASSERT_NE(env, nullptr);
  auto* res = dynamic_cast<i_resman*>(CreateWith(man, "i_resman:resman"));
  ASSERT_NE(res, nullptr);
  plat::t_window app = dialog_test::make_app_window();
  using user = dialog_test::t_prop_dialog_user;
  constexpr int32_t SEED_ROW = 13;
  const std::string file = std::string(CORE_PICTURES_DIR) + "/property_editor.png";
  bool pictured = false;
  plat::set_user_steps(
      {[&] {
         ASSERT_NE(user::Dialog(), nullptr);
         EXPECT_EQ(plat::send_message(user::List(), plat::LVM_GETITEMCOUNT, 0, 0), 15);
         EXPECT_EQ(user::Cell(SEED_ROW, 1), "seed");
         user::TypeInto(SEED_ROW, "4242");
       },
       [&] {
         EXPECT_EQ(user::Cell(SEED_ROW), "4242");
         pictured = plat::desktop_picture(user::Dialog(), file);
         // Every control of the real template inside the shown dialog.
         plat::t_rect client;
         plat::get_client_rect(user::Dialog(), client);
         for (plat::t_window control : plat::get_children(user::Dialog())) {
           plat::t_rect r;
           if (!plat::desktop_widget_rect(control, r)) continue;  // the closed in-place editor
           EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
               << plat::get_dlg_ctrl_id(control);
         }
         // The number column shows "  10" to "  15" whole in the desktop's font: wider than
         // its share of the list, taken from the description column beside it; the value
         // column stays where the records have it (the in-place editor is laid over it).
         auto record_width = [](int32_t column) {
           return static_cast<int32_t>(
               plat::send_message(user::List(), plat::LVM_GETCOLUMNWIDTH, static_cast<plat::t_wparam>(column), 0));
         };
         EXPECT_GT(plat::desktop_column_width(user::List(), 0), record_width(0));
         EXPECT_EQ(plat::desktop_column_width(user::List(), 0) + plat::desktop_column_width(user::List(), 1),
                   record_width(0) + record_width(1));
         EXPECT_EQ(plat::desktop_column_width(user::List(), 2), record_width(2));
         plat::user_click(plat::get_dlg_item(user::Dialog(), PROP_OK_ID));
       }});
  EXPECT_EQ(user::SendEdit(env, res, app), 0);
  EXPECT_TRUE(pictured);
  EXPECT_GT(std::filesystem::file_size(file), 100u);
  t_msg_env edit;
  ASSERT_EQ(env->Message(MSG_GET_EDIT, &edit), 0);
  EXPECT_EQ(edit.seed, 4242);
  EXPECT_EQ(edit.level_dir, level);
}

}  // namespace
