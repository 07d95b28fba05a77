/*
 * Draws one frame of the editor's top-down map and turns the cursor's client position into a map
 * position. map_view_draw builds a t_frame, which writes the panned world matrix into the shared
 * view state, then refreshes the cursor and runs Draw: map image, grid, lines, footprints,
 * symbols, with the text overlay last. The geometry is a handful of small fixed vertex buffers,
 * placed and sized through matrices instead of being rewritten. Device states carry over from one
 * drawing step to the next, so the steps depend on their order and on the restore at the end of
 * Draw.
 */
#include "missions_editor/view/map_view.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "building_model.h"
#include "editors/editor_tools.h"
#include "gfx.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_window.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "ui_window.h"

namespace {

constexpr float HALF_MAP = 1024.0f;
constexpr uint32_t LINE_FVF = plat::FVF_XYZ | plat::FVF_DIFFUSE;
constexpr uint32_t QUAD_FVF = plat::FVF_XYZ | plat::FVF_TEX1;
// The strides must equal the vertex structs below: three floats and a 4-byte colour make 16 bytes,
// five floats make 20.
constexpr uint32_t LINE_STRIDE = 16;
constexpr uint32_t QUAD_STRIDE = 20;

// The field order is fixed by LINE_FVF: position first, then the diffuse colour.
struct t_line_vertex {
  float x, y, z;
  uint32_t color;
};
// Matches QUAD_FVF: position, then one pair of texture coordinates.
struct t_quad_vertex {
  float x, y, z, u, v;
};

std::string_view NameOf(const char* field, size_t size) { return field_text(field, size); }
bool StartsWith(const char* name, std::string_view prefix) { return field_starts_with(name, MAP_NAME_TEXT, prefix); }

// Tests the low 16 bits of Flag alone: 0x00030000 has no points, 0x00030001 has them. Such an
// object is drawn as a line between its start and end points instead of as a rectangle.
bool HasPoints(const t_map_object& o) { return (o.Flag & 0xFFFFu) != 0; }

// The drawing of one frame: the device and the view's values.
class t_frame {
 public:
  // Pan and scale are copied here, so a later change to the settings shows in the next frame. The
  // state, view and buffers are held by reference and must outlive the frame.
  t_frame(t_missions_editor_state& state, plat::t_device* device, t_map_view_state& view,
          const t_map_view_buffers& buffers, i_texman* textures, int32_t texture, t_add_mode add_mode)
      : d(device), m_state(state), m_view(view), m_buffers(buffers), m_textures(textures), m_texture(texture),
        m_add_mode(add_mode) {
    const t_view_settings& v = m_state.view_settings;
    pan_x = v.pan_x;
    pan_z = v.pan_z;
    scale = v.map_scale;
    t_matrix translation, rotation;
    matrix_translation(&translation, pan_x, 0.0f, pan_z);
    matrix_rotation_yaw_pitch_roll(&rotation, 0.0f, -1.5707964f, 0.0f);
    // Pan comes first, then the pitch of -pi/2 that lays the ground plane onto the screen plane,
    // map z becoming screen y. The product is stored in the shared view because Segment, Grid and
    // States read it from there.
    m_view.matrices.world = translation * rotation;
  }

  // Relies on the line format set by Grid and the segment buffer bound by Lines, so call it from
  // within Lines or its helpers.
  void Segment(float x1, float z1, float x2, float z2) {
    editor_draw_segment(d, x1, z1, x2, z2, m_view.matrices.world, pan_x, pan_z);
  }

  // A rectangle of half sizes (hx, hz) turned by the yaw and placed at (x, z), as four segments.
  void Rectangle(float x, float z, float hx, float hz, float yaw) {
    // The corners are turned about the origin and moved to (x, z) afterwards, so the rectangle
    // spins about its own centre. The index modulo 4 joins corner 3 back to corner 0.
    t_matrix turn;
    matrix_rotation_yaw_pitch_roll(&turn, yaw, 0.0f, 0.0f);
    const t_vec3 corners[4] = {
        vec3_transform_coord(t_vec3(-hx, 0, -hz), turn), vec3_transform_coord(t_vec3(hx, 0, -hz), turn),
        vec3_transform_coord(t_vec3(hx, 0, hz), turn), vec3_transform_coord(t_vec3(-hx, 0, hz), turn)};
    for (int i = 0; i < 4; ++i) {
      const t_vec3& a = corners[i];
      const t_vec3& b = corners[(i + 1) % 4];
      Segment(x + a.x, z + a.z, x + b.x, z + b.z);
    }
  }

