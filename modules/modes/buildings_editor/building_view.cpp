/*
 * Draws the editor's frame and, on the first frame with a ready device, loads the meshes,
 * templates, textures and buffers it needs. building_view_frame sets the camera, view and world
 * matrices, then draws axes, grid, blocks, links, boxes, palettes and text in that order, or only
 * the axes and one object in the mesh viewer. A t_frame carries the device and references to the
 * editor's state through the drawing steps. Render states outlive each step, so a step sets what
 * it relies on and undoes what would spoil the next. The palette layout and the fitting scale are
 * plain calculations without a device.
 */
#include "buildings_editor/building_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buildings_editor/buildings_editor_settings.h"
#include "buildings_editor/buildings_editor_state.h"
#include "buildings_editor/h_buildingseditor.h"
#include "editors/editor_tools.h"
#include "gfx.h"
#include "i_camera.h"
#include "i_effman.h"
#include "i_meshman.h"
#include "i_renderman.h"
#include "i_sysfont.h"
#include "i_texman.h"
#include "i_window.h"
#include "t_block_services.h"
#include "ui_dialogs.h"
#include "ui_window.h"

namespace {

// Must match LINE_FVF field for field, position and then colour; its size is also the stride given
// to the device.
struct t_line_vertex {
  float x, y, z;
  uint32_t colour;
};
// Must match CELL_FVF: position and then one pair of texture coordinates.
struct t_cell_vertex {
  float x, y, z;
  float u, v;
};
constexpr uint32_t LINE_FVF = plat::FVF_XYZ | plat::FVF_DIFFUSE;
constexpr uint32_t CELL_FVF = plat::FVF_XYZ | plat::FVF_TEX1;

// What a frame works with.
struct t_frame {
  h_buildingseditor* editor;
  t_buildings_editor_state& state;
  plat::t_device* device;
  i_meshman* meshes;
  // References, so a change made through the frame reaches the editor itself; DrawBlockLinks
  // alters fill_mode this way and has to put it back.
  t_building_view_state& view;
  // DrawPalettes puts this back after its own flat view.
  t_matrix view_matrix;  // the camera's view, without the scaling
  t_matrix world;        // W: the building's world matrix
};

void SetMatrix(plat::t_device* d, uint32_t state, const t_matrix& m) { d->set_transform(state, &m.m[0][0]); }
void Render(plat::t_device* d, uint32_t state, uint32_t value) { d->set_render_state(state, value); }
void Stage(plat::t_device* d, uint32_t stage, uint32_t type, uint32_t value) {
  d->set_texture_stage_state(stage, type, value);
}

t_matrix Translation(float x, float y, float z) {
  t_matrix m;
  matrix_translation(&m, x, y, z);
  return m;
}
t_matrix Rotation(float yaw, float pitch, float roll) {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, yaw, pitch, roll);
  return m;
}
t_matrix Scaling(float x, float y, float z) {
  t_matrix m;
  matrix_scaling(&m, x, y, z);
  return m;
}

// A two-coordinate texture matrix: the device transforms (u, v, 1, 0), so the offset sits in the
// third row.
t_matrix TextureMatrix(float su, float sv, float ou, float ov) {
  // Starts as the identity, so only the two scales and the offset are written.
  t_matrix m;
  m._11 = su;
  m._22 = sv;
  m._31 = ou;
  m._32 = ov;
  return m;
}

// The stage-0 texture matrix of a block: a tile of the 8 x 8 atlas, shrunk by the texture inset
// on each side, mirrored by the block's flags.
t_matrix BlockTextureMatrix(const t_building_block& b) {
  // One of eight cells is 0.125 wide; with an inset of 0.001, say, the tile drawn is 0.123 wide.
  const float s = 0.125f - 2.0f * buildings_texture_inset();
  float su = s, sv = s, ou = b.tu, ov = b.tv;
  // Mirroring runs the tile backwards from its far edge: u = 0 gives tu + s and u = 1 gives tu, so
  // the same texels are used in reverse.
  if (b.mirror_flags & BLOCK_MIRROR_U) {
    su = -s;
    ou = b.tu + s;
  }
  if (b.mirror_flags & BLOCK_MIRROR_V) {
    sv = -s;
    ov = b.tv + s;
  }
  return TextureMatrix(su, sv, ou, ov);
}

