/*
 * Places, edits and deletes the vehicles and soldiers of a mission, and can create an AI executor
 * to go with one. state.current_technic chooses the mode: null means a new unit at the map point
 * given to the constructor. The heading text is the one source of the direction: OnPick writes it
 * from a click on the picture, and a timer redraws the picture from it. OnOk stores the unit first
 * and then calls AddExecutor, which needs the finished record.
 */
#include "missions_editor/dialogs/units/h_technic_dialog.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_controls.h"
#include "ui_dialogs.h"
#include "ui_window.h"

using namespace plat;

namespace {

h_technic_dialog* self(h_dialog* d) { return static_cast<h_technic_dialog*>(d); }

// The unit names offered for a new technic.
const t_strings& offered_names() {
  // Built once on first use. The first entry is the name a new unit starts with.
  static const t_strings names = {"i_ze9:ze9",
                                  "i_t34:t34",
                                  "i_t55:t55",
                                  "i_su100:su100",
                                  "i_shera:shera",
                                  "i_mi8:mi8",
                                  "i_leo:leo",
                                  "i_b11:b11",
                                  "i_rpgsoldier:rpgsoldier",
                                  "i_officer:officer",
                                  "i_autogunner:autogunner",
                                  "i_tankman:tankman",
                                  "i_radioman:radioman",
                                  "i_artman:artman",
                                  "i_civil1:civil1",
                                  "i_civil2:civil2",
                                  "i_civil3:civil3",
                                  "i_brdm:brdm",
                                  "i_iveco:iveco",
                                  "i_benz:benz",
                                  "i_2a45m:2a45m",
                                  "i_mtlb:mtlb",
                                  "i_shturm:shturm",
                                  "i_btm:btm",
                                  "i_def:def"};
  return names;
}

// The part of a name after its ':' (empty when it has none).
std::string instance_part(const std::string& name) {
  // "i_t34:t34" gives "t34"; the text after the first colon is taken whole.
  const size_t colon = name.find(':');
  return colon == std::string::npos ? std::string() : name.substr(colon + 1);
}

// The AI object of whole_map whose LinkName is the name.
t_ai_object_node* executor_of(std::string_view vehicle) {
  // Gives the first match, or null when no AI object is linked to the vehicle.
  t_missions_editor_state& state = missions_editor->State();
  for (t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next)
    if (field_text(a->LinkName, sizeof a->LinkName) == vehicle) return a;
  return nullptr;
}

void refused(const std::string& name) {
  t_missions_editor_state& state = missions_editor->State();
  message_box(state.editor_window, name + "\n\nUnable to add this object.", "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

const t_dialog_handler h_technic_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_technic_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &h_technic_dialog::OnClose},
    {WM_TIMER, DH_MESSAGE, &h_technic_dialog::OnTimer},
    {EDITOR_ID_OK, DH_COMMAND, &h_technic_dialog::OnOk},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_technic_dialog::OnDelete},
    {TECHNIC_ID_PICK, DH_COMMAND, &h_technic_dialog::OnPick},
    {TECHNIC_ID_NAME_TO_CREW, DH_COMMAND, &h_technic_dialog::OnNameToCrew},
    {TECHNIC_ID_PROPERTIES, DH_COMMAND, &h_technic_dialog::OnProperties},
};

// The point is used only for a new unit; an existing one shows its stored position.
h_technic_dialog::h_technic_dialog(float x, float z) : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_x(x), m_z(z) {}

// Gives the heading in degrees, clockwise from straight up, from -180 up to but not including 180.
// Up is 0, right 90, left -90 and down -180. Window y grows downwards, so a cursor above the
// centre has a negative dy. For dx = 30, dy = 30 the arctangent is 45 degrees, less 180 is -135,
// and the changed sign gives 135.
float h_technic_dialog::direction_angle(t_point cursor, t_point centre) {
  const float dx = static_cast<float>(cursor.x - centre.x);
  const float dy = static_cast<float>(cursor.y - centre.y);
  const float pi = MATH_PI_SIX_PLACES;
  float a = 0.0f;
  // A level cursor is handled apart because dx / dy would divide by zero.
  if (dy == 0.0f)
    a = dx < 0.0f ? -pi / 2.0f : (dx > 0.0f ? pi / 2.0f : 0.0f);
  else
    a = std::atan(dx / dy);
  // The arctangent covers only half a turn, so the upper half is shifted by the other half.
  if (dy < 0.0f) a += pi;
  a -= pi;
  // Brings the lower left quarter back into range: for dx = -30, dy = 30 the angle is -225 degrees
  // here and becomes 135, which is returned as -135.
  if (dy >= 0.0f && dx <= 0.0f) a += 2.0f * pi;
  // Adding 0 turns the -0 of straight up into 0.
  return radians_to_degrees(-a) + 0.0f;
}

