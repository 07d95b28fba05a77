/*
 * Connects the editor to the engine's messages: the constructor reads the fields, declares the
 * links and installs the handler table, and messages drive the rest. Ticks switch on the render
 * program and turn an exit request into a close message, frames go to the view, and window
 * messages are handed on to the key, command, timer and mouse functions. These functions receive
 * the object itself and reach the shared m_view and m_state through it. Closing empties the
 * building and writes the settings; the destructor frees what remains, the templates included.
 */
#include "buildings_editor/h_buildingseditor.h"

#include <iterator>

#include "buildings_editor/building_file_commands.h"
#include "buildings_editor/building_view.h"
#include "buildings_editor/buildings_editor_input.h"
#include "buildings_editor/buildings_editor_settings.h"
#include "buildings_editor/buildings_editor_state.h"
#include "editors/editor_tools.h"
#include "h_factory.h"
#include "h_objman.h"
#include "h_prop_dialog.h"
#include "i_camera.h"
#include "i_crossman.h"
#include "i_effman.h"
#include "i_effprior.h"
#include "i_env.h"
#include "i_meshman.h"
#include "i_physprior.h"
#include "i_program.h"
#include "i_renderman.h"
#include "i_resman.h"
#include "i_sysfont.h"
#include "i_texman.h"
#include "i_text.h"
#include "i_timer.h"
#include "i_window.h"
#include "t_field_list.h"
#include "ui_menu.h"
#include "ui_window.h"

namespace {

h_object* Create(t_create_ctx* ctx) { return new h_buildingseditor(ctx); }

// More block textures than the five slots hold are read as four.
uint32_t BoundMaterials(uint32_t count) { return count > BUILDING_TEXTURES ? 4u : count; }

}  // namespace

REGISTER_CLASS("i_buildingseditor", Create);

// Defaults are set before the fields are loaded, so a field the load leaves alone keeps a usable
// value. Each link pairs a name field with the pointer it fills. The two programs are the only
// links without LF_CRITICAL, so their pointers are tested before use.
h_buildingseditor::h_buildingseditor(t_create_ctx* ctx)
    : h_object(ctx->objman, "i_buildingseditor:" + ctx->instance, OF_CACHED) {
  SetDefaults();
  LoadFields(ctx);
  const t_link links[] = {
      Link(m_renderman_name, &m_renderman, LF_CRITICAL),
      Link(m_timer_name, &m_timer, LF_CRITICAL),
      Link(m_sysfont_name, &m_sysfont, LF_CRITICAL),
      Link(m_texman_name, &m_texman, LF_CRITICAL),
      Link(m_meshman_name, &m_meshman, LF_CRITICAL),
      Link(m_text_name, &m_text, LF_CRITICAL),
      Link(m_camera_name, &m_camera, LF_CRITICAL),
      Link(m_window_name, &m_window, LF_CRITICAL),
      Link(m_effman_name, &m_effman, LF_CRITICAL),
      Link(m_crossman_name, &m_crossman, LF_CRITICAL),
      Link(m_resman_name, &m_resman, LF_CRITICAL),
      Link(m_effprior_name, &m_effprior, LF_CRITICAL),
      Link(m_env_name, &m_env, LF_CRITICAL),
      Link(m_render_program_name, &m_render_program),
      Link(m_physic_program_name, &m_physic_program),
  };
  // Stops the build when a link is added or removed without changing LINK_COUNT to match.
  static_assert(std::size(links) == LINK_COUNT);
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_SAVE, Handler(&h_buildingseditor::OnSave), 0},
      {MSG_EDIT, Handler(&h_buildingseditor::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_buildingseditor::OnDefaults), 0},
      {MSG_LINK, Handler(&h_buildingseditor::OnLink), 0},
      {MSG_DEVICE_LOST, Handler(&h_buildingseditor::OnDeviceLost), 0},
      {MSG_DEVICE_RESET, Handler(&h_buildingseditor::OnDeviceReset), 0},
      {MSG_TICK, Handler(&h_buildingseditor::OnTick), 0},
      {MSG_FRAME, Handler(&h_buildingseditor::OnFrame), 0},
      {MSG_WINDOW, Handler(&h_buildingseditor::OnWindow), 0},
      {MSG_GET_PRIORITY, Handler(&h_buildingseditor::OnGetPriority), 0},
  };
  AddHandlers(table, std::size(table));
}

