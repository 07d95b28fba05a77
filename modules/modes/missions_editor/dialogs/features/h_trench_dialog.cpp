/*
 * Fits the shared polyline dialog to ground works, with TRENCHES naming the list, current feature
 * and current point the base class handles. OnInit fills the controls from the current point or
 * with starting values, and Store writes them back for the base handlers. Beyond the shared
 * buttons it reacts to the kind combo, since slope and orientation can be edited only for a tank
 * trench.
 */
#include "missions_editor/dialogs/features/h_trench_dialog.h"

#include <algorithm>
#include <iterator>

#include "missions_editor/dialogs/map_dialogs.h"
#include "ui_controls.h"

using namespace plat;

namespace {

const t_feature_kind<t_trench_point_node> TRENCHES = {&t_map_objects::trenches,
                                                      &t_missions_editor_state::current_trench,
                                                      &t_missions_editor_state::current_trench_point,
                                                      &trench_remove_point,
                                                      &remove_trench,
                                                      SK_TRENCH_POINT,
                                                      TRENCH_ID_APPEND,
                                                      TRENCH_ID_INSERT};

}  // namespace

// The position is the number kept in a point's Material: 0 is sand, 5 is concrete. Reordering the
// names would change the soil shown for existing points. The list is built on the first call and
// lives until the program ends, so the reference stays valid.
const t_strings& soil_names() {
  static const t_strings names = {"sand", "clay", "grass", "fertile soil", "cement", "concrete"};
  return names;
}

const t_dialog_handler h_trench_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_trench_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_map_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &h_trench_dialog::OnOk},
    {FEATURE_ID_NEW, DH_COMMAND, &h_trench_dialog::OnNew},
    {TRENCH_ID_APPEND, DH_COMMAND, &h_trench_dialog::OnAppend},
    {TRENCH_ID_INSERT, DH_COMMAND, &h_trench_dialog::OnInsert},
    {FEATURE_ID_COPY, DH_COMMAND, &h_trench_dialog::OnCopy},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_trench_dialog::OnDeletePoint},
    {FEATURE_ID_DELETE_FEATURE, DH_COMMAND, &h_trench_dialog::OnDeleteFeature},
    {TRENCH_ID_KIND, DH_COMMAND, &h_trench_dialog::OnKind},
};

h_trench_dialog::h_trench_dialog(float x, float z)
    : h_feature_dialog(HANDLERS, std::size(HANDLERS), TRENCHES, &h_trench_dialog::Store, x, z) {
  show_view_option(State().view_settings.show_trenches);
}

// Affects only the controls: Store reads both fields for every kind, so their values reach the
// point even while they are disabled.
void h_trench_dialog::EnableTankTrench(bool enable) const {
  EnableItem(TRENCH_ID_SLOPE, enable);
  EnableItem(TRENCH_ID_ORIENTATION, enable);
}

int32_t h_trench_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  auto* t = static_cast<h_trench_dialog*>(d);
  t->FillCombo(TRENCH_ID_KIND, name_list(&ground_work_name, 5), 0);
  t->FillCombo(TRENCH_ID_SOIL, soil_names(), 0);
  if (const t_trench_point_node* p = state.current_trench_point) {
    t->SelectCombo(TRENCH_ID_KIND, p->Type);
    t->SelectCombo(TRENCH_ID_SOIL, p->Material);
    t->SetNumber(TRENCH_ID_WIDTH, p->Width);
    t->SetNumber(TRENCH_ID_DEPTH, p->Depth);
    t->SetNumber(TRENCH_ID_SLOPE, radians_to_degrees(p->TDSlope));
    t->SetNumber(TRENCH_ID_ORIENTATION, radians_to_degrees(p->TDOrientation));
    // Choosing a tank trench later turns the fields on again through OnKind.
    if (p->Type != TRENCH_KIND_TANK_TRENCH) t->EnableTankTrench(false);
  } else {
    t->SetText(TRENCH_ID_ORIENTATION, "0.0");
    t->SetText(TRENCH_ID_SLOPE, "15.0");
    t->SetText(TRENCH_ID_WIDTH, "5.0");
    t->SetText(TRENCH_ID_DEPTH, "-1.0");
    t->EnableTankTrench(false);
  }
  t->OpenFeature();
  return 1;
}

// The high word of wparam carries the notification code, and other combo events are left
// unhandled. Windows sends CBN_SELCHANGE for the user's choice, not for a selection set with
// CB_SETCURSEL, so OnInit has to set the enabled state itself.
int32_t h_trench_dialog::OnKind(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != CBN_SELCHANGE) return 0;
  auto* t = static_cast<h_trench_dialog*>(d);
  t->EnableTankTrench(t->ComboChoice(TRENCH_ID_KIND) == TRENCH_KIND_TANK_TRENCH);
  return 1;
}

// Does not touch the position, because OnCopy applies this to every point of the feature. Angles
// go from the degrees shown to the radians stored.
void h_trench_dialog::Store(const h_feature_dialog& dialog, t_trench_point_node& point) {
  point.Width = dialog.ReadNumber(TRENCH_ID_WIDTH);
  point.Depth = dialog.ReadNumber(TRENCH_ID_DEPTH);
  point.TDSlope = degrees_to_radians(dialog.ReadNumber(TRENCH_ID_SLOPE));
  point.TDOrientation = degrees_to_radians(dialog.ReadNumber(TRENCH_ID_ORIENTATION));
  // A negative choice becomes 0 here and for the soil, so both stay usable as list positions.
  point.Type = std::max(0, dialog.ComboChoice(TRENCH_ID_KIND));
  point.Material = std::max(0, dialog.ComboChoice(TRENCH_ID_SOIL));
}