  // Both edges of a road or a trench between two points of the given widths.
  void Edges(float px, float pz, float pw, float qx, float qz, float qw) {
    // One angle serves both ends while each end uses its own width, so the strip can taper. From
    // (0, 0) with width 4 to (0, 10) with width 8 the angle is 0, and the edges run from x = -2 to
    // -4 and from x = 2 to 4. The arctangent covers half a turn, so swapping the two points gives
    // the same angle.
    const float angle = map_edge_angle(px, pz, qx, qz);
    const t_vec3 po = map_edge_offset(angle, pw);
    const t_vec3 qo = map_edge_offset(angle, qw);
    Segment(px - po.x, pz - po.z, qx - qo.x, qz - qo.z);
    Segment(px + po.x, pz + po.z, qx + qo.x, qz + qo.z);
  }

  // Selects one cell of the 8 x 8 atlas by shrinking the quad's 0..1 coordinates to an eighth and
  // shifting them. Cell (3, 2) covers u from 0.375 to 0.5 and v from 0.25 to 0.375. The shift sits
  // in the third row because the coordinates have two components; Draw must have enabled the
  // texture transform.
  void Cell(int32_t column, int32_t row) {
    t_matrix m;
    m._11 = 0.125f;
    m._22 = 0.125f;
    m._31 = static_cast<float>(column) / 8.0f;
    m._32 = static_cast<float>(row) / 8.0f;
    d->set_transform(plat::TS_TEXTURE0, &m.m[0][0]);
  }

  // A symbol at a map point, optionally turned about the screen axis.
  void Symbol(int32_t column, int32_t row, float x, float z, float turn = 0.0f) {
    Cell(column, row);
    t_matrix world;
    // Dividing the position by the scale, and not the quad, keeps a symbol the same size on screen
    // at any zoom. With no pan, x = 125 lands at 0.5 at scale 250 and at 0.25 at scale 500. This
    // needs the identity view that Symbols sets.
    matrix_translation(&world, (pan_x + x) / scale, (pan_z + z) / scale, 0.0f);
    if (turn != 0.0f) {
      t_matrix rotation;
      matrix_rotation_z(&rotation, turn);
      // Rotation before translation turns the symbol about its own centre; the other order would
      // swing it around the screen's middle.
      world = rotation * world;
    }
    d->set_transform(plat::TS_WORLD, &world.m[0][0]);
    d->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
  }

  // The modulation multiplies the texture by the texture factor, which Symbols has made the second
  // colour argument. The operation is put back afterwards so that the next plain Symbol is not
  // tinted.
  void TintedSymbol(int32_t column, int32_t row, float x, float z, uint32_t color) {
    d->set_render_state(plat::RS_TEXTURE_FACTOR, color);
    d->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_MODULATE);
    Symbol(column, row, x, z);
    d->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  }

  // A footprint: the quad scaled in x and z at the map point.
  void Footprint(int32_t column, int32_t row, float x, float z, float sx, float sz) {
    // The quad spans -1 to 1, so sx and sz are half sizes in map units. Unlike Symbol it goes
    // through the map's own view matrix, so it has to be drawn before Symbols replaces that view.
    Cell(column, row);
    t_matrix scaling, translation;
    matrix_scaling(&scaling, sx, 1.0f, sz);
    matrix_translation(&translation, pan_x + x, 0.0f, pan_z + z);
    t_matrix rotation;
    matrix_rotation_yaw_pitch_roll(&rotation, 0.0f, -1.5707964f, 0.0f);
    // Scaling comes first, about the quad's centre; placed after the translation it would also
    // stretch the distance from the origin.
    const t_matrix world = scaling * translation * rotation;
    d->set_transform(plat::TS_WORLD, &world.m[0][0]);
    d->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
  }

  void Draw();

  plat::t_device* d;
  float pan_x = 0.0f, pan_z = 0.0f, scale = 250.0f;

 private:
  void States();
  void Grid();
  void Lines();
  void Footprints();
  void Symbols();
  t_missions_editor_state& m_state;
  t_map_view_state& m_view;
  const t_map_view_buffers& m_buffers;
  i_texman* m_textures;
  int32_t m_texture;
  t_add_mode m_add_mode;
};

