/*
 * Edits or creates a map object, which is either flora (trees and bushes) or a mesh from the
 * catalogue. Type holds both kinds in one number: values below FIRST_MESH_TYPE are flora, the rest
 * are catalogue positions shifted by it. OnInit loads current_map_object into the controls, the
 * kind and choice handlers enable what fits and set the technique text, and OnOk packs the
 * controls into the record, creating one first if needed.
 */
#include "missions_editor/dialogs/map/h_mapobject_dialog.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "missions_editor/dialogs/map_dialogs.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/map_objects.h"
#include "ui_controls.h"
#include "ui_window.h"

using namespace plat;

namespace {

h_mapobject_dialog* self(h_dialog* d) { return static_cast<h_mapobject_dialog*>(d); }

// Types: trees up to LAST_TREE, then the bushes, from FIRST_MESH_TYPE the mesh objects of the
// catalogue.
constexpr int32_t LAST_TREE = FIRST_BUSH_TYPE - 1;
// Fills the upper 16 bits of Flag when the second option is chosen; the lower 16 bits hold the
// placement.
constexpr uint32_t SECOND_OPTION = 0xFFFF0000u;
constexpr const char* MESH_TECHNIQUE = "mapobjs_0";
constexpr size_t TECHNIQUE_LIMIT = 31;

// Meant for flora types: a mesh type would come out as bushes, so callers test for meshes first or
// pass the flora list's choice.
const char* flora_technique(int32_t type) { return type <= LAST_TREE ? "trees" : "bushes"; }

// Enabled by OnMeshKind and disabled by OnFloraKind; FLORA_CONTROLS goes the opposite way.
constexpr uint32_t MESH_CONTROLS[] = {MAPOBJECT_ID_MESH,    MAPOBJECT_ID_MATERIAL,    MAPOBJECT_ID_SOUND,
                                      MAPOBJECT_ID_VIEW,    MAPOBJECT_ID_ORIENTATION, MAPOBJECT_ID_ANGLE_X,
                                      MAPOBJECT_ID_ANGLE_Y, MAPOBJECT_ID_ANGLE_Z};
constexpr uint32_t FLORA_CONTROLS[] = {MAPOBJECT_ID_FLORA, MAPOBJECT_ID_AGE};
constexpr uint32_t OPTIONS[] = {MAPOBJECT_ID_OPTION_1, MAPOBJECT_ID_OPTION_2};

}  // namespace

const t_dialog_handler h_mapobject_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_mapobject_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_map_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &h_mapobject_dialog::OnOk},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_mapobject_dialog::OnDelete},
    {MAPOBJECT_ID_IS_MESH, DH_COMMAND, &h_mapobject_dialog::OnMeshKind},
    {MAPOBJECT_ID_IS_FLORA, DH_COMMAND, &h_mapobject_dialog::OnFloraKind},
    {MAPOBJECT_ID_MESH, DH_COMMAND, &h_mapobject_dialog::OnMeshChoice},
    {MAPOBJECT_ID_FLORA, DH_COMMAND, &h_mapobject_dialog::OnFloraChoice},
    {MAPOBJECT_ID_PLACEMENT, DH_COMMAND, &h_mapobject_dialog::OnPlacement},
    {MAPOBJECT_ID_VIEW, DH_COMMAND, &h_mapobject_dialog::OnView},
};

h_mapobject_dialog::h_mapobject_dialog(float x, float z)
    : h_editor_dialog(HANDLERS, std::size(HANDLERS)), m_x(x), m_z(z) {
  show_view_option(missions_editor->State().view_settings.show_objects);
}

void h_mapobject_dialog::EnableAll(const uint32_t* ids, size_t count, bool enable) const {
  for (size_t i = 0; i < count; ++i) EnableItem(ids[i], enable);
}

void h_mapobject_dialog::ShowFloraTechnique() const {
  SetText(MAPOBJECT_ID_TECHNIQUE, flora_technique(ComboChoice(MAPOBJECT_ID_FLORA)));
}

