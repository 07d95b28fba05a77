// The pause and end-of-mission menu "i_endmenueff": the wait, pause, defeat, win and observer
// pages of endmenu.pd laid over a running mission. It draws its current page every frame while
// the device is ready, acts on input only while an input object has handed it the input, and
// runs the pages' commands: give the input up, close the game window, hand the input to the
// statistics screen, go back to the main menu, restart the mission.
#include <string>

#include "gfx.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_aiobserver.h"
#include "i_audioman.h"
#include "i_cursor.h"
#include "i_effman.h"
#include "i_endmenueff.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_generprior.h"
#include "i_keybinp.h"
#include "i_objman.h"
#include "i_program.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_window.h"
#include "start/h_startmode.h"
#include "t_field_list.h"
#include "t_menu_layout.h"

namespace {

// Capture copies this into the layout's input_delay on every gain of the input, so the wait starts
// afresh each time the menu is opened.
constexpr float CAPTURE_DELAY = 0.5f;  // seconds key records are dropped after the menu gains the input
// Serves twice: as the default of the "Menu cache" property and as Restart's fallback when the
// owner reports no cache name.
constexpr const char* DEFAULT_MENU_CACHE = "cache\\menu.ca";

// The menu's state is the layout's current page plus m_input, which is non-null while an input
// object has lent its input. OnInputOn sets it through Capture and clears it through Release;
// commands only ask for the hand-over. Device messages gate ticking and drawing separately, so a
// page can be drawn while the menu holds no input.
class h_endmenueff final : public i_endmenueff {
 public:
  explicit h_endmenueff(t_create_ctx* ctx)
      : i_endmenueff(ctx->objman, "i_endmenueff:" + ctx->instance, OF_CACHED),
        m_layout(this, "endmenu.pd", {"menu_wait", "menu_pause", "menu_defeat", "menu_win", "menu_mo"}, true) {
    // Read before the links are built, so that link names found in the saved fields replace the
    // defaults in m_names.
    LoadFields(ctx);
    // Each name index is tied to one pointer, and m_names must keep the same order: both programs
    // are i_program links, told apart only by index 14 (render) and 15 (physic).
    t_link links[] = {
        Link(m_names[0], &m_renderman, LF_CRITICAL),
        Link(m_names[1], &m_font),
        Link(m_names[2], &m_texman, LF_CRITICAL),
        Link(m_names[3], &m_text, LF_CRITICAL),
        Link(m_names[4], &m_camera, LF_CRITICAL),
        Link(m_names[5], &m_window, LF_CRITICAL),
        Link(m_names[6], &m_effman, LF_CRITICAL),
        Link(m_names[7], &m_resman, LF_CRITICAL),
        Link(m_names[8], &m_effprior, LF_CRITICAL),
        Link(m_names[9], &m_physprior, LF_CRITICAL),
        Link(m_names[10], &m_timer, LF_CRITICAL),
        Link(m_names[11], &m_env, LF_CRITICAL),
        Link(m_names[12], &m_audioman),
        Link(m_names[13], &m_encyceff),
        Link(m_names[14], &m_render_program),
        Link(m_names[15], &m_physic_program),
        Link(m_names[16], &m_observer),
        Link(m_names[17], &m_generprior),
        Link(m_names[18], &m_cursor),
    };
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_endmenueff::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_endmenueff::OnDefaults), 0},
        {MSG_LINK, Handler(&h_endmenueff::OnLink), 0},
        {MSG_DEVICE_LOST, Handler(&h_endmenueff::OnDeviceLost), 0},
        {MSG_DEVICE_RESET, Handler(&h_endmenueff::OnDeviceReset), 0},
        {MSG_TICK, Handler(&h_endmenueff::OnTick), 0},
        {MSG_FRAME, Handler(&h_endmenueff::OnFrame), 0},
        {MSG_WINDOW, Handler(&h_endmenueff::OnNothing), 0},
        {MSG_GET_PRIORITY, Handler(&h_endmenueff::OnGetPriority), 0},
        {MSG_ENABLE, Handler(&h_endmenueff::OnEnable), 0},
        {MSG_DISABLE, Handler(&h_endmenueff::OnNothing), 0},
        {MSG_INPUT_ON, Handler(&h_endmenueff::OnInputOn), 0},
        {MSG_INPUT_DATA, Handler(&h_endmenueff::OnInputData), 0},
    };
    AddHandlers(table, std::size(table));
    // The lambdas capture this and read the page or the link when called, not now, so later page
    // changes and links made after construction are seen.
    m_layout.hover_condition = [this] { return m_layout.page == ENDMENU_PAUSE; };
    m_layout.list_source = [this](uint32_t index, t_observer_line* line) -> uint32_t {
      return m_observer ? m_observer->get_line(index, line) : 0;
    };
    // No command uses the item it is handed, so each acts the same whichever item runs it.
    m_layout.add_command("exit", [this](t_menu_item&) { Exit(); });
    m_layout.add_command("windows", [this](t_menu_item&) { Windows(); });
    m_layout.add_command("menu", [this](t_menu_item&) { Menu(); });
    m_layout.add_command("stat", [this](t_menu_item&) { Stat(); });
    // This and "pause" only swap the page; the input stays with the menu and the music is left as
    // Capture set it.
    m_layout.add_command("mo", [this](t_menu_item&) {
      Log("ui_mo()");
      m_layout.page = ENDMENU_OBSERVER;
    });
    m_layout.add_command("pause", [this](t_menu_item&) {
      Log("ui_pause()");
      m_layout.page = ENDMENU_PAUSE;
    });
    m_layout.add_command("restart", [this](t_menu_item&) { Restart(); });
  }

  // Returns the page that was current before the call. A value of ENDMENU_PAGES or more changes
  // nothing, so it merely reads the page. The music is picked in Capture, so a defeat or win page
  // has to be set before the input is handed over.
  uint32_t set_mode(uint32_t page) override {
    const uint32_t old = m_layout.page;
    if (page < ENDMENU_PAGES) m_layout.page = page;
    return old;
  }

 private:
  // ---- commands ----
  void Exit() {
    if (!m_input) return;
    Log("ui_exit()");
    m_input->return_input(1);
  }

  void Windows() {
    Log("ui_windows()");
    if (m_window) m_window->post(WINDOW_MSG_CLOSE, 0, 0);
  }

  // Starts a new host process on the menu's cache, then asks this one's window to close. The cache
  // is the "Menu cache" property unless the world's menu_cache_flag is set, in which case the
  // environment's parameters name it. Without an owner nothing is started, but the window is still
  // asked to close.
  void Menu() {
    Log("ui_menu()");
    std::string cache = m_menu_cache;
    const t_env_world* world = m_env ? m_env->get_world() : nullptr;
    if (world && world->menu_cache_flag) cache = m_env->get_params()->menu_cache;
    static const std::string host = "bin\\core.exe", verb = "open";
    const std::string line = StartLine(cache);
    if (m_owner) m_owner->Execute(host, 0, &line, nullptr, nullptr, &verb, 3);
    Windows();
  }

  void Stat() {
    Log("ui_stat()");
    const t_env_world* world = m_env ? m_env->get_world() : nullptr;
    // Statistics need a player unit and a non-zero stat_word; otherwise the menu keeps the input
    // and stays as it is.
    if (!m_input || !world || !world->player_unit || world->stat_word == 0) return;
    // A local copy, because Release sets m_input to null and the input object is still needed for
    // hand_input after return_input.
    i_keybinp* input = m_input;
    input->return_input(1);
    if (m_encyceff) {
      input->hand_input(m_encyceff);
      // Set only after the input was given back, as Release picks the music by the page it finds.
      // From then on the menu stands on the pause page, whichever page ran the command.
      m_layout.page = ENDMENU_PAUSE;
    }
  }

  void Restart() {
    // Only an object in OBJMODE_ALONE restarts the host; in other modes the command just logs.
    if (m_mode != OBJMODE_ALONE) {
      Log("ui_restart()");
      return;
    }
    Log("ui_restart()");
    std::string cache;
    if (m_owner) m_owner->GetCacheName(cache);
    // The fallback is the constant, not the editable m_menu_cache, so changing that property does
    // not affect a restart.
    if (cache.empty()) cache = DEFAULT_MENU_CACHE;
    if (m_owner) RestartHost(m_owner, StartLine(cache), m_window);
  }

  // ---- messages ----
  int32_t OnNothing(t_msg*) { return 0; }

  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {
        {PT_INT, &m_priority, "Priority"},          {PT_STRING, &m_menu_texture, "Menu texture"},
        {PT_STRING, &m_effect_name, "Effect name"}, {PT_STRING, &m_technique_name, "Technique name"},
        {PT_STRING, &m_menu_cache, "Menu cache"},
    };
    return EditProperties(this, msg, items, std::size(items));
  }

  // These values repeat the member initialisers below; change both together, or a new object and a
  // reset one will differ.
  int32_t OnDefaults(t_msg*) {
    m_priority = -5;
    m_menu_texture = "ingamemenu";
    m_effect_name = "endmenu";
    m_technique_name = "dx9_0";
    m_menu_cache = DEFAULT_MENU_CACHE;
    m_layout.hovered = nullptr;
    return 0;
  }

  int32_t OnGetPriority(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    // The sign survives only as a bit pattern: the default -5 is stored as 0xFFFFFFFB, and the
    // reader must cast it back to a signed value.
    data->word[0] = static_cast<uint32_t>(m_priority);
    return 0;
  }

  int32_t OnLink(t_msg*) {
    // The linked pointers go to the layout first, so it has them by the time the page file is
    // loaded at the end. The observer and the statistics screen are not among them; the lambdas
    // and Stat use those links directly.
    m_layout.set_services(t_menu_services{m_renderman, m_effman, m_texman, m_font, m_audioman, m_window});
    m_layout.set_menu_texture(m_menu_texture);
    m_layout.join_groups(m_render_group, m_second_render_group, m_window_group, false);
    if (m_generprior) {
      const std::string& name = GetName();
      m_generprior->add(&name, 0);
    }
    m_layout.load(m_env ? m_env->get_params()->data_folder : std::string());
    return 0;
  }

  int32_t OnEnable(t_msg*) {
    // Runs on enable rather than on link, so edited effect and technique names are looked up at
    // the next MSG_ENABLE.
    m_layout.lookup_effect(m_effect_name, m_technique_name);
    m_layout.load_atlas();
    return 0;
  }

  int32_t OnDeviceReset(t_msg*) {
    // Starts at 0, so OnTick and OnFrame refuse with 1 until the first reset has come, and again
    // between a loss and the next reset.
    m_device_ready = 1;
    m_layout.create_geometry(m_renderman ? m_renderman->add_group(nullptr, nullptr) : nullptr);
    return 0;
  }

  int32_t OnDeviceLost(t_msg*) {
    // Cleared before the geometry goes, so that no later tick or frame works with released
    // buffers.
    m_device_ready = 0;
    m_layout.release_geometry();
    return 0;
  }

  int32_t OnInputOn(t_msg* msg) {
    auto* on = AsRecord<t_msg_input_on>(msg);
    if (!on) return 1;
    // Cleared on gain and loss alike, so an item hovered in an earlier session is not still marked
    // in the next.
    m_layout.hovered = nullptr;
    if (on->flag) {
      // The cast yields null when the sender is not an i_keybinp; Capture accepts that, but Exit
      // and Stat then do nothing and OnInputData drops its records.
      Capture(dynamic_cast<i_keybinp*>(on->object));
    } else {
      Release();
    }
    return 0;
  }

  // The world record's word that tells the overlays a menu stands over the world.
  void SetMenuActive(uint32_t active) {
    if (t_env_world* world = m_env ? m_env->get_world() : nullptr) world->menu_active = active;
  }

  // Takes over the screen for the menu. What it switches on, Release undoes: the menu flag, the
  // cursor and the group of both programs, so the two must stay in step when either is changed.
  void Capture(i_keybinp* input) {
    m_input = input;
    SetMenuActive(1);
    m_layout.cursor_x = m_layout.cursor_y = 0.0f;
    const std::string physic_group = PROGRAM_PHYSIC_MENU, render_group = PROGRAM_RENDER_MENU;
    if (m_physic_program) m_physic_program->set_group(&physic_group, 0);
    if (m_render_program) m_render_program->set_group(&render_group, 0);
    // Loaded at the first capture and kept for later ones. Zero means no texture yet, so a load
    // that gave 0 is tried again at the next capture.
    if (m_cursor_texture == 0 && m_texman)
      m_cursor_texture = static_cast<uint32_t>(m_texman->load_texture("cursor_0", 0, 1));
    t_menu_layout::enable_cursor(m_cursor, m_cursor_texture);
    m_layout.click = 0;
    if (m_input) m_input->set_cursor_mode(INPUT_CURSOR_POSITION);
    t_menu_layout::centre_cursor();
    m_layout.input_delay = CAPTURE_DELAY;
    if (m_audioman) {
      // Defeat and win have music of their own; the wait, pause and observer pages share the
      // in-game menu's.
      const uint32_t page = m_layout.page;
      m_audioman->set_music_state(page == ENDMENU_DEFEAT ? MUS_FAILED
                                  : page == ENDMENU_WIN  ? MUS_WIN
                                                         : MUS_INGAME_MENU,
                                  0);
    }
  }

  void Release() {
    if (m_cursor) m_cursor->Message(MSG_DISABLE, nullptr);
    m_layout.clear_input();
    if (m_physic_program) m_physic_program->back();
    if (m_render_program) m_render_program->back();
    // From here on OnInputData ignores records and OnTick passes the layout a null input.
    m_input = nullptr;
    SetMenuActive(0);
    m_layout.click = 0;
    // Judged by the page at release, not at capture. Pause and observer lead back into the
    // mission, so its music resumes; after defeat, win or wait the current music is left alone.
    const uint32_t page = m_layout.page;
    if ((page == ENDMENU_PAUSE || page == ENDMENU_OBSERVER) && m_audioman) m_audioman->set_music_state(MUS_MISSION, 0);
  }

  int32_t OnInputData(t_msg* msg) {
    if (m_input) m_layout.queue_input(msg);
    return 0;
  }

  int32_t OnTick(t_msg* msg) {
    if (!m_device_ready) return 1;
    // Runs without the input too, with m_input null, so the layout is ticked whenever the device
    // is ready.
    m_layout.tick(msg, m_input);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    if (!m_device_ready) return 1;
    // The statistics screen drawn over the world is the whole screen while it holds the input:
    // the pause page waits under it, not drawn, until the input comes back.
    const t_env_world* world = m_env ? m_env->get_world() : nullptr;
    // Counts as handled and returns 0, unlike the missing device above. With no environment or
    // world the page is drawn.
    if (world && world->screen_active != 0) return 0;
    m_layout.draw_page();
    return 0;
  }

  // The priority is saved as an unsigned word; the strings after it.
  void DescribeFields(t_field_list& f) override {
    // Names are listed in index order, matching m_names and the link table; a new link has to be
    // added in all three places.
    f.links({&m_names[0], &m_names[1], &m_names[2], &m_names[3], &m_names[4], &m_names[5], &m_names[6], &m_names[7],
             &m_names[8], &m_names[9], &m_names[10], &m_names[11], &m_names[12], &m_names[13], &m_names[14],
             &m_names[15], &m_names[16], &m_names[17], &m_names[18]})
        .i32("priority", m_priority)
        .str("menu texture", m_menu_texture)
        .str("effect name", m_effect_name)
        .str("technique name", m_technique_name)
        .str("menu cache", m_menu_cache);
  }

  std::string m_names[19] = {
      "i_renderman:renderman",   "i_fastfont:fastfont",     "i_texman:texman",  "i_text:text",
      "i_camera:camera",         "i_window:window",         "i_effman:effman",  "i_resman:resman",
      "i_effprior:effprior",     "i_physprior:physprior",   "i_timer:timer",    "i_env:env",
      "i_audioman:audioman",     "i_encyceff:encyceff",     "i_program:render", "i_program:physic",
      "i_aiobserver:aiobserver", "i_generprior:generprior", "i_cursor:cursor",
  };
  i_renderman* m_renderman = nullptr;
  i_fastfont* m_font = nullptr;
  i_texman* m_texman = nullptr;
  h_object* m_text = nullptr;
  h_object* m_camera = nullptr;
  i_window* m_window = nullptr;
  i_effman* m_effman = nullptr;
  h_object* m_resman = nullptr;
  h_object* m_effprior = nullptr;
  h_object* m_physprior = nullptr;
  h_object* m_timer = nullptr;
  i_env* m_env = nullptr;
  i_audioman* m_audioman = nullptr;
  // A plain h_object suffices, since Stat only passes it on to hand_input.
  h_object* m_encyceff = nullptr;
  i_program* m_render_program = nullptr;
  i_program* m_physic_program = nullptr;
  i_aiobserver* m_observer = nullptr;
  i_generprior* m_generprior = nullptr;
  i_cursor* m_cursor = nullptr;

  int32_t m_priority = -5;                        // "Priority"
  std::string m_menu_texture = "ingamemenu";      // "Menu texture"
  std::string m_effect_name = "endmenu";          // "Effect name"
  std::string m_technique_name = "dx9_0";         // "Technique name"
  std::string m_menu_cache = DEFAULT_MENU_CACHE;  // "Menu cache"

  // Holds the current page, the hovered item, the cursor position and the pending click; this
  // class keeps no copies of them.
  t_menu_layout m_layout;
  i_keybinp* m_input = nullptr;  // while the menu holds the input
  int32_t m_device_ready = 0;
  uint32_t m_cursor_texture = 0;
  std::string m_render_group, m_second_render_group, m_window_group;
};

// The new object is returned as a raw pointer, so the caller takes charge of its lifetime.
h_object* CreateEndmenueff(t_create_ctx* ctx) { return new h_endmenueff(ctx); }

}  // namespace

REGISTER_CLASS("i_endmenueff", CreateEndmenueff);
