#include "missions_editor/h_missionseditor.h"

#include "editors/editor_tools.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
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
#include "i_treegen.h"
#include "i_window.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/editor_startup.h"
#include "missions_editor/input/editor_input.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/sound_preview.h"
#include "missions_editor/view/map_view.h"
#include "t_field_list.h"
#include "ui_dialogs.h"
#include "ui_menu.h"
#include "ui_window.h"

h_missionseditor* missions_editor = nullptr;

namespace {

h_object* Create(t_create_ctx* ctx) { return new h_missionseditor(ctx); }

// The menu resource of the editor.
constexpr uint32_t MENU_ID = MISSIONS_EDITOR_MENU_ID;

}  // namespace

REGISTER_CLASS("i_missionseditor", Create);

h_missionseditor::h_missionseditor(t_create_ctx* ctx)
    : h_object(ctx->objman, "i_missionseditor:" + ctx->instance, OF_CACHED), m_world("", "bin") {
  SetDefaults();
  missions_editor = this;
  LoadFields(ctx);
  const t_link links[] = {
      Link(m_renderman_name, &m_renderman, LF_CRITICAL),
      Link(m_timer_name, &m_timer, LF_CRITICAL),
      Link(m_sysfont_name, &m_sysfont, LF_CRITICAL),
      Link(m_texman_name, &m_texman, LF_CRITICAL),
      Link(m_meshman_name, &m_meshman, LF_CRITICAL),
      Link(m_text_name, &m_text, LF_CRITICAL),
      Link(m_window_name, &m_window, LF_CRITICAL),
      Link(m_effman_name, &m_effman, LF_CRITICAL),
      Link(m_crossman_name, &m_crossman, LF_CRITICAL),
      Link(m_resman_name, &m_resman, LF_CRITICAL),
      Link(m_effprior_name, &m_effprior, LF_CRITICAL),
      Link(m_env_name, &m_env, LF_CRITICAL),
      Link(m_treegen_name, &m_treegen),
      Link(m_render_program_name, &m_render_program),
      Link(m_physic_program_name, &m_physic_program),
  };
  static_assert(std::size(links) == LINK_COUNT);
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_SAVE, Handler(&h_missionseditor::OnSave), 0},
      {MSG_EDIT, Handler(&h_missionseditor::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_missionseditor::OnDefaults), 0},
      {MSG_LINK, Handler(&h_missionseditor::OnLink), 0},
      {MSG_DEVICE_LOST, Handler(&h_missionseditor::OnDeviceLost), 0},
      {MSG_DEVICE_RESET, Handler(&h_missionseditor::OnDeviceReset), 0},
      {MSG_TICK, Handler(&h_missionseditor::OnTick), 0},
      {MSG_FRAME, Handler(&h_missionseditor::OnFrame), 0},
      {MSG_WINDOW, Handler(&h_missionseditor::OnWindow), 0},
      {MSG_GET_PRIORITY, Handler(&h_missionseditor::OnGetPriority), 0},
  };
  AddHandlers(table, std::size(table));
}

h_missionseditor::~h_missionseditor() {
  // A run that ends without the window's close message still gives the mouse and the buffers back.
  editor_mouse_release();
  release_map_image(this);
  map_view_release_buffers(m_view_buffers);
  m_sound_preview.unload();
  // The window and its menu go with the editor's state: a dialog opened later finds no editor.
  if (missions_editor == this) missions_editor = nullptr;
}

void h_missionseditor::SetDefaults() {
  m_priority = DEFAULT_PRIORITY;
  m_texture = "me";
  m_mesh_file = "blocks";
}