int32_t h_mapobject_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  h_mapobject_dialog* m = self(d);
  m->ShowItem(EDITOR_ID_DELETE, false);
  m->FillCombo(MAPOBJECT_ID_FLORA, name_list(&flora_name, FIRST_MESH_TYPE - 1), 0);
  m->FillCombo(MAPOBJECT_ID_MATERIAL, name_list(&material_name, 13), 0);
  m->FillCombo(MAPOBJECT_ID_DESTRUCTION, {"disappear", "fall", "flatten", "dig in", "indestructible"}, 0);
  m->FillCombo(MAPOBJECT_ID_MESH, catalogue_names(state.mapobject_catalogue), 0);
  m->FillCombo(MAPOBJECT_ID_SOUND, sound_link_names(), 0);
  m->FillCombo(MAPOBJECT_ID_PLACEMENT, {"Radius", "Points"}, 0);
  const t_mapobject_node* c = state.current_map_object;
  // A new object starts as a mesh, with the flora controls and the two options disabled to match.
  // The early return is needed because the code after it reads the record.
  if (!c) {
    m->SetChecked(MAPOBJECT_ID_OPTION_1, true);
    m->EnableAll(OPTIONS, std::size(OPTIONS), false);
    m->EnableAll(FLORA_CONTROLS, std::size(FLORA_CONTROLS), false);
    m->SetChecked(MAPOBJECT_ID_IS_MESH, true);
    for (uint32_t id :
         {MAPOBJECT_ID_ANGLE_X, MAPOBJECT_ID_ANGLE_Y, MAPOBJECT_ID_ANGLE_Z, MAPOBJECT_ID_RADIUS, MAPOBJECT_ID_HEIGHT})
      m->SetText(id, "0.0");
    m->SetText(MAPOBJECT_ID_AGE, "25.0");
    m->SetText(MAPOBJECT_ID_WIDTH, "1.0");
    m->SetText(MAPOBJECT_ID_DENSITY, "0.007");
    m->SetChecked(MAPOBJECT_ID_ORIENTATION, true);
    m->ShowPosition(m->m_x, m->m_z);
    return 1;
  }
  m->ShowItem(EDITOR_ID_DELETE, true);
  m->SelectCombo(MAPOBJECT_ID_MATERIAL, c->Material);
  m->SelectCombo(MAPOBJECT_ID_DESTRUCTION, c->Destruction);
  if (c->Type < FIRST_MESH_TYPE) {
    m->SelectCombo(MAPOBJECT_ID_FLORA, c->Type);
    m->SetChecked(MAPOBJECT_ID_IS_FLORA, true);
    m->SetChecked(MAPOBJECT_ID_IS_MESH, false);
    for (uint32_t id : {MAPOBJECT_ID_MESH, MAPOBJECT_ID_MATERIAL, MAPOBJECT_ID_SOUND, MAPOBJECT_ID_ORIENTATION,
                        MAPOBJECT_ID_ANGLE_X, MAPOBJECT_ID_ANGLE_Y, MAPOBJECT_ID_ANGLE_Z, MAPOBJECT_ID_DESTRUCTION})
      m->EnableItem(id, false);
  } else {
    // Takes the shift off again: FIRST_MESH_TYPE + 2 selects position 2, the third mesh.
    m->SelectCombo(MAPOBJECT_ID_MESH, c->Type - FIRST_MESH_TYPE);
    m->EnableAll(FLORA_CONTROLS, std::size(FLORA_CONTROLS), false);
    m->SetChecked(MAPOBJECT_ID_IS_MESH, true);
    m->SelectCombo(MAPOBJECT_ID_SOUND, static_cast<int32_t>(map_sound_link(c->Orientation)));
  }
  // A Flag of 0xFFFF0001 splits into placement 1, Points, and a non-zero upper half, which means
  // the second option.
  const int32_t placement = static_cast<int32_t>(c->Flag & 0xFFFFu);
  m->SelectCombo(MAPOBJECT_ID_PLACEMENT, placement);
  const bool second = (c->Flag >> 16) != 0;
  m->SetChecked(MAPOBJECT_ID_OPTION_2, second);
  m->SetChecked(MAPOBJECT_ID_OPTION_1, !second);
  // The radius belongs to placement 0; OnPlacement applies the same rule when the choice changes.
  m->EnableItem(MAPOBJECT_ID_RADIUS, placement == 0);
  m->SetNumber(MAPOBJECT_ID_HEIGHT, c->Height);
  m->SetNumber(MAPOBJECT_ID_RADIUS, c->Radius);
  // Five decimals, because densities can be small: a new object starts at 0.007.
  m->SetNumber(MAPOBJECT_ID_DENSITY, c->Density, "%.5f");
  m->SetNumber(MAPOBJECT_ID_ANGLE_X, radians_to_degrees(c->AngleX));
  m->SetNumber(MAPOBJECT_ID_ANGLE_Y, radians_to_degrees(c->AngleY));
  m->SetNumber(MAPOBJECT_ID_ANGLE_Z, radians_to_degrees(c->AngleZ));
  m->SetNumber(MAPOBJECT_ID_AGE, c->Age);
  m->SetNumber(MAPOBJECT_ID_WIDTH, c->Width);
  // For flora the technique is derived from the type, so the stored Texture is read for meshes
  // only.
  m->SetText(MAPOBJECT_ID_TECHNIQUE, c->Type < FIRST_MESH_TYPE
                                         ? std::string(flora_technique(c->Type))
                                         : std::string(field_text(c->Texture, sizeof c->Texture)));
  // Orientation is a packed word: its low part is this switch, its link part the sound selected
  // above for meshes.
  m->SetChecked(MAPOBJECT_ID_ORIENTATION, map_sound_low(c->Orientation) != 0);
  m->ShowPosition(c->PosX, c->PosZ);
  return 1;
}

