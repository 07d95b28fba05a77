// The map view's text overlay (status, axis labels, label names, the hover caption) and the hover
// pick.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "editors/editor_tools.h"
#include "i_sysfont.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/view/map_view.h"

namespace {

// The longest caption that Take stores, in characters, coordinates included.
constexpr size_t CAPTION_MAX = 127;

// The text only describes the keys; nothing here binds them. It takes the place of the one-line
// hint while show_help is set.
const char* const CONTROLS_TEXT =
    "Controls:\n Left mouse button - select/move objects, Right mouse button - edit properties/unselect/move map,\n"
    " Wheel (+/- on numpad) - zoom map, Ctrl,Shift - change step, -/+ - change grid step, Del - delete current,\n"
    " W - switch whole map/local region, E - show/hide map, T - show/hide text, R - show/hide roads,\n"
    " O - show/hide objects, A - show/hide AI links, X - show/hide control points, Z - show/hide zones,\n"
    " N - show/hide land zones, I - change grid type, G - show/hide grid, S - stepped move,\n"
    " F1 - add road, F2 - add trench, F3 - add building, F4 - add units, F5 - add label, F6 - add object, F7 - add "
    "ai,\n F8 - add zone, F9 - add sound, F11 - add script point\n ESC - exit\n";

std::string_view NameOf(const char* field, size_t size) { return field_text(field, size); }
bool StartsWith(const char* name, std::string_view prefix) { return field_starts_with(name, MAP_NAME_TEXT, prefix); }

// The pixel of a map point, when it projects inside the view.
bool Pixel(const t_view_settings& view, const t_map_matrices& m, float x, float z, float width, float height,
           t_vec3* out) {
  // The pan is added to the point here, before the projection. Callers read 'out' only after a
  // true return.
  return editor_project_point(m.view, m.projection, x + view.pan_x, z + view.pan_z, width, height, out);
}

// The square of a map point: column letter and row number.
void Square(float x, float z, char* column, int32_t* row) {
  // The map runs from -1024 to 1024 on both axes and is cut into ten squares of 204.8 a side.
  // Columns count up with x, rows count down as z grows: the point 0,0 gives column index 5 and
  // row 6, so F6.
  int32_t c = static_cast<int32_t>((x + 1024.0f) / 204.8f);
  // The clamp keeps the far edge and points off the map in an outer square: x = 1024 gives index
  // 10, which becomes 9, so J.
  c = c < 0 ? 0 : c > 9 ? 9 : c;
  // Rows start at 1, at the top edge: z = 1024 gives 1, while z = -1024 gives 11 and is brought
  // back to 10.
  int32_t r = static_cast<int32_t>((1024.0f - z) / 204.8f + 1.0f);
  *row = r < 1 ? 1 : r > 10 ? 10 : r;
  *column = static_cast<char>('A' + c);
}

// Whether a hit point lies in the pick box of half size 'half' around the cursor.
struct t_pick_box {
  float x, z, half;
  // The test is a square, not a circle, and its border counts as a hit: with x = 100 and half = 5,
  // any px from 95 to 105 passes.
  bool Hit(float px, float pz) const { return std::fabs(px - x) <= half && std::fabs(pz - z) <= half; }
};

// Walks the linked list to the entry at a zero-based index. A negative index, an empty list or an
// index past the end gives null, so callers must test the result before they read a name.
const t_folder_entry* Entry(const t_folder_entry* list, int32_t index) {
  for (int32_t i = 0; list && i < index; ++i) list = list->next;
  return index < 0 ? nullptr : list;
}

// A hit: the kind, the marker and caption point, and the caption with the coordinates.
void Take(t_missions_editor_state& state, t_hover_state& hover, int32_t kind, float x, float z, std::string caption) {
  // The marker and the caption share one point here. The current_* pointer for the kind is not set
  // by this function; the caller stores it before the call.
  state.selected_kind = kind;
  hover.nothing = false;
  state.selected_x = x;
  state.selected_z = z;
  hover.caption_x = x;
  hover.caption_z = z;
  if (state.view_settings.show_coords) {
    // Two floats of the largest size take 43 characters each with sign and two decimals, so even
    // those fit in the buffer.
    char coords[96];
    std::snprintf(coords, sizeof coords, " (%.2f,%.2f)", static_cast<double>(x), static_cast<double>(z));
    caption += coords;
  }
  // The cut comes after the coordinates are added, so they are what a long name loses first: a
  // name of 120 characters with " (10.00,-5.50)" makes 134, and the last 7 are dropped.
  if (caption.size() > CAPTION_MAX) caption.resize(CAPTION_MAX);
  hover.caption = caption;
}

// A label's pixel on one axis: the pixel of its outer point when that projects inside the view,
// else the last one that did, so that the labels stay at the window's edge while the map's edge
// is scrolled away.
struct t_axis_pixel {
  // Both references are held, not copied, so the view and the matrices must outlive this object.
  const t_view_settings& view;
  const t_map_matrices& matrices;
  float width, height;
  // Stays 0 until an outer point projects, which puts the first labels at the window's left or top
  // edge. Column and Row share this value, so one object must serve one axis only; mixing them
  // would hand an x pixel to a row.
  float kept = 0.0f;
  float Column(float x, float z) {
    t_vec3 at;
    if (Pixel(view, matrices, x, z, width, height, &at)) kept = at.x;
    return kept;
  }
  float Row(float x, float z) {
    t_vec3 at;
    if (Pixel(view, matrices, x, z, width, height, &at)) kept = at.y;
    return kept;
  }
};

void DrawLabel(i_sysfont* font, const char* text, float x, float y) {
  font->draw_text(text, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// The numbers or letters along the map's left and top edges.
void DrawAxisLabels(const t_view_settings& view, i_sysfont* font, const t_map_matrices& matrices, float width,
                    float height) {
  const float scale = view.map_scale;
  const float left = view.pan_x - 1024.0f - scale / 38.0f;
  const float top = scale / 34.0f + view.pan_z + 1024.0f;
  font->set_color(0xFFC0C0C0u);
  t_vec3 inner;
  char text[32];
  if (view.grid_mode == GRID_LETTERED) {
    // Two objects, because the row numbers keep an x pixel and the column letters keep a y pixel.
    t_axis_pixel rows{view, matrices, width, height}, columns{view, matrices, width, height};
    for (int32_t i = 0; i < 10; ++i) {
      // The labels sit at the middle of the squares: -1024 + 102.4 = -921.6, then one square
      // further each time. The first z is the lowest row, so i = 0 prints 10, the same row that
      // Square gives for that point.
      const float z = -921.6f + 204.8f * static_cast<float>(i);
      // Asked before the visibility test below, so that the kept pixel is refreshed even when this
      // label is skipped.
      const float column = rows.Column(left, z);
      if (!Pixel(view, matrices, 0.0f, z, width, height, &inner)) continue;
      std::snprintf(text, sizeof text, "%d", 10 - i);
      DrawLabel(font, text, column, inner.y);
    }
    for (int32_t i = 0; i < 10; ++i) {
      // The letters run with x, so i = 0 is A at -921.6 and i = 9 is J at 921.6, in agreement with
      // Square.
      const float x = -921.6f + 204.8f * static_cast<float>(i);
      const float row = columns.Row(x, top);
      if (!Pixel(view, matrices, x, 0.0f, width, height, &inner)) continue;
      std::snprintf(text, sizeof text, "%c", 'A' + i);
      DrawLabel(font, text, inner.x, row);
    }
    return;
  }
  float step = view.map_grid;
  // Above this scale only every second grid step gets a number, which keeps the labels from
  // crowding.
  if (scale > 695.0f) step *= 2.0f;
  if (!(step > 0.0f)) return;  // a step that is not positive would never end the row
  t_axis_pixel along_z{view, matrices, width, height}, along_x{view, matrices, width, height};
  for (float v = -1024.0f; v <= 1024.0f; v += step) {
    const int32_t number = static_cast<int32_t>(v);
    const int32_t length = std::snprintf(text, sizeof text, "%d", number);
    // The length counts the minus sign. Longer numbers start further left so that they do not run
    // into the map: at scale 950, "500" moves by 10 map units, "-500" by 20 and "-1024" by about
    // 31.7. One or two characters need no shift.
    const float shift = length == 3 ? scale / 95.0f : length == 4 ? scale / 47.5f : length >= 5 ? scale / 30.0f : 0.0f;
    float column = along_z.Column(left - scale / 190.0f - shift, v);
    // Negative numbers are nudged a little to the right. A column of 0 is the value before any
    // outer point has projected, and is left at the window's edge.
    if (v < 0.0f && column != 0.0f) column += scale / 400.0f;
    // The number is placed by two points: the outer one gives the column, the point on the map's
    // centre line gives the height and decides whether the label is drawn at all.
    if (Pixel(view, matrices, 0.0f, v, width, height, &inner)) DrawLabel(font, text, column, inner.y);
    const float row = along_x.Row(v, top);
    if (Pixel(view, matrices, v, 0.0f, width, height, &inner)) DrawLabel(font, text, inner.x, row);
  }
  // The loop reaches 1024 only when the step divides 2048: with a step of 100 it ends at 976. The
  // last label is therefore drawn on its own, with the shift of a four-character number, so that
  // it falls on the same pixel if the loop drew it too.
  std::snprintf(text, sizeof text, "%d", 1024);
  const float right_row = along_x.Row(1024.0f, top);
  if (Pixel(view, matrices, 1024.0f, 0.0f, width, height, &inner)) DrawLabel(font, text, inner.x, right_row);
  const float top_column = along_z.Column(left - scale / 190.0f - scale / 47.5f, 1024.0f);
  if (Pixel(view, matrices, 0.0f, 1024.0f, width, height, &inner)) DrawLabel(font, text, top_column, inner.y);
}

}  // namespace

void map_view_draw_text(h_missionseditor* editor, float width, float height) {
  t_missions_editor_state& state = editor->State();
  i_sysfont* font = editor->Font();
  // A begin that does not return 0 ends the overlay here, without a call to end. Past this line
  // there must be no early return, or the begin would go unmatched.
  if (!font || font->begin() != 0) return;
  const t_map_view_state& view = editor->MapView();
  const t_map_matrices& matrices = view.matrices;
  const t_hover_state& hover = view.hover;
  // This switch governs the status text and the axis labels. The label names and the hover caption
  // below are drawn whether it is set or not.
  if (view.show_text) {
    std::string text = view.show_help ? CONTROLS_TEXT : "'H' - help\n";
    char column = 'A';
    int32_t row = 1;
    Square(view.cursor_x, view.cursor_z, &column, &row);
    char line[256];
    std::snprintf(line, sizeof line, "map scale:%.1f\ngrid step:%.1f(meters)\ncoordinates x:%.2f,z:%.2f [%c:%d]\n",
                  static_cast<double>(state.view_settings.map_scale), static_cast<double>(state.view_settings.map_grid),
                  static_cast<double>(view.cursor_x), static_cast<double>(view.cursor_z), column, row);
    text += line;
    font->set_color(0xCCCCCCCCu);
    font->draw_text(text.c_str(), 50, 30);
    DrawAxisLabels(state.view_settings, font, matrices, width, height);
  }
  t_vec3 at;
  for (const t_label_node* l = state.whole_map.labels.first; l; l = l->next) {
    if (!Pixel(state.view_settings, matrices, l->PosX, l->PosZ, width, height, &at)) continue;
    font->set_color(l->Color);
    // draw_text is given a C string, and a string_view need not end in a null, so the name is
    // copied first.
    const std::string text(NameOf(l->Text, sizeof l->Text));
    font->draw_text(text.c_str(), static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
  }
  if (!hover.caption.empty() &&
      Pixel(state.view_settings, matrices, hover.caption_x, hover.caption_z, width, height, &at)) {
    // The caption is drawn twice, the second time one pixel up and to the left, so that the first
    // pass shows as an edge behind it.
    const int32_t x = static_cast<int32_t>(at.x), y = static_cast<int32_t>(at.y);
    font->set_color(0xFFFF0000u);
    font->draw_text(hover.caption.c_str(), x + 21, y + 8);
    font->set_color(0xFFFFFF00u);
    font->draw_text(hover.caption.c_str(), x + 20, y + 7);
  }
  font->end();
}

// Tests the lists in a fixed order and stops at the first hit, so the order of the blocks is the
// priority where things overlap: a label wins over a building, a building over a technic, and
// script points come last. Within a list the earlier node wins. Kinds hidden by their show flag
// are not tested.
void map_hover_pick(h_missionseditor* editor, bool exclude_ai) {
  t_missions_editor_state& state = editor->State();
  const t_view_settings& v = state.view_settings;
  t_hover_state& hover = editor->MapView().hover;
  // Only a real kind is remembered, so passing over empty ground does not wipe previous_kind.
  if (state.selected_kind != SK_NONE) hover.previous_kind = state.selected_kind;
  hover.nothing = true;
  state.selected_kind = SK_NONE;
  // The half size grows with map_scale: at scale 500 it is 5 map units to each side of the cursor.
  const t_pick_box box{editor->MapView().cursor_x, editor->MapView().cursor_z, v.map_scale * 0.01f};

  for (t_label_node* l = state.whole_map.labels.first; l; l = l->next)
    if (box.Hit(l->PosX, l->PosZ)) {
      state.current_label = l;
      return Take(state, hover, SK_LABEL, l->PosX, l->PosZ, "Label");
    }
  if (v.show_buildings)
    for (t_building_node* b = state.whole_map.buildings.first; b; b = b->next)
      if (box.Hit(b->PosX, b->PosZ)) {
        state.current_building = b;
        // The building number is an index into the catalogue; one without an entry is still
        // picked, with an empty name.
        const t_folder_entry* e = Entry(state.building_catalogue, b->building);
        return Take(state, hover, SK_BUILDING, b->PosX, b->PosZ, e ? e->name : "");
      }
  for (t_technic_node* t = state.whole_map.technics.first; t; t = t->next)
    if (box.Hit(t->PosX, t->PosZ)) {
      state.current_technic = t;
      return Take(state, hover, SK_TECHNIC, t->PosX, t->PosZ, std::string(NameOf(t->Name, sizeof t->Name)));
    }
  if (v.show_objects)
    for (t_mapobject_node* o = state.whole_map.mapobjects.first; o; o = o->next) {
      if (box.Hit(o->PosX, o->PosZ)) {
        state.current_map_object = o;
        // Types below FIRST_MESH_TYPE are named by flora_name. The others index the catalogue from
        // there, so a type equal to FIRST_MESH_TYPE is entry 0.
        const t_folder_entry* e =
            o->Type >= FIRST_MESH_TYPE ? Entry(state.mapobject_catalogue, o->Type - FIRST_MESH_TYPE) : nullptr;
        return Take(state, hover, SK_MAP_OBJECT, o->PosX, o->PosZ,
                    o->Type < FIRST_MESH_TYPE ? flora_name(o->Type)
                    : e                       ? e->name
                                              : "");
      }
      // The two control points count only when one of the low 16 bits of Flag is set.
      if ((o->Flag & 0xFFFFu) == 0) continue;
      // Both points are stored as offsets from the object's position, so that is added before the
      // test. The start point comes first and wins where both lie in the box. The object's own
      // position was tested above and wins over either.
      for (const auto& [kind, px, pz] :
           {std::tuple{5, o->StartPointX, o->StartPointZ}, std::tuple{6, o->EndPointX, o->EndPointZ}}) {
        if (!box.Hit(o->PosX + px, o->PosZ + pz)) continue;
        state.current_map_object = o;
        state.selected_kind = kind;
        hover.nothing = false;
        state.selected_x = o->PosX + px;
        state.selected_z = o->PosZ + pz;
        return;
      }
    }
  if (!exclude_ai && v.show_ai)
    for (t_ai_object_node* a = state.whole_map.ai_objects.first; a; a = a->next) {
      // Objects whose names start with either prefix cannot be picked by hovering, so the search
      // goes on to what lies behind them.
      if (StartsWith(a->Name, "i_aicommon") || StartsWith(a->Name, "i_tactics")) continue;
      if (!box.Hit(a->PosX, a->PosZ)) continue;
      state.current_ai_object = a;
      state.selected_kind = SK_AI_OBJECT;
      hover.nothing = false;
      // Filled in directly rather than through Take, so this caption is the bare name, with no
      // coordinates even when show_coords is set.
      hover.caption = std::string(NameOf(a->Name, sizeof a->Name));
      hover.caption_x = a->PosX;
      hover.caption_z = a->PosZ;
      return;
    }
  if (v.show_roads)
    for (t_road* road = state.whole_map.roads.first; road; road = road->next)
      for (t_road_point_node* p = road->first; p; p = p->next)
        if (box.Hit(p->PosX, p->PosZ)) {
          // The road and its point are stored together; the point belongs to this road's list.
          state.current_road = road;
          state.current_road_point = p;
          const char* type = road_type_name(p->Type);
          return Take(state, hover, SK_ROAD_POINT, p->PosX, p->PosZ, std::string("Road [") + (type ? type : "") + "]");
        }
  if (v.show_trenches)
    for (t_trench* trench = state.whole_map.trenches.first; trench; trench = trench->next)
      for (t_trench_point_node* p = trench->first; p; p = p->next)
        if (box.Hit(p->PosX, p->PosZ)) {
          state.current_trench = trench;
          state.current_trench_point = p;
          const char* type = ground_work_name(p->Type);
          return Take(state, hover, SK_TRENCH_POINT, p->PosX, p->PosZ, type ? type : "");
        }
  if (v.show_zones)
    for (t_zone* zone = state.whole_map.zones.first; zone; zone = zone->next)
      for (t_zone_point_node* p = zone->first; p; p = p->next)
        if (box.Hit(p->PosX, p->PosZ)) {
          state.current_zone = zone;
          state.current_zone_point = p;
          return Take(state, hover, SK_ZONE_POINT, p->PosX, p->PosZ, "Zone");
        }
  for (t_sound_node* s = state.whole_map.sounds.first; s; s = s->next)
    if (box.Hit(s->PosX, s->PosZ)) {
      state.current_sound = s;
      return Take(state, hover, SK_SOUND, s->PosX, s->PosZ,
                  "Sound [" + std::string(NameOf(s->SoundName, sizeof s->SoundName)) + "]");
    }
  // Orders without a point of their own are passed over before their position is looked at.
  for (t_ai_order* o = state.whole_map.orders.first; o; o = o->next)
    if (ai_order_has_point(*o) && box.Hit(o->PosX, o->PosZ)) {
      state.current_order = o;
      return Take(state, hover, SK_ORDER, o->PosX, o->PosZ,
                  "Script point [" + std::string(NameOf(o->Label, sizeof o->Label)) + "]");
    }
}
