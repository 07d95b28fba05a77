// One frame of the missions editor's map view with 5,000 map objects (trees, bushes and mesh
// objects, every tenth with start and end points), 200 technics and 50 roads of 20 points, beside
// a plain loop over arrays of the same records making the same device calls on the same device
// (states, transforms, stream sources and draws, with the same matrices). Both take the cursor's
// map position and draw the text overlay with the view's own routines, so the difference is the
// map drawing. Goal: the view at most 1.5 times the loop. The headless device writes every call
// into its log, which allocates: the loop makes the same calls, so the view's own allocations per
// warm frame are the difference of the two counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "bench_scratch.h"
#include "editors/editor_tools.h"
#include "gfx.h"
#include "h_factory.h"
#include "h_objman.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "missions_editor/editor_settings.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/h_missionseditor.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/view/map_view.h"
#include "t_math.h"
#include "temp_dir.h"
#include "ui_window.h"
#include "world_objects.h"

namespace {

// Fill lays these out in rows of 100, so 5,000 objects make 50 rows; the spacings there assume
// these counts and keep objects within the map's -1024 to 1024.
constexpr int MAP_OBJECTS = 5000;
constexpr int TECHNICS = 200;
constexpr int ROADS = 50;
// Twenty points make 19 stretches, each drawn as two edges, so 50 roads cost 50 x 19 x 2 = 1,900
// segments a frame.
constexpr int ROAD_POINTS = 20;

// The editor among the outside stand-ins it draws through, its start-up run, and the map filled.
struct t_view_world {
  // Keeps the editor reachable: the raw pointers below are not deleted here and must not be used
  // once this is reset.
  std::unique_ptr<h_objman> man;
  h_missionseditor* editor = nullptr;
  i_renderman* renderer = nullptr;
  plat::t_device* device = nullptr;

  // The order matters: the environment is set before the object manager exists, the links are
  // created before the editor is sent MSG_LINK, and the renderer and device are fetched before the
  // first draw. The map is filled last, so the start-up draw runs on an empty map.
  t_view_world() {
    bench::Scratch();
    // The last argument overwrites a value already set in the caller's shell, so a run does not
    // depend on it.
    setenv("CORE_HEADLESS", "1", 1);
    setenv("XDG_CONFIG_HOME", bench::ScratchFolder("config").c_str(), 1);
    man = std::make_unique<h_objman>("", test_support::built_bin({"outside.so"}));
    // The editor's twelve required links.
    for (const char* spec : {"i_renderman:renderman", "i_timer:timer", "i_sysfont:sysfont", "i_texman:texman",
                             "i_meshman:meshman", "i_text:text", "i_window:window", "i_effman:effman",
                             "i_crossman:crossman", "i_resman:resman", "i_effprior:effprior", "i_env:env"}) {
      t_msg_create c(spec, nullptr, nullptr, 1);
      man->Message(MSG_CREATE, &c);
    }
    t_create_ctx ctx("missionseditor", man.get(), nullptr, nullptr);
    editor = static_cast<h_missionseditor*>(GetFactory()->Create("i_missionseditor", &ctx));
    man->AddToGroup(editor, nullptr);
    editor->Message(MSG_LINK, nullptr);
    renderer = editor->Renderer();
    // Leaves device null and the map empty. Both benchmarks test device and skip, and
    // t_direct_frame must not be built in this state because it reads the catalogue entry that
    // Fill makes.
    if (!renderer) return;
    device = renderer->add_group(nullptr, nullptr);
    editor->Message(MSG_DEVICE_RESET, nullptr);
    map_view_draw(editor);  // the start-up
    Fill();
  }
  ~t_view_world() {
    // The lists hang off the editor's state, so they are freed while the manager, and with it the
    // editor, is still there; resetting the manager first would leave State() dangling.
    free_whole_map(editor->State(), true);
    clear_selection(editor->State());
    man.reset();
  }