// Puts the mesh default into the technique text, so whatever stood there is lost.
int32_t h_mapobject_dialog::OnMeshKind(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_mapobject_dialog* m = self(d);
  m->EnableAll(FLORA_CONTROLS, std::size(FLORA_CONTROLS), false);
  m->EnableAll(MESH_CONTROLS, std::size(MESH_CONTROLS), true);
  m->EnableAll(OPTIONS, std::size(OPTIONS), false);
  m->SetText(MAPOBJECT_ID_TECHNIQUE, MESH_TECHNIQUE);
  return 1;
}

// Enables the two options as well, which OnMeshKind disables, and takes the technique from the
// flora choice instead of a fixed text.
int32_t h_mapobject_dialog::OnFloraKind(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  h_mapobject_dialog* m = self(d);
  m->EnableAll(MESH_CONTROLS, std::size(MESH_CONTROLS), false);
  m->EnableAll(FLORA_CONTROLS, std::size(FLORA_CONTROLS), true);
  m->EnableAll(OPTIONS, std::size(OPTIONS), true);
  m->ShowFloraTechnique();
  return 1;
}

int32_t h_mapobject_dialog::OnMeshChoice(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  // The high word is the notification code. A combo also reports events such as opening its list,
  // which must not reset the technique.
  if (hi_word(wparam) != CBN_SELCHANGE) return 0;
  self(d)->SetText(MAPOBJECT_ID_TECHNIQUE, MESH_TECHNIQUE);
  return 1;
}

int32_t h_mapobject_dialog::OnFloraChoice(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != CBN_SELCHANGE) return 0;
  h_mapobject_dialog* m = self(d);
  // OnView shows the entry selected in the mesh list, so it does not apply to a flora choice.
  m->EnableItem(MAPOBJECT_ID_VIEW, false);
  m->ShowFloraTechnique();
  return 1;
}

int32_t h_mapobject_dialog::OnPlacement(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != CBN_SELCHANGE) return 0;
  h_mapobject_dialog* m = self(d);
  m->EnableItem(MAPOBJECT_ID_RADIUS, m->ComboChoice(MAPOBJECT_ID_PLACEMENT) == 0);
  return 1;
}