// Axes, ground, texture cell and unit-square outline, in that order; false at the first failure.
bool CreateBuffers(t_building_view_buffers& buffers, plat::t_device* device) {
  // Releases what an earlier call made, so making the buffers again does not leak them.
  building_view_release(buffers);
  // Three lines of two points each: y from vertex 0, x from 2, z from 4. DrawGrid picks single
  // lines by these numbers, so the order must stay.
  static const t_line_vertex AXES[] = {{0, 0, 0, 0xAAAA0000u},  {0, 60, 0, 0xAAAA0000u}, {0, 0, 0, 0x00AAAA00u},
                                       {60, 0, 0, 0x00AAAA00u}, {0, 0, 0, 0x0000AAAAu},  {0, 0, 60, 0x0000AAAAu}};
  static const t_line_vertex GROUND[] = {
      {-30, 0, -30, 0x00000080u}, {-30, 0, 30, 0x00000080u}, {30, 0, -30, 0x00000080u}, {30, 0, 30, 0x00000080u}};
  // The texture coordinates cover the atlas's first cell; DrawPalettes adds an offset to reach the
  // others. The lower corners have v = 0.125 because v grows downwards.
  static const t_cell_vertex CELL[] = {
      {0, 0, 0, 0, 0.125f}, {0, 5, 0, 0, 0}, {5, 0, 0, 0.125f, 0.125f}, {5, 5, 0, 0.125f, 0}};
  // The first corner is repeated to close the square: five points make the four lines that
  // DrawBoxOutline asks for.
  static const t_line_vertex OUTLINE[] = {{0, 0, 0, 0xCCCFFFFFu},
                                          {0, 1, 0, 0xCCCFFFFFu},
                                          {1, 1, 0, 0xCCCFFFFFu},
                                          {1, 0, 0, 0xCCCFFFFFu},
                                          {0, 0, 0, 0xCCCFFFFFu}};
  // After a failure the later buffers stay null, and the drawing code tests each one before using
  // it.
  if (!(buffers.axes = editor_vertex_buffer(device, LINE_FVF, AXES))) return false;
  if (!(buffers.ground = editor_vertex_buffer(device, LINE_FVF, GROUND))) return false;
  if (!(buffers.cell = editor_vertex_buffer(device, CELL_FVF, CELL))) return false;
  if (!(buffers.outline = editor_vertex_buffer(device, LINE_FVF, OUTLINE))) return false;
  return true;
}

// One template block per part block00, block01, ... of the buildings mesh, up to the first
// missing name.
void LoadTemplates(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  i_meshman* meshes = editor->Meshes();
  const int32_t mesh = editor->View().mesh;
  if (!meshes) return;
  const t_matrix identity;
  for (uint32_t n = 0;; ++n) {
    const std::string name = block_part_name(n);
    void* part = meshes->find_part(mesh, &name, 0);
    if (!part) break;
    // Owned by the state's template list. The working block points at one of these, so they must
    // live as long as it may be used.
    auto* block = new t_building_block{};
    block->part = part;
    // A part without its own mesh is measured by the part that load_part names for it, while the
    // template keeps its own part.
    void* source = meshes->get_part_mesh(mesh, part) ? part : meshes->load_part(mesh, part);
    // Zeroed, so that a call which fills in nothing leaves an empty box and not stray numbers.
    float box[6] = {};
    meshes->get_part(mesh, source, box);
    block->part_min = t_vec3(box[0], box[1], box[2]);
    block->part_max = t_vec3(box[3], box[4], box[5]);
    // The starting place comes from the box, the lowest three numbers first and the highest three
    // after: a box from (-2, 0, -1) to (3, 4, 1) puts the template at (3, 4, 1).
    block->position = t_vec3(std::max(std::fabs(box[0]), std::fabs(box[3])), box[4], box[5]);
    // Column 5 of the 8 in the atlas, the one the template palette is drawn with too.
    block->tu = 0.625f;
    state.block_templates.push_back(block);
    // Raised together with the list, so the count stays a valid limit for indexing it.
    ++state.template_count;
    meshes->set_part(mesh, part, &identity);
  }
}

