// The map view's text overlay (status, label names, the hover caption) and the hover pick.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "editors/editor_tools.h"
#include "i_sysfont.h"
#include "missions_editor/ai_script_model.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/map_view.h"

namespace {

constexpr size_t kCaptionMax = 127;

const char* const kControlsText =
    "Controls:\n Left mouse button - select/move objects, Right mouse button - edit properties/unselect/move map,\n"
    " Wheel (+/- on numpad) - zoom map, Ctrl,Shift - change step, -/+ - change grid step, Del - delete current,\n"
    " W - switch whole map/local region, E - show/hide map, T - show/hide text, R - show/hide roads,\n"
    " O - show/hide objects, A - show/hide AI links, X - show/hide control points, Z - show/hide zones,\n"
    " N - show/hide land zones, I - change grid type, G - show/hide grid, S - stepped move,\n"
    " F1 - add road, F2 - add trench, F3 - add building, F4 - add units, F5 - add label, F6 - add object, F7 - add "
    "ai,\n F8 - add zone, F9 - add sound, F11 - add script point\n ESC - exit\n";

std::string_view NameOf(const char* field, size_t size) { return field_text(field, size); }
// The name must be a field of MAP_NAME_TEXT bytes, as reading goes on to the first NUL or to that
// size.
bool StartsWith(const char* name, std::string_view prefix) { return field_starts_with(name, MAP_NAME_TEXT, prefix); }

// The pixel of a map point, when it projects inside the view.
bool Pixel(float x, float z, float width, float height, t_vec3* out) {
  // The pan is added before projecting, so callers pass plain map coordinates. The output may be
  // used only when this answers true.
  return editor_project_point(map_matrices.view, map_matrices.projection, x + view_settings.pan_x,
                              z + view_settings.pan_z, width, height, out);
}

// The square of a map point: column letter and row number.
void Square(float x, float z, char* column, int32_t* row) {
  // The 2048 metre square is cut into ten by ten squares of 204.8 metres, columns growing with x
  // and rows with falling z. The point (100, 100) gives 5.49, column F, and 5.51, row 5. The
  // clamps keep x = 1024 in column J, z = -1024 in row 10, and points off the map in the nearest
  // square.
  int32_t c = static_cast<int32_t>((x + 1024.0f) / 204.8f);
  c = c < 0 ? 0 : c > 9 ? 9 : c;
  int32_t r = static_cast<int32_t>((1024.0f - z) / 204.8f + 1.0f);
  *row = r < 1 ? 1 : r > 10 ? 10 : r;
  *column = static_cast<char>('A' + c);
}

// Whether a hit point lies in the pick box around the cursor.
bool Hit(float x, float z, float half) {
  // The box is square and its edges count as hits.
  return std::fabs(x - cursor_x) <= half && std::fabs(z - cursor_z) <= half;
}



// Walks index steps from the head, so 0 is the first entry. An index past the end runs into null,
// and a negative one is turned away at the return.
const t_folder_entry* Entry(const t_folder_entry* list, int32_t index) {
  for (int32_t i = 0; list && i < index; ++i) list = list->next;
  return index < 0 ? nullptr : list;
}

// A hit: the kind, the marker and caption point, and the caption with the coordinates.
void Take(int32_t kind, float x, float z, std::string caption) {
  selected_kind = kind;
  map_hover.nothing = false;
  selected_x = x;
  selected_z = z;
  map_hover.caption_x = x;
  map_hover.caption_z = z;
  // Coordinates go on before the cut, so with a long name it is they that are shortened or lost.
  if (view_settings.show_coords) {
    char coords[96];
    std::snprintf(coords, sizeof coords, " (%.2f,%.2f)", static_cast<double>(x), static_cast<double>(z));
    caption += coords;
  }
  if (caption.size() > kCaptionMax) caption.resize(kCaptionMax);
  map_hover.caption = caption;
}

}  // namespace

