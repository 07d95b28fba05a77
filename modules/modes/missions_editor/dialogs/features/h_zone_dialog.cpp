/*
 * Runs the dialog for one zone point: OnInit copies current_zone_point into the controls and
 * m_groups, and Store later reads the controls back into a point. The handlers for OK, new,
 * append, insert, copy and delete are inherited; the base gets ZONES and Store through the
 * constructor. While the dialog is open, m_groups holds which groups are on: OnGroup flips a bit
 * and EnableGroups shows the result. Store reads the switches, not m_groups, so a change to the
 * word has to be followed by EnableGroups.
 */
#include "missions_editor/dialogs/features/h_zone_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "missions_editor/dialogs/features/h_trench_dialog.h"
#include "missions_editor/dialogs/map_dialogs.h"

using namespace plat;

namespace {

// The initialiser is positional, so its order has to follow the fields of t_feature_kind.
const t_feature_kind<t_zone_point_node> ZONES = {&t_map_objects::zones,
                                                 &t_missions_editor_state::current_zone,
                                                 &t_missions_editor_state::current_zone_point,
                                                 &zone_remove_point,
                                                 &remove_zone,
                                                 SK_ZONE_POINT,
                                                 ZONE_ID_APPEND,
                                                 ZONE_ID_INSERT};

// Ties a switch to its bit and to the controls it governs. Unused slots are zero and EnableGroups
// skips them; the colour group fills all six slots and has no closing 0, so a seventh control
// needs a larger array.
struct t_group {
  uint32_t bit;
  uint32_t switch_id;
  uint32_t controls[6];  // 0 ends the list
};
constexpr t_group GROUPS[] = {
    {ZONE_GROUP_HEIGHT,
     ZONE_ID_HEIGHT_ON,
     {ZONE_ID_HEIGHT_MODE_1, ZONE_ID_HEIGHT_MODE_2, ZONE_ID_HEIGHT_MODE_3, ZONE_ID_HEIGHT, ZONE_ID_PLANE}},
    {ZONE_GROUP_MATERIAL, ZONE_ID_MATERIAL_ON, {ZONE_ID_SOIL}},
    {ZONE_GROUP_BLUR, ZONE_ID_BLUR_ON, {ZONE_ID_BLUR_RADIUS, ZONE_ID_BLUR_KIND}},
    {ZONE_GROUP_TEXTURE, ZONE_ID_TEXTURE_ON, {ZONE_ID_TEXTURE_X, ZONE_ID_TEXTURE_Y, ZONE_ID_TEXTURE_SCALE}},
    {ZONE_GROUP_COLORS,
     ZONE_ID_COLORS_ON,
     {ZONE_ID_UPPER, ZONE_ID_LOWER, ZONE_ID_UPPER_PICK, ZONE_ID_LOWER_PICK, ZONE_ID_COLOR_MODE_0,
      ZONE_ID_COLOR_MODE_1}},
    {ZONE_GROUP_TILLAGE, ZONE_ID_TILLAGE_ON, {ZONE_ID_TILLAGE_ANGLE, ZONE_ID_TILLAGE_STEP, ZONE_ID_TILLAGE_HEIGHT}},
};

// Index i stands for stored mode i + ZONE_HEIGHT_FIRST_MODE, so mode 2 is at index 1; OnInit and
// Store both rely on this order.
constexpr uint32_t HEIGHT_MODES[] = {ZONE_ID_HEIGHT_MODE_1, ZONE_ID_HEIGHT_MODE_2, ZONE_ID_HEIGHT_MODE_3};
constexpr uint32_t OPTIONS[] = {ZONE_ID_OPTION_0, ZONE_ID_OPTION_1, ZONE_ID_OPTION_2, ZONE_ID_OPTION_3};

// The 0x prefix lets parse_color read the text back as hexadecimal. Leading zeros are dropped, so
// 255 gives 0xff.
std::string hex_color(uint32_t color) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", color);
  return text;
}

}  // namespace