// The start-up of the first ready frame. False when a vertex buffer cannot be made: the settings
// are then not read.
bool StartUp(h_buildingseditor* editor, plat::t_device* device) {
  t_buildings_editor_state& state = editor->State();
  t_building_view_state& view = editor->View();
  editor->Log("log started:\n*******\n");
  buildings_editor_reset_state(state);
  editor_tools_init();
  view.view_base = EDITOR_IDENTITY;
  building_clear(&state.edited_building);
  state.edited_building.origin = t_vec3();
  update_bounds(&state.edited_building);

  // The mesh must be loaded before LoadTemplates, which looks up its parts through view.mesh.
  if (i_meshman* meshes = editor->Meshes()) {
    const std::string mesh_file = editor->MeshFile();
    view.mesh = meshes->load_mesh(&mesh_file);
  }
  LoadTemplates(editor);
  plat::t_window window = editor->WindowHandle();
  // Without templates there is nothing to build with: the window is asked to close. The pending
  // start is still ended, so the message does not come back with the next frame, and the frame
  // code then stops at the zero count.
  if (state.template_count == 0) {
    plat::message_box(nullptr, "Information about blocks is absent in the X file.\nPress OK to quit.", "Error",
                      plat::MB_OK | plat::MB_ICONERROR);
    if (window) plat::send_message(window, plat::WM_CLOSE, 0, 0);
    editor->EndStartPending();
    buildings_editor_start_mode(editor);
    return true;
  }

  // The list has at least one entry here, as the zero count returned above.
  state.working_block = state.current_block = state.block_templates.front();
  // More than the five slots hold loads four: a count set above five before the first frame
  // would otherwise run past the slots.
  const uint32_t materials = editor->BlockMaterials() > BUILDING_TEXTURES ? 4u : editor->BlockMaterials();
  if (i_texman* textures = editor->Textures()) {
    // The file names are the base name with the slot number behind it: 0, 1, 2 and so on.
    for (uint32_t i = 0; i < materials; ++i)
      view.block_textures[i] = textures->load_texture(editor->TextureFile() + std::to_string(i), 0, 1);
    view.detail_texture = textures->load_texture(editor->DetailTextureFile(), 0, 1);
  }
  if (i_effman* effects = editor->Effects()) {
    view.effect = effects->get_effect("buildings");
    view.technique = effects->get_handle(view.effect, EFFECT_TECHNIQUE, "simple", 0, 0);
  }

  // Ended before the buffers are tried, so a failure there does not make the next frame load
  // everything again.
  editor->EndStartPending();
  // Filled only now, because the mesh, texture and technique handles are copied and must already
  // have their loaded values.
  t_buildings_services services;
  services.blocks = block_services(editor->Meshes(), view.mesh, editor->Crossing(), editor->Environment());
  services.effman = editor->Effects();
  services.texman = editor->Textures();
  services.camera = editor->Camera();
  services.textures = view.block_textures;
  services.detail_texture = view.detail_texture;
  services.technique = view.technique;
  buildings_init(services);

  if (i_camera* camera = editor->Camera()) {
    const t_vec3 angles, position(0.0f, 2.0f, -20.0f);
    camera->set_angles(&angles);
    camera->set_position(&position);
  }
  view.view_angles = t_vec3();

  if (!CreateBuffers(view.buffers, device)) return false;
  editor_mouse_create(window);
  // One texture and one empty range, so the count and the list of ranges agree from the start.
  state.edited_building.texture_count = 1;
  state.edited_building.draw_ranges.assign(1, t_draw_range{});
  buildings_editor_start_mode(editor);
  return true;
}

void SetBlockTexture(const t_frame& f, uint32_t stage, uint32_t texture) {
  // A texture number outside the five slots draws the block without a texture.
  const int32_t handle = texture < BUILDING_TEXTURES ? f.view.block_textures[texture] : 0;
  if (i_texman* textures = f.editor->Textures()) textures->set_texture(handle, static_cast<int32_t>(stage));
}

void DrawAxes(plat::t_device* d, const t_building_view_buffers& buffers) {
  d->set_stream_source(0, buffers.axes, 0, sizeof(t_line_vertex));
  d->set_fvf(LINE_FVF);
  // One line per call, from vertices 0, 2 and 4, through the world matrix set at the time.
  for (uint32_t first : {0u, 2u, 4u}) d->draw_primitive(plat::PT_LINE_LIST, first, 1);
}

// The front, back and two side faces of the box, each the unit square scaled to the box's size,
// drawn through the placement.
void DrawBoxOutline(plat::t_device* d, const t_building_view_buffers& buffers, const t_vec3& lo, const t_vec3& hi,
                    const t_matrix& placement) {
  if (!buffers.outline) return;
  Render(d, plat::RS_LIGHTING, 0);
  d->set_stream_source(0, buffers.outline, 0, sizeof(t_line_vertex));
  d->set_fvf(LINE_FVF);
  // For a box from (0, 0, 0) to (2, 3, 4) the unit square becomes 2 by 3 for front and back and 4
  // by 3 for the sides. The four faces contain all twelve edges, so top and bottom need no drawing
  // of their own.
  const t_vec3 size = hi - lo;
  const t_matrix scaling = Scaling(size.x, size.y, size.z);
  const struct {
    t_matrix rotation;
    t_vec3 at;
  } faces[] = {{t_matrix(), lo},
               {Rotation(0.0f, 0.0f, MATH_PI), hi},
               {Rotation(-MATH_PI / 2.0f, 0.0f, 0.0f), lo},
               {Rotation(-MATH_PI / 2.0f, 0.0f, 0.0f), t_vec3(hi.x, lo.y, lo.z)}};
  for (const auto& face : faces) {
    // Turned before it is scaled, so a side face already lies along z when the box's depth is
    // applied. The corner is written in afterwards and so is not scaled.
    t_matrix f = face.rotation * scaling;
    f._41 = face.at.x;
    f._42 = face.at.y;
    f._43 = face.at.z;
    // The last face's matrix stays in the device; whatever is drawn next has to set its own world.
    SetMatrix(d, plat::TS_WORLD, f * placement);
    d->draw_primitive(plat::PT_LINE_STRIP, 0, 4);
  }
}

