// The main menu object: links, parameters, the saved record, the edit rows, the build label,
// and the window messages (mouse, text entry of names and the port, key capture).
#include "h_menumode.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "config/i_cfgmode.h"
#include "config/pd_text.h"
#include "gfx.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_audioman.h"
#include "i_cfguser.h"
#include "i_cursor.h"
#include "i_effman.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_netclientmenu.h"
#include "i_objman.h"
#include "i_program.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_text.h"
#include "i_window.h"
#include "kernel.h"
#include "streams.h"
#include "t_field_list.h"
#include "t_msg.h"
#include "ui_window.h"
#include "utils.h"

namespace {

// Set when the module is loaded; the first tick of a menu after that starts the music and the
// render loop.
bool g_first_tick = true;

// Win32 virtual-key codes, as they arrive in the wparam of WM_KEYDOWN and WM_KEYUP.
constexpr uint32_t VK_BACK = 8, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_ESCAPE = 27;
constexpr size_t NAME_MAX_BEFORE_KEY = 32;  // a name of at most 32 characters takes one more
// Tested before the key is added, so a fifth character still fits, enough for 65535.
constexpr size_t PORT_MAX_BEFORE_KEY = 4;

}  // namespace

// The defaults go in first so that the loaded fields can override them. The links are set up after
// the load because their names are among those fields.
h_menumode::h_menumode(t_create_ctx* ctx) : h_object(ctx->objman, "i_menumode:" + ctx->instance, OF_CACHED) {
  ApplyDefaults();
  LoadFields(ctx);
  // Back to 0, so that whatever the record held in the two map counts is not carried into a save.
  m_dropped_count = 0;
  for (t_menu_list& l : lists) l.menu = this;
  for (t_menu_checkbox& c : host_options) c.menu = this;
  // Each index in names is the one DescribeFields lists, so the two places must be changed
  // together. render_program and physic_program are not critical, and the code below tests them
  // before use.
  t_link links[] = {
      Link(names[0], &renderman, LF_CRITICAL),
      Link(names[1], &timer, LF_CRITICAL),
      Link(names[2], &font, LF_CRITICAL),
      Link(names[3], &texman, LF_CRITICAL),
      Link(names[4], &camera, LF_CRITICAL),
      Link(names[5], &window, LF_CRITICAL),
      Link(names[6], &effman, LF_CRITICAL),
      Link(names[7], &env, LF_CRITICAL),
      Link(names[8], &begineff, LF_CRITICAL),
      Link(names[9], &effprior, LF_CRITICAL),
      Link(names[10], &net, LF_CRITICAL),
      Link(names[11], &audio),
      Link(names[12], &text, LF_CRITICAL),
      Link(names[13], &cfgmode, LF_CRITICAL),
      Link(names[14], &cfguser, LF_CRITICAL),
      Link(names[15], &render_program),
      Link(names[16], &physic_program),
      Link(names[17], &cursor),
      Link(names[18], &career),
  };
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_SAVE, Handler(&h_menumode::OnSave), 0},
      {MSG_EDIT, Handler(&h_menumode::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_menumode::OnDefaults), 0},
      {MSG_LINK, Handler(&h_menumode::OnLink), 0},
      {MSG_DEVICE_LOST, Handler(&h_menumode::OnDeviceLost), 0},
      {MSG_DEVICE_RESET, Handler(&h_menumode::OnDeviceReset), 0},
      {MSG_TICK, Handler(&h_menumode::OnTick), 0},
      {MSG_FRAME, Handler(&h_menumode::OnFrame), 0},
      {MSG_GET_PRIORITY, Handler(&h_menumode::OnGetPriority), 0},
      {MSG_WINDOW, Handler(&h_menumode::OnWindow), 0},
      {MSG_NET_PACKET, Handler(&h_menumode::OnNetPacket), 0},
      {MSG_FILE_FOUND, Handler(&h_menumode::OnFileFound), 0},
  };
  AddHandlers(table, std::size(table));
  read_build_label("build_label");
}

// An entry may hold a null texture, so each one is tested before it is released.
h_menumode::~h_menumode() {
  for (auto& [name, texture] : brief_textures)
    if (texture) texture->release();
  if (sprite) sprite->release();
}