// Sets the states the whole frame builds on. It runs every frame because later steps change
// several of them, such as the blend factors, which Symbols leaves additive.
void t_frame::States() {
  d->set_render_state(plat::RS_SRC_BLEND, plat::BLEND_ONE);
  // Gives source + target * (1 - source) once blending is switched on: 0.5 over 0.5 becomes 0.75,
  // so overlapping footprints brighten without passing 1.
  d->set_render_state(plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_COLOR);
  d->set_render_state(plat::RS_LIGHTING, 0);
  d->set_render_state(plat::RS_COLOR_VERTEX, 1);
  d->set_render_state(plat::RS_DIFFUSE_SOURCE, plat::COLOR_SOURCE_VERTEX);
  d->set_render_state(plat::RS_FILL_MODE, plat::FILL_SOLID);
  d->set_render_state(plat::RS_CULL_MODE, plat::CULL_NONE);
  d->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
  // Without a vertex shader the fixed pipeline applies, which is what makes the transforms set
  // here take effect.
  d->set_vertex_shader(nullptr);
  d->set_transform(plat::TS_PROJECTION, &m_view.matrices.projection.m[0][0]);
  d->set_transform(plat::TS_VIEW, &m_view.matrices.view.m[0][0]);
  d->set_transform(plat::TS_WORLD, &m_view.matrices.world.m[0][0]);
}

void t_frame::Grid() {
  // These three settings come before the early return because Lines needs them even when the grid
  // is hidden.
  d->set_fvf(LINE_FVF);
  d->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  d->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_DIFFUSE);
  if (!m_state.view_settings.show_grid || !m_buffers.grid) return;
  d->set_stream_source(0, m_buffers.grid, 0, LINE_STRIDE);
  const t_matrix& base = m_view.matrices.world;
  // The four borders are drawn separately since the stepped lines need not reach the far edge: a
  // step of 50 from -1024 ends at 976.
  editor_draw_grid_line(d, -HALF_MAP, 0.0f, base, 1);
  editor_draw_grid_line(d, HALF_MAP, 0.0f, base, 1);
  editor_draw_grid_line(d, 0.0f, -HALF_MAP, base, 0);
  editor_draw_grid_line(d, 0.0f, HALF_MAP, base, 0);
  const float step = m_state.view_settings.map_grid;
  if (!(step > 0.0f)) return;  // a step that is no positive number draws no stepped line
  for (float v = -HALF_MAP; v <= HALF_MAP; v += step) {
    editor_draw_grid_line(d, v, 0.0f, base, 1);
    editor_draw_grid_line(d, 0.0f, v, base, 0);
  }
}