int32_t h_technic_dialog::OnInit(h_dialog* d, t_window window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  h_technic_dialog* t = self(d);
  // The timer keeps the picture in step with a heading that is typed in, without watching the text
  // box; OnClose stops it.
  set_timer(window, TECHNIC_PICTURE_TIMER, TECHNIC_PICTURE_PERIOD_MS);
  // Both buttons need an existing unit, so they are hidden first and shown again only in that
  // case.
  t->ShowItem(EDITOR_ID_DELETE, false);
  t->ShowItem(TECHNIC_ID_PROPERTIES, false);
  if (state.current_technic) {
    const std::string name(field_text(state.current_technic->Name, sizeof state.current_technic->Name));
    t->SetText(TECHNIC_ID_NAME, name);
    t->EnableItem(TECHNIC_ID_NAME, false);
    t->ShowItem(EDITOR_ID_DELETE, true);
    t->ShowItem(TECHNIC_ID_PROPERTIES, true);
    t->SetNumber(TECHNIC_ID_HEADING, state.current_technic->Angle);
    t->SetNumber(TECHNIC_ID_HEIGHT, state.current_technic->Height);
    t->ShowPosition(state.current_technic->PosX, state.current_technic->PosZ);
    // A vehicle that already has an executor shows its name with the crew controls disabled;
    // otherwise the vehicle's own instance name is proposed.
    if (const t_ai_object_node* executor = executor_of(name)) {
      t->SetText(TECHNIC_ID_CREW, std::string(field_text(executor->Name, sizeof executor->Name)));
      for (uint32_t id : {TECHNIC_ID_EXECUTOR, TECHNIC_ID_CREW, TECHNIC_ID_NAME_TO_CREW}) t->EnableItem(id, false);
    } else {
      t->SetText(TECHNIC_ID_CREW, instance_part(name));
    }
  } else {
    t->FillCombo(TECHNIC_ID_NAME, offered_names(), 0);
    t->SetText(TECHNIC_ID_NAME, offered_names()[0]);
    t->SetText(TECHNIC_ID_HEADING, "0.0");
    t->SetText(TECHNIC_ID_HEIGHT, "0.0");
    t->ShowPosition(t->m_x, t->m_z);
    t->SetText(TECHNIC_ID_CREW, "artilleryman");
  }
  // Draws at once, so the picture does not wait for the first timer tick.
  t->DrawPicture();
  return 1;
}

int32_t h_technic_dialog::OnClose(h_dialog* d, t_window window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  kill_timer(window, TECHNIC_PICTURE_TIMER);
  (void)d;
  state.dialog_open = 0;
  return 1;
}

int32_t h_technic_dialog::OnTimer(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  // Ticks of other timers are left unhandled.
  if (wparam != TECHNIC_PICTURE_TIMER) return 0;
  self(d)->DrawPicture();
  return 1;
}

void h_technic_dialog::DrawPicture() {
  t_rect client;
  if (!get_client_rect(GetItem(TECHNIC_ID_PICTURE), client)) return;
  const int32_t width = client.right - client.left;
  const int32_t height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  // A fresh image each time removes the previous hand.
  m_picture = t_image(width, height, TECHNIC_PICTURE_BACKGROUND);
  t_draw_context dc = create_image_context(m_picture);
  set_pen(dc, PS_SOLID, 1, rgb(0, 0, 0));
  set_null_brush(dc);
  ellipse(dc, 0, 0, width, height);
  const float a = degrees_to_radians(ReadNumber(TECHNIC_ID_HEADING));
  const int32_t cx = width / 2;
  const int32_t cy = height / 2;
  move_to(dc, cx, cy);
  // The hand is 30 pixels long and follows direction_angle's convention: heading 0 ends at (cx, cy
  // - 30), heading 90 at (cx + 30, cy).
  line_to(dc, cx + static_cast<int32_t>(30.0f * std::sin(a)), cy - static_cast<int32_t>(30.0f * std::cos(a)));
}

int32_t h_technic_dialog::OnPick(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_technic_dialog* t = self(d);
  const t_window picture = t->GetItem(TECHNIC_ID_PICTURE);
  t_point cursor;
  t_rect client;
  // The cursor arrives in screen coordinates and is converted in place, so that it and the centre
  // are both measured from the picture's corner.
  if (!get_cursor_pos(cursor) || !screen_to_client(picture, cursor) || !get_client_rect(picture, client)) return 1;
  const t_point centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  // Only the text is changed; the next timer tick turns the hand.
  t->SetNumber(TECHNIC_ID_HEADING, direction_angle(cursor, centre));
  return 1;
}