// Both map counts share m_dropped_count: the record keeps its two entries, while their values are
// thrown away.
void h_menumode::DescribeFields(t_field_list& f) {
  f.links({&names[0], &names[1], &names[2], &names[3], &names[4], &names[5], &names[6], &names[7], &names[8], &names[9],
           &names[10], &names[11], &names[12], &names[13], &names[14], &names[15], &names[16], &names[17], &names[18]})
      .str("texture group", texture_group, 260)
      .u32("texture count", texture_count)
      .str("map texture group", map_group, 260)
      .u32("map texture count", m_dropped_count)
      .str("ext. map texture group", ext_map_group, 260)
      .u32("ext. map texture count", m_dropped_count)
      .u32("priority", priority);
}

// Runs in the constructor and again on MSG_DEFAULTS, so it also resets passing state such as the
// hover, the key capture and the current mission. The link names are left alone.
void h_menumode::ApplyDefaults() {
  priority = 1;
  texture_group = "menu";
  texture_count = 38;
  cursor_group = "cursor";
  cursor_count = 3;
  map_group = "mapmenu";
  ext_map_group = "extmapmenu";
  net_map_group = "netmapmenu";
  session_host.clear();
  game_kind = NET_GAME_COOP;
  option_a = 0;
  option_b = 1;
  session_info = 0;
  hover = previous_hover = 0;
  binding_group = 0;
  seat_index = 1;
  capture = 0;
  pending_modifier = 0;
  cursor_mode = 0;
  current_mission = nullptr;
}

// Expects one line of text followed by five numbers: x, y, red, green and blue. Without the file
// the label members stay as they were.
void h_menumode::read_build_label(const std::string& path) {
  std::FILE* file = std::fopen(plat::native_path(path).c_str(), "rb");
  if (!file) return;
  // The first line, its line end included, at most 255 characters; a CR LF line end is read as
  // one line end, as a text file's reader gives it.
  build_label.clear();
  // The size is tested before the read, so no character past the 255th is taken from the file
  // here.
  for (int c; build_label.size() < 255 && (c = std::fgetc(file)) != EOF;) {
    if (c == '\r') {
      // Looks one character ahead. A CR with no LF behind it is kept, and the character after it
      // goes back to the stream; ungetc guarantees one such step.
      const int next = std::fgetc(file);
      if (next == '\n')
        c = '\n';
      else if (next != EOF)
        std::ungetc(next, file);
    }
    build_label += static_cast<char>(c);
    if (c == '\n') break;
  }
  label_x = label_y = 0;
  unsigned red = 0, green = 0, blue = 0;
  // "10 20 255 128 0" puts the label at (10, 20) in 0xFFFF8000. With fewer than five numbers the
  // position keeps whatever was read, and the colour does not come from the file.
  if (std::fscanf(file, "%f%f%u%u%u", &label_x, &label_y, &red, &green, &blue) == 5)
    label_color = 0xFF000000u | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
  else
    label_color = highlight_color;
  std::fclose(file);
}

// The closing backslash lets callers append a file name directly; without env the result is empty.
std::string h_menumode::data_folder() const { return env ? env->get_params()->data_folder + "\\" : std::string(); }

// ---- messages ----

int32_t h_menumode::OnSave(t_msg* msg) {
  // The base class has written the links and the fields; nothing of the menu's own follows.
  (void)msg;
  m_dropped_count = 0;
  return 0;
}

// Numbers are edited in signed copies and written back whatever the result is. The two map counts
// are throwaway locals that start at 0, while the group names are edited in place.
int32_t h_menumode::OnEdit(t_msg* msg) {
  int32_t count = static_cast<int32_t>(texture_count), map_count = 0, ext_count = 0;
  int32_t prio = static_cast<int32_t>(priority);
  t_prop_item items[] = {
      {PT_STRING, &texture_group, "Texture group name"},
      {PT_INT, &count, "Texture cnt"},
      {PT_STRING, &map_group, "Map texture group name"},
      {PT_INT, &map_count, "Map texture cnt"},
      {PT_STRING, &ext_map_group, "Ext. map texture group name"},
      {PT_INT, &ext_count, "Ext. map texture cnt"},
      {PT_INT, &prio, "Priority"},
  };
  const int32_t result = EditProperties(this, msg, items, std::size(items));
  texture_count = static_cast<uint32_t>(count);
  priority = static_cast<uint32_t>(prio);
  return result;
}

int32_t h_menumode::OnDefaults(t_msg*) {
  ApplyDefaults();
  return 0;
}