// The link names, then the priority, the editor's texture and the buildings mesh file. The base
// class writes the link names and these fields on MSG_SAVE.
void h_missionseditor::DescribeFields(t_field_list& f) {
  f.links({&m_renderman_name, &m_timer_name, &m_sysfont_name, &m_texman_name, &m_meshman_name, &m_text_name,
           &m_window_name, &m_effman_name, &m_crossman_name, &m_resman_name, &m_effprior_name, &m_env_name,
           &m_treegen_name, &m_render_program_name, &m_physic_program_name})
      .i32("Priority", m_priority)
      .str("Missions Editor texture", m_texture, 260)
      .str("Buildings mesh file", m_mesh_file, 260);
}

// The base class has written the link names and the fields already.
int32_t h_missionseditor::OnSave(t_msg*) { return 0; }

int32_t h_missionseditor::OnEdit(t_msg* msg) {
  t_prop_item items[] = {
      {PT_INT, &m_priority, "Priority"},
      {PT_STRING, &m_texture, "Missions Editor texture"},
      {PT_STRING, &m_mesh_file, "Buildings mesh file"},
  };
  EditProperties(this, msg, items, std::size(items));
  return 0;
}

int32_t h_missionseditor::OnDefaults(t_msg*) {
  SetDefaults();
  return 0;
}

int32_t h_missionseditor::OnLink(t_msg*) {
  if (m_renderman) m_renderman->add_group(&m_render_group, &m_render_group2);
  if (m_owner) {
    m_owner->AddToGroup(this, m_render_group.c_str());
    if (m_renderman) m_owner->AddToOwnerGroup(this, m_renderman);
  }
  if (m_window) m_window->add_group(&m_window_group, nullptr);
  if (m_owner) m_owner->AddToGroup(this, m_window_group.c_str());
  if (m_effprior) m_effprior->Message(MSG_ENABLE, nullptr);
  return 0;
}

int32_t h_missionseditor::OnDeviceLost(t_msg*) {
  m_device_ready = 0;
  map_view_release_buffers(m_view_buffers);
  return 0;
}

int32_t h_missionseditor::OnDeviceReset(t_msg*) {
  m_device_ready = 1;
  plat::set_cursor_pos(plat::get_system_metrics(plat::SM_CXSCREEN) / 2,
                       plat::get_system_metrics(plat::SM_CYSCREEN) / 2);
  map_view_create_buffers(m_view_buffers, m_renderman ? m_renderman->add_group(nullptr, nullptr) : nullptr);
  return 0;
}

int32_t h_missionseditor::OnTick(t_msg*) {
  const bool ready = m_device_ready != 0;
  if (m_first_tick) {
    if (m_render_program) {
      const std::string group = RENDER_PROGRAM_GROUP;
      m_render_program->set_group(&group, 0);
      m_render_program->Message(MSG_ENABLE, nullptr);
    }
    m_first_tick = 0;
  }
  if (m_exit_request && m_window) {
    if (plat::t_window window = m_window->add_group(nullptr, nullptr)) plat::send_message(window, plat::WM_CLOSE, 0, 0);
  }
  return ready ? 0 : 1;
}

// The map view draws the frame; the first one with a ready device runs the start-up.
int32_t h_missionseditor::OnFrame(t_msg*) { return map_view_draw(this); }

void h_missionseditor::ReportFailures(const std::vector<std::string>& failures) {
  if (failures.empty()) return;
  std::string text;
  for (const std::string& failure : failures) {
    Log(failure);
    if (!text.empty()) text += '\n';
    text += failure;
  }
  plat::message_box(m_state.editor_window, text, "Error", plat::MB_ICONERROR);
}

void h_missionseditor::LoadStartupResources() {
  if (m_meshman) m_mesh = m_meshman->load_mesh(&m_mesh_file);
  if (m_texman) m_texture_handle = m_texman->load_texture(m_texture, 0, 1);
  m_startup_pending = 0;
}