int32_t h_technic_dialog::OnNameToCrew(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_technic_dialog* t = self(d);
  const std::string name = t->GetText(TECHNIC_ID_NAME);
  // A name without a colon leaves the crew text as it was.
  if (name.find(':') != std::string::npos) t->SetText(TECHNIC_ID_CREW, instance_part(name));
  return 1;
}

// Returns false only when the world refuses the executor. No unit, an unticked box or an executor
// already linked to the vehicle all count as done.
bool h_technic_dialog::AddExecutor() {
  t_missions_editor_state& state = missions_editor->State();
  if (!state.current_technic || !IsChecked(TECHNIC_ID_EXECUTOR)) return true;
  const std::string vehicle(field_text(state.current_technic->Name, sizeof state.current_technic->Name));
  if (executor_of(vehicle)) return true;
  std::string crew = dialog_text_limited(GetText(TECHNIC_ID_CREW), 30);
  // With an empty crew box, "i_t34:t34" leads to "i_aiexecutor:t34", and a vehicle name without a
  // colon to "i_aiexecutor:aiexecutor".
  if (crew.empty()) crew = vehicle.find(':') == std::string::npos ? "aiexecutor" : instance_part(vehicle);
  std::string name = "i_aiexecutor:" + crew;
  if (!missions_editor || !missions_editor->create_object(name)) {
    refused(name);
    return false;
  }
  auto* executor = new t_ai_object_node{};
  copy_field(executor->Name, sizeof executor->Name, name);
  // This link is what executor_of searches for, so it ties the executor to its vehicle and
  // prevents a second one.
  copy_field(executor->LinkName, sizeof executor->LinkName, vehicle);
  executor->Leadership = 0.5f;
  executor->Experience = 0.5f;
  executor->Morale = 0.5f;
  executor->Side = 0;
  append_record(state.whole_map.ai_objects, executor);
  state.current_ai_object = executor;
  place_ai_objects(state);
  return true;
}

int32_t h_technic_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_technic_dialog* t = self(d);
  const float heading = t->ReadNumber(TECHNIC_ID_HEADING);
  std::string name = t->GetText(TECHNIC_ID_NAME);
  if (!state.current_technic) {
    // No record is made when the world refuses the name, and the dialog stays open.
    if (!missions_editor || !missions_editor->create_object(name)) {
      refused(name);
      return 1;
    }
    auto* technic = new t_technic_node{};
    append_record(state.whole_map.technics, technic);
    // From here the unit counts as existing, so another OK after a failed AddExecutor updates this
    // record and does not add a second unit.
    state.current_technic = technic;
    state.selected_kind = SK_TECHNIC;
  }
  copy_field(state.current_technic->Name, sizeof state.current_technic->Name, name);
  // The category comes from the stored name, so it is worked out after the copy.
  state.current_technic->Type = unit_category(state.current_technic->Name);
  t->ReadPosition(state.current_technic->PosX, state.current_technic->PosZ);
  state.current_technic->Angle = heading;
  state.current_technic->Height = t->ReadNumber(TECHNIC_ID_HEIGHT);
  // Read after ReadPosition has filled the record, so the selection follows the new place.
  state.selected_x = state.current_technic->PosX;
  state.selected_z = state.current_technic->PosZ;
  // The unit is already stored at this point; a refused executor only keeps the dialog open.
  if (!t->AddExecutor()) return 1;
  t->Close();
  return 1;
}

int32_t h_technic_dialog::OnDelete(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  if (state.current_technic && missions_editor) {
    h_objman& world = missions_editor->MissionWorld();
    h_object* unit = nullptr;
    const std::string name(field_text(state.current_technic->Name, sizeof state.current_technic->Name));
    if (world.FindObject(name, &unit) == 0 && unit) {
      if (world.RemoveObject(unit, GROUP_ALL) != 0) {
        world.Log("Error! Unable to delete object", nullptr, 0);
      } else {
        // The record goes only after the world has removed its object. The current pointer is
        // cleared right after, so nothing later uses the removed record.
        remove_vehicle(state, state.current_technic, true);
        state.current_technic = nullptr;
        state.selected_kind = SK_NONE;
      }
    }
  }
  self(d)->Close();
  return 1;
}

int32_t h_technic_dialog::OnProperties(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_technic_dialog* t = self(d);
  if (!missions_editor) return 1;
  h_object* unit = nullptr;
  // The unit is looked up by the name in the box, which is disabled for an existing unit and so
  // still matches the record.
  if (missions_editor->MissionWorld().FindObject(t->GetText(TECHNIC_ID_NAME), &unit) == 0 && unit) {
    // The message data lives on the stack and is valid only during the Message call.
    t_msg_data edit(reinterpret_cast<uintptr_t>(missions_editor->Resources()), reinterpret_cast<uintptr_t>(window));
    unit->Message(MSG_EDIT, &edit);
  }
  return 1;
}