int32_t h_mapobject_dialog::OnOk(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_mapobject_dialog* m = self(d);
  if (!state.current_map_object) {
    auto* record = new t_mapobject_node{};
    record->PosX = m->m_x;
    record->PosZ = m->m_z;
    // The dialog has no fields for the start and end points: a new object gets -1 to 1 on both
    // axes here, and an existing one keeps its own.
    record->StartPointX = -1.0f;
    record->StartPointZ = -1.0f;
    record->EndPointX = 1.0f;
    record->EndPointZ = 1.0f;
    append_record(state.whole_map.mapobjects, record);
    state.current_map_object = record;
    state.selected_kind = SK_MAP_OBJECT;
  }
  t_mapobject_node* c = state.current_map_object;
  m->ReadPosition(c->PosX, c->PosZ);
  c->Width = m->ReadNumber(MAPOBJECT_ID_WIDTH);
  c->Height = m->ReadNumber(MAPOBJECT_ID_HEIGHT);
  c->Age = m->ReadNumber(MAPOBJECT_ID_AGE);
  // The mesh button decides the kind. Mesh position 2 is stored as FIRST_MESH_TYPE + 2, and a
  // missing selection counts as position 0.
  c->Type = m->IsChecked(MAPOBJECT_ID_IS_MESH) ? FIRST_MESH_TYPE + std::max(0, m->ComboChoice(MAPOBJECT_ID_MESH))
                                               : std::max(0, m->ComboChoice(MAPOBJECT_ID_FLORA));
  c->Material = std::max(0, m->ComboChoice(MAPOBJECT_ID_MATERIAL));
  c->Destruction = std::max(0, m->ComboChoice(MAPOBJECT_ID_DESTRUCTION));
  c->Radius = m->ReadNumber(MAPOBJECT_ID_RADIUS);
  // Typed values outside 0 to 1 are pulled to the nearer end, so 1.5 is stored as 1.
  c->Density = std::clamp(m->ReadNumber(MAPOBJECT_ID_DENSITY), 0.0f, 1.0f);
  // The sum acts as a bitwise or, since the placement stays in the low half: 1 + 0xFFFF0000 =
  // 0xFFFF0001.
  c->Flag = static_cast<uint32_t>(std::max(0, m->ComboChoice(MAPOBJECT_ID_PLACEMENT))) +
            (m->IsChecked(MAPOBJECT_ID_OPTION_2) ? SECOND_OPTION : 0u);
  // Clear the whole field so that no rest of a longer earlier name stays behind the new one.
  std::fill(std::begin(c->Texture), std::end(c->Texture), '\0');
  // Needs Type as set above: flora ignores the text control, while a mesh takes its text, limited
  // by TECHNIQUE_LIMIT.
  const std::string technique = c->Type < FIRST_MESH_TYPE
                                    ? flora_technique(c->Type)
                                    : dialog_text_limited(m->GetText(MAPOBJECT_ID_TECHNIQUE), TECHNIQUE_LIMIT);
  copy_field(c->Texture, sizeof c->Texture, technique);
  c->AngleX = degrees_to_radians(m->ReadNumber(MAPOBJECT_ID_ANGLE_X));
  c->AngleY = degrees_to_radians(m->ReadNumber(MAPOBJECT_ID_ANGLE_Y));
  c->AngleZ = degrees_to_radians(m->ReadNumber(MAPOBJECT_ID_ANGLE_Z));
  c->Orientation = map_sound_word(m->IsChecked(MAPOBJECT_ID_ORIENTATION) ? 1u : 0u,
                                  static_cast<uint32_t>(std::max(0, m->ComboChoice(MAPOBJECT_ID_SOUND))));
  state.selected_x = c->PosX;
  state.selected_z = c->PosZ;
  m->Close();
  return 1;
}

int32_t h_mapobject_dialog::OnDelete(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  // The removal needs the pointer, so current_map_object is cleared after it and not before.
  if (state.current_map_object) remove_map_object(state, state.current_map_object, true);
  state.current_map_object = nullptr;
  state.selected_kind = SK_NONE;
  self(d)->Close();
  return 1;
}

int32_t h_mapobject_dialog::OnView(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  if (!Clicked(wparam)) return 0;
  h_mapobject_dialog* m = self(d);
  const t_folder_entry* entry = catalogue_entry(state.mapobject_catalogue, m->ComboChoice(MAPOBJECT_ID_MESH));
  // The angles go over as typed, in degrees, and the mesh as now selected, so choices can be
  // viewed before OnOk stores them.
  const t_handover_value values[] = {
      {"Object", entry ? folder_entry_mesh_name(entry->name) : std::string()},
      {"Rotation angle X", m->GetText(MAPOBJECT_ID_ANGLE_X)},
      {"Rotation angle Y", m->GetText(MAPOBJECT_ID_ANGLE_Y)},
      {"Rotation angle Z", m->GetText(MAPOBJECT_ID_ANGLE_Z)},
  };
  start_buildings_editor(entry != nullptr, "Unable to start Viewer.", values, std::size(values));
  return 1;
}