  // Builds the lists the view draws from. t_direct_frame copies the same lists later, so both
  // benchmarks see identical records; a change to the counts or mix here changes both sides alike.
  void Fill() {
    // One mesh-object entry, so that mesh objects get their outline.
    auto* mesh = new t_folder_entry;
    copy_field(mesh->name, sizeof mesh->name, "shouse.x");
    mesh->half_width = 4.0f;
    mesh->half_depth = 1.5f;
    editor->State().mapobject_catalogue = mesh;
    t_list_appender<t_mapobject_node> objects(editor->State().whole_map.mapobjects);
    for (int i = 0; i < MAP_OBJECTS; ++i) {
      auto* o = new t_mapobject_node{};
      // Mixes the three ranges that Draw tells apart: 0 to 27, 28 to 42, and 43. For example i =
      // 30 gives 30 % 28 = 2, i = 31 gives 28 + 1 = 29, and i = 32 gives 43.
      o->Type = i % 3 == 0 ? i % 28 : i % 3 == 1 ? 28 + i % 15 : 43;
      // Columns run from -1000 to 980 in x and rows from -1000 to 960 in z.
      o->PosX = static_cast<float>(i % 100) * 20.0f - 1000.0f;
      o->PosZ = static_cast<float>(i / 100) * 40.0f - 1000.0f;
      o->Radius = 5.0f;
      o->AngleY = static_cast<float>(i) * 0.01f;
      // A set flag turns the object into a line with two end symbols instead of a footprint or
      // outline. The points are offsets from the object's own position: i = 10 stands at x = -800,
      // so its line runs from x = -810 to -790.
      if (i % 10 == 0) {
        o->Flag = 1;
        o->StartPointX = -10.0f;
        o->EndPointX = 10.0f;
        o->EndPointZ = 5.0f;
      }
      objects.append(o);
    }
    t_list_appender<t_technic_node> technics(editor->State().whole_map.technics);
    for (int i = 0; i < TECHNICS; ++i) {
      auto* t = new t_technic_node{};
      copy_field(t->Name, sizeof t->Name, "i_t34:t" + std::to_string(i));
      // Stays within 0 to 5 because Draw uses the type directly as the symbol's column in the
      // texture.
      t->Type = i % 6;
      t->PosX = static_cast<float>(i % 20) * 15.0f - 150.0f;
      t->PosZ = static_cast<float>(i / 20) * 15.0f - 75.0f;
      // In degrees, wrapped below 360: i = 100 gives 700 % 360 = 340. Draw converts it to radians.
      t->Angle = static_cast<float>(i * 7 % 360);
      technics.append(t);
    }
    t_list_appender<t_road> roads(editor->State().whole_map.roads);
    for (int r = 0; r < ROADS; ++r) {
      auto* road = new t_road{};
      // Points at the link to fill next, first the road's head and then each point's next, so
      // points are appended in order without walking the list.
      t_road_point_node** at = &road->first;
      for (int p = 0; p < ROAD_POINTS; ++p) {
        auto* point = new t_road_point_node{};
        // Odd points are shifted by 15, which makes the road zigzag and gives its edges a real
        // angle to compute. Neighbours are 100 apart in z, so the division by the z difference in
        // Draw never meets zero on this map.
        point->PosX = static_cast<float>(r) * 40.0f - 1000.0f + static_cast<float>(p % 2) * 15.0f;
        point->PosZ = static_cast<float>(p) * 100.0f - 1000.0f;
        point->Width = 6.0f + static_cast<float>(p % 3);
        *at = point;
        at = &point->next;
        // The count is kept by hand beside the links and must match the number of points chained.
        ++road->count;
      }
      roads.append(road);
    }
  }
};

// The same map as flat arrays, and the same device calls made from them.
class t_direct_frame {
 public:
  // Needs a device and a filled map. The records are copied once here, so later edits to the
  // editor's lists do not reach this frame.
  explicit t_direct_frame(t_view_world& w) : m_w(w), m_device(w.device) {
    struct t_line_vertex {
      float x, y, z;
      uint32_t color;
    };
    struct t_quad_vertex {
      float x, y, z, u, v;
    };
    // The vertex layouts must agree with the FVF codes and strides declared below: three floats
    // and a colour are 16 bytes, five floats are 20.
    static const t_line_vertex SEGMENT[] = {{0, 0, 0, 0x00FFFF00u}, {1, 0, 0, 0x0000FFFFu}};
    static const t_line_vertex GRID[] = {
        {1024, 0, 0, 0x00AAAA00u}, {-1024, 0, 0, 0x00AAAA00u}, {0, 0, -1024, 0x0000AAAAu}, {0, 0, 1024, 0x0000AAAAu}};
    // Four corners in strip order give the two triangles each quad draw asks for. This quad lies
    // at y = -1, one unit off the plane of the grid and the lines.
    static const t_quad_vertex MAP_QUAD[] = {
        {-1024, -1, -1024, 0, 0}, {-1024, -1, 1024, 0, 1}, {1024, -1, -1024, 1, 0}, {1024, -1, 1024, 1, 1}};
    static const t_quad_vertex FOOTPRINT[] = {{-1, 0, -1, 1, 0}, {-1, 0, 1, 0, 0}, {1, 0, -1, 1, 1}, {1, 0, 1, 0, 1}};
    // A small square in view space rather than in metres: Draw sets an identity view for it, so
    // symbols keep their size at any map scale.
    static const t_quad_vertex SYMBOL[] = {
        {-0.02f, -0.02f, 1, 0, 1}, {-0.02f, 0.02f, 1, 0, 0}, {0.02f, -0.02f, 1, 1, 1}, {0.02f, 0.02f, 1, 1, 0}};
    m_segment = editor_vertex_buffer(m_device, LINE_FVF, SEGMENT);
    m_grid = editor_vertex_buffer(m_device, LINE_FVF, GRID);
    m_map = editor_vertex_buffer(m_device, QUAD_FVF, MAP_QUAD);
    m_footprint = editor_vertex_buffer(m_device, QUAD_FVF, FOOTPRINT);
    m_symbol = editor_vertex_buffer(m_device, QUAD_FVF, SYMBOL);
    for (const t_mapobject_node* o = m_w.editor->State().whole_map.mapobjects.first; o; o = o->next)
      m_objects.push_back(*o);
    for (const t_technic_node* t = m_w.editor->State().whole_map.technics.first; t; t = t->next)
      m_technics.push_back(*t);
    for (const t_road* r = m_w.editor->State().whole_map.roads.first; r; r = r->next) {
      // Road r owns the points from start r up to start r + 1. With 20 points each the starts are
      // 0, 20, 40 and so on; the extra entry pushed after the loop, 1000, closes the last road.
      m_road_starts.push_back(m_points.size());
      for (const t_road_point_node* p = r->first; p; p = p->next) m_points.push_back(*p);
    }
    m_road_starts.push_back(m_points.size());
    m_mesh_half_width = m_w.editor->State().mapobject_catalogue->half_width;
    m_mesh_half_depth = m_w.editor->State().mapobject_catalogue->half_depth;
  }
  ~t_direct_frame() {
    for (plat::t_vertex_buffer* vb : {m_segment, m_grid, m_map, m_footprint, m_symbol})
      if (vb) vb->release();
  }