// The six group switches share OnGroup and the two colour buttons share OnPickColor, which tell
// the sender by the low word of wparam. A new switch needs a row here and one in GROUPS.
const t_dialog_handler h_zone_dialog::HANDLERS[] = {
    {WM_INITDIALOG, DH_MESSAGE, &h_zone_dialog::OnInit},
    {WM_CLOSE, DH_MESSAGE, &close_map_dialog},
    {EDITOR_ID_OK, DH_COMMAND, &h_zone_dialog::OnOk},
    {FEATURE_ID_NEW, DH_COMMAND, &h_zone_dialog::OnNew},
    {ZONE_ID_APPEND, DH_COMMAND, &h_zone_dialog::OnAppend},
    {ZONE_ID_INSERT, DH_COMMAND, &h_zone_dialog::OnInsert},
    {FEATURE_ID_COPY, DH_COMMAND, &h_zone_dialog::OnCopy},
    {EDITOR_ID_DELETE, DH_COMMAND, &h_zone_dialog::OnDeletePoint},
    {FEATURE_ID_DELETE_FEATURE, DH_COMMAND, &h_zone_dialog::OnDeleteFeature},
    {ZONE_ID_HEIGHT_ON, DH_COMMAND, &h_zone_dialog::OnGroup},
    {ZONE_ID_MATERIAL_ON, DH_COMMAND, &h_zone_dialog::OnGroup},
    {ZONE_ID_BLUR_ON, DH_COMMAND, &h_zone_dialog::OnGroup},
    {ZONE_ID_TEXTURE_ON, DH_COMMAND, &h_zone_dialog::OnGroup},
    {ZONE_ID_COLORS_ON, DH_COMMAND, &h_zone_dialog::OnGroup},
    {ZONE_ID_TILLAGE_ON, DH_COMMAND, &h_zone_dialog::OnGroup},
    {ZONE_ID_UPPER_PICK, DH_COMMAND, &h_zone_dialog::OnPickColor},
    {ZONE_ID_LOWER_PICK, DH_COMMAND, &h_zone_dialog::OnPickColor},
};

h_zone_dialog::h_zone_dialog(float x, float z)
    : h_feature_dialog(HANDLERS, std::size(HANDLERS), ZONES, &h_zone_dialog::Store, x, z) {
  show_view_option(State().view_settings.show_zones);
}

// Reads up to the first character that is no digit of the base, so 12ab gives 12. 0xff gives 255,
// while ff gives 0, and so does 0x1ffffffff, which needs more than 32 bits.
uint32_t h_zone_dialog::parse_color(const std::string& text) {
  const bool hex = text.compare(0, 2, "0x") == 0;
  const char* start = text.c_str() + (hex ? 2 : 0);
  // strtoull would skip leading blanks and accept a sign; this test makes decimal text such as -1
  // give 0.
  if (!hex && !(text[0] >= '0' && text[0] <= '9')) return 0;
  // strtoull sets errno on overflow but does not clear it on success, so an old error has to be
  // wiped first.
  errno = 0;
  const unsigned long long value = std::strtoull(start, nullptr, hex ? 16 : 10);
  return errno != 0 || value > 0xFFFFFFFFull ? 0u : static_cast<uint32_t>(value);
}

void h_zone_dialog::EnableGroups() const {
  for (const t_group& g : GROUPS) {
    const bool on = (m_groups & g.bit) != 0;
    SetChecked(g.switch_id, on);
    for (uint32_t id : g.controls)
      if (id) EnableItem(id, on);
  }
}