// Places the part, sets its texture stages and draws it, once or more, inside the effect. The
// cursor flag marks the working block.
void DrawBlock(const t_frame& f, t_building_block* block, bool cursor) {
  plat::t_device* d = f.device;
  const int32_t mesh = f.view.mesh;
  const t_matrix placement = block_matrix(block);
  f.meshes->set_part(mesh, block->part, &placement);
  const int32_t fill_mode = f.view.fill_mode;
  // The mixed mode is the editor's own and no fill mode of the device; it is made below from two
  // draws.
  if (fill_mode != FILL_MODE_MIXED) Render(d, plat::RS_FILL_MODE, static_cast<uint32_t>(fill_mode));

  Stage(d, 0, plat::TSS_TEXCOORD_INDEX, 0);
  Stage(d, 0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_COUNT2);
  SetMatrix(d, plat::TS_TEXTURE0, BlockTextureMatrix(*block));
  SetBlockTexture(f, 0, block->texture);
  i_texman* textures = f.editor->Textures();
  if (f.state.show_detail) {
    if (textures) textures->set_texture(f.view.detail_texture, 1);
    // The detail texture uses the block's first coordinates again, repeated 32 times by its
    // matrix.
    Stage(d, 1, plat::TSS_TEXCOORD_INDEX, 0);
    Stage(d, 1, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_COUNT2);
    SetMatrix(d, plat::TS_TEXTURE1, TextureMatrix(32.0f, 32.0f, 0.0f, 0.0f));
  } else {
    d->set_texture(1, nullptr);
  }

  i_effman* effects = f.editor->Effects();
  if (effects) effects->set_technique(f.view.effect, f.view.technique);
  // If the effect does not begin, the block is not drawn, but the stage settings after it are
  // still put back.
  if (effects && effects->begin(f.view.effect, 0, 0) == 0) {
    effects->begin_pass(f.view.effect, 0);
    // Set after the pass has begun, so that it holds over what the pass itself sets.
    if (!f.state.show_detail) Stage(d, 1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);
    if (fill_mode == FILL_MODE_MIXED || cursor) {
      // Solid with its edges over it: the working block always shows them.
      Render(d, plat::RS_FILL_MODE, plat::FILL_SOLID);
      f.meshes->draw_part(mesh, block->part, &f.world);
      // The second draw multiplies by four, so the edges come out brighter than the faces beneath
      // them.
      Stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_CURRENT);
      Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_MODULATE_4X);
      Stage(d, 0, plat::TSS_COLOR_ARG2, plat::TA_TEXTURE);
      Render(d, plat::RS_FILL_MODE, plat::FILL_WIREFRAME);
      f.meshes->draw_part(mesh, block->part, &f.world);
      Render(d, plat::RS_FILL_MODE, plat::FILL_SOLID);
      // Back to plain modulation, or the next draw would be four times as bright too.
      Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_MODULATE);
    } else {
      if (block->shade_in_engine) {
        // Takes the vertex colour away from the texture colour, where the usual stage multiplies
        // them.
        Stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
        Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_SUBTRACT);
        Stage(d, 0, plat::TSS_COLOR_ARG2, plat::TA_DIFFUSE);
      }
      f.meshes->draw_part(mesh, block->part, &f.world);
      if (block->shade_in_engine) {
        // Put back for the blocks that follow, which may not have the flag.
        Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_MODULATE);
        Stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_CURRENT);
        Stage(d, 0, plat::TSS_COLOR_ARG2, plat::TA_TEXTURE);
      }
    }
    // A current or selected block is drawn once more over itself to brighten it. The blend adds
    // the source and weakens the target by it: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, so it
    // brightens without passing 1.
    if (block == f.state.current_block || block_is_selected(f.state, block)) {
      Render(d, plat::RS_ALPHA_BLEND, 1);
      Render(d, plat::RS_SRC_BLEND, plat::BLEND_ONE);
      Render(d, plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_COLOR);
      f.meshes->draw_part(mesh, block->part, &f.world);
      Render(d, plat::RS_ALPHA_BLEND, 0);
    }
    effects->end(f.view.effect);
  }
  // The texture matrices would otherwise also act on the lines and palettes drawn later.
  Stage(d, 0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_DISABLE);
  Stage(d, 1, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_DISABLE);
  Stage(d, 1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);

  // The local axes go through the world matrix the block was drawn with.
  if (f.state.show_local_axes && f.view.buffers.axes) DrawAxes(d, f.view.buffers);
  if (f.state.show_bounding_boxes)
    DrawBoxOutline(d, f.view.buffers, block->part_min, block->part_max, placement * f.world);
}