void t_frame::Lines() {
  const t_view_settings& v = m_state.view_settings;
  // With the depth test off, later lines cover earlier ones whatever their depth.
  d->set_render_state(plat::RS_Z_ENABLE, 0);
  d->set_render_state(plat::RS_Z_WRITE, 0);
  if (!m_buffers.segment) return;
  // Up to the switch to the texture factor below, segments show the vertex colours stored in this
  // buffer.
  d->set_stream_source(0, m_buffers.segment, 0, LINE_STRIDE);
  if (v.show_objects)
    for (const t_mapobject_node* o = m_state.whole_map.mapobjects.first; o; o = o->next)
      if (HasPoints(*o))
        Segment(o->PosX + o->StartPointX, o->PosZ + o->StartPointZ, o->PosX + o->EndPointX, o->PosZ + o->EndPointZ);
  // Each AI object gets up to two links: to the first technic carrying its LinkName and to the
  // first other AI object carrying its Boss name. Later records with the same name are ignored.
  if (v.show_ai) {
    for (const t_ai_object_node* a = m_state.whole_map.ai_objects.first; a; a = a->next) {
      const std::string_view link = NameOf(a->LinkName, sizeof a->LinkName);
      for (const t_technic_node* t = m_state.whole_map.technics.first; t; t = t->next)
        if (NameOf(t->Name, sizeof t->Name) == link) {
          Segment(a->PosX, a->PosZ, t->PosX, t->PosZ);
          break;
        }
      const std::string_view boss = NameOf(a->Boss, sizeof a->Boss);
      // Leaving out the object itself avoids a zero-length line when it names itself as its boss.
      for (const t_ai_object_node* b = m_state.whole_map.ai_objects.first; b; b = b->next)
        if (b != a && NameOf(b->Name, sizeof b->Name) == boss) {
          Segment(a->PosX, a->PosZ, b->PosX, b->PosZ);
          break;
        }
    }
  }
  // For a selected commander, lines run to the points of the OT_MOVEMOD orders in the first script
  // bearing its name. This does not depend on show_ai.
  if (m_state.selected_kind == SK_AI_OBJECT && m_state.current_ai_object &&
      StartsWith(m_state.current_ai_object->Name, "i_aicommander") && m_state.ai_scripts.count > 0) {
    const std::string_view name = NameOf(m_state.current_ai_object->Name, MAP_NAME_TEXT);
    // The loop is bounded by the slot count as well as the stored count, so a larger stored count
    // cannot read past the array. The reference loop below does the same and also skips null
    // orders.
    for (uint32_t s = 0; s < m_state.ai_scripts.count && s < AI_SCRIPT_SLOTS; ++s) {
      const t_ai_script& script = m_state.ai_scripts.slot[s];
      if (NameOf(script.Name, AI_ORDER_TEXT) != name) continue;
      for (uint32_t r = 0; r < script.count && r < AI_SCRIPT_REFERENCES; ++r)
        if (script.order[r] && script.order[r]->Type == OT_MOVEMOD)
          Segment(m_state.current_ai_object->PosX, m_state.current_ai_object->PosZ, script.order[r]->PosX,
                  script.order[r]->PosZ);
      break;
    }
  }
  // A road of n points yields n - 1 pieces; a single point draws nothing here.
  if (v.show_roads)
    for (const t_road* road = m_state.whole_map.roads.first; road; road = road->next)
      for (const t_road_point_node* p = road->first; p && p->next; p = p->next)
        Edges(p->PosX, p->PosZ, p->Width, p->next->PosX, p->next->PosZ, p->next->Width);
  // From here the line colour comes from the texture factor, one colour per group, until the
  // diffuse colour is chosen again for the rectangles.
  d->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_TFACTOR);
  if (v.show_trenches) {
    d->set_render_state(plat::RS_TEXTURE_FACTOR, 0x00FF00FFu);
    for (const t_trench* trench = m_state.whole_map.trenches.first; trench; trench = trench->next)
      for (const t_trench_point_node* p = trench->first; p && p->next; p = p->next)
        Edges(p->PosX, p->PosZ, p->Width, p->next->PosX, p->next->PosZ, p->next->Width);
  }
  if (v.show_zones) {
    d->set_render_state(plat::RS_TEXTURE_FACTOR, 0x00F0FF0Fu);
    for (const t_zone* zone = m_state.whole_map.zones.first; zone; zone = zone->next)
      for (const t_zone_point_node* p = zone->first; p; p = p->next) {
        // The last point joins the first, closing the outline: three points give three sides.
        const t_zone_point_node* q = p->next ? p->next : zone->first;
        Segment(p->PosX, p->PosZ, q->PosX, q->PosZ);
      }
  }
  d->set_render_state(plat::RS_TEXTURE_FACTOR, 0x000000FFu);
  // Finds a sound by its 1-based number: n = 1 is the list's first node, n = 3 the third. A number
  // past the end gives null and no line. Zero would also return the first node, so callers filter
  // it out as "no link".
  auto sound = [this](uint32_t n) -> const t_sound_node* {
    const t_sound_node* s = m_state.whole_map.sounds.first;
    for (uint32_t i = 1; s && i < n; ++i) s = s->next;
    return s;
  };
  // Sound links of objects and buildings are drawn whatever the show settings say.
  for (const t_mapobject_node* o = m_state.whole_map.mapobjects.first; o; o = o->next)
    if (const uint32_t n = map_sound_link(o->Orientation))
      if (const t_sound_node* s = sound(n)) Segment(o->PosX, o->PosZ, s->PosX, s->PosZ);
  for (const t_building_node* b = m_state.whole_map.buildings.first; b; b = b->next)
    if (const uint32_t n = map_sound_link(b->Material))
      if (const t_sound_node* s = sound(n)) Segment(b->PosX, b->PosZ, s->PosX, s->PosZ);
  d->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_DIFFUSE);
  if (v.show_buildings)
    for (const t_building_node* b = m_state.whole_map.buildings.first; b; b = b->next)
      Rectangle(b->PosX, b->PosZ, b->SizeX, b->SizeZ, b->Angle);
  if (v.show_objects)
    for (const t_mapobject_node* o = m_state.whole_map.mapobjects.first; o; o = o->next) {
      // Rectangles are for mesh types; objects with points already have their line from above.
      if (o->Type < FIRST_MESH_TYPE || HasPoints(*o)) continue;
      // The catalogue is walked by position: type FIRST_MESH_TYPE + 2 takes the third entry. Its
      // order must therefore agree with the type numbers, or objects get another entry's size. A
      // type beyond the list draws nothing.
      const t_folder_entry* e = m_state.mapobject_catalogue;
      for (int32_t i = 0; e && i < o->Type - FIRST_MESH_TYPE; ++i) e = e->next;
      if (e) Rectangle(o->PosX, o->PosZ, e->half_width, e->half_depth, o->AngleY);
    }
}