int32_t h_zone_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  t_missions_editor_state& state = missions_editor->State();
  auto* z = static_cast<h_zone_dialog*>(d);
  z->FillCombo(ZONE_ID_SOIL, soil_names(), 0);
  z->FillCombo(ZONE_ID_BLUR_KIND, {"average", "radius"}, 0);
  // A new point keeps these presets. An existing point overrides them below, except that a height
  // mode or option out of range leaves its preset standing.
  for (uint32_t id : {ZONE_ID_HEIGHT_MODE_1, ZONE_ID_COLOR_MODE_0, ZONE_ID_OPTION_0, ZONE_ID_PLANE})
    z->SetChecked(id, true);
  if (const t_zone_point_node* p = state.current_zone_point) {
    z->SetNumber(ZONE_ID_HEIGHT, p->Height);
    z->SetNumber(ZONE_ID_TILLAGE_HEIGHT, p->TillageHeight);
    z->SelectCombo(ZONE_ID_SOIL, p->MaterialType);
    z->SetNumber(ZONE_ID_BLUR_RADIUS, p->BlurRadius);
    z->SelectCombo(ZONE_ID_BLUR_KIND, p->BlurType);
    z->SetNumber(ZONE_ID_TEXTURE_X, p->TextureX);
    z->SetNumber(ZONE_ID_TEXTURE_Y, p->TextureY);
    z->SetNumber(ZONE_ID_TEXTURE_SCALE, p->fTextureScale);
    z->SetText(ZONE_ID_UPPER, hex_color(p->ColorUpper));
    z->SetText(ZONE_ID_LOWER, hex_color(p->ColorLower));
    z->SetNumber(ZONE_ID_TILLAGE_ANGLE, radians_to_degrees(p->TillageAngle));
    z->SetNumber(ZONE_ID_TILLAGE_STEP, p->TillageStep);
    z->SetChecked(ZONE_ID_FLOWERS, p->Flowers != 0);
    z->SetChecked(ZONE_ID_GRASS_SMALL, p->GrassSmall != 0);
    z->SetChecked(ZONE_ID_GRASS_BIG, p->GrassBig != 0);
    if (p->HeightOptions >= ZONE_HEIGHT_FIRST_MODE && p->HeightOptions <= ZONE_HEIGHT_LAST_MODE) {
      z->m_groups |= ZONE_GROUP_HEIGHT;
      // Clear the preset first, or two modes would be checked; HeightOptions 3 then picks index 2,
      // ZONE_ID_HEIGHT_MODE_3.
      z->SetChecked(ZONE_ID_HEIGHT_MODE_1, false);
      z->SetChecked(HEIGHT_MODES[p->HeightOptions - ZONE_HEIGHT_FIRST_MODE], true);
    } else if (p->HeightOptions != ZONE_HEIGHT_OFF) {
      // Another non-zero value still turns the group on, with mode 1 left checked, so Store would
      // write it back as 1.
      z->m_groups |= ZONE_GROUP_HEIGHT;
    }
    z->SetChecked(ZONE_ID_PLANE, p->bPlaneZone != 0);
    if (p->Material) z->m_groups |= ZONE_GROUP_MATERIAL;
    if (p->Blur) z->m_groups |= ZONE_GROUP_BLUR;
    if (p->Texture) z->m_groups |= ZONE_GROUP_TEXTURE;
    if (p->Colors) z->m_groups |= ZONE_GROUP_COLORS;
    if (p->Tillage) z->m_groups |= ZONE_GROUP_TILLAGE;
    z->SetChecked(ZONE_ID_COLOR_MODE_1, p->Mode != 0);
    z->SetChecked(ZONE_ID_COLOR_MODE_0, p->Mode == 0);
    if (p->Options >= 0 && p->Options <= 3) {
      z->SetChecked(ZONE_ID_OPTION_0, false);
      z->SetChecked(OPTIONS[p->Options], true);
    }
    z->SetNumber(ZONE_ID_INDEX, p->Index, "%.0f");
  } else {
    for (uint32_t id :
         {ZONE_ID_TEXTURE_X, ZONE_ID_TEXTURE_Y, ZONE_ID_HEIGHT, ZONE_ID_TILLAGE_HEIGHT, ZONE_ID_TILLAGE_ANGLE})
      z->SetText(id, "0.0");
    z->SetText(ZONE_ID_TEXTURE_SCALE, "1.0");
    z->SetText(ZONE_ID_TILLAGE_STEP, "1.0");
    z->SetText(ZONE_ID_UPPER, "0xff000000");
    z->SetText(ZONE_ID_LOWER, "0xff000000");
    z->SetText(ZONE_ID_BLUR_RADIUS, "1.0");
    z->SetText(ZONE_ID_INDEX, "0");
  }
  z->OpenFeature();
  // Has to come after the bits are collected; a new point has none, so its groups start switched
  // off.
  z->EnableGroups();
  return 1;
}

// Flips the clicked group's bit: with height and blur on (5), a click on the blur switch gives 5 ^
// 4 = 1. EnableGroups then sets the switches from the word, which keeps the two in step.
int32_t h_zone_dialog::OnGroup(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  auto* z = static_cast<h_zone_dialog*>(d);
  for (const t_group& g : GROUPS)
    if (g.switch_id == lo_word(wparam)) z->m_groups ^= g.bit;
  z->EnableGroups();
  return 1;
}