// The colour of a link by its inflexibility; a link of 0 or below keeps the colour before it.
void LinkColour(plat::t_device* d, float inflexibility) {
  // The limits belong to the lower band: 0.5 is drawn magenta, not yellow, and 0.4 blue, not
  // magenta.
  if (inflexibility > 0.5f)
    Render(d, plat::RS_TEXTURE_FACTOR, 0x00FFFF00u);
  else if (inflexibility > 0.4f)
    Render(d, plat::RS_TEXTURE_FACTOR, 0x00FF00FFu);
  else if (inflexibility > 0.0f)
    Render(d, plat::RS_TEXTURE_FACTOR, 0x000000FFu);
}

// Draws a line from the block to each neighbour found. With single set, the neighbour itself is
// drawn first, highlighted by its edges.
void DrawBlockLinks(t_frame& f, const t_building_block* block, bool single) {
  plat::t_device* d = f.device;
  for (const t_block_link* link = block->links; link; link = link->next) {
    LinkColour(d, link->inflexibility);
    t_building_block* neighbour = find_block(&f.state.edited_building, link->neighbour);
    // A link whose neighbour is not in the building has no end point and is passed over.
    if (!neighbour) continue;
    if (single) {
      // Saved, since the mixed mode is set in the editor's own view and would otherwise stay on
      // after the frame.
      const int32_t fill_mode = f.view.fill_mode;
      f.view.fill_mode = FILL_MODE_MIXED;
      Render(d, plat::RS_ALPHA_BLEND, 1);
      DrawBlock(f, neighbour, false);
      Render(d, plat::RS_ALPHA_BLEND, 0);
      // DrawBlock has changed stages and the vertex format, so the line settings made by DrawLinks
      // are set again from here on.
      Render(d, plat::RS_ALPHA_TEST, 0);
      Render(d, plat::RS_Z_ENABLE, 0);
      f.view.fill_mode = fill_mode;
      d->set_fvf(plat::FVF_XYZ);
      Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
      Stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TFACTOR);
    }
    // The positions are in the building's space, and drawing a neighbour may have left another
    // world matrix behind.
    SetMatrix(d, plat::TS_WORLD, f.world);
    const t_vec3 line[2] = {block->position, neighbour->position};
    d->draw_primitive_up(plat::PT_LINE_STRIP, 1, line, sizeof(t_vec3));
  }
}

void DrawLinks(t_frame& f) {
  plat::t_device* d = f.device;
  d->set_fvf(plat::FVF_XYZ);
  uint32_t op = plat::TOP_MODULATE;
  // Kept to be restored at the end; the value set before stands in if the device cannot tell.
  d->get_texture_stage_state(0, plat::TSS_COLOR_OP, &op);
  Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  Stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TFACTOR);
  Render(d, plat::RS_ALPHA_TEST, 0);
  // Without the depth test the lines show through the blocks, whose middles they join.
  Render(d, plat::RS_Z_ENABLE, 0);
  // With a block of the building current only its links are drawn, else those of all blocks.
  if (f.state.current_block && f.state.current_block != f.state.working_block) {
    DrawBlockLinks(f, f.state.current_block, true);
  } else {
    for (const t_building_block* b = f.state.edited_building.blocks; b; b = b->next) DrawBlockLinks(f, b, false);
  }
  Render(d, plat::RS_Z_ENABLE, 1);
  Stage(d, 0, plat::TSS_COLOR_OP, op);
}