void t_frame::Footprints() {
  const t_view_settings& v = m_state.view_settings;
  if (!m_buffers.footprint) return;
  d->set_stream_source(0, m_buffers.footprint, 0, QUAD_STRIDE);
  d->set_render_state(plat::RS_Z_ENABLE, 0);
  d->set_render_state(plat::RS_Z_WRITE, 0);
  // Blending is on for the footprints alone and off again at the end, so the ordinary symbols that
  // follow are opaque.
  d->set_render_state(plat::RS_ALPHA_BLEND, 1);
  if (v.show_buildings)
    for (const t_building_node* b = m_state.whole_map.buildings.first; b; b = b->next) {
      // Footprint cannot turn its quad, so a quarter or three-quarter turn swaps the two sizes:
      // half sizes 10 by 4 become 4 by 10. The comparison is exact, so it holds for precisely
      // these float values; the outline from Rectangle uses the real angle.
      const bool turned = b->Angle == 1.5707964f || b->Angle == 4.712389f;
      Footprint(0, 1, b->PosX, b->PosZ, turned ? b->SizeZ : b->SizeX, turned ? b->SizeX : b->SizeZ);
    }
  // Object radii need both settings, while the sound and order radii below need show_plant_zones
  // alone.
  if (v.show_plant_zones && v.show_objects)
    for (const t_mapobject_node* o = m_state.whole_map.mapobjects.first; o; o = o->next)
      if (!HasPoints(*o)) Footprint(1, 1, o->PosX, o->PosZ, o->Radius, o->Radius);
  if (v.show_plant_zones) {
    for (const t_sound_node* s = m_state.whole_map.sounds.first; s; s = s->next)
      if (s->Radius > 0.0f) Footprint(5, 0, s->PosX, s->PosZ, s->Radius, s->Radius);
    for (const t_ai_order* o = m_state.whole_map.orders.first; o; o = o->next) {
      // Sounds and orders without a positive radius get no circle cell.
      const float r = ai_order_radius(*o);
      if (r > 0.0f) Footprint(6, 0, o->PosX, o->PosZ, r, r);
    }
  }
  d->set_render_state(plat::RS_ALPHA_BLEND, 0);
}