int32_t h_menumode::OnLink(t_msg*) {
  if (renderman) {
    // The group is added to the renderer before this object joins it by name; the window's group
    // below follows the same order.
    renderman->add_group(&m_render_group, nullptr);
    m_owner->AddToGroup(this, m_render_group.c_str());
  }
  if (window) {
    window->add_group(&m_window_group, nullptr);
    m_owner->AddToGroup(this, m_window_group.c_str());
  }
  if (env) {
    normal_color = env->get_color(39);
    highlight_color = env->get_color(40);
  }
  // The folder must exist before the two copies below go into it. With an error_code, a failure is
  // recorded instead of thrown, so linking goes on.
  std::error_code error;
  std::filesystem::create_directory("users", error);  // an existing folder is no error
  if (env) {
    const std::string data = data_folder();
    CopyFileData(data + "vars.pd", "users\\vars.pd");
    CopyFileData(data + "defs.pd", "users\\defs.pd");
  }
  return 0;
}

// The counterpart of OnDeviceReset: the sprite hears of both events, and device_ready is 0 between
// them.
int32_t h_menumode::OnDeviceLost(t_msg*) {
  if (sprite) sprite->on_lost_device();
  device_ready = 0;
  return 0;
}

int32_t h_menumode::OnDeviceReset(t_msg*) {
  device_ready = 1;
  // Puts the pointer in the middle of the screen, (512, 384) at 1024 x 768.
  plat::set_cursor_pos(plat::get_system_metrics(plat::SM_CXSCREEN) / 2,
                       plat::get_system_metrics(plat::SM_CYSCREEN) / 2);
  if (sprite) sprite->on_reset_device();
  return 0;
}

int32_t h_menumode::OnTick(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  // A tick without data counts as no time passed, so the timers below do not move on.
  const float dt = data ? data->GetFloat(0) : 0.0f;
  report_lobby_failure();
  // The flag belongs to the module and not to the object, so a menu created later does not start
  // the music or select the render group again.
  if (g_first_tick) {
    g_first_tick = false;
    set_music_state(MUS_MENU);
    if (render_program) {
      const std::string group = "r_menu";
      render_program->set_group(&group, 0);
      render_program->Message(MSG_ENABLE, nullptr);
    }
  }
  if (blink_timer > 0.0f) {
    blink_timer -= dt;
  } else {
    // Each flip starts a full 0.5 again; time by which the tick overshot is not carried over.
    blink_timer = 0.5f;
    blink ^= 1;
  }
  credits_time += dt;
  if (credits_time > 10.0f) {
    credits_time = 0.0f;
    // Pages run from 0 to 11, and the remainder turns the step after 11 into 0.
    credits_page = (credits_page + 1) % 12;
  }
  return 1;
}

int32_t h_menumode::OnFrame(t_msg*) {
  frame();
  return 1;
}

int32_t h_menumode::OnGetPriority(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  // The answer travels back in the first word of the message's own data; without data the method
  // returns 1.
  data->word[0] = priority;
  return 0;
}

// When the pointer cannot be read, the last position stays. add_group with two nulls is called for
// the window handle it returns; without a handle the position remains in screen coordinates.
void h_menumode::update_mouse_position() {
  plat::t_point p;
  if (!plat::get_cursor_pos(p)) return;
  if (window) {
    plat::t_window handle = window->add_group(nullptr, nullptr);
    if (handle) plat::screen_to_client(handle, p);
  }
  mouse_x = p.x;
  mouse_y = p.y;
}

// Returns 0 for messages it acts on and for those it ignores; 1 means that the message carried no
// window record.
int32_t h_menumode::OnWindow(t_msg* msg) {
  auto* w = AsRecord<t_msg_window>(msg);
  if (!w) return 1;
  const uint32_t key = static_cast<uint32_t>(w->wparam);
  switch (w->message) {
    case plat::WM_CLOSE:
      if (net && net->is_offline() == 0) net->uninit();
      break;
    // Windows sends WM_SETCURSOR as the pointer moves over the window, so this keeps the position
    // current without a case for mouse movement.
    case plat::WM_SETCURSOR:
      if (renderman) update_mouse_position();
      break;
    case plat::WM_KEYDOWN: on_key_down(key, w->lparam); break;
    case plat::WM_CHAR: on_char(key); break;
    case plat::WM_KEYUP: on_key_up(key); break;
    case plat::WM_LBUTTONDOWN:
      update_mouse_position();
      if (cursor_mode != 0)
        picture_button_down = 1;
      else
        button_down = 1;
      // 1 is the virtual-key code of the left button and 2, used below, that of the right one, so
      // buttons are bound like keys. Clearing capture makes one press bind only once.
      if (capture) {
        bind_captured_key(1, pending_modifier);
        capture = 0;
        pending_modifier = 0;
      }
      break;
    case plat::WM_LBUTTONUP:
      update_mouse_position();
      button_down = 0;
      break;
    case plat::WM_LBUTTONDBLCLK: update_mouse_position(); break;
    case plat::WM_RBUTTONDOWN:
      update_mouse_position();
      if (capture) {
        bind_captured_key(2, pending_modifier);
        capture = 0;
        pending_modifier = 0;
      }
      break;
    // The program's own message: it selects the "p_menu" group on physic_program and enables it,
    // as the first tick does with "r_menu" on render_program.
    case plat::WM_APP + 1:
      if (physic_program) {
        const std::string group = "p_menu";
        physic_program->set_group(&group, 0);
        physic_program->Message(MSG_ENABLE, nullptr);
      }
      break;
    default: break;
  }
  return 0;
}