h_buildingseditor::~h_buildingseditor() {
  // A run that ends without the window's close message still gives the mouse, the buffers and
  // the blocks back.
  editor_mouse_release();
  building_view_release(m_view.buffers);
  building_clear(&m_state.edited_building);
  clear_block_selection(m_state);
  // The templates go after the selection is emptied, since a selected entry is a bare pointer that
  // would otherwise outlive its block.
  free_block_templates(m_state);
}

// Serves the constructor and MSG_DEFAULTS alike, so a later defaults message also puts the fill
// mode, the zoom and the rotation and moving modes back. Link names and the building are not
// touched.
void h_buildingseditor::SetDefaults() {
  m_block_materials = DEFAULT_BLOCK_MATERIALS;
  m_priority = DEFAULT_PRIORITY;
  m_mesh_file = "blocks";
  m_texture_file = "blocks";
  m_detail_texture_file = "detail";
  m_view.fill_mode = FILL_MODE_SOLID;
  m_view.scale = 1.0f;
  m_state.rotation_mode = false;
  m_state.moving_mode = false;
}

// The link names, then the block textures' count, the detail texture, the block textures' base
// name, the buildings mesh and the priority. The base class writes the link names and these
// fields on MSG_SAVE.
void h_buildingseditor::DescribeFields(t_field_list& f) {
  f.links({&m_renderman_name, &m_timer_name, &m_sysfont_name, &m_texman_name, &m_meshman_name, &m_text_name,
           &m_camera_name, &m_window_name, &m_effman_name, &m_crossman_name, &m_resman_name, &m_effprior_name,
           &m_env_name, &m_render_program_name, &m_physic_program_name})
      .custom(
          "Block materials",
          [this](t_bin_reader& in) {
            uint32_t count = 0;
            // A failed read keeps the count that was set before; a stored 7 becomes 4, while 5
            // stays 5.
            if (in.read_u32(count, "Block materials")) m_block_materials = BoundMaterials(count);
          },
          [this](t_bin_writer& out) {
            // The count is bounded again here because the property dialog writes straight into the
            // field. A typed -1 is 4294967295 as an unsigned number, so it is saved as 4.
            m_block_materials = BoundMaterials(m_block_materials);
            out.write_u32(m_block_materials);
          })
      .str("Detail texture file", m_detail_texture_file, 260)
      .str("Buildings texture file", m_texture_file, 260)
      .str("Buildings mesh file", m_mesh_file, 260)
      .i32("Priority", m_priority);
}

// The base class has written the link names and the fields already.
int32_t h_buildingseditor::OnSave(t_msg*) { return 0; }

// The items hold the addresses of the members, so the dialog works on the object's own fields and
// nothing is copied back here.
int32_t h_buildingseditor::OnEdit(t_msg* msg) {
  t_prop_item items[] = {
      {PT_INT, reinterpret_cast<int32_t*>(&m_block_materials), "Block materials"},
      {PT_STRING, &m_detail_texture_file, "Detail texture file"},
      {PT_STRING, &m_texture_file, "Buildings texture file"},
      {PT_STRING, &m_mesh_file, "Buildings mesh file"},
      {PT_INT, &m_priority, "Priority"},
  };
  EditProperties(this, msg, items, std::size(items));
  return 0;
}

int32_t h_buildingseditor::OnDefaults(t_msg*) {
  SetDefaults();
  return 0;
}

// The group names are empty until add_group has been given their addresses, so each add_group call
// has to come before the AddToGroup call that uses its name.
int32_t h_buildingseditor::OnLink(t_msg*) {
  if (m_renderman) m_renderman->add_group(&m_render_group, &m_render_group2);
  if (m_owner) {
    m_owner->AddToGroup(this, m_render_group.c_str());
    if (m_renderman) m_owner->AddToOwnerGroup(this, m_renderman);
  }
  if (m_window) m_window->add_group(&m_window_group, nullptr);
  if (m_owner) m_owner->AddToGroup(this, m_window_group.c_str());
  return 0;
}

int32_t h_buildingseditor::OnDeviceLost(t_msg*) {
  m_device_ready = 0;
  return 0;
}

int32_t h_buildingseditor::OnDeviceReset(t_msg*) {
  m_device_ready = 1;
  // Puts the cursor in the middle of the screen; at 1920 by 1080 that is 960, 540.
  plat::set_cursor_pos(plat::get_system_metrics(plat::SM_CXSCREEN) / 2,
                       plat::get_system_metrics(plat::SM_CYSCREEN) / 2);
  return 0;
}