void t_frame::Symbols() {
  const t_view_settings& v = m_state.view_settings;
  const t_matrix identity;
  // Symbol does its own panning and scaling, so the map's view must be out of the way. Draw puts
  // it back after this method.
  d->set_transform(plat::TS_VIEW, &identity.m[0][0]);
  if (!m_buffers.symbol) return;
  d->set_stream_source(0, m_buffers.symbol, 0, QUAD_STRIDE);
  d->set_render_state(plat::RS_Z_ENABLE, 1);
  d->set_render_state(plat::RS_Z_WRITE, 1);
  // TintedSymbol multiplies by this second argument; plain symbols select the first and ignore it.
  d->set_texture_stage_state(0, plat::TSS_COLOR_ARG2, plat::TA_TFACTOR);
  if (!m_state.dialog_open) {
    int32_t column = 0, row = 0;
    // The cursor takes the cell of what would be placed: a building, for instance, uses (3, 2),
    // the same cell its placed symbol gets below.
    switch (m_add_mode) {
      case ADD_NONE:
        column = 0;
        row = 0;
        break;
      case ADD_BUILDING:
        column = 3;
        row = 2;
        break;
      case ADD_TECHNIC:
        column = 0;
        row = 3;
        break;
      case ADD_MAP_OBJECT:
        column = 6;
        row = 2;
        break;
      case ADD_ROAD_POINT:
        column = 4;
        row = 1;
        break;
      case ADD_TRENCH_POINT:
        column = 6;
        row = 1;
        break;
      case ADD_ZONE_POINT:
        column = 7;
        row = 1;
        break;
      case ADD_SOUND:
        column = 2;
        row = 1;
        break;
      case ADD_ORDER:
        column = 2;
        row = 2;
        break;
      default:
        column = 0;
        row = 2;
        break;
    }
    // A negative key state means the button is held down; it overrides the cell chosen by the add
    // mode.
    if (plat::get_key_state(plat::VK_RBUTTON) < 0) {
      column = 2;
      row = 0;
    }
    Symbol(column, row, m_view.cursor_x, m_view.cursor_z);
  }
  for (const t_label_node* l = m_state.whole_map.labels.first; l; l = l->next)
    TintedSymbol(0, 2, l->PosX, l->PosZ, l->Color);
  if (v.show_buildings)
    for (const t_building_node* b = m_state.whole_map.buildings.first; b; b = b->next) Symbol(3, 2, b->PosX, b->PosZ);
  if (v.show_objects)
    for (const t_mapobject_node* o = m_state.whole_map.mapobjects.first; o; o = o->next) {
      // The type ranges are ordered: below FIRST_BUSH_TYPE column 4, from there up to
      // FIRST_MESH_TYPE column 5, and column 6 from FIRST_MESH_TYPE on.
      Symbol(o->Type < FIRST_BUSH_TYPE ? 4 : o->Type < FIRST_MESH_TYPE ? 5 : 6, 2, o->PosX, o->PosZ);
      if (HasPoints(*o) && v.show_points) {
        // Start and end points are stored relative to the object's position, hence the sums.
        Symbol(5, 1, o->PosX + o->StartPointX, o->PosZ + o->StartPointZ);
        Symbol(4, 1, o->PosX + o->EndPointX, o->PosZ + o->EndPointZ);
      }
    }
  // The type serves directly as the column of row 3. The angle is in degrees and is negated for
  // the turn about the screen axis: 90 becomes about -1.5708.
  for (const t_technic_node* t = m_state.whole_map.technics.first; t; t = t->next)
    Symbol(t->Type, 3, t->PosX, t->PosZ, -t->Angle * MATH_PI_SIX_PLACES / 180.0f);
  if (v.show_ai)
    for (const t_ai_object_node* a = m_state.whole_map.ai_objects.first; a; a = a->next) {
      // "i_aicommander" passes this test, as it differs from "i_aicommon" at the ninth character.
      if (StartsWith(a->Name, "i_aicommon") || StartsWith(a->Name, "i_tactics")) continue;
      // The default colour. Commanders are coloured by side instead: 0 and 2 have their own
      // colours and other sides share a third. Other names whose fifth character is 'o' get the
      // last colour.
      uint32_t color = 0x00700070u;
      if (StartsWith(a->Name, "i_aicommander"))
        color = a->Side == 0 ? 0x0000FFFFu : a->Side == 2 ? 0x00FF0000u : 0x000000FFu;
      else if (a->Name[4] == 'o')
        color = 0x00AAAA00u;
      TintedSymbol(6, 3, a->PosX, a->PosZ, color);
    }
  if (v.show_roads && v.show_points)
    for (const t_road* road = m_state.whole_map.roads.first; road; road = road->next)
      for (const t_road_point_node* p = road->first; p; p = p->next) Symbol(4, 1, p->PosX, p->PosZ);
  if (v.show_trenches && v.show_points)
    for (const t_trench* trench = m_state.whole_map.trenches.first; trench; trench = trench->next)
      for (const t_trench_point_node* p = trench->first; p; p = p->next) Symbol(6, 1, p->PosX, p->PosZ);
  if (v.show_zones && v.show_points)
    for (const t_zone* zone = m_state.whole_map.zones.first; zone; zone = zone->next)
      for (const t_zone_point_node* p = zone->first; p; p = p->next) {
        // The tint marks where the zone's outline begins.
        if (p == zone->first)
          TintedSymbol(7, 1, p->PosX, p->PosZ, 0x008FF800u);
        else
          Symbol(7, 1, p->PosX, p->PosZ);
      }
  for (const t_sound_node* s = m_state.whole_map.sounds.first; s; s = s->next) Symbol(2, 1, s->PosX, s->PosZ);
  for (const t_ai_order* o = m_state.whole_map.orders.first; o; o = o->next)
    if (ai_order_has_point(*o)) Symbol(2, 2, o->PosX, o->PosZ);
  // The selection marks are added onto the pixels already there, so the symbols beneath stay
  // visible. They must come last, both for that and because this blending would otherwise affect
  // the ordinary symbols.
  d->set_render_state(plat::RS_ALPHA_BLEND, 1);
  d->set_render_state(plat::RS_SRC_BLEND, plat::BLEND_ONE);
  d->set_render_state(plat::RS_DEST_BLEND, plat::BLEND_ONE);
  if (m_state.selected_kind != SK_NONE) Symbol(3, 0, m_state.selected_x, m_state.selected_z);
  // Members of the multiple selection use cell (4, 0), the single current record above uses (3,
  // 0).
  for (const t_mapobject_node* o = m_state.selection.mapobjects.first; o; o = o->next) Symbol(4, 0, o->PosX, o->PosZ);
  for (const t_building_node* b = m_state.selection.buildings.first; b; b = b->next) Symbol(4, 0, b->PosX, b->PosZ);
  for (const t_technic_node* t = m_state.selection.technics.first; t; t = t->next) Symbol(4, 0, t->PosX, t->PosZ);
  for (const t_label_node* l = m_state.selection.labels.first; l; l = l->next) Symbol(4, 0, l->PosX, l->PosZ);
  for (const t_sound_node* s = m_state.selection.sounds.first; s; s = s->next) Symbol(4, 0, s->PosX, s->PosZ);
  for (const t_ai_object_node* a = m_state.selection.ai_objects.first; a; a = a->next) Symbol(4, 0, a->PosX, a->PosZ);
}