int32_t h_missionseditor::OnWindow(t_msg* msg) {
  auto* w = AsRecord<t_msg_window>(msg);
  if (!w) return 0;
  switch (w->message) {
    case plat::WM_ACTIVATE: OnActivate(w->wparam); break;
    // A close the user asked for (the close box) asks as Esc does; the limit's close does not.
    case WINDOW_MSG_QUERY_CLOSE: return ConfirmExit() ? 0 : WINDOW_KEEP_OPEN;
    case plat::WM_CLOSE: OnClose(w->window); break;
    case WINDOW_MSG_READY: SetUpWindow(w->window); break;
    case plat::WM_COMMAND: editor_command(this, w->wparam); break;
    case plat::WM_KEYDOWN: editor_key_down(this, static_cast<uint32_t>(w->wparam)); break;
    case plat::WM_MOUSEWHEEL: editor_wheel(this, w->wparam); break;
    case plat::WM_LBUTTONDOWN: editor_left_down(this); break;
    case plat::WM_LBUTTONUP: editor_left_up(this); break;
    case plat::WM_RBUTTONDOWN: editor_right_down(this); break;
    case plat::WM_TIMER: editor_timer(this); break;
    case plat::WM_MENUSELECT: editor_menu_select(this); break;
    default: break;
  }
  return 0;
}

int32_t h_missionseditor::OnGetPriority(t_msg* msg) {
  answer_priority(msg, m_priority);
  return 0;
}

void h_missionseditor::SetUpWindow(plat::t_window window) {
  plat::t_instance module = nullptr;
  if (m_resman && m_resman->find_resource(MENU_ID, plat::RT_MENU, &module) == 0) {
    m_menu = plat::load_menu(module, MENU_ID);
    if (m_menu) plat::set_menu(window, m_menu);
  }
  m_state.editor_menu = m_menu;
  m_state.editor_window = window;
  if (m_physic_program) {
    const std::string group = PHYSICS_PROGRAM_GROUP;
    m_physic_program->set_group(&group, 0);
    m_physic_program->Message(MSG_ENABLE, nullptr);
  }
}

void h_missionseditor::OnActivate(uintptr_t wparam) {
  // A window that comes back starts with nothing pressed, added or picked: a press or a rubber
  // band begun before the window lost the focus never finishes in it.
  plat::release_capture();
  m_input.button_up = 1;
  m_input.group_selection = 0;
  m_add_mode = ADD_NONE;
  m_state.selected_kind = SK_NONE;
  editor_mouse_acquire(static_cast<int32_t>(wparam & 0xFFFFu));
}

bool h_missionseditor::ConfirmExit() {
  if (m_exit_request) return true;
  if (plat::message_box(m_state.editor_window, "Are you sure?", "Exit", plat::MB_YESNO) == plat::IDYES) RequestExit();
  return m_exit_request;
}

void h_missionseditor::OnClose(plat::t_window window) {
  release_map_image(this);
  plat::kill_timer(window, EDITOR_MOUSE_TIMER);
  editor_mouse_release();
  clear_whole_map(m_state, true);
  clear_selection(m_state);
}

std::string h_missionseditor::unique_name(const std::string& name) {
  std::string suffix = "_";
  suffix += std::to_string(m_name_counter++);
  const size_t room = MAP_NAME_TEXT - 1 > suffix.size() ? MAP_NAME_TEXT - 1 - suffix.size() : 0;
  return name.substr(0, room) + suffix;
}

bool h_missionseditor::create_object(std::string& name) {
  // The map records hold 31 characters: the world object gets the name its record holds.
  if (name.size() > MAP_NAME_TEXT - 1) name.resize(MAP_NAME_TEXT - 1);
  // A comma starts a list of groups: such a name is no object's, and no free name could be
  // derived from it while a group it lists holds the object it names.
  if (name.find(',') != std::string::npos) return false;
  try {
    h_object* existing = nullptr;
    while (m_world.FindObject(name, &existing) == 0 && existing) {
      name = unique_name(name);
      existing = nullptr;
    }
    m_text_buffer = name;
    t_msg_create create(name, this, nullptr, 1);
    return m_world.Message(MSG_CREATE, &create) == 0;
  } catch (...) {
    return false;
  }
}
