// The missions editor: one object, created from the editor's own program cache and driven like a
// game world by the outside window and per-frame objects. It holds the mission under edit in a
// private object manager (the mission world, never linked or run) and the map-object sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h_object.h"
#include "h_objman.h"
#include "missions_editor/input/editor_input.h"
#include "missions_editor/missions_editor_state.h"
#include "missions_editor/sound_preview.h"
#include "missions_editor/view/map_view.h"
#include "ui_types.h"

class i_renderman;
class i_timer;
class i_sysfont;
class i_texman;
class i_meshman;
class i_text;
class i_window;
class i_effman;
class i_crossman;
class i_resman;
class i_effprior;
class i_env;
class i_treegen;
class i_program;

// What a left click on the map places. 7 is never set.
enum t_add_mode : int32_t {
  ADD_NONE = 0,  // a click selects
  ADD_LABEL = 1,
  ADD_BUILDING = 2,
  ADD_TECHNIC = 3,
  ADD_MAP_OBJECT = 4,
  ADD_ROAD_POINT = 5,
  ADD_TRENCH_POINT = 6,
  ADD_ZONE_POINT = 8,
  ADD_SOUND = 9,
  ADD_ORDER = 10,
};

// What the map-record dialogs remember from one opening to the next while the editor runs: the
// custom colours of the colour choosers (the label dialogs share one set, the order dialog and
// the zone's two colour buttons have a set each) and the last material chosen in a building
// dialog, which a new building starts with.
struct t_dialog_memory {
  static constexpr size_t CUSTOM_COLORS = 16;
  uint32_t label_colors[CUSTOM_COLORS] = {};
  uint32_t order_colors[CUSTOM_COLORS] = {};
  uint32_t zone_upper_colors[CUSTOM_COLORS] = {};
  uint32_t zone_lower_colors[CUSTOM_COLORS] = {};
  int32_t building_material = 0;
};

class h_missionseditor final : public h_object {
 public:
  explicit h_missionseditor(t_create_ctx* ctx);
  ~h_missionseditor() override;

  static constexpr int32_t DEFAULT_PRIORITY = 555;
  static constexpr uint32_t LINK_COUNT = 15;
  // The groups the per-frame programs drive.
  static constexpr const char* RENDER_PROGRAM_GROUP = "r_missioned";
  static constexpr const char* PHYSICS_PROGRAM_GROUP = "p_missioned";

  h_objman& MissionWorld() { return m_world; }

  // The next candidate for a free name: the name, "_" and the running number (which then grows).
  // The name is cut so that the result fits in 31 characters with its number whole.
  std::string unique_name(const std::string& name);
  // Creates the named object in the mission world, under a derived free name when the name is
  // taken; the name (cut to 31 characters) receives the name used, as does the editor's text
  // buffer. False when the world does not create it or the name lists groups (a comma).
  bool create_object(std::string& name);
  uint32_t NameCounter() const { return m_name_counter; }
  // The editor's text buffer: the last free name create_object derived.
  const std::string& TextBuffer() const { return m_text_buffer; }
  // The start-up's loads: the buildings mesh and the editor texture by name; the start-up is then
  // no longer pending.
  void LoadStartupResources();
  bool StartupPending() const { return m_startup_pending != 0; }
  int32_t BuildingsMesh() const { return m_mesh; }
  int32_t EditorTexture() const { return m_texture_handle; }
  void SetNameCounter(uint32_t counter) { m_name_counter = counter; }
  int32_t Priority() const { return m_priority; }
  bool DeviceReady() const { return m_device_ready != 0; }

  // The failures an operation gathered (a save's objects that refused their records, a load's
  // executors without their unit), each written to the log and all shown together in one box
  // on the editor window, a line each, caption "Error"; nothing when there are none.
  void ReportFailures(const std::vector<std::string>& failures);

  // What a left click on the map places (the add-mode commands set it; a press, a right click,
  // activation and the start-up clear it).
  t_add_mode AddMode() const { return m_add_mode; }
  void SetAddMode(t_add_mode mode) { m_add_mode = mode; }
  // Set once the user has confirmed leaving the editor: every tick then closes the window.
  bool ExitRequested() const { return m_exit_request; }
  void RequestExit() { m_exit_request = true; }
  // Esc and the window's close box alike: asks "Are you sure?" (caption "Exit") unless the exit
  // is already requested; Yes requests it. Whether the editor may close.
  bool ConfirmExit();

