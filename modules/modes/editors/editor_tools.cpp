/*
 * Gives the map editors their common groundwork: mouse input, line drawing, point projection, name
 * lookups and folder listings. The mouse functions share module variables and run in order: the
 * reset, then the creation, which also starts the window timer, then the readings, and the release
 * at the end. The drawing functions only set a world matrix and issue one line, so the caller must
 * have bound the right vertex buffer. The folder listing builds a linked list on the heap and,
 * given a mesh manager, sizes its entries by their meshes.
 */
#include "editors/editor_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "gfx.h"
#include "i_meshman.h"
#include "kernel.h"
#include "ui_window.h"

plat::t_open_file_name editor_file_dialog;
plat::t_input* editor_dinput = nullptr;
plat::t_mouse* editor_mouse = nullptr;
plat::t_mouse_state editor_mouse_state;

// Nulls the pointers without releasing anything, so it belongs before editor_mouse_create or after
// editor_mouse_release; in between, the live objects would be lost.
void editor_tools_init() {
  editor_file_dialog = plat::t_open_file_name{};
  editor_file_dialog.flags = plat::OFN_EXPLORER | plat::OFN_OVERWRITEPROMPT;
  editor_dinput = nullptr;
  editor_mouse = nullptr;
}

// Each step needs the one before it. After a failure the objects already made stay in the module
// variables, where editor_mouse_release finds them, and this call has started no timer, because
// that comes last.
int32_t editor_mouse_create(plat::t_window window) {
  if (plat::create_input(plat::INPUT_VERSION, &editor_dinput) != plat::MOUSE_OK || !editor_dinput) return 1;
  if (editor_dinput->create_mouse(&editor_mouse) != plat::MOUSE_OK || !editor_mouse) return 1;
  if (editor_mouse->set_data_format(plat::MOUSE_FORMAT_EXTENDED) != plat::MOUSE_OK) return 1;
  if (editor_mouse->set_cooperative_level(window, plat::COOP_FOREGROUND | plat::COOP_NON_EXCLUSIVE) != plat::MOUSE_OK)
    return 1;
  plat::set_timer(window, EDITOR_MOUSE_TIMER, EDITOR_MOUSE_PERIOD_MS);
  return 0;
}

int32_t editor_mouse_read() {
  if (!editor_mouse) return 0;
  // Cleared before the reading, so that a failed one leaves no old movement or button behind.
  editor_mouse_state = plat::t_mouse_state{};
  if (editor_mouse->get_state(sizeof(editor_mouse_state), &editor_mouse_state) == plat::MOUSE_OK) return 1;
  // A lost device is acquired again; this tick's reading is skipped.
  while (editor_mouse->acquire() == plat::MOUSE_ERR_INPUT_LOST) {}
  return 0;
}

void editor_mouse_acquire(int32_t active) {
  if (active && editor_mouse) editor_mouse->acquire();
}

// The mouse goes before the input object that created it. The timer is not stopped here; with the
// pointer null, editor_mouse_read simply answers 0 on later ticks.
void editor_mouse_release() {
  if (editor_mouse) {
    editor_mouse->unacquire();
    editor_mouse->release();
    editor_mouse = nullptr;
  }
  if (editor_dinput) {
    editor_dinput->release();
    editor_dinput = nullptr;
  }
}

plat::t_vertex_buffer* editor_vertex_buffer(plat::t_device* device, uint32_t fvf, const void* vertices,
                                            uint32_t bytes) {
  plat::t_vertex_buffer* vb = nullptr;
  if (!device || device->create_vertex_buffer(bytes, 0, fvf, plat::POOL_MANAGED, &vb) != plat::GFX_OK || !vb)
    return nullptr;
  void* data = nullptr;
  // A buffer that cannot be locked is released here, so the caller gets either a filled buffer or
  // null, never an empty one.
  if (vb->lock(0, 0, &data, 0) != plat::GFX_OK) {
    vb->release();
    return nullptr;
  }
  std::memcpy(data, vertices, bytes);
  vb->unlock();
  return vb;
}

