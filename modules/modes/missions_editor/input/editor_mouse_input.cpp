/*
 * Picks, drags, band-selects, copies, inserts and deletes map records with the mouse. A left press
 * opens the add mode's dialog or picks what lies under the cursor; editor_timer then polls the
 * mouse and grows the rubber band, pans or drags. A group selection consists of copies in
 * state.selection that are matched to whole-map records by exact position, so a copy and its
 * record must move by the same amounts. Single records are reached through the current pointers
 * and selected_kind instead. Paste and delete finish in EndPress, which drops both selection and
 * press.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "editors/editor_tools.h"
#include "h_objman.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/dialogs/features/h_road_dialog.h"
#include "missions_editor/dialogs/features/h_trench_dialog.h"
#include "missions_editor/dialogs/features/h_zone_dialog.h"
#include "missions_editor/dialogs/map/h_building_dialog.h"
#include "missions_editor/dialogs/map/h_label_dialog.h"
#include "missions_editor/dialogs/map/h_mapobject_dialog.h"
#include "missions_editor/dialogs/map/h_sound_dialog.h"
#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/dialogs/orders/h_ai_order_dialog.h"
#include "missions_editor/dialogs/units/h_ai_object_dialog.h"
#include "missions_editor/dialogs/units/h_technic_dialog.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/input/editor_input.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/view/map_view.h"
#include "ui_dialogs.h"
#include "ui_window.h"

namespace {

// Dialog templates of the records' property dialogs.
enum : uint32_t {
  // editor_right_click_pick and NewRecordTemplate return these ids and OpenRecordDialog turns them
  // into a dialog class. 0 must stay unused here, as both return it for no dialog.
  TPL_LABEL = 211,
  TPL_BUILDING = 218,
  TPL_TECHNIC = 220,
  TPL_MAP_OBJECT = 221,
  TPL_ROAD_POINT = 224,
  TPL_TRENCH_POINT = 226,
  TPL_AI_OBJECT = 227,
  TPL_ZONE_POINT = 229,
  TPL_SOUND = 233,
  TPL_ORDER = 294,
};

bool Held(uint32_t vkey) { return (plat::get_key_state(vkey) & 0x8000) != 0; }
// editor_left_down takes the capture; editor_left_up and EndPress release it. The window test
// keeps a null window from matching a null capture.
bool HoldsCapture(const t_missions_editor_state& state) {
  return state.editor_window && plat::get_capture() == state.editor_window;
}

template <class N>
N* Copy(const N& record) {
  // The copy constructor also copies the link into the source list, so next is cleared before the
  // copy joins another list.
  auto* copy = new N(record);
  copy->next = nullptr;
  return copy;
}

// Exact comparison of floats works here because a copy starts with its record's position and gets
// the same additions in MoveGroup. The first match wins, so records at one point are not told
// apart.
template <class N>
N* AtPoint(const t_counted_list<N>& list, float x, float z) {
  for (N* r = list.first; r; r = r->next)
    if (r->PosX == x && r->PosZ == z) return r;
  return nullptr;
}

// The rubber band: the records of a kind inside the rectangle, copied into the selection.
struct t_band {
  // Inside needs x0 <= x1 and z0 <= z1, which RubberBand ensures by sorting the corners; points on
  // the edge count as inside. The sums and the count run over all Take calls and give the mean
  // point.
  float x0, z0, x1, z1;
  float sum_x = 0.0f, sum_z = 0.0f;
  uint32_t count = 0;

  bool Inside(float x, float z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
  template <class N>
  void Take(const t_counted_list<N>& from, t_counted_list<N>& to) {
    t_list_appender<N> add(to);
    for (const N* r = from.first; r; r = r->next) {
      if (!Inside(r->PosX, r->PosZ)) continue;
      add.append(Copy(*r));
      sum_x += r->PosX;
      sum_z += r->PosZ;
      ++count;
    }
  }
};

void RubberBand(t_missions_editor_state& state, t_editor_input& in) {
  in.group_selection = 0;
  // The timer calls this again on each tick while the band is open, so the selection is rebuilt
  // from nothing; without the clearing, records would be copied in again each time.
  clear_selection(state);
  // The band may be drawn in any direction: a press at (100, 50) with the far corner at (40, 80)
  // gives x from 40 to 100 and z from 50 to 80.
  t_band band{static_cast<float>(std::min(in.press_x, in.band_x)), static_cast<float>(std::min(in.press_z, in.band_z)),
              static_cast<float>(std::max(in.press_x, in.band_x)), static_cast<float>(std::max(in.press_z, in.band_z))};
  // Hidden objects, sounds and buildings are left out of the band; technics and labels are taken
  // without a visibility test.
  if (state.view_settings.show_objects) {
    band.Take(state.whole_map.sounds, state.selection.sounds);
    band.Take(state.whole_map.mapobjects, state.selection.mapobjects);
  }
  if (state.view_settings.show_buildings) band.Take(state.whole_map.buildings, state.selection.buildings);
  band.Take(state.whole_map.technics, state.selection.technics);
  band.Take(state.whole_map.labels, state.selection.labels);
  // An empty band leaves group_selection at 0 and avoids dividing by zero below.
  if (band.count == 0) return;
  // Drag and editor_paste measure their offsets from this mean: records at x = 10 and x = 30 give
  // 20.
  in.reference_x = band.sum_x / static_cast<float>(band.count);
  in.reference_z = band.sum_z / static_cast<float>(band.count);
  in.group_selection = 1;
}

// Moves each whole-map record lying at a selected copy's point, and the copy, by (dx, dz).
template <class N>
void MoveGroup(t_counted_list<N>& copies, t_counted_list<N>& records, float dx, float dz) {
  // The copy's old point is the key to its records, so the copy moves only after the inner loop.
  // Two records sharing a point move once: the first copy takes both, and the second then finds
  // none left at the old point.
  for (N* c = copies.first; c; c = c->next) {
    for (N* r = records.first; r; r = r->next) {
      if (r->PosX != c->PosX || r->PosZ != c->PosZ) continue;
      r->PosX += dx;
      r->PosZ += dz;
    }
    c->PosX += dx;
    c->PosZ += dz;
  }
}

template <class L, class P>
void MoveLinePoint(L* line, P* point, float x, float z) {
  if (!line || !point) return;
  // Without Shift only the dragged point moves; with Shift the whole line follows.
  if (!Held(plat::VK_SHIFT)) {
    point->PosX = x;
    point->PosZ = z;
    return;
  }
  // The offset is fixed before the loop because the loop moves the dragged point too. Dragging a
  // point from x = 10 to 14 shifts the whole line by 4.
  const float dx = x - point->PosX;
  const float dz = z - point->PosZ;
  for (P* p = line->first; p; p = p->next) {
    p->PosX += dx;
    p->PosZ += dz;
  }
}

void MoveHandle(t_missions_editor_state& state, bool start, float x, float z) {
  t_mapobject_node* o = state.current_map_object;
  if (!o) return;
  // Start and end are offsets from the object's position and are kept opposite to each other. With
  // the object at x = 100 and the end handle dragged to 130, the end becomes 30 and the start -30.
  const float dx = x - o->PosX;
  const float dz = z - o->PosZ;
  o->StartPointX = start ? dx : -dx;
  o->StartPointZ = start ? dz : -dz;
  o->EndPointX = -o->StartPointX;
  o->EndPointZ = -o->StartPointZ;
}

template <class N>
void MoveTo(N* record, float x, float z) {
  if (!record) return;
  record->PosX = x;
  record->PosZ = z;
}

void Drag(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  t_editor_input& in = editor->Input();
  float x = editor->MapView().cursor_x;
  float z = editor->MapView().cursor_z;
  const float grid = state.view_settings.map_grid;
  // Snapping applies only to grids between 0 and 5, other than 3; the test for above 0 also
  // prevents a division by zero. trunc rounds towards zero, so on a grid of 2 both 7.9 and -7.9 go
  // to the inner line, 6 and -6.
  if (state.view_settings.stepped_move && grid < 5.0f && grid != 3.0f && grid > 0.0f) {
    x = std::trunc(x / grid) * grid;
    z = std::trunc(z / grid) * grid;
  }
  // The selected point follows the drag so that centring the view on the selection uses the new
  // place.
  state.selected_x = x;
  state.selected_z = z;
  if (in.group_selection) {
    // The offset covers only the movement since the last tick, as the reference is set to the
    // cursor afterwards: with reference 20 and cursor 26 the group moves by 6, and the next tick
    // counts from 26.
    const float dx = x - in.reference_x;
    const float dz = z - in.reference_z;
    MoveGroup(state.selection.sounds, state.whole_map.sounds, dx, dz);
    MoveGroup(state.selection.mapobjects, state.whole_map.mapobjects, dx, dz);
    MoveGroup(state.selection.buildings, state.whole_map.buildings, dx, dz);
    MoveGroup(state.selection.labels, state.whole_map.labels, dx, dz);
    MoveGroup(state.selection.technics, state.whole_map.technics, dx, dz);
    MoveGroup(state.selection.ai_objects, state.whole_map.ai_objects, dx, dz);
    in.reference_x = x;
    in.reference_z = z;
    return;
  }
  switch (state.selected_kind) {
    case SK_LABEL: MoveTo(state.current_label, x, z); break;
    case SK_BUILDING: MoveTo(state.current_building, x, z); break;
    case SK_TECHNIC: MoveTo(state.current_technic, x, z); break;
    case SK_MAP_OBJECT: MoveTo(state.current_map_object, x, z); break;
    case SK_SOUND: MoveTo(state.current_sound, x, z); break;
    // The handles change only the object's start and end offsets; its own position stays.
    case SK_MAP_OBJECT_START:
    case SK_MAP_OBJECT_END: MoveHandle(state, state.selected_kind == SK_MAP_OBJECT_START, x, z); break;
    case SK_ROAD_POINT: MoveLinePoint(state.current_road, state.current_road_point, x, z); break;
    case SK_TRENCH_POINT: MoveLinePoint(state.current_trench, state.current_trench_point, x, z); break;
    case SK_ZONE_POINT: MoveLinePoint(state.current_zone, state.current_zone_point, x, z); break;
    case SK_ORDER:
      if (state.current_order) {
        state.current_order->PosX = x;
        state.current_order->PosZ = z;
        // Of the kinds dragged here, only an order marks the AI scripts as changed.
        state.ai_scripts_changed = 1;
      }
      break;
    default: break;
  }
}

// Ends whatever the press started.
void EndPress(h_missionseditor* editor) {
  // Puts the input back to its idle state: no copies, no capture, no add mode, no selected kind.
  // With button_up at 1 the next left press records a fresh starting corner.
  t_missions_editor_state& state = editor->State();
  clear_selection(state);
  plat::release_capture();
  editor->Input().button_up = 1;
  editor->SetAddMode(ADD_NONE);
  state.selected_kind = SK_NONE;
  editor->Input().group_selection = 0;
}

template <class N>
void PasteList(t_counted_list<N>& copies, t_counted_list<N>& records, float dx, float dz) {
  t_list_appender<N> add(records);
  for (const N* c = copies.first; c; c = c->next) {
    // Each selection copy is copied again, so the selection stays unchanged and the offset touches
    // only the new record.
    N* r = add.append(Copy(*c));
    r->PosX += dx;
    r->PosZ += dz;
  }
}

// A technic or AI object copy under a free name of its own world object; left out when the world
// does not make one.
template <class N>
void PasteNamed(h_missionseditor* editor, t_counted_list<N>& copies, t_counted_list<N>& records, float dx, float dz) {
  t_list_appender<N> add(records);
  for (const N* c = copies.first; c; c = c->next) {
    std::string name(field_text(c->Name, sizeof c->Name));
    // The world object is made first, so a refusal leaves no record without one; the remaining
    // copies are still tried.
    if (!editor || !editor->create_object(name)) continue;
    N* r = add.append(Copy(*c));
    // The name held after create_object goes into the record, because RemoveWorldObject later
    // finds the world object by the record's name.
    copy_field(r->Name, sizeof r->Name, name);
    r->PosX += dx;
    r->PosZ += dz;
  }
}

// The world object of that name removed from the mission world.
bool RemoveWorldObject(h_missionseditor* editor, const char* field) {
  if (!editor) return false;
  h_objman& world = editor->MissionWorld();
  h_object* object = nullptr;
  // Both world calls report success as 0. False means that there is no editor, no object of that
  // name, or that the world kept it.
  return world.FindObject(std::string(field_text(field, MAP_NAME_TEXT)), &object) == 0 && object &&
         world.RemoveObject(object, GROUP_ALL) == 0;
}

// Removes the whole-map record at each selected copy's point with the copy, up to the first copy
// that has none.
template <class N>
void DeleteMatching(t_missions_editor_state& state, t_counted_list<N>& copies, t_counted_list<N>& records,
                    N* (*remove)(t_missions_editor_state&, N*, bool)) {
  // The first copy is fetched anew each round, so the loop relies on remove taking it off the
  // list. The flag is true for whole-map records and false for selection copies. Copies left after
  // an early return are dropped by EndPress.
  while (N* c = copies.first) {
    N* r = AtPoint(records, c->PosX, c->PosZ);
    if (!r) return;
    remove(state, r, true);
    remove(state, c, false);
  }
}

// The same for technics and AI objects, whose world objects go first; a missing or kept world
// object ends the kind.
template <class N>
void DeleteNamed(h_missionseditor* editor, t_counted_list<N>& copies, t_counted_list<N>& records,
                 N* (*remove_record)(t_missions_editor_state&, N*, bool),
                 N* (*remove_copy)(t_missions_editor_state&, N*, bool)) {
  while (N* c = copies.first) {
    N* r = AtPoint(records, c->PosX, c->PosZ);
    // The record is touched only once its world object is gone, so a refused removal leaves the
    // two matching. Record and copy have separate remove functions here.
    if (!r || !RemoveWorldObject(editor, r->Name)) return;
    remove_record(editor->State(), r, true);
    remove_copy(editor->State(), c, false);
  }
}

template <class L, class P>
void DeletePoint(t_missions_editor_state& state, L* line, P* point,
                 P* (*remove_point)(t_missions_editor_state&, L*, P*),
                 L* (*remove_line)(t_missions_editor_state&, L*, bool)) {
  if (!line || !point) return;
  remove_point(state, line, point);
  // A line that loses its last point is removed as well, so no empty road, trench or zone is left
  // behind. This relies on count being kept in step with the points.
  if (line->count == 0) remove_line(state, line, true);
}

void DeleteSelected(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // Handles the single record chosen by a pick, which the group deletion does not cover. The
  // current pointers may be null, hence the test in each case.
  switch (state.selected_kind) {
    case SK_LABEL:
      if (state.current_label) remove_label(state, state.current_label, true);
      break;
    case SK_BUILDING:
      if (state.current_building) remove_building(state, state.current_building, true);
      break;
    case SK_MAP_OBJECT:
      if (state.current_map_object) remove_map_object(state, state.current_map_object, true);
      break;
    case SK_SOUND:
      if (state.current_sound) remove_sound(state, state.current_sound, true);
      break;
    case SK_TECHNIC:
      if (!state.current_technic) break;
      // When the world object cannot be removed, the record stays on the map and the failure is
      // logged.
      if (RemoveWorldObject(editor, state.current_technic->Name))
        remove_vehicle(state, state.current_technic, true);
      else if (editor)
        editor->Log("Error! Unable to delete object");
      break;
    case SK_AI_OBJECT:
      if (!state.current_ai_object) break;
      if (RemoveWorldObject(editor, state.current_ai_object->Name))
        drop_ai_object(state, state.current_ai_object, true);
      else if (editor)
        editor->Log("Error! Unable to delete object");
      break;
    case SK_ROAD_POINT:
      DeletePoint(state, state.current_road, state.current_road_point, &road_remove_point, &remove_road);
      break;
    case SK_TRENCH_POINT:
      DeletePoint(state, state.current_trench, state.current_trench_point, &trench_remove_point, &remove_trench);
      break;
    case SK_ZONE_POINT:
      DeletePoint(state, state.current_zone, state.current_zone_point, &zone_remove_point, &remove_zone);
      break;
    case SK_ORDER:
      if (state.current_order) drop_ai_order(state, state.current_order);
      break;
    default: break;
  }
}

// Q after P: the midpoint to P's successor; past the last point one grid step on in x and z for a
// lone point, else P's step from the point before repeated.
template <class L, class P>
void InsertAfter(t_missions_editor_state& state, L* line, P* point) {
  if (!line || !point) return;
  P* before = nullptr;
  // The list is linked one way only, so the predecessor is found by walking from the start; it
  // stays null when P is the first point.
  for (P* p = line->first; p && p != point; p = p->next) before = p;
  // The new point takes over all other fields of P; only its position and link are set below.
  auto* added = new P(*point);
  if (P* after = point->next) {
    // Between x = 10 and x = 20 the new point lands at 15.
    added->PosX = (point->PosX + after->PosX) * 0.5f;
    added->PosZ = (point->PosZ + after->PosZ) * 0.5f;
  } else if (!before) {
    added->PosX = point->PosX + state.view_settings.map_grid;
    added->PosZ = point->PosZ + state.view_settings.map_grid;
  } else {
    // The last step is repeated: with the point before at x = 10 and P at 14, the new point lands
    // at 2 * 14 - 10 = 18.
    added->PosX = 2.0f * point->PosX - before->PosX;
    added->PosZ = 2.0f * point->PosZ - before->PosZ;
  }
  // The new point must take over P's link before P is pointed at it, or the rest of the line would
  // be lost.
  added->next = point->next;
  point->next = added;
  // DeletePoint removes a line when its count reaches 0, so each inserted point has to be counted.
  ++line->count;
}

// The square of half size 'half' around the cursor: what lies in it is under the cursor.
struct t_cursor_box {
  float x, z, half;
  bool Holds(float px, float pz) const { return std::fabs(px - x) <= half && std::fabs(pz - z) <= half; }
};

// The first record in list order wins when several lie in the box.
template <class N>
N* Under(const t_counted_list<N>& list, const t_cursor_box& box) {
  for (N* r = list.first; r; r = r->next)
    if (box.Holds(r->PosX, r->PosZ)) return r;
  return nullptr;
}

template <class L, class P>
bool PointUnder(const t_counted_list<L>& lines, const t_cursor_box& box, L*& line, P*& point) {
  for (L* l = lines.first; l; l = l->next)
    for (P* p = l->first; p; p = p->next)
      if (box.Holds(p->PosX, p->PosZ)) {
        // The outputs are written only on a hit, so a miss leaves the caller's current line and
        // point as they were.
        line = l;
        point = p;
        return true;
      }
  return false;
}

// Passes the template id through, so that a pick can note the kind and point and return the dialog
// in one statement.
uint32_t Selected(t_missions_editor_state& state, int32_t kind, float x, float z, uint32_t dialog) {
  state.selected_kind = kind;
  state.selected_x = x;
  state.selected_z = z;
  return dialog;
}

template <class D>
void RunRecordDialog(uint32_t template_id, float x, float z) {
  // The dialog object lives only for this call, so run_map_dialog must be finished with it when it
  // returns.
  D dialog(x, z);
  run_map_dialog(dialog, template_id);
}

// The property dialog of the template over its kind's current record (none: a new record at the
// map point).
void OpenRecordDialog(t_missions_editor_state& state, uint32_t template_id, float x, float z) {
  switch (template_id) {
    case TPL_LABEL: return RunRecordDialog<h_label_dialog>(template_id, x, z);
    case TPL_BUILDING: return RunRecordDialog<h_building_dialog>(template_id, x, z);
    case TPL_TECHNIC: return RunRecordDialog<h_technic_dialog>(template_id, x, z);
    case TPL_MAP_OBJECT: return RunRecordDialog<h_mapobject_dialog>(template_id, x, z);
    case TPL_ROAD_POINT: return RunRecordDialog<h_road_dialog>(template_id, x, z);
    case TPL_TRENCH_POINT: return RunRecordDialog<h_trench_dialog>(template_id, x, z);
    case TPL_ZONE_POINT: return RunRecordDialog<h_zone_dialog>(template_id, x, z);
    case TPL_SOUND: return RunRecordDialog<h_sound_dialog>(template_id, x, z);
    case TPL_AI_OBJECT: return h_ai_object_dialog::Open(state.editor_window);
    case TPL_ORDER: return h_ai_order_dialog::Open(x, z);
    default: return;
  }
}

// The dialog template of an add mode, its kind's current record cleared for a new one; 0 for none.
uint32_t NewRecordTemplate(t_missions_editor_state& state, t_add_mode mode) {
  switch (mode) {
    case ADD_LABEL: state.current_label = nullptr; return TPL_LABEL;
    case ADD_BUILDING: state.current_building = nullptr; return TPL_BUILDING;
    case ADD_TECHNIC: state.current_technic = nullptr; return TPL_TECHNIC;
    case ADD_MAP_OBJECT: state.current_map_object = nullptr; return TPL_MAP_OBJECT;
    // Line and point are cleared together because they are used as a pair: moving, inserting and
    // deleting do nothing when either is null.
    case ADD_ROAD_POINT:
      state.current_road = nullptr;
      state.current_road_point = nullptr;
      return TPL_ROAD_POINT;
    case ADD_TRENCH_POINT:
      state.current_trench = nullptr;
      state.current_trench_point = nullptr;
      return TPL_TRENCH_POINT;
    case ADD_ZONE_POINT:
      state.current_zone = nullptr;
      state.current_zone_point = nullptr;
      return TPL_ZONE_POINT;
    case ADD_SOUND: state.current_sound = nullptr; return TPL_SOUND;
    case ADD_ORDER: state.current_order = nullptr; return TPL_ORDER;
    default: return 0;
  }
}

// Only AI objects whose name starts with one of these prefixes can be picked by a right press.
bool RunsAiScript(const t_ai_object& a) {
  for (const char* prefix : {"i_aiobserver", "i_aicommander", "i_aiexecutor"})
    if (field_starts_with(a.Name, sizeof a.Name, prefix)) return true;
  return false;
}

}  // namespace

void editor_left_down(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  if (state.editor_window) plat::set_capture(state.editor_window);
  t_editor_input& in = editor->Input();
  const t_map_view_state& view = editor->MapView();
  // The starting corner is taken only when no press is pending, so a repeated press message does
  // not move it. Positions lose their fraction towards zero: 12.7 becomes 12 and -12.7 becomes
  // -12. Both corners start equal, giving a band without size.
  if (in.button_up) {
    in.press_x = in.band_x = static_cast<int32_t>(view.cursor_x);
    in.press_z = in.band_z = static_cast<int32_t>(view.cursor_z);
  }
  in.button_up = 0;
  // While the capture is held the selected copies survive the press, so that a press can go on to
  // drag the group.
  if (!HoldsCapture(state)) clear_selection(state);
  state.selected_kind = SK_NONE;
  const t_add_mode mode = editor->AddMode();
  if (mode == ADD_NONE) {
    // If the pick leaves selected_kind at SK_NONE, the next timer tick takes the open press as a
    // rubber band.
    map_hover_pick(editor, true);
    return;
  }
  // The add mode's dialog places a new record at the cursor; the press leaves nothing pressed.
  if (const uint32_t template_id = NewRecordTemplate(state, mode))
    OpenRecordDialog(state, template_id, view.cursor_x, view.cursor_z);
  clear_selection(state);
  // With button_up still 0 and no kind selected, the next tick could start a rubber band from this
  // press.
  in.button_up = 1;
}

void editor_left_up(h_missionseditor* editor) {
  // The timer drags only while hover.nothing is false, so this stops the drag. The selection
  // itself is kept for a later paste, delete or drag.
  editor->MapView().hover.nothing = true;
  plat::release_capture();
  editor->Input().button_up = 1;
}

uint32_t editor_right_click_pick(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  editor->SetAddMode(ADD_NONE);
  state.selected_kind = SK_NONE;
  // The box grows with the map scale, so the pick area keeps pace with the zoom: at scale 500 it
  // reaches 5 map units to each side.
  const t_cursor_box box{editor->MapView().cursor_x, editor->MapView().cursor_z, state.view_settings.map_scale * 0.01f};
  // Where records overlap, the order of these tests decides: labels come first and orders last.
  // The show settings are not consulted.
  if (t_label_node* r = Under(state.whole_map.labels, box)) {
    state.current_label = r;
    return Selected(state, SK_LABEL, r->PosX, r->PosZ, TPL_LABEL);
  }
  if (t_building_node* r = Under(state.whole_map.buildings, box)) {
    state.current_building = r;
    return Selected(state, SK_BUILDING, r->PosX, r->PosZ, TPL_BUILDING);
  }
  if (t_technic_node* r = Under(state.whole_map.technics, box)) {
    state.current_technic = r;
    return Selected(state, SK_TECHNIC, r->PosX, r->PosZ, TPL_TECHNIC);
  }
  if (t_mapobject_node* r = Under(state.whole_map.mapobjects, box)) {
    state.current_map_object = r;
    return Selected(state, SK_MAP_OBJECT, r->PosX, r->PosZ, TPL_MAP_OBJECT);
  }
  for (t_ai_object_node* r = state.whole_map.ai_objects.first; r; r = r->next) {
    if (!RunsAiScript(*r) || !box.Holds(r->PosX, r->PosZ)) continue;
    state.current_ai_object = r;
    return Selected(state, SK_AI_OBJECT, r->PosX, r->PosZ, TPL_AI_OBJECT);
  }
  // PointUnder writes straight into the current road and point, so on a hit both are already set
  // when Selected reads the position.
  if (PointUnder(state.whole_map.roads, box, state.current_road, state.current_road_point))
    return Selected(state, SK_ROAD_POINT, state.current_road_point->PosX, state.current_road_point->PosZ,
                    TPL_ROAD_POINT);
  if (PointUnder(state.whole_map.zones, box, state.current_zone, state.current_zone_point))
    return Selected(state, SK_ZONE_POINT, state.current_zone_point->PosX, state.current_zone_point->PosZ,
                    TPL_ZONE_POINT);
  if (PointUnder(state.whole_map.trenches, box, state.current_trench, state.current_trench_point))
    return Selected(state, SK_TRENCH_POINT, state.current_trench_point->PosX, state.current_trench_point->PosZ,
                    TPL_TRENCH_POINT);
  if (t_sound_node* r = Under(state.whole_map.sounds, box)) {
    state.current_sound = r;
    return Selected(state, SK_SOUND, r->PosX, r->PosZ, TPL_SOUND);
  }
  for (t_ai_order* o = state.whole_map.orders.first; o; o = o->next) {
    // Orders without a point of their own are passed over, as their position is no place on the
    // map.
    if (!ai_order_has_point(*o) || !box.Holds(o->PosX, o->PosZ)) continue;
    state.current_order = o;
    return Selected(state, SK_ORDER, o->PosX, o->PosZ, TPL_ORDER);
  }
  return 0;
}

// The property dialog of what the right press picked.
void editor_right_down(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  if (const uint32_t template_id = editor_right_click_pick(editor))
    OpenRecordDialog(state, template_id, state.selected_x, state.selected_z);
}

void editor_timer(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // AI objects are placed on every tick, even when the mouse cannot be read and the rest is
  // skipped.
  place_ai_objects(state);
  if (!editor_mouse_read()) return;
  t_editor_input& in = editor->Input();
  t_map_view_state& view = editor->MapView();
  in.band_x = static_cast<int32_t>(view.cursor_x);
  in.band_z = static_cast<int32_t>(view.cursor_z);
  // The band runs only while a press is open that picked nothing, and never behind an open dialog.
  if (!in.button_up && state.selected_kind == SK_NONE && !state.dialog_open) RubberBand(state, in);
  view.hover.caption.clear();
  // No new pick is made while the capture is held, so the record under a drag stays the same even
  // if the cursor passes over others.
  if (!HoldsCapture(state)) map_hover_pick(editor, false);
  const bool started = !editor->StartupPending();
  // A set high bit means the button is down; index 1 is the right button and index 0 the left.
  // Panning and dragging wait until start-up is over.
  if (started && (editor_mouse_state.buttons[1] & 0x80)) {
    const float step = editor_key_step(state.view_settings);
    // The mouse values are movements, not positions: 40 counts at step 1 pan by 2 map units, at
    // step 10 by 20. Mouse y grows downwards, so z takes the opposite sign.
    state.view_settings.pan_x += static_cast<float>(editor_mouse_state.x) / 20.0f * step;
    state.view_settings.pan_z -= static_cast<float>(editor_mouse_state.y) / 20.0f * step;
  }
  if (started && (editor_mouse_state.buttons[0] & 0x80) && !view.hover.nothing) Drag(editor);
}

void editor_menu_select(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  t_editor_input& in = editor->Input();
  // Brings both band corners to the map origin and drops the selected kind; the selected copies
  // and button_up stay as they are.
  in.press_x = in.press_z = 0;
  in.band_x = in.band_z = 0;
  state.selected_kind = SK_NONE;
}

void editor_paste(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // The offset carries the group's mean point to the cursor and keeps the records' spacing: with
  // the reference at x = 20 and the cursor at 50, a record at 10 is pasted at 40.
  const float dx = editor->MapView().cursor_x - editor->Input().reference_x;
  const float dz = editor->MapView().cursor_z - editor->Input().reference_z;
  PasteList(state.selection.sounds, state.whole_map.sounds, dx, dz);
  PasteList(state.selection.mapobjects, state.whole_map.mapobjects, dx, dz);
  PasteList(state.selection.buildings, state.whole_map.buildings, dx, dz);
  PasteList(state.selection.labels, state.whole_map.labels, dx, dz);
  PasteNamed(editor, state.selection.technics, state.whole_map.technics, dx, dz);
  PasteNamed(editor, state.selection.ai_objects, state.whole_map.ai_objects, dx, dz);
  // This empties the selection, so a second paste needs a new one.
  EndPress(editor);
}

void editor_insert_point(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  switch (state.selected_kind) {
    // The new point must be inserted before editor_paste runs, because its EndPress resets
    // selected_kind.
    case SK_ROAD_POINT: InsertAfter(state, state.current_road, state.current_road_point); break;
    case SK_TRENCH_POINT: InsertAfter(state, state.current_trench, state.current_trench_point); break;
    case SK_ZONE_POINT: InsertAfter(state, state.current_zone, state.current_zone_point); break;
    default: break;
  }
  // With no copies selected this adds nothing and only ends the press; selected copies are pasted
  // as well.
  editor_paste(editor);
}

void editor_delete(h_missionseditor* editor) {
  t_missions_editor_state& state = editor->State();
  // An exception ends the deletion where it happened: what was removed before stays removed, and
  // the kinds after it are not reached.
  try {
    DeleteMatching(state, state.selection.sounds, state.whole_map.sounds, &remove_sound);
    DeleteMatching(state, state.selection.mapobjects, state.whole_map.mapobjects, &remove_map_object);
    DeleteMatching(state, state.selection.labels, state.whole_map.labels, &remove_label);
    DeleteMatching(state, state.selection.buildings, state.whole_map.buildings, &remove_building);
    DeleteNamed(editor, state.selection.technics, state.whole_map.technics, &remove_vehicle, &remove_technic);
    DeleteNamed(editor, state.selection.ai_objects, state.whole_map.ai_objects, &drop_ai_object, &remove_ai_object);
    // The single selected record goes after the group copies, within the same call.
    DeleteSelected(editor);
  } catch (...) {
    plat::message_box(state.editor_window, "An error occured while deleting operation.", "Error", plat::MB_ICONERROR);
  }
  // Runs after success and failure alike, so no selected kind or leftover copy outlives the
  // deletion.
  EndPress(editor);
}