// Paints from back to front. The map image uses its plain texture coordinates, so it has to come
// before the atlas transform is enabled.
void t_frame::Draw() {
  States();
  if (m_view.show_map && m_buffers.map_quad) {
    d->set_fvf(QUAD_FVF);
    d->set_stream_source(0, m_buffers.map_quad, 0, QUAD_STRIDE);
    d->set_texture(0, m_view.image);
    d->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
  }
  Grid();
  Lines();
  // The symbol texture.
  d->set_render_state(plat::RS_Z_ENABLE, 1);
  d->set_render_state(plat::RS_Z_WRITE, 1);
  // Lines leaves the diffuse colour selected; without this the atlas would not show.
  d->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
  d->set_texture_stage_state(0, plat::TSS_TEXCOORD_INDEX, 0);
  d->set_texture_stage_state(0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_COUNT2);
  if (m_textures) m_textures->set_texture(m_texture, 0);
  d->set_render_state(plat::RS_ALPHA_TEST, 1);
  d->set_render_state(plat::RS_ALPHA_REF, 160);
  // Pixels with alpha 161 and above pass and the rest are dropped, which cuts out the symbol
  // shapes without blending.
  d->set_render_state(plat::RS_ALPHA_FUNC, plat::CMP_GREATER);
  d->set_fvf(QUAD_FVF);
  Footprints();
  Symbols();
  // Restore.
  d->set_render_state(plat::RS_ALPHA_BLEND, 0);
  // Left on, this would draw the next frame's map image through the last atlas cell.
  d->set_texture_stage_state(0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_DISABLE);
  d->set_transform(plat::TS_VIEW, &m_view.matrices.view.m[0][0]);
  d->set_render_state(plat::RS_Z_ENABLE, 1);
  d->set_render_state(plat::RS_Z_WRITE, 1);
  d->set_render_state(plat::RS_ALPHA_TEST, 0);
}

}  // namespace

// A null device returns before the release, leaving existing buffers in place. After a failure
// partway, the buffers already made stay and the rest are null; the drawing steps check the buffer
// they use.
int32_t map_view_create_buffers(t_map_view_buffers& buffers, plat::t_device* device) {
  if (!device) return 1;
  map_view_release_buffers(buffers);
  // Runs from 0 to 1 along x, to be stretched and turned into any line by its world matrix.
  static const t_line_vertex SEGMENT[] = {{0, 0, 0, 0x00FFFF00u}, {1, 0, 0, 0x0000FFFFu}};
  // Two lines through the middle of the map: the first pair of vertices along x, the second along
  // z.
  static const t_line_vertex GRID[] = {{HALF_MAP, 0, 0, 0x00AAAA00u},
                                       {-HALF_MAP, 0, 0, 0x00AAAA00u},
                                       {0, 0, -HALF_MAP, 0x0000AAAAu},
                                       {0, 0, HALF_MAP, 0x0000AAAAu}};
  // Placed at y = -1, off the plane of the lines and footprints. The image's v = 0 edge lies at z
  // = -1024.
  static const t_quad_vertex MAP[] = {{-HALF_MAP, -1, -HALF_MAP, 0, 0},
                                      {-HALF_MAP, -1, HALF_MAP, 0, 1},
                                      {HALF_MAP, -1, -HALF_MAP, 1, 0},
                                      {HALF_MAP, -1, HALF_MAP, 1, 1}};
  static const t_quad_vertex FOOTPRINT[] = {{-1, 0, -1, 1, 0}, {-1, 0, 1, 0, 0}, {1, 0, -1, 1, 1}, {1, 0, 1, 0, 1}};
  // Built directly in the screen plane, 0.04 on a side, at z = 1 because it is drawn under an
  // identity view. v falls as y rises, so cells appear upright.
  static const t_quad_vertex SYMBOL[] = {
      {-0.02f, -0.02f, 1, 0, 1}, {-0.02f, 0.02f, 1, 0, 0}, {0.02f, -0.02f, 1, 1, 1}, {0.02f, 0.02f, 1, 1, 0}};
  if (!(buffers.segment = editor_vertex_buffer(device, LINE_FVF, SEGMENT))) return 1;
  if (!(buffers.grid = editor_vertex_buffer(device, LINE_FVF, GRID))) return 1;
  if (!(buffers.map_quad = editor_vertex_buffer(device, QUAD_FVF, MAP))) return 1;
  if (!(buffers.footprint = editor_vertex_buffer(device, QUAD_FVF, FOOTPRINT))) return 1;
  if (!(buffers.symbol = editor_vertex_buffer(device, QUAD_FVF, SYMBOL))) return 1;
  return 0;
}