void editor_draw_grid_line(plat::t_device* device, float x, float z, const t_matrix& base, int32_t along_z) {
  if (!device) return;
  t_matrix translation;
  matrix_translation(&translation, x, 0.0f, z);
  // The translation stands on the left, so the line is moved within the map before base applies.
  const t_matrix world = translation * base;
  device->set_transform(plat::TS_WORLD, &world.m[0][0]);
  device->draw_primitive(plat::PT_LINE_LIST, along_z ? 2 : 0, 1);
}

t_matrix editor_segment_matrix(float x1, float z1, float x2, float z2, const t_matrix& base, float pan_x, float pan_z) {
  const float dx = x2 - x1;
  const float dz = z2 - z1;
  float angle = 0.0f;
  // With dx at 0 the slope cannot be divided out, so the angle is a quarter turn up or down. When
  // both points coincide it stays 0 and the scale becomes 0.
  if (dx == 0.0f) {
    if (z1 < z2)
      angle = 1.5707964f;
    else if (z1 > z2)
      angle = -1.5707964f;
  } else {
    angle = std::atan(dz / dx);
    // atan only answers for directions to the right. From (0, 0) to (-1, 1) it gives -0.785, and
    // adding pi gives 2.356, the real direction.
    if (x2 < x1) angle += MATH_PI_SIX_PLACES;
  }
  const float length = std::sqrt(dx * dx + dz * dz);
  t_matrix rotation, scaling;
  matrix_rotation_yaw_pitch_roll(&rotation, 0.0f, 0.0f, angle);
  matrix_scaling(&scaling, length, length, 1.0f);
  t_matrix m = base * rotation * scaling;
  // Overwrites the x and y offset that base brought along; its z offset is not replaced.
  m._41 = x1 + pan_x;
  m._42 = z1 + pan_z;
  return m;
}

void editor_draw_segment(plat::t_device* device, float x1, float z1, float x2, float z2, const t_matrix& base,
                         float pan_x, float pan_z) {
  if (!device) return;
  const t_matrix m = editor_segment_matrix(x1, z1, x2, z2, base, pan_x, pan_z);
  device->set_transform(plat::TS_WORLD, &m.m[0][0]);
  device->draw_primitive(plat::PT_LINE_LIST, 0, 1);
}

bool editor_project_point(const t_matrix& world, const t_matrix& view_projection, float x, float y, float width,
                          float height, t_vec3* out) {
  const t_matrix l = world * view_projection;
  const t_vec3 p = vec3_transform_coord(t_vec3(x, y, 0.0f), l);
  *out = p;
  // Written so that a NaN fails the test too.
  if (!(std::fabs(p.x) <= 1.0f) || !(std::fabs(p.y) <= 1.0f) || !(std::fabs(p.z) <= 1.0f)) return false;
  // Clip x from -1 to 1 becomes 0 to width, and y is flipped because window rows grow downwards:
  // in 1024 x 768 the point (0.5, 0.5) lands on (768, 192). z keeps its projected value.
  out->x = std::trunc((p.x + 1.0f) * width / 2.0f);
  out->y = std::trunc((1.0f - p.y) * height / 2.0f);
  return true;
}

// Null and names without a matching rule count as tanks. The colon closes each prefix, so a longer
// class name with the same beginning does not match, and no name can match two rules.
int32_t unit_category(const char* name) {
  if (!name) return UC_TANK;
  struct t_rule {
    std::string_view prefix;
    int32_t category;
  };
  static const t_rule RULES[] = {
      {"i_mi8:", UC_HELICOPTER},      {"i_b11:", UC_GUN},           {"i_2a45m:", UC_GUN},
      {"i_rpgsoldier:", UC_INFANTRY}, {"i_officer:", UC_INFANTRY},  {"i_autogunner:", UC_INFANTRY},
      {"i_tankman:", UC_INFANTRY},    {"i_radioman:", UC_INFANTRY}, {"i_artman:", UC_INFANTRY},
      {"i_civil1:", UC_INFANTRY},     {"i_civil2:", UC_INFANTRY},   {"i_civil3:", UC_INFANTRY},
      {"i_brdm:", UC_CARRIER},        {"i_mtlb:", UC_CARRIER},      {"i_btm:", UC_CARRIER},
      {"i_shturm:", UC_CARRIER},      {"i_iveco:", UC_TRUCK},       {"i_benz:", UC_TRUCK},
      {"i_def:", UC_TRUCK},
  };
  const std::string_view n(name);
  for (const t_rule& r : RULES)
    if (n.starts_with(r.prefix)) return r.category;
  return UC_TANK;
}