void DrawPalettes(const t_frame& f) {
  plat::t_device* d = f.device;
  const t_building_view_buffers& buffers = f.view.buffers;
  // Drops pixels with an alpha of 160 or less, so the see-through parts of a texture leave no
  // trace.
  Render(d, plat::RS_ALPHA_TEST, 1);
  Render(d, plat::RS_ALPHA_FUNC, plat::CMP_GREATER);
  Render(d, plat::RS_ALPHA_REF, 160);
  SetBlockTexture(f, 0, static_cast<uint32_t>(f.state.current_texture));
  Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  Stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
  Render(d, plat::RS_FILL_MODE, plat::FILL_SOLID);
  t_matrix ortho;
  // A flat view 64 by 48 units around the middle, so the palettes keep their place and size
  // whatever the camera or zoom does: y = -22 is near the bottom edge, x = 26 near the right.
  matrix_ortho_lh(&ortho, 64.0f, 48.0f, 1.0f, 1000.0f);
  SetMatrix(d, plat::TS_PROJECTION, ortho);
  SetMatrix(d, plat::TS_VIEW, t_matrix());

  const t_palette_layout layout = building_palette_layout(f.state);
  Stage(d, 0, plat::TSS_TEXCOORD_INDEX, 0);
  Stage(d, 0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_COUNT2);
  SetMatrix(d, plat::TS_TEXTURE0, TextureMatrix(0.125f, 0.125f, 0.625f, 0.0f));
  const t_matrix identity;
  for (const t_palette_slot& slot : layout.templates) {
    // Not checked here: the layout keeps the index below template_count, which LoadTemplates
    // raises with each template it adds.
    t_building_block* t = f.state.block_templates[static_cast<size_t>(slot.index)];
    Stage(d, 0, plat::TSS_COLOR_OP,
          slot.index == f.state.current_template ? plat::TOP_MODULATE_2X : plat::TOP_MODULATE);
    // DrawBlock leaves a part at the placement of the last block drawn with it; without the
    // identity the palette's copy would be shifted and turned by it.
    f.meshes->set_part(f.view.mesh, t->part, &identity);
    // Scaled first and then moved, so shrinking a large template does not shift its slot.
    const t_matrix at = Scaling(slot.scale, slot.scale, slot.scale) * Translation(slot.at, -22.0f, 21.0f);
    f.meshes->draw_part(f.view.mesh, t->part, &at);
  }

  if (buffers.cell) {
    d->set_fvf(CELL_FVF);
    d->set_stream_source(0, buffers.cell, 0, sizeof(t_cell_vertex));
    for (const t_palette_slot& slot : layout.cells) {
      SetMatrix(d, plat::TS_WORLD, Translation(26.0f, slot.at, 1.0f));
      // Moves the buffer's first cell to the wanted one: index 10 gives 2 / 8 = 0.25 across and 1
      // / 8 = 0.125 down.
      SetMatrix(d, plat::TS_TEXTURE0,
                TextureMatrix(1.0f, 1.0f, static_cast<float>(slot.index % 8) / 8.0f,
                              static_cast<float>(slot.index / 8) / 8.0f));
      const bool current = slot.index == f.state.current_cell;
      Stage(d, 0, plat::TSS_COLOR_OP, current ? plat::TOP_MODULATE_2X : plat::TOP_MODULATE);
      d->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
      if (current) {
        // A black outline around the current cell.
        Render(d, plat::RS_ALPHA_BLEND, 1);
        // With both factors zero every pixel drawn turns black, whatever the texture holds.
        Render(d, plat::RS_SRC_BLEND, plat::BLEND_ZERO);
        Render(d, plat::RS_DEST_BLEND, plat::BLEND_ZERO);
        Render(d, plat::RS_FILL_MODE, plat::FILL_WIREFRAME);
        d->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
        Render(d, plat::RS_ALPHA_BLEND, 0);
        Render(d, plat::RS_FILL_MODE, plat::FILL_SOLID);
        Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_MODULATE);
      }
    }
  }
  Stage(d, 0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_DISABLE);
  // The scene's own projection, as what follows may be drawn in the scene again.
  SetMatrix(d, plat::TS_PROJECTION, f.view.projection);
  SetMatrix(d, plat::TS_VIEW, f.view_matrix);
}

void DrawGrid(const t_frame& f) {
  plat::t_device* d = f.device;
  const t_building_view_buffers& buffers = f.view.buffers;
  // The ground and grid leave no depth behind, so they cannot hide blocks drawn after them.
  Render(d, plat::RS_Z_WRITE, 0);
  if (buffers.ground) {
    d->set_stream_source(0, buffers.ground, 0, sizeof(t_line_vertex));
    d->set_fvf(LINE_FVF);
    d->draw_primitive(plat::PT_TRIANGLE_STRIP, 0, 2);
  }
  const float step = f.state.grid_step;
  // A step of zero, below zero or not a number would keep the loops below from ending.
  if (buffers.axes && std::isfinite(step) && step > 0.0f) {
    d->set_stream_source(0, buffers.axes, 0, sizeof(t_line_vertex));
    d->set_fvf(LINE_FVF);
    // Draws the z axis line, 60 long, once for each x: a step of 5 gives 13 lines from -30 to 30.
    // The loop after it does the same with the x axis line for each z.
    for (float x = -30.0f; x <= 30.0f; x += step) {
      SetMatrix(d, plat::TS_WORLD, Translation(x, 0.0f, -30.0f) * f.world);
      d->draw_primitive(plat::PT_LINE_LIST, 4, 1);
    }
    for (float z = -30.0f; z <= 30.0f; z += step) {
      SetMatrix(d, plat::TS_WORLD, Translation(-30.0f, 0.0f, z) * f.world);
      d->draw_primitive(plat::PT_LINE_LIST, 2, 1);
    }
  }
  // Undoes the last line's shift, for whatever is drawn with the building's world next.
  SetMatrix(d, plat::TS_WORLD, f.world);
  Render(d, plat::RS_Z_WRITE, 1);
}