// Nulling each pointer makes a second call harmless and lets map_view_create_buffers start with
// this call.
void map_view_release_buffers(t_map_view_buffers& buffers) {
  for (plat::t_vertex_buffer** vb :
       {&buffers.segment, &buffers.grid, &buffers.map_quad, &buffers.footprint, &buffers.symbol}) {
    if (*vb) (*vb)->release();
    *vb = nullptr;
  }
}

// Points that share their z divide by zero: the infinity's arctangent is +-pi/2.
float map_edge_angle(float px, float pz, float qx, float qz) { return std::atan((qx - px) / (qz - pz)); }

t_vec3 map_edge_offset(float angle, float width) {
  return rotate_by_angles(t_vec3(width / 2.0f, 0.0f, 0.0f), angle, 0.0f, 0.0f);
}

// The editor must not be null here. A client area without width or height leaves the last position
// standing and avoids a division by zero.
void map_cursor_from_client(h_missionseditor* editor, int32_t cx, int32_t cy, int32_t width, int32_t height) {
  t_missions_editor_state& state = editor->State();
  if (width <= 0 || height <= 0) return;
  const float ndc_x = 2.0f * static_cast<float>(cx) / static_cast<float>(width) - 1.0f;
  // Client y grows downwards and map z upwards, hence the reversed sign.
  const float ndc_y = 1.0f - 2.0f * static_cast<float>(cy) / static_cast<float>(height);
  t_map_view_state& view = editor->MapView();
  // Undoes the view: with width 800, scale 250 and no pan, cx = 660 gives ndc_x = 0.65 and a
  // cursor_x of 125. The window's centre gives -pan_x.
  view.cursor_x = ndc_x / 0.65f * state.view_settings.map_scale * 0.5f - state.view_settings.pan_x;
  view.cursor_z = ndc_y / 0.87f * state.view_settings.map_scale * 0.5f - state.view_settings.pan_z;
}

// If the window is absent or one of the position queries fails, the previous cursor position is
// kept.
void map_cursor_update(h_missionseditor* editor) {
  i_window* window = editor ? editor->Window() : nullptr;
  if (!window) return;
  // Called with two nulls, add_group serves here to fetch the window handle.
  plat::t_window w = window->add_group(nullptr, nullptr);
  plat::t_point at;
  plat::t_rect client;
  if (w && plat::get_cursor_pos(at) && plat::screen_to_client(w, at) && plat::get_client_rect(w, client))
    map_cursor_from_client(editor, at.x, at.y, client.width(), client.height());
}

int32_t map_view_draw(h_missionseditor* editor) {
  if (!editor || !editor->DeviceReady()) return 1;
  i_renderman* renderer = editor->Renderer();
  plat::t_device* device = renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  // Runs before the device check, so the start-up can be handed a null device.
  if (editor->StartupPending()) missions_editor_startup(editor, device);
  if (!device) return 1;
  renderer->clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER | plat::CLEAR_STENCIL, 0, 1.0f, 0);
  t_frame frame(editor->State(), device, editor->MapView(), editor->ViewBuffers(), editor->Textures(),
                editor->EditorTexture(), editor->AddMode());
  // Must precede Draw, which puts the cursor symbol at this position. The frame sees the new value
  // because it refers to the editor's view state and holds no copy.
  map_cursor_update(editor);
  frame.Draw();
  plat::t_surface_desc target;
  // Zero means success; when the target's size is unknown the frame goes without its text.
  if (renderer->get_target_desc(&target) == 0)
    map_view_draw_text(editor, static_cast<float>(target.width), static_cast<float>(target.height));
  return 1;
}