// The choice is the row number, so the rows must keep the order of the choice list: 3 gives the
// hangar row, while 0, 10 or a negative number gives the plain one.
t_eax_preset* sound_environment_preset(t_eax_preset* out, int32_t choice) {
  // The published listener presets: plain, then the nine choices after "none".
  static const t_eax_preset PRESETS[] = {
      {19, 0.097f, 2.767f, 0.224f},  // plain
      {8, 0.5f, 2.886f, 1.304f},     // cave
      {9, 0.361f, 7.284f, 0.332f},   // arena
      {10, 0.5f, 10.0f, 0.3f},       // hangar
      {14, 0.25f, 1.752f, 0.776f},   // alley
      {15, 0.111f, 3.145f, 0.472f},  // forest
      {16, 0.111f, 2.767f, 0.224f},  // city
      {17, 0.194f, 7.841f, 0.472f},  // mountains
      {18, 1.0f, 1.499f, 0.5f},      // quarry
      {22, 1.0f, 1.499f, 0.0f},      // underwater
  };
  if (!out) return out;
  *out = choice >= 1 && choice <= 9 ? PRESETS[choice] : PRESETS[0];
  return out;
}

t_folder_entry* folder_file_list(const std::string& pattern, const std::string& folder, i_meshman* meshes) {
  t_folder_entry* first = nullptr;
  t_folder_entry* last = nullptr;
  uint32_t index = 0;
  for (const plat::t_find_entry& found : plat::find_files(folder, pattern)) {
    if (found.is_folder) continue;
    auto* entry = new t_folder_entry;
    // Counted after the folder test, so skipped folders leave no gaps in the numbering.
    entry->index = index++;
    // Leaves the last byte of the zero-filled array as the terminator: a name of 40 characters
    // keeps its first 31.
    const size_t n = std::min(found.name.size(), FOLDER_ENTRY_NAME - 1);
    std::memcpy(entry->name, found.name.data(), n);
    // An upper-case last letter (such as that of an upper-case extension) becomes lower case.
    if (n > 0 && static_cast<signed char>(entry->name[n - 1]) < 'a') entry->name[n - 1] += 32;
    (last ? last->next : first) = entry;
    last = entry;
    // Comes after the name is stored, because the mesh name is derived from entry->name.
    if (meshes) folder_entry_measure("", folder, entry, meshes);
  }
  return first;
}

std::string folder_entry_mesh_name(const char* name) {
  const size_t n = std::strlen(name);
  // A name of exactly three characters passes the test but leaves a length of 0, so it gives an
  // empty result too.
  return n < 3 ? std::string() : std::string(name + 1, n - 3);
}

// The mesh is looked up by name through the mesh manager, which finds its files from the
// program folder: the listing never changes the process's current folder.
void folder_entry_measure(const std::string&, const std::string&, t_folder_entry* entry, i_meshman* meshes) {
  // Each early return leaves the sizes as they were, which is 0 for a new entry.
  if (!entry || !meshes) return;
  const std::string mesh_name = folder_entry_mesh_name(entry->name);
  if (mesh_name.empty()) return;
  const int32_t mesh = meshes->load_mesh(&mesh_name);
  if (!mesh) return;
  void* instance = meshes->create_instance(mesh);
  if (!instance) return;
  float box[6] = {};
  if (meshes->get_part(mesh, instance, box) != 0) return;
  // Items 0 and 3 are the x bounds, 2 and 5 the z bounds: bounds of -3 and 5 give (3 + 5) / 2 = 4.
  entry->half_width = (std::fabs(box[0]) + std::fabs(box[3])) / 2.0f;
  entry->half_depth = (std::fabs(box[2]) + std::fabs(box[5])) / 2.0f;
}

void free_folder_list(t_folder_entry* first) {
  while (first) {
    // Read before the delete, since the entry is gone afterwards.
    t_folder_entry* next = first->next;
    delete first;
    first = next;
  }
}