// Returns 1 while the device is not ready and 0 once it is. Readiness is read first, so the close
// message sent below cannot change this tick's answer.
int32_t h_buildingseditor::OnTick(t_msg*) {
  const bool ready = m_device_ready != 0;
  if (m_first_tick) {
    if (m_render_program) {
      const std::string group = RENDER_PROGRAM_GROUP;
      m_render_program->set_group(&group, 0);
      m_render_program->Message(MSG_ENABLE, nullptr);
    }
    // Cleared even when no render program is linked, so the set-up is tried once only.
    m_first_tick = 0;
  }
  if (m_state.exit_requested) {
    // Without a window handle the request stays set and is tried again on the next tick.
    if (plat::t_window window = WindowHandle()) plat::send_message(window, plat::WM_CLOSE, 0, 0);
  }
  return ready ? 0 : 1;
}

// The view draws the frame; the first one with a ready device runs the start-up.
int32_t h_buildingseditor::OnFrame(t_msg*) { return building_view_frame(this); }

// With both arguments null, add_group is called only for the handle it returns.
plat::t_window h_buildingseditor::WindowHandle() const {
  return m_window ? m_window->add_group(nullptr, nullptr) : nullptr;
}

// The camera position is refreshed before the dispatch, so the handlers work from the current
// position and not from that of an earlier message. Messages without a case are ignored, and the
// result is 0 in every case.
int32_t h_buildingseditor::OnWindow(t_msg* msg) {
  auto* w = AsRecord<t_msg_window>(msg);
  if (!w) return 0;
  if (m_camera) m_camera->get_position(&m_view.camera_position, 0);
  switch (w->message) {
    case plat::WM_ACTIVATE: editor_mouse_acquire(static_cast<int32_t>(w->wparam)); break;
    case plat::WM_CLOSE: OnClose(w->window); break;
    case WINDOW_MSG_READY: SetUpWindow(w->window); break;
    case plat::WM_KEYDOWN: buildings_editor_key(this, *w); break;
    case plat::WM_COMMAND:
      // The command number is the low word of wparam; the high word carries the notification code
      // and is masked off, so 0x00010065 gives 0x0065. The file commands are asked first, and only
      // a number they do not take goes on to the other commands.
      if (!building_file_command(this, static_cast<uint32_t>(w->wparam & 0xFFFFu))) buildings_editor_command(this, *w);
      break;
    case plat::WM_TIMER: buildings_editor_timer(this, *w); break;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP:
    case plat::WM_MOUSEWHEEL: buildings_editor_mouse(this, *w); break;
    default: break;
  }
  return 0;
}

int32_t h_buildingseditor::OnGetPriority(t_msg* msg) {
  answer_priority(msg, m_priority);
  return 0;
}

void h_buildingseditor::SetUpWindow(plat::t_window window) {
  plat::t_instance module = nullptr;
  // A result of 0 means found, and module then names the library that holds the menu. When the
  // lookup or the load fails, the window simply stays without a menu.
  if (m_resman && m_resman->find_resource(MENU_ID, plat::RT_MENU, &module) == 0) {
    m_menu = plat::load_menu(module, MENU_ID);
    if (m_menu) plat::set_menu(window, m_menu);
  }
  if (m_physic_program) {
    const std::string group = PHYSICS_PROGRAM_GROUP;
    m_physic_program->set_group(&group, 0);
    m_physic_program->Message(MSG_ENABLE, nullptr);
  }
}

// Nothing asks about unsaved changes: the building is freed with the block model's cache, and
// the settings are written.
void h_buildingseditor::OnClose(plat::t_window window) {
  // The timer is stopped before the blocks are freed, because its messages lead to the input code
  // that works on them.
  plat::kill_timer(window, EDITOR_MOUSE_TIMER);
  editor_mouse_release();
  building_clear(&m_state.edited_building);
  // The destruction test leaves the building's render buffers; they go while the device is there.
  building_release_buffers(&m_state.edited_building);
  clear_block_selection(m_state);
  // The current block may have been one of the building's, which are gone by now; the working
  // block is a template and lives until the destructor.
  m_state.current_block = m_state.working_block;
  buildings_free();
  buildings_editor_write_settings(this);
}