// 0 after the mesh viewer's frame.
int32_t DrawMeshViewer(const t_frame& f) {
  plat::t_device* d = f.device;
  if (i_texman* textures = f.editor->Textures()) textures->set_texture(f.view.object_texture, 0);
  Render(d, plat::RS_ALPHA_TEST, 1);
  Render(d, plat::RS_ALPHA_FUNC, plat::CMP_GREATER);
  Render(d, plat::RS_ALPHA_REF, 160);
  Render(d, plat::RS_CULL_MODE, plat::CULL_CCW);
  for (uint32_t type : {plat::SAMP_MIN_FILTER, plat::SAMP_MAG_FILTER, plat::SAMP_MIP_FILTER})
    d->set_sampler_state(0, type, plat::TEXF_LINEAR);
  Stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
  Stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
  // The object's own rotation acts first, the view's turn of the whole scene after it.
  const t_matrix world = f.state.object_rotation * f.world;
  f.meshes->draw_part(f.view.object_mesh, f.view.object_instance, &world);
  i_sysfont* font = f.editor->Font();
  // The text is ended only if it was begun; otherwise it is left out and the frame goes on.
  if (font && font->begin() == 0) {
    std::string text =
        "Controls:\nA - axises on/off, Tab - rotation mode on/off, Esc - exit, I - center view, F1,F2,...F6 - change "
        "view\nmouse right button - move model, mouse wheel (or '-','+' on numpad) - scale";
    if (f.state.rotation_mode) text += "\n\nrotating...";
    font->set_color(0xCCCCCCCCu);
    font->draw_text(text.c_str(), 10, 10);
    font->end();
  }
  return 0;
}

}  // namespace

t_palette_layout building_palette_layout(const t_buildings_editor_state& state) {
  t_palette_layout layout;
  // Twelve slots that scroll once the current template passes the twelfth: with 15 current the
  // first is 15 - 11 = 4, and 4 to 15 are shown with the current one last.
  const int32_t first_template = state.current_template >= 12 ? state.current_template - 11 : 0;
  const int32_t shown = std::min(state.template_count, 12);
  for (int32_t k = 0; k < shown; ++k) {
    const int32_t index = first_template + k;
    if (index < 0 || index >= state.template_count) break;
    t_palette_slot slot{index, -29.0f + 5.5f * static_cast<float>(k)};
    if (static_cast<size_t>(index) < state.block_templates.size() &&
        state.block_templates[static_cast<size_t>(index)]) {
      const t_building_block& t = *state.block_templates[static_cast<size_t>(index)];
      // The larger of width and height decides. A template is only ever shrunk, so that this side
      // just fits the slot; a smaller one, or one with a box that is not finite, keeps the slot's
      // default scale.
      const float extent = std::max(t.part_max.x - t.part_min.x, t.part_max.y - t.part_min.y);
      if (std::isfinite(extent) && extent > PALETTE_TEMPLATE_SIZE) slot.scale = PALETTE_TEMPLATE_SIZE / extent;
    }
    layout.templates.push_back(slot);
  }
  // Eight slots scroll in the same way: cell 10 shows 3 to 10, and the last cell, 63, shows 56 to
  // 63, so no slot passes the atlas.
  const int32_t first_cell = state.current_cell >= 8 ? state.current_cell - 7 : 0;
  for (int32_t k = 0; k < 8; ++k) layout.cells.push_back({first_cell + k, 18.0f - 5.8f * static_cast<float>(k)});
  return layout;
}

