// A scripted user at an object's property dialog: opens it with MSG_EDIT, finds the dialog and its
// list, reads a cell and types a value into a row. Fixtures of the edit tests take these as a base.
#pragma once

#include <string>
#include <vector>

#include "h_dialog.h"
#include "h_object.h"
#include "h_prop_dialog.h"
#include "i_resman.h"
#include "t_msg.h"
#include "ui_user.h"

namespace dialog_test {

struct t_prop_dialog_user {
  // Sends MSG_EDIT to the object: the dialog's template comes from res, the dialog is parented
  // to the window. What the object's handler answers.
  static int32_t SendEdit(h_object* object, i_resman* res, plat::t_window parent) {
    t_msg_data msg(reinterpret_cast<uintptr_t>(res), reinterpret_cast<uintptr_t>(parent));
    return object->Message(MSG_EDIT, &msg);
  }
  static plat::t_window Dialog() { return plat::find_window(plat::UI_CLASS_DIALOG, "Properties"); }
  static plat::t_window List() { return plat::get_dlg_item(Dialog(), PROP_LIST_ID); }
  static std::string Cell(int32_t row, int32_t column = 2) { return h_dialog::GetListViewText(List(), row, column); }
  // Opens the text box on the row's value, types the text and confirms it with Return.
  static void TypeInto(int32_t row, const std::string& text) {
    plat::user_click_list_cell(List(), row, 2);
    plat::user_type(text);
    plat::user_key(plat::VK_RETURN);
  }
  // An editor's sheet as a user fills it: opens the object's dialog from res over the parent,
  // reads the labels of the first `rows` rows into labels, types text into row `row` and
  // confirms with OK. What the object's handler answers.
  static int32_t TypeIntoSheet(h_object* object, i_resman* res, plat::t_window parent, int32_t rows, int32_t row,
                               const std::string& text, std::vector<std::string>* labels) {
    plat::set_user_steps({
        [=] {
          for (int32_t r = 0; r < rows; ++r) labels->push_back(Cell(r, 1));
        },
        [=] { TypeInto(row, text); },
        [] { plat::user_click(plat::get_dlg_item(Dialog(), PROP_OK_ID)); },
    });
    return SendEdit(object, res, parent);
  }
};

}  // namespace dialog_test