  t_dialog_memory& DialogMemory() { return m_dialog_memory; }
  // The map model, the editing state, the view settings and the window and files the editor
  // works with.
  t_missions_editor_state& State() { return m_state; }
  // The map view's matrices, image, cursor, hover and shown parts.
  t_map_view_state& MapView() { return m_map_view; }
  // The state of the mouse presses, the rubber band and the whole-map toggle.
  t_editor_input& Input() { return m_input; }
  // The map view's vertex buffers, made on each device reset and released when it is lost.
  t_map_view_buffers& ViewBuffers() { return m_view_buffers; }
  // The preview of the sound sources' files, loaded by the start-up.
  t_sound_preview& SoundPreview() { return m_sound_preview; }

  // The linked outside objects the editor's routines call.
  i_renderman* Renderer() const { return m_renderman; }
  i_window* Window() const { return m_window; }
  i_resman* Resources() const { return m_resman; }
  i_meshman* Meshes() const { return m_meshman; }
  i_texman* Textures() const { return m_texman; }
  i_sysfont* Font() const { return m_sysfont; }
  i_env* Environment() const { return m_env; }

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  void SetDefaults();
  int32_t OnSave(t_msg* msg);
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnDeviceLost(t_msg* msg);
  int32_t OnDeviceReset(t_msg* msg);
  int32_t OnTick(t_msg* msg);
  int32_t OnFrame(t_msg* msg);
  int32_t OnWindow(t_msg* msg);
  int32_t OnGetPriority(t_msg* msg);
  // The window set-up message: the menu, and the physics program on its group.
  void SetUpWindow(plat::t_window window);
  void OnActivate(uintptr_t wparam);
  void OnClose(plat::t_window window);

  std::string m_render_group;
  std::string m_render_group2;
  std::string m_window_group;
  int32_t m_first_tick = 1;

  std::string m_renderman_name = "i_renderman:renderman";
  std::string m_timer_name = "i_timer:timer";
  std::string m_sysfont_name = "i_sysfont:sysfont";
  std::string m_texman_name = "i_texman:texman";
  std::string m_meshman_name = "i_meshman:meshman";
  std::string m_text_name = "i_text:text";
  std::string m_window_name = "i_window:window";
  std::string m_effman_name = "i_effman:effman";
  std::string m_crossman_name = "i_crossman:crossman";
  std::string m_resman_name = "i_resman:resman";
  std::string m_effprior_name = "i_effprior:effprior";
  std::string m_env_name = "i_env:env";
  std::string m_treegen_name = "i_treegen:treegen";
  std::string m_render_program_name = "i_program:render";
  std::string m_physic_program_name = "i_program:physic";
  i_renderman* m_renderman = nullptr;
  i_timer* m_timer = nullptr;
  i_sysfont* m_sysfont = nullptr;
  i_texman* m_texman = nullptr;
  i_meshman* m_meshman = nullptr;
  i_text* m_text = nullptr;
  i_window* m_window = nullptr;
  i_effman* m_effman = nullptr;
  i_crossman* m_crossman = nullptr;
  i_resman* m_resman = nullptr;
  i_effprior* m_effprior = nullptr;
  i_env* m_env = nullptr;
  i_treegen* m_treegen = nullptr;
  i_program* m_render_program = nullptr;
  i_program* m_physic_program = nullptr;

  std::string m_mesh_file;  // "Buildings mesh file"
  int32_t m_mesh = 0;
  std::string m_texture;  // "Missions Editor texture"
  int32_t m_texture_handle = 0;
  int32_t m_startup_pending = 1;
  plat::t_menu m_menu = nullptr;
  int32_t m_priority = DEFAULT_PRIORITY;
  int32_t m_device_ready = 0;
  uint32_t m_name_counter = 0;
  std::string m_text_buffer;
  t_add_mode m_add_mode = ADD_NONE;
  bool m_exit_request = false;
  t_dialog_memory m_dialog_memory;
  t_map_view_state m_map_view;
  t_editor_input m_input;
  t_map_view_buffers m_view_buffers;
  t_sound_preview m_sound_preview;
  t_missions_editor_state m_state;

  h_objman m_world;
};

// The one editor of the process (null when none exists).
extern h_missionseditor* missions_editor;