  // Repeats the view's device calls, so the order and even the redundant state changes are part of
  // what is measured. A call added to or dropped from the view has to be mirrored here, or the
  // ratio and the allocation difference stop meaning the map drawing alone.
  void Draw() {
    const t_view_settings& v = m_w.editor->State().view_settings;
    // Pan and scale are read anew each frame because Segment, Symbol and Footprint place
    // everything through these members.
    m_pan_x = v.pan_x;
    m_pan_z = v.pan_z;
    m_scale = v.map_scale;
    t_matrix translation, rotation;
    matrix_translation(&translation, m_pan_x, 0.0f, m_pan_z);
    matrix_rotation_yaw_pitch_roll(&rotation, 0.0f, -1.5707964f, 0.0f);
    // The left factor applies first: the map is panned in its own plane, then tipped by a quarter
    // turn so that map z runs up the screen, which is also how Symbol places its marks.
    m_world = translation * rotation;
    benchmark::DoNotOptimize(m_w.renderer->add_group(nullptr, nullptr));  // the frame fetches the device
    m_w.renderer->clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER | plat::CLEAR_STENCIL, 0, 1.0f, 0);
    map_cursor_update(m_w.editor);
    m_device->set_render_state(plat::RS_SRC_BLEND, plat::BLEND_ONE);
    m_device->set_render_state(plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_COLOR);
    m_device->set_render_state(plat::RS_LIGHTING, 0);
    m_device->set_render_state(plat::RS_COLOR_VERTEX, 1);
    m_device->set_render_state(plat::RS_DIFFUSE_SOURCE, plat::COLOR_SOURCE_VERTEX);
    m_device->set_render_state(plat::RS_FILL_MODE, plat::FILL_SOLID);
    m_device->set_render_state(plat::RS_CULL_MODE, plat::CULL_NONE);
    m_device->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
    m_device->set_vertex_shader(nullptr);
    m_device->set_transform(plat::TS_PROJECTION, &m_w.editor->MapView().matrices.projection.m[0][0]);
    m_device->set_transform(plat::TS_VIEW, &m_w.editor->MapView().matrices.view.m[0][0]);
    m_device->set_transform(plat::TS_WORLD, &m_world.m[0][0]);
    m_device->set_fvf(QUAD_FVF);
    m_device->set_stream_source(0, m_map, 0, QUAD_STRIDE);
    m_device->set_texture(0, m_w.editor->MapView().image);
    m_device->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
    // Grid.
    m_device->set_fvf(LINE_FVF);
    m_device->set_texture_stage_state(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
    m_device->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_DIFFUSE);
    m_device->set_stream_source(0, m_grid, 0, LINE_STRIDE);
    editor_draw_grid_line(m_device, -1024.0f, 0.0f, m_world, 1);
    editor_draw_grid_line(m_device, 1024.0f, 0.0f, m_world, 1);
    editor_draw_grid_line(m_device, 0.0f, -1024.0f, m_world, 0);
    editor_draw_grid_line(m_device, 0.0f, 1024.0f, m_world, 0);
    // Both ends are included, so a step of 128 would give 17 passes and 34 lines. The step must be
    // above zero for the loop to end.
    for (float g = -1024.0f; g <= 1024.0f; g += v.map_grid) {
      editor_draw_grid_line(m_device, g, 0.0f, m_world, 1);
      editor_draw_grid_line(m_device, 0.0f, g, m_world, 0);
    }
    // Lines.
    m_device->set_render_state(plat::RS_Z_ENABLE, 0);
    m_device->set_render_state(plat::RS_Z_WRITE, 0);
    m_device->set_stream_source(0, m_segment, 0, LINE_STRIDE);
    // Only the low 16 bits of the flag decide, here and in each later test of it.
    for (const t_map_object& o : m_objects)
      if (o.Flag & 0xFFFFu)
        Segment(o.PosX + o.StartPointX, o.PosZ + o.StartPointZ, o.PosX + o.EndPointX, o.PosZ + o.EndPointZ);
    // The inner bound stops one point short of the next road's start, so the last point of a road
    // is never joined to the first of the next.
    for (size_t r = 0; r + 1 < m_road_starts.size(); ++r)
      for (size_t i = m_road_starts[r]; i + 1 < m_road_starts[r + 1]; ++i) {
        const t_road_point& p = m_points[i];
        const t_road_point& q = m_points[i + 1];
        // Turning the half width by this angle makes it perpendicular to the stretch. From width 6
        // with dx = 15 and dz = 100, the offset (3, 0) becomes about (2.97, -0.44), and 15 x 2.97
        // - 100 x 0.44 is about zero. Each end uses its own width, so the edges taper.
        const float angle = std::atan((q.PosX - p.PosX) / (q.PosZ - p.PosZ));
        t_matrix turn;
        matrix_rotation_yaw_pitch_roll(&turn, angle, 0.0f, 0.0f);
        const t_vec3 po = vec3_transform_coord(t_vec3(p.Width / 2.0f, 0, 0), turn);
        const t_vec3 qo = vec3_transform_coord(t_vec3(q.Width / 2.0f, 0, 0), turn);
        Segment(p.PosX - po.x, p.PosZ - po.z, q.PosX - qo.x, q.PosZ - qo.z);
        Segment(p.PosX + po.x, p.PosZ + po.z, q.PosX + qo.x, q.PosZ + qo.z);
      }
    m_device->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_TFACTOR);
    // Nothing is drawn between these three sets, yet each is a logged device call and so belongs
    // to the compared cost.
    m_device->set_render_state(plat::RS_TEXTURE_FACTOR, 0x00FF00FFu);
    m_device->set_render_state(plat::RS_TEXTURE_FACTOR, 0x00F0FF0Fu);
    m_device->set_render_state(plat::RS_TEXTURE_FACTOR, 0x000000FFu);
    m_device->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_DIFFUSE);
    // Of the 1,666 objects of type 43, 166 carry a flag, which leaves 1,500 outlines of four
    // segments each.
    for (const t_map_object& o : m_objects)
      if (o.Type >= 43 && !(o.Flag & 0xFFFFu))
        Rectangle(o.PosX, o.PosZ, m_mesh_half_width, m_mesh_half_depth, o.AngleY);
    // Symbol texture.
    m_device->set_render_state(plat::RS_Z_ENABLE, 1);
    m_device->set_render_state(plat::RS_Z_WRITE, 1);
    m_device->set_texture_stage_state(0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
    m_device->set_texture_stage_state(0, plat::TSS_TEXCOORD_INDEX, 0);
    m_device->set_texture_stage_state(0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_COUNT2);
    if (i_texman* textures = m_w.editor->Textures()) textures->set_texture(m_w.editor->EditorTexture(), 0);
    // With the test on, pixels whose alpha is 160 or less are dropped, which cuts the symbols out
    // of their square cells.
    m_device->set_render_state(plat::RS_ALPHA_TEST, 1);
    m_device->set_render_state(plat::RS_ALPHA_REF, 160);
    m_device->set_render_state(plat::RS_ALPHA_FUNC, plat::CMP_GREATER);
    m_device->set_fvf(QUAD_FVF);
    // Footprints.
    m_device->set_stream_source(0, m_footprint, 0, QUAD_STRIDE);
    m_device->set_render_state(plat::RS_Z_ENABLE, 0);
    m_device->set_render_state(plat::RS_Z_WRITE, 0);
    m_device->set_render_state(plat::RS_ALPHA_BLEND, 1);
    // The quad spans -1 to 1, so scaling by a radius of 5 covers 10 m a side.
    for (const t_map_object& o : m_objects)
      if (!(o.Flag & 0xFFFFu)) Footprint(1, 1, o.PosX, o.PosZ, o.Radius, o.Radius);
    m_device->set_render_state(plat::RS_ALPHA_BLEND, 0);
    // Symbols.
    const t_matrix identity;
    // Symbol divides by the map scale itself, so the view matrix must be out of the way; it is put
    // back after the last symbol.
    m_device->set_transform(plat::TS_VIEW, &identity.m[0][0]);
    m_device->set_stream_source(0, m_symbol, 0, QUAD_STRIDE);
    m_device->set_render_state(plat::RS_Z_ENABLE, 1);
    m_device->set_render_state(plat::RS_Z_WRITE, 1);
    m_device->set_texture_stage_state(0, plat::TSS_COLOR_ARG2, plat::TA_TFACTOR);
    // A negative key state means the button is held, which picks another cell for the cursor.
    Symbol(plat::get_key_state(plat::VK_RBUTTON) < 0 ? 2 : 0, 0, m_w.editor->MapView().cursor_x,
           m_w.editor->MapView().cursor_z);
    // 5,000 centre symbols and two end symbols for each of the 500 flagged objects make 6,000
    // draws.
    for (const t_map_object& o : m_objects) {
      Symbol(o.Type < 28 ? 4 : o.Type < 43 ? 5 : 6, 2, o.PosX, o.PosZ);
      if (o.Flag & 0xFFFFu) {
        Symbol(5, 1, o.PosX + o.StartPointX, o.PosZ + o.StartPointZ);
        Symbol(4, 1, o.PosX + o.EndPointX, o.PosZ + o.EndPointZ);
      }
    }
    // The sign is flipped as well as the unit: 90 degrees becomes about -1.5708. A zero angle
    // skips the rotation in Symbol.
    for (const t_map_technic& t : m_technics) Symbol(t.Type, 3, t.PosX, t.PosZ, -t.Angle * MATH_PI_SIX_PLACES / 180.0f);
    for (const t_road_point& p : m_points) Symbol(4, 1, p.PosX, p.PosZ);
    m_device->set_render_state(plat::RS_ALPHA_BLEND, 1);
    m_device->set_render_state(plat::RS_SRC_BLEND, plat::BLEND_ONE);
    m_device->set_render_state(plat::RS_DEST_BLEND, plat::BLEND_ONE);
    // Restore.
    m_device->set_render_state(plat::RS_ALPHA_BLEND, 0);
    m_device->set_texture_stage_state(0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_DISABLE);
    m_device->set_transform(plat::TS_VIEW, &m_w.editor->MapView().matrices.view.m[0][0]);
    m_device->set_render_state(plat::RS_Z_ENABLE, 1);
    m_device->set_render_state(plat::RS_Z_WRITE, 1);
    m_device->set_render_state(plat::RS_ALPHA_TEST, 0);
    plat::t_surface_desc target;
    // Without a target size the text overlay is left out and the frame still counts.
    if (m_w.renderer->get_target_desc(&target) == 0)
      map_view_draw_text(m_w.editor, static_cast<float>(target.width), static_cast<float>(target.height));
  }

 private:
  static constexpr uint32_t LINE_FVF = plat::FVF_XYZ | plat::FVF_DIFFUSE;
  static constexpr uint32_t QUAD_FVF = plat::FVF_XYZ | plat::FVF_TEX1;
  static constexpr uint32_t LINE_STRIDE = 16;
  static constexpr uint32_t QUAD_STRIDE = 20;

  void Segment(float x1, float z1, float x2, float z2) {
    editor_draw_segment(m_device, x1, z1, x2, z2, m_world, m_pan_x, m_pan_z);
  }

  void Rectangle(float x, float z, float hx, float hz, float yaw) {
    t_matrix turn;
    matrix_rotation_yaw_pitch_roll(&turn, yaw, 0.0f, 0.0f);
    const t_vec3 c[4] = {vec3_transform_coord(t_vec3(-hx, 0, -hz), turn),
                         vec3_transform_coord(t_vec3(hx, 0, -hz), turn), vec3_transform_coord(t_vec3(hx, 0, hz), turn),
                         vec3_transform_coord(t_vec3(-hx, 0, hz), turn)};
    // The corners go round the rectangle, and the modulo joins the fourth back to the first.
    for (int i = 0; i < 4; ++i) Segment(x + c[i].x, z + c[i].z, x + c[(i + 1) % 4].x, z + c[(i + 1) % 4].z);
  }

  void Cell(int32_t column, int32_t row) {
    t_matrix m;
    m._11 = 0.125f;
    m._22 = 0.125f;
    // Selects one cell of an 8 x 8 sheet. With two-component coordinates the third row holds the
    // offset: column 4, row 2 maps u to 0.5 to 0.625 and v to 0.25 to 0.375. The texture transform
    // must be enabled for this to take effect.
    m._31 = static_cast<float>(column) / 8.0f;
    m._32 = static_cast<float>(row) / 8.0f;
    m_device->set_transform(plat::TS_TEXTURE0, &m.m[0][0]);
  }

  void Symbol(int32_t column, int32_t row, float x, float z, float turn = 0.0f) {
    Cell(column, row);
    t_matrix m;
    // At a scale of 250 with no pan, x = 500 lands at 2.0 in view space.
    matrix_translation(&m, (m_pan_x + x) / m_scale, (m_pan_z + z) / m_scale, 0.0f);
    if (turn != 0.0f) {
      t_matrix rotation;
      matrix_rotation_z(&rotation, turn);
      // Rotation comes first, so the symbol spins about its own centre; the other order would
      // swing it round the middle of the view.
      m = rotation * m;
    }
    m_device->set_transform(plat::TS_WORLD, &m.m[0][0]);
    m_device->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
  }

  void Footprint(int32_t column, int32_t row, float x, float z, float sx, float sz) {
    Cell(column, row);
    t_matrix scaling, translation, rotation;
    matrix_scaling(&scaling, sx, 1.0f, sz);
    matrix_translation(&translation, m_pan_x + x, 0.0f, m_pan_z + z);
    matrix_rotation_yaw_pitch_roll(&rotation, 0.0f, -1.5707964f, 0.0f);
    // Scaling must come before the translation, or the pan and position would be multiplied by the
    // radius too.
    const t_matrix m = scaling * translation * rotation;
    m_device->set_transform(plat::TS_WORLD, &m.m[0][0]);
    m_device->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
  }

  t_view_world& m_w;
  plat::t_device* m_device;
  plat::t_vertex_buffer* m_segment = nullptr;
  plat::t_vertex_buffer* m_grid = nullptr;
  plat::t_vertex_buffer* m_map = nullptr;
  plat::t_vertex_buffer* m_footprint = nullptr;
  plat::t_vertex_buffer* m_symbol = nullptr;
  std::vector<t_map_object> m_objects;
  std::vector<t_map_technic> m_technics;
  std::vector<t_road_point> m_points;
  std::vector<size_t> m_road_starts;
  float m_mesh_half_width = 0.0f, m_mesh_half_depth = 0.0f;
  t_matrix m_world;
  float m_pan_x = 0.0f, m_pan_z = 0.0f, m_scale = 250.0f;
};

