/*
 * Edits or creates a building on the map. OnInit fills the lists and shows current_building, or
 * the constructor's position when there is none; OnOk writes the controls back, appending a record
 * first if needed; OnDelete removes the record. The rotation is stored as one of four exact
 * angles, matched by index with the rotation list. OnEditor hands the choices now in the dialog to
 * the buildings editor and leaves the building record alone.
 */
#include "missions_editor/dialogs/map/h_building_dialog.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <iterator>

#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/map_objects.h"
#include "ui_window.h"

using namespace plat;

namespace {

// The cast holds because HANDLERS is private and passed on by this class's constructor.
h_building_dialog* self(h_dialog* d) { return static_cast<h_building_dialog*>(d); }

// The four rotations as stored, and the buildings editor's hand-over text of each.
constexpr float ANGLES[4] = {0.0f, 1.5707964f, 3.1415930f, 4.712389f};
// Indexed by rotation choice like ANGLES, so both lists and the combo texts in OnInit must keep
// the same order.
constexpr const char* EDITOR_ANGLES[4] = {"0.0f", "1.57", "3.14", "4.71"};

// The catalogue entry at the position of a list choice.
const t_folder_entry* entry_at(int32_t position) {
  t_missions_editor_state& state = missions_editor->State();
  const t_folder_entry* e = state.building_catalogue;
  // Position 2 follows next twice. Past the end e becomes null and ends the walk; a negative
  // position skips the loop and is turned into null below.
  for (int32_t i = 0; e && i < position; ++i) e = e->next;
  return position < 0 ? nullptr : e;
}

}  // namespace

const t_dialog_handler h_building_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_building_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_map_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &h_building_dialog::OnOk},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_building_dialog::OnDelete},
    {BUILDING_ID_EDITOR, DH_COMMAND, &h_building_dialog::OnEditor},
};

h_building_dialog::h_building_dialog(float x, float z)
    : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_x(x), m_z(z) {
  show_view_option(missions_editor->State().view_settings.show_buildings);
}

// Compares against the bit patterns of ANGLES: 90 degrees is matched by exactly 0x3FC90FDB, and a
// neighbouring float falls through to 0. If ANGLES changes, these constants have to change too.
int32_t h_building_dialog::rotation_choice(float angle) {
  const uint32_t bits = std::bit_cast<uint32_t>(angle);
  if (bits == 0x4096CBE4u) return 3;
  if (bits == 0x40490FDCu) return 2;
  if (bits == 0x3FC90FDBu) return 1;
  return 0;
}

// Clamping covers a missing selection: -1 gives 0 degrees.
float h_building_dialog::rotation_angle(int32_t choice) { return ANGLES[std::clamp(choice, 0, 3)]; }

int32_t h_building_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  h_building_dialog* b = self(d);
  b->FillCombo(BUILDING_ID_MATERIAL, name_list(&material_name, 3), 0);
  b->FillCombo(BUILDING_ID_SOUND, sound_link_names(), 0);
  b->ShowItem(EDITOR_ID_DELETE, false);
  b->FillCombo(BUILDING_ID_ROTATION, {"0 degrees", "90 degrees", "180 degrees", "270 degrees"}, 0);
  b->FillCombo(BUILDING_ID_FILE, catalogue_names(state.building_catalogue), 0);
  if (const t_building_node* c = state.current_building) {
    b->ShowItem(EDITOR_ID_DELETE, true);
    b->SelectCombo(BUILDING_ID_ROTATION, rotation_choice(c->Angle));
    b->SelectCombo(BUILDING_ID_FILE, c->building);
    b->SetNumber(BUILDING_ID_OFFSET, c->fOffsetY);
    b->ShowPosition(c->PosX, c->PosZ);
    // Material packs the material and the sound link in one word; OnOk joins them again with
    // map_sound_word.
    b->SelectCombo(BUILDING_ID_MATERIAL, static_cast<int32_t>(map_sound_low(c->Material)));
    b->SelectCombo(BUILDING_ID_SOUND, static_cast<int32_t>(map_sound_link(c->Material)));
    b->SetNumber(BUILDING_ID_NUMBER, record_number<t_building_node>(state.whole_map.buildings, c), "%.0f");
  } else {
    b->SetText(BUILDING_ID_OFFSET, "0.0");
    b->ShowPosition(b->m_x, b->m_z);
    // A new building starts with the material the last building dialog stored.
    b->SelectCombo(BUILDING_ID_MATERIAL, missions_editor ? missions_editor->DialogMemory().building_material : 0);
    b->SetNumber(BUILDING_ID_NUMBER, state.whole_map.buildings.count, "%.0f");
  }
  return 1;
}

int32_t h_building_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_building_dialog* b = self(d);
  const float angle = rotation_angle(b->ComboChoice(BUILDING_ID_ROTATION));
  const t_folder_entry* entry = entry_at(b->ComboChoice(BUILDING_ID_FILE));
  // Without a catalogue entry a new building is not stored and an existing one keeps its file.
  if (!state.current_building && !entry) {
    b->Close();
    return 1;
  }
  // The new record becomes current_building, so the code below fills new and existing buildings
  // alike. The state keeps the pointer after this method, so the record must not be freed here.
  if (!state.current_building) {
    auto* record = new t_building_node{};
    append_record(state.whole_map.buildings, record);
    state.current_building = record;
    state.selected_kind = SK_BUILDING;
  }
  t_building_node* c = state.current_building;
  // File index, size and name come from the same entry and have to change together; OnInit selects
  // the file list by this index.
  if (entry) {
    c->building = static_cast<int32_t>(entry->index);
    c->SizeX = entry->half_width;
    c->SizeZ = entry->half_depth;
    copy_field(c->Name, sizeof c->Name, field_text(entry->name, sizeof entry->name));
  }
  c->Angle = angle;
  c->fOffsetY = b->ReadNumber(BUILDING_ID_OFFSET);
  b->ReadPosition(c->PosX, c->PosZ);
  const int32_t material = std::max(0, b->ComboChoice(BUILDING_ID_MATERIAL));
  if (missions_editor) missions_editor->DialogMemory().building_material = material;
  const uint32_t sound = static_cast<uint32_t>(std::max(0, b->ComboChoice(BUILDING_ID_SOUND)));
  c->Material = map_sound_word(static_cast<uint32_t>(material), sound);
  // The selection follows the position, which may have been edited in the dialog.
  state.selected_x = c->PosX;
  state.selected_z = c->PosZ;
  b->Close();
  return 1;
}

int32_t h_building_dialog::OnDelete(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  // The removal needs current_building, so it is cleared afterwards; the state then no longer
  // points at the removed building.
  if (state.current_building) remove_building(state, state.current_building, true);
  state.current_building = nullptr;
  state.selected_kind = SK_NONE;
  self(d)->Close();
  return 1;
}

int32_t h_building_dialog::OnEditor(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_building_dialog* b = self(d);
  const t_folder_entry* entry = catalogue_entry(state.building_catalogue, b->ComboChoice(BUILDING_ID_FILE));
  const int32_t rotation = std::clamp(b->ComboChoice(BUILDING_ID_ROTATION), 0, 3);
  // With an error_code, current_path returns an empty path on failure instead of throwing.
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  const t_handover_value values[] = {
      {"Building", entry ? folder + "/data/buildings/" + std::string(field_text(entry->name, sizeof entry->name)) : ""},
      {"Rotation angle Y", EDITOR_ANGLES[rotation]},
  };
  start_buildings_editor(entry != nullptr, "Unable to start Buildings Editor.", values, std::size(values));
  return 1;
}