void map_view_draw_text(h_missionseditor* editor, float width, float height) {
  i_sysfont* font = editor->Font();
  // When begin fails nothing is drawn and end is not called; past this point every path must reach
  // end.
  if (!font || font->begin() != 0) return;
  // The switch covers the status text alone; label names and the hover caption are drawn either
  // way.
  if (show_text) {
    std::string text = show_help ? kControlsText : "'H' - help\n";
    char column = 'A';
    int32_t row = 1;
    Square(cursor_x, cursor_z, &column, &row);
    char line[256];
    std::snprintf(line, sizeof line, "map scale:%.1f\ngrid step:%.1f(meters)\ncoordinates x:%.2f,z:%.2f [%c:%d]\n",
                  static_cast<double>(view_settings.map_scale), static_cast<double>(view_settings.map_grid),
                  static_cast<double>(cursor_x), static_cast<double>(cursor_z), column, row);
    text += line;
    font->set_color(0xCCCCCCCCu);
    font->draw_text(text.c_str(), 50, 30);
  }
  t_vec3 at;
  for (const t_label_node* l = whole_map.labels.first; l; l = l->next) {
    if (!Pixel(l->PosX, l->PosZ, width, height, &at)) continue;
    font->set_color(l->Color);
    // The field may be filled to its end without a NUL, so it is copied into a string before being
    // passed on as a C string.
    const std::string text(NameOf(l->Text, sizeof l->Text));
    font->draw_text(text.c_str(), static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
  }
  if (!map_hover.caption.empty() && Pixel(map_hover.caption_x, map_hover.caption_z, width, height, &at)) {
    const int32_t x = static_cast<int32_t>(at.x), y = static_cast<int32_t>(at.y);
    font->set_color(0xFFFF0000u);
    // Drawn twice, the second time one pixel up and to the left in another colour, so that the
    // first shows as an edge behind it.
    font->draw_text(map_hover.caption.c_str(), x + 21, y + 8);
    font->set_color(0xFFFFFF00u);
    font->draw_text(map_hover.caption.c_str(), x + 20, y + 7);
  }
  font->end();
}

// Tests the kinds in a fixed order and stops at the first hit, so a label wins over a building at
// the same spot. Only the current pointer of the kind that was hit is updated; the others keep
// older records, and selected_kind tells which one counts. With no hit, selected_kind stays
// SK_NONE and nothing stays true.
void map_hover_pick(bool exclude_ai) {
  const t_view_settings& v = view_settings;
  // Updated only when the last pick hit something, so previous_kind keeps the last real kind
  // across misses.
  if (selected_kind != SK_NONE) map_hover.previous_kind = selected_kind;
  map_hover.nothing = true;
  selected_kind = SK_NONE;
  // The pick box grows with the map scale: at a scale of 500 it reaches 5 metres to each side of
  // the cursor.
  const float half = v.map_scale * 0.01f;

  for (t_label_node* l = whole_map.labels.first; l; l = l->next)
    if (Hit(l->PosX, l->PosZ, half)) {
      current_label = l;
      return Take(SK_LABEL, l->PosX, l->PosZ, "Label");
    }
  if (v.show_buildings)
    for (t_building_node* b = whole_map.buildings.first; b; b = b->next)
      if (Hit(b->PosX, b->PosZ, half)) {
        current_building = b;
        // The record holds a position in the catalogue. When no entry is there, the caption has no
        // name, only the coordinates if they are switched on.
        const t_folder_entry* e = Entry(building_catalogue, b->building);
        return Take(SK_BUILDING, b->PosX, b->PosZ, e ? e->name : "");
      }
  for (t_technic_node* t = whole_map.technics.first; t; t = t->next)
    if (Hit(t->PosX, t->PosZ, half)) {
      current_technic = t;
      return Take(SK_TECHNIC, t->PosX, t->PosZ, std::string(NameOf(t->Name, sizeof t->Name)));
    }
  if (v.show_objects)
    for (t_mapobject_node* o = whole_map.mapobjects.first; o; o = o->next) {
      if (Hit(o->PosX, o->PosZ, half)) {
        current_map_object = o;
        // 43 is FIRST_MESH_TYPE: type 45 looks up entry 2, the third mesh object, while lower
        // types take their name from the flora table.
        const t_folder_entry* e = o->Type >= 43 ? Entry(mapobject_catalogue, o->Type - 43) : nullptr;
        return Take(SK_MAP_OBJECT, o->PosX, o->PosZ, o->Type < 43 ? flora_name(o->Type) : e ? e->name : "");
      }
      // Only objects with one of the low 16 flag bits set have a line with handles to pick.
      if ((o->Flag & 0xFFFFu) == 0) continue;
      // 5 and 6 are SK_MAP_OBJECT_START and SK_MAP_OBJECT_END. The handle points are stored
      // relative to the object: with PosX 100 and StartPointX -20 the handle lies at 80. An
      // object's own point is tested before its handles, and all three before the next object.
      for (const auto& [kind, px, pz] : {std::tuple{5, o->StartPointX, o->StartPointZ},
                                         std::tuple{6, o->EndPointX, o->EndPointZ}}) {
        if (!Hit(o->PosX + px, o->PosZ + pz, half)) continue;
        current_map_object = o;
        selected_kind = kind;
        map_hover.nothing = false;
        selected_x = o->PosX + px;
        selected_z = o->PosZ + pz;
        return;
      }
    }
  if (!exclude_ai && v.show_ai)
    for (t_ai_object_node* a = whole_map.ai_objects.first; a; a = a->next) {
      // Objects whose names begin this way are passed over and cannot be picked on the map.
      if (StartsWith(a->Name, "i_aicommon") || StartsWith(a->Name, "i_tactics")) continue;
      if (!Hit(a->PosX, a->PosZ, half)) continue;
      current_ai_object = a;
      selected_kind = SK_AI_OBJECT;
      map_hover.nothing = false;
      map_hover.caption = std::string(NameOf(a->Name, sizeof a->Name));
      map_hover.caption_x = a->PosX;
      map_hover.caption_z = a->PosZ;
      return;
    }
  if (v.show_roads)
    for (t_road* road = whole_map.roads.first; road; road = road->next)
      for (t_road_point_node* p = road->first; p; p = p->next)
        if (Hit(p->PosX, p->PosZ, half)) {
          // Both the road and the point are kept, since removing a point needs the road that owns
          // it. Trenches and zones do the same.
          current_road = road;
          current_road_point = p;
          const char* type = road_type_name(p->Type);
          // An unknown type answers null, which must not reach the string; the caption is then
          // "Road []".
          return Take(SK_ROAD_POINT, p->PosX, p->PosZ, std::string("Road [") + (type ? type : "") + "]");
        }
  if (v.show_trenches)
    for (t_trench* trench = whole_map.trenches.first; trench; trench = trench->next)
      for (t_trench_point_node* p = trench->first; p; p = p->next)
        if (Hit(p->PosX, p->PosZ, half)) {
          current_trench = trench;
          current_trench_point = p;
          const char* type = ground_work_name(p->Type);
          return Take(SK_TRENCH_POINT, p->PosX, p->PosZ, type ? type : "");
        }
  if (v.show_zones)
    for (t_zone* zone = whole_map.zones.first; zone; zone = zone->next)
      for (t_zone_point_node* p = zone->first; p; p = p->next)
        if (Hit(p->PosX, p->PosZ, half)) {
          current_zone = zone;
          current_zone_point = p;
          return Take(SK_ZONE_POINT, p->PosX, p->PosZ, "Zone");
        }
  for (t_sound_node* s = whole_map.sounds.first; s; s = s->next)
    if (Hit(s->PosX, s->PosZ, half)) {
      current_sound = s;
      return Take(SK_SOUND, s->PosX, s->PosZ,
                  "Sound [" + std::string(NameOf(s->SoundName, sizeof s->SoundName)) + "]");
    }
  for (t_ai_order* o = whole_map.orders.first; o; o = o->next)
    if (ai_order_has_point(*o) && Hit(o->PosX, o->PosZ, half)) {
      current_order = o;
      return Take(SK_ORDER, o->PosX, o->PosZ, "Script point [" + std::string(NameOf(o->Label, sizeof o->Label)) + "]");
    }
}