// The draw calls of one frame in the device's log.
double DrawsPerFrame(plat::t_device* device, void (*frame)(void*), void* arg) {
  // Clearing first limits the count to this one frame. The frame's lines stay in the log
  // afterwards, so callers clear it again before timing.
  device->clear_log();
  frame(arg);
  double draws = 0;
  // Counts only lines that begin with the call's name and were not refused by the device.
  for (const std::string& line : device->log())
    if (line.rfind("draw_primitive(", 0) == 0 && line.find("refused") == std::string::npos) ++draws;
  return draws;
}

void BM_MapViewDraw(benchmark::State& state) {
  // Each call builds its own world, so neither benchmark inherits the other's editor state or log.
  t_view_world w;
  if (!w.device) {
    state.SkipWithError("no device");
    return;
  }
  // One frame is drawn untimed so that first-use work stays out of both the draw count and the
  // timing.
  map_view_draw(w.editor);  // warm
  state.counters["draws/frame"] = DrawsPerFrame(
      w.device, [](void* e) { map_view_draw(static_cast<h_missionseditor*>(e)); }, w.editor);
  w.device->clear_log();
  state.counters["allocations/frame"] = bench::AllocationsPerStep(state, [&] { map_view_draw(w.editor); });
}
BENCHMARK(BM_MapViewDraw)->Unit(benchmark::kMillisecond);

void BM_DirectDrawCalls(benchmark::State& state) {
  t_view_world w;
  if (!w.device) {
    state.SkipWithError("no device");
    return;
  }
  // Declared after the world, so it is destroyed first and releases its vertex buffers while the
  // device still exists.
  t_direct_frame frame(w);
  frame.Draw();  // warm
  state.counters["draws/frame"] = DrawsPerFrame(
      w.device, [](void* f) { static_cast<t_direct_frame*>(f)->Draw(); }, &frame);
  w.device->clear_log();
  state.counters["allocations/frame"] = bench::AllocationsPerStep(state, [&] { frame.Draw(); });
}
BENCHMARK(BM_DirectDrawCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