int32_t h_zone_dialog::OnPickColor(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (!Clicked(wparam)) return 0;
  auto* z = static_cast<h_zone_dialog*>(d);
  const bool upper = lo_word(wparam) == ZONE_ID_UPPER_PICK;
  const uint32_t text_id = upper ? ZONE_ID_UPPER : ZONE_ID_LOWER;
  uint32_t chosen = 0;
  // Each colour button has a set of custom colours of its own.
  t_custom_colors scratch = {};
  uint32_t* custom =
      custom_colors(upper ? &t_dialog_memory::zone_upper_colors : &t_dialog_memory::zone_lower_colors, scratch);
  // The picker starts from the colour now typed, and the text changes only when it reports a
  // choice. The point itself waits for Store.
  if (z->PickOpaqueColor(parse_color(z->GetText(text_id)), custom, chosen)) z->SetText(text_id, hex_color(chosen));
  return 1;
}

void h_zone_dialog::Store(const h_feature_dialog& dialog, t_zone_point_node& point) {
  const h_feature_dialog& z = dialog;
  point.HeightOptions = ZONE_HEIGHT_OFF;
  // With the height off, bPlaneZone keeps its earlier value; Mode is treated the same way when the
  // colours are off.
  if (z.IsChecked(ZONE_ID_HEIGHT_ON)) {
    point.bPlaneZone = z.IsChecked(ZONE_ID_PLANE) ? 1 : 0;
    for (int32_t mode = 0; mode < 3; ++mode)
      if (z.IsChecked(HEIGHT_MODES[mode])) point.HeightOptions = mode + ZONE_HEIGHT_FIRST_MODE;
  }
  // Numbers are stored even when their group is off, so they are there again when it is switched
  // back on.
  point.Height = z.ReadNumber(ZONE_ID_HEIGHT);
  point.TillageHeight = z.ReadNumber(ZONE_ID_TILLAGE_HEIGHT);
  point.Material = z.IsChecked(ZONE_ID_MATERIAL_ON) ? 1 : 0;
  // A negative choice, as from a combo without a selection, becomes entry 0.
  point.MaterialType = std::max(0, z.ComboChoice(ZONE_ID_SOIL));
  point.Blur = z.IsChecked(ZONE_ID_BLUR_ON) ? 1 : 0;
  point.BlurRadius = z.ReadNumber(ZONE_ID_BLUR_RADIUS);
  point.BlurType = std::max(0, z.ComboChoice(ZONE_ID_BLUR_KIND));
  point.Texture = z.IsChecked(ZONE_ID_TEXTURE_ON) ? 1 : 0;
  point.TextureX = z.ReadNumber(ZONE_ID_TEXTURE_X);
  point.TextureY = z.ReadNumber(ZONE_ID_TEXTURE_Y);
  point.fTextureScale = z.ReadNumber(ZONE_ID_TEXTURE_SCALE);
  point.Colors = 0;
  if (z.IsChecked(ZONE_ID_COLORS_ON)) {
    point.Colors = 1;
    point.Mode = z.IsChecked(ZONE_ID_COLOR_MODE_1) ? 1 : 0;
  }
  point.ColorLower = parse_color(z.GetText(ZONE_ID_LOWER));
  point.ColorUpper = parse_color(z.GetText(ZONE_ID_UPPER));
  point.Tillage = z.IsChecked(ZONE_ID_TILLAGE_ON) ? 1 : 0;
  point.TillageAngle = degrees_to_radians(z.ReadNumber(ZONE_ID_TILLAGE_ANGLE));
  point.TillageStep = z.ReadNumber(ZONE_ID_TILLAGE_STEP);
  point.Flowers = z.IsChecked(ZONE_ID_FLOWERS) ? 1 : 0;
  point.GrassSmall = z.IsChecked(ZONE_ID_GRASS_SMALL) ? 1 : 0;
  point.GrassBig = z.IsChecked(ZONE_ID_GRASS_BIG) ? 1 : 0;
  point.Options = 0;
  // Option 0 is the value left when none of the others is checked, so the loop starts at 1.
  for (int32_t option = 1; option < 4; ++option)
    if (z.IsChecked(OPTIONS[option])) point.Options = option;
  point.Index = z.ReadWhole(ZONE_ID_INDEX);
}
