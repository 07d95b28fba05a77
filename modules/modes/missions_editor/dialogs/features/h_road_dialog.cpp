/*
 * Fits the shared polyline dialog to roads: ROADS tells the base class which list, current road
 * and current point to work on, and HANDLERS routes the buttons to the base class's handlers.
 * OnInit moves the current point's values into the controls, and Store moves them back whenever a
 * base handler saves a point.
 */
#include "missions_editor/dialogs/features/h_road_dialog.h"

#include <algorithm>
#include <iterator>

#include "missions_editor/dialogs/map_dialogs.h"

using namespace plat;

namespace {

// Filled by position in the order of t_feature_kind's fields. The append and insert ids have the
// same type, so swapping them would still compile.
const t_feature_kind<t_road_point_node> ROADS = {&t_map_objects::roads,
                                                 &t_missions_editor_state::current_road,
                                                 &t_missions_editor_state::current_road_point,
                                                 &road_remove_point,
                                                 &remove_road,
                                                 SK_ROAD_POINT,
                                                 ROAD_ID_APPEND,
                                                 ROAD_ID_INSERT};

// Must keep the order of the flags array in Store, which pairs the two by index; otherwise a
// checkbox would be saved into another switch.
constexpr uint32_t SWITCHES[] = {ROAD_ID_PLANE_GROUND, ROAD_ID_POSTS, ROAD_ID_TRAFFIC_SIGNS, ROAD_ID_GUTTERS};

}  // namespace

const t_dialog_handler h_road_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_road_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_map_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &h_road_dialog::OnOk},
    {FEATURE_ID_NEW, DH_COMMAND, &h_road_dialog::OnNew},
    {ROAD_ID_APPEND, DH_COMMAND, &h_road_dialog::OnAppend},
    {ROAD_ID_INSERT, DH_COMMAND, &h_road_dialog::OnInsert},
    {FEATURE_ID_COPY, DH_COMMAND, &h_road_dialog::OnCopy},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_road_dialog::OnDeletePoint},
    {FEATURE_ID_DELETE_FEATURE, DH_COMMAND, &h_road_dialog::OnDeleteFeature},
};

h_road_dialog::h_road_dialog(float x, float z)
    : h_feature_dialog(HANDLERS, std::size(HANDLERS), ROADS, &h_road_dialog::Store, x, z) {
  show_view_option(State().view_settings.show_roads);
}

int32_t h_road_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  auto* r = static_cast<h_road_dialog*>(d);
  r->FillCombo(ROAD_ID_TYPE, name_list(&road_type_name, 4), 0);
  // Without a current point the dialog starts a new road, so only width and slope get starting
  // values. Slope is shown in degrees but stored in radians: 15 degrees is about 0.262.
  if (const t_road_point_node* p = state.current_road_point) {
    r->SelectCombo(ROAD_ID_TYPE, p->Type);
    r->SetNumber(ROAD_ID_WIDTH, p->Width);
    r->SetNumber(ROAD_ID_SLOPE, radians_to_degrees(p->Slope));
    r->SetChecked(ROAD_ID_PLANE_GROUND, p->PlaneGround != 0);
    r->SetChecked(ROAD_ID_POSTS, p->Posts != 0);
    r->SetChecked(ROAD_ID_TRAFFIC_SIGNS, p->TrafficSigns != 0);
    r->SetChecked(ROAD_ID_GUTTERS, p->Gutters != 0);
  } else {
    r->SetText(ROAD_ID_WIDTH, "0.0");
    r->SetText(ROAD_ID_SLOPE, "15.0");
  }
  r->OpenFeature();
  return 1;
}

// Leaves the position alone on purpose: OnCopy runs this for every point of the road, and writing
// one position would pile them all up in one place.
void h_road_dialog::Store(const h_feature_dialog& dialog, t_road_point_node& point) {
  // A negative choice is stored as type 0.
  point.Type = std::max(0, dialog.ComboChoice(ROAD_ID_TYPE));
  point.Width = dialog.ReadNumber(ROAD_ID_WIDTH);
  point.Slope = degrees_to_radians(dialog.ReadNumber(ROAD_ID_SLOPE));
  uint8_t* const flags[] = {&point.PlaneGround, &point.Posts, &point.TrafficSigns, &point.Gutters};
  for (size_t i = 0; i < std::size(SWITCHES); ++i) *flags[i] = dialog.IsChecked(SWITCHES[i]) ? 1 : 0;
}