// Draws one frame, running the start-up first if it is still pending. The result is 0 after a mesh
// viewer frame and 1 otherwise, also when nothing could be drawn.
int32_t building_view_frame(h_buildingseditor* editor) {
  t_buildings_editor_state& state = editor->State();
  if (!editor->DeviceReady()) return 1;
  i_renderman* renderer = editor->Renderer();
  plat::t_device* device = renderer ? renderer->add_group(nullptr, nullptr) : nullptr;
  if (!device || !editor->Meshes()) return 1;
  if (editor->StartPending() && !StartUp(editor, device)) return 1;
  // Holds on the frames after a start-up that found no templates as well as on that one.
  if (state.template_count == 0) return 1;

  t_building_view_state& view = editor->View();
  renderer->clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER | plat::CLEAR_STENCIL,
                  state.mesh_viewer_mode ? 0x00000040u : 0u, 1.0f, 0);

  i_camera* camera = editor->Camera();
  // Both matrices start as the identity; the camera's view stays so if there is no camera.
  t_frame f{editor, state, device, editor->Meshes(), view, t_matrix(), t_matrix()};
  if (camera) {
    // A field of view of 60 degrees, 4:3, from 1 to 1000 units deep. building_view_fitting_scale
    // works with the same angle, ratio and near limit, so they must be changed together.
    camera->set_projection(1.0471976f, 1.3333334f, 1.0f, 1000.0f, nullptr);
    // Kept in the view, from which DrawPalettes restores it.
    camera->get_matrix(&view.projection, 1);
    camera->get_view(&f.view_matrix);
  }
  SetMatrix(device, plat::TS_PROJECTION, view.projection);
  // The zoom is put in front of the camera's view, so it scales the world about its origin and not
  // the picture about its middle.
  SetMatrix(device, plat::TS_VIEW, Scaling(view.scale, view.scale, view.scale) * f.view_matrix);
  // The user's turn comes first, then the base of the chosen view.
  f.world = Rotation(view.view_angles.y, view.view_angles.x, view.view_angles.z) * view.view_base;
  SetMatrix(device, plat::TS_WORLD, f.world);

  // The palettes and the viewer leave other states behind at the end of a frame, so the common
  // ones are set afresh.
  Render(device, plat::RS_LIGHTING, 0);
  Render(device, plat::RS_COLOR_VERTEX, 1);
  Render(device, plat::RS_DIFFUSE_SOURCE, plat::COLOR_SOURCE_VERTEX);
  Render(device, plat::RS_FILL_MODE, plat::FILL_SOLID);
  Render(device, plat::RS_CULL_MODE, plat::CULL_NONE);
  Stage(device, 0, plat::TSS_COLOR_ARG1, plat::TA_CURRENT);
  Stage(device, 1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);

  if (state.show_axes && view.buffers.axes) DrawAxes(device, view.buffers);
  if (state.mesh_viewer_mode) return DrawMeshViewer(f);
  if (state.show_grid) DrawGrid(f);

  Render(device, plat::RS_CULL_MODE, plat::CULL_NONE);
  // The preview shows the building alone, without the block waiting to be added.
  if (!state.preview_mode && state.working_block) DrawBlock(f, state.working_block, true);
  for (t_building_block* b = state.edited_building.blocks; b; b = b->next) DrawBlock(f, b, false);

  Render(device, plat::RS_LIGHTING, 0);
  if (state.show_links) DrawLinks(f);
  if (state.show_bounding_boxes) {
    const t_building& building = state.edited_building;
    // The building's bounds are relative to its origin, so the outline is moved there before the
    // world matrix.
    DrawBoxOutline(device, view.buffers, building.bounds_min, building.bounds_max,
                   Translation(building.origin.x, building.origin.y, building.origin.z) * f.world);
  }
  DrawPalettes(f);
  if (state.show_text) building_view_draw_text(editor);
  return 1;
}

float building_view_fitting_scale(const t_building& building, const t_matrix& world, const t_matrix& camera_view,
                                  float scale) {
  // An empty building has no bounds to fit, so the scale is returned unchanged.
  if (!building.blocks) return scale;
  // The camera's projection as every frame sets it: a vertical field of view of pi / 3, 4:3.
  const float tan_y = std::tan(MATH_PI / 6.0f), tan_x = tan_y * 1.3333334f;
  const t_vec3& lo = building.bounds_min;
  const t_vec3& hi = building.bounds_max;
  t_vec3 corners[8];
  // The three bits of c choose low or high for x, y and z: c = 5 is high x, low y, high z.
  for (int c = 0; c < 8; ++c)
    corners[c] =
        vec3_transform_coord(t_vec3((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z), world);
  const auto fits = [&](float s) {
    const t_matrix view = Scaling(s, s, s) * camera_view;
    for (const t_vec3& corner : corners) {
      const t_vec3 v = vec3_transform_coord(corner, view);
      // A corner nearer than the near limit is cut off, and behind the viewer the test below would
      // mean nothing.
      if (v.z < 1.0f) return false;
      // The visible half width at depth z is z * tan_x, about 15.4 at z = 20; a corner must lie
      // within the given share of it, and likewise in height.
      if (std::fabs(v.x) > BUILDING_FRAME_FILL * v.z * tan_x || std::fabs(v.y) > BUILDING_FRAME_FILL * v.z * tan_y)
        return false;
    }
    return true;
  };
  // Smaller by tenths of the scale until the whole building shows; never larger than it was.
  float s = scale;
  // From a scale of 1 it takes 44 steps to get below 0.01, so the limit of 64 matters only for
  // large starting scales.
  for (int step = 0; step < 64 && s > 0.01f && !fits(s); ++step) s *= 0.9f;
  // At least 0.01 comes back, also when no scale tried has fitted.
  return std::max(s, 0.01f);
}

// Each pointer is set to null after its release, so a second call does nothing and the drawing
// code sees that the buffer is gone.
void building_view_release(t_building_view_buffers& buffers) {
  for (plat::t_vertex_buffer** vb : {&buffers.axes, &buffers.ground, &buffers.cell, &buffers.outline}) {
    if (*vb) (*vb)->release();
    *vb = nullptr;
  }
}