// The editing keys come first and the key capture after them, not instead of them: during a
// capture Enter, Escape and Backspace are bound like other keys.
void h_menumode::on_key_down(uint32_t key, intptr_t) {
  if (key == VK_BACK) {
    if (name_entry) {
      if (!typed_name.empty()) typed_name.pop_back();
    } else if (port_entry) {
      if (!port_text.empty()) port_text.pop_back();
    }
  } else if (key == VK_RETURN) {
    if (name_entry) {
      name_entry = 0;
      // A name already listed only ends the entry. A new one is created before it is selected, and
      // an empty one is replaced by a stock name first.
      if (!is_user_listed(typed_name)) {
        if (typed_name.empty()) typed_name = "Cap Nemo";
        create_user(typed_name);
        select_user(typed_name);
      }
    }
  } else if (key == VK_ESCAPE) {
    if (cursor_mode == 2) cursor_mode = 0;
  }
  // The characters of the other keys come as WM_CHAR (on_char), typed by the person's layout.
  if (capture) {
    // A modifier waits, since another key may follow: Control and then A calls
    // bind_captured_key(65, 17). Released without another key, it is bound by on_key_up as a key
    // of its own.
    if (key == VK_SHIFT || key == VK_CONTROL) {
      pending_modifier = key;
    } else {
      bind_captured_key(key, pending_modifier);
      capture = 0;
      pending_modifier = 0;
    }
  }
}

// A name entry goes before a port entry when both are active. The name is tested with the new
// character already appended, because "//" only comes about with its second slash.
void h_menumode::on_char(uint32_t c) {
  if (!name_entry && !port_entry) return;
  std::string& target = name_entry ? typed_name : port_text;
  const size_t limit = name_entry ? NAME_MAX_BEFORE_KEY : PORT_MAX_BEFORE_KEY;
  // Control characters (Backspace, Enter, Tab) add nothing; neither does anything past a byte.
  if (target.size() > limit || c < 32 || c > 0xFF) return;
  // Passing through uint8_t keeps codes 128 to 255 as their byte, whether char is signed or not.
  const char typed = static_cast<char>(static_cast<uint8_t>(c));
  // A user name is kept in its profile as a statement's field: a character that would end or
  // hide the statement there (';', a brace, '%', "//" or "/*") is not taken, so that the name
  // comes back as it was typed.
  if (!name_entry || pd_text::whole_field(target + typed)) target.push_back(typed);
}

void h_menumode::on_key_up(uint32_t key) {
  // Capture is still set here only if nothing has been bound since the modifier went down, so
  // letting go of Control after a combination does not bind a second time.
  if (capture && (key == VK_SHIFT || key == VK_CONTROL)) {
    bind_captured_key(key, 0);
    capture = 0;
    pending_modifier = 0;
  }
}

int32_t h_menumode::OnNetPacket(t_msg* msg) {
  on_lobby_message(msg);
  return 0;
}

int32_t h_menumode::OnFileFound(t_msg* msg) {
  auto* found = AsRecord<t_msg_file>(msg);
  if (!found) return 1;
  t_menu_user user;
  // A file that does not load as a user is passed over, with the same result as success.
  if (!load_menu_user(found->path, &user)) return 0;
  Log("insert " + user.name + "   " + found->path);
  user.file = found->path;
  // Stored by name, so of two profiles with the same name the later one found replaces the
  // earlier.
  users[user.name] = user;
  return 0;
}

namespace {
h_object* CreateMenumode(t_create_ctx* ctx) { return new h_menumode(ctx); }
}  // namespace

// Ties the class name to its factory. The constructor puts the same text before the colon of the
// object's name, so the two belong together.
REGISTER_CLASS("i_menumode", CreateMenumode);
