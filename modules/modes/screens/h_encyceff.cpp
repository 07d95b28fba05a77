// The statistics and encyclopedia screen: the object, its input, commands, info mode, page and
// panel (h_encyceff.h).
#include "h_encyceff.h"

#include <cmath>
#include <cstdlib>

#include "gfx.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "h_unit.h"
#include "i_audioman.h"
#include "i_camera.h"
#include "i_coldet.h"
#include "i_cursor.h"
#include "i_effman.h"
#include "i_endmenueff.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_generprior.h"
#include "i_intereff.h"
#include "i_keybinp.h"
#include "i_meshtech.h"
#include "i_objman.h"
#include "i_program.h"
#include "i_renderman.h"
#include "i_scrshoteff.h"
#include "i_statcamera.h"
#include "i_statistic.h"
#include "i_texman.h"
#include "i_text.h"
#include "i_window.h"
#include "start/h_startmode.h"
#include "t_field_list.h"
#include "t_msg.h"
#include "utils.h"

namespace {

// Runs the screen as a message-driven object: it takes over the input, ticks the camera and
// timers, and draws a page, a panel or the info message. An input message leads to capture or
// release, which set and undo the changes to the cursor, music, interface and world flags. While
// enabled with a ready device, a tick moves the camera, handles queued keys and counts down the
// info timers, and a frame checks the units before picking and drawing. Info mode, started by
// set_info, overrides the view and the keys until a key or its timer calls leave_info. The mode
// also selects the layout's page, so the two are set together.
constexpr float CAPTURE_DELAY = 0.5f;
constexpr float MESSAGE_TIME = 10.0f;
constexpr float PLAYER_VIEW_TIME = 7.0f;
constexpr float INFO_KEY_DELAY = 2.0f;
constexpr float INFO_DURATION = 250.0f;
constexpr float MESSAGE_FADE = 1.0f;  // the message's alpha falls over its last second
constexpr const char* RENDER_MAIN = "r_main";
constexpr uint32_t CLEAR_COLOR = 0xFF000000;
constexpr uint32_t BACK_COLOR = 0xB0404040, TOP_COLOR = 0xFF808080;

constexpr uint32_t KEY_SPACE = 0x20, KEY_ESCAPE = 0x1B, KEY_F12 = 0x7B;
// What the input owner is asked for.
constexpr int32_t REQUEST_EXIT = 1, REQUEST_DISMISS = 2;

// The info mode's messages by kind: text, colour and music.
struct t_info_kind {
  // text is a text number, color an index for the environment's get_color, and music a state for
  // the audio manager.
  uint32_t text, color, music;
};
// Indexed by the info record's kind. Readers of this table use entry 0 for a kind of 3 or more.
constexpr t_info_kind INFO_KINDS[3] = {{39001, 15, MUS_FAILED}, {39000, 14, MUS_WIN}, {39003, 16, MUS_FAILED}};
constexpr uint32_t INFO_AFTER_TEXT = 39002, INFO_AFTER_COLOR = 17;

// The base text of each unit class: L the name, L + 1 the kind, L + 10 .. L + 30 fields,
// L + 40 the description.
const std::pair<const char*, int32_t> UNIT_TEXTS[] = {
    {"i_t34", 1000},   {"i_t55", 1100},   {"i_ze9", 1200},    {"i_b11", 2100},   {"i_2a45m", 2200}, {"i_leo", 1400},
    {"i_shera", 1500}, {"i_su100", 1300}, {"i_mi8", 1900},    {"i_iveco", 2300}, {"i_brdm", 1600},  {"i_btm", 1800},
    {"i_benz", 2400},  {"i_def", 2000},   {"i_shturm", 2500}, {"i_mtlb", 1700},
};

}  // namespace

// Collects the text numbers this screen reads, so a label or class added to the tables is included
// without a change here.
std::vector<uint32_t> encyc_text_numbers() {
  std::vector<uint32_t> out = encyc_label_texts();
  out.push_back(ENCYC_UNKNOWN_LABEL);
  for (const t_info_kind& kind : INFO_KINDS) out.push_back(kind.text);
  out.push_back(INFO_AFTER_TEXT);
  for (const auto& entry : UNIT_TEXTS)
    for (uint32_t offset : {0u, 1u, 10u, 20u, 30u, 40u}) out.push_back(static_cast<uint32_t>(entry.second) + offset);
  return out;
}

// Keeps the colour and scales its alpha by the time left in the last second. At 0.5 a full alpha
// of 255 becomes 127, the fraction being cut off. The countdown must not be negative, as the
// result is converted to unsigned; draw_info_message calls this only while it is above zero.
uint32_t encyc_message_color(uint32_t color, float countdown) {
  if (countdown > MESSAGE_FADE) return color;
  const float alpha = static_cast<float>(color >> 24);
  const uint32_t faded = static_cast<uint32_t>((countdown / MESSAGE_FADE) * (alpha / 255.0f) * 255.0f);
  return (color & 0x00FFFFFFu) | (faded << 24);
}

h_encyceff::h_encyceff(t_create_ctx* ctx)
    : i_encyceff(ctx->objman, "i_encyceff:" + ctx->instance, OF_CACHED), m_names{"i_renderman:renderman",
                                                                                 "i_fastfont:fastfont",
                                                                                 "i_texman:texman",
                                                                                 "i_text:text",
                                                                                 "i_camera:camera",
                                                                                 "i_window:window",
                                                                                 "i_effman:effman",
                                                                                 "i_resman:resman",
                                                                                 "i_effprior:effprior",
                                                                                 "i_physprior:physprior",
                                                                                 "i_env:env",
                                                                                 "i_audioman:audioman",
                                                                                 "i_statistic:statistic",
                                                                                 "i_intereff:intereff",
                                                                                 "i_statcamera:statcamera",
                                                                                 "i_coldet:coldet",
                                                                                 "i_sighteff:sighteff",
                                                                                 "i_keybinp:keybinp",
                                                                                 "i_meshtech:meshtech",
                                                                                 "i_scrshoteff:scrshoteff",
                                                                                 "i_generprior:generprior",
                                                                                 "i_cursor:cursor",
                                                                                 "i_endmenueff:endmenueff",
                                                                                 "i_program:render"},
      m_layout(this, "stat.pd", {"menu_wait", "menu_statistic", "menu_encyc", "", ""}, false) {
  // Set before LoadFields, so that loaded values replace the defaults and not the other way round.
  set_defaults();
  LoadFields(ctx);
  // Set again because loading may have changed the mode after set_defaults chose the page.
  m_layout.page = m_mode;
  // The index into m_names ties a link to its default name in the initializer above, so both lists
  // must keep the same order. Members linked without LF_CRITICAL are tested for null where they
  // are used.
  const t_link links[] = {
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
      Link(m_names[10], &m_env, LF_CRITICAL),
      Link(m_names[11], &m_audioman),
      Link(m_names[12], &m_statistic),
      Link(m_names[13], &m_intereff),
      Link(m_names[14], &m_statcamera),
      Link(m_names[15], &m_coldet),
      Link(m_names[16], &m_sighteff),
      Link(m_names[17], &m_keybinp),
      Link(m_names[18], &m_meshtech, LF_CRITICAL),
      Link(m_names[19], &m_scrshoteff),
      Link(m_names[20], &m_generprior),
      Link(m_names[21], &m_cursor),
      Link(m_names[22], &m_endmenu, LF_CRITICAL),
      Link(m_names[23], &m_render_program, LF_CRITICAL),
  };
  AddLinks(links, std::size(links));
  static const t_handler_entry table[] = {
      {MSG_EDIT, Handler(&h_encyceff::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&h_encyceff::OnDefaults), 0},
      {MSG_LINK, Handler(&h_encyceff::OnLink), 0},
      {MSG_DEVICE_LOST, Handler(&h_encyceff::OnDeviceLost), 0},
      {MSG_DEVICE_RESET, Handler(&h_encyceff::OnDeviceReset), 0},
      {MSG_TICK, Handler(&h_encyceff::OnTick), 0},
      {MSG_FRAME, Handler(&h_encyceff::OnFrame), 0},
      {MSG_WINDOW, Handler(&h_encyceff::OnNothing), 0},
      {MSG_DISABLE, Handler(&h_encyceff::OnNothing), 0},
      {MSG_ENABLE, Handler(&h_encyceff::OnEnable), 0},
      {MSG_INPUT_ON, Handler(&h_encyceff::OnInputOn), 0},
      {MSG_INPUT_DATA, Handler(&h_encyceff::OnInputData), 0},
      {MSG_GET_PRIORITY, Handler(&h_encyceff::OnGetPriority), 0},
  };
  AddHandlers(table, std::size(table));

  // The wait page has no hovering.
  m_layout.hover_condition = [this] { return m_mode != ENCYC_WAIT; };
  // The layout asks before_keys first; a true result means that info mode has taken the key. The
  // callbacks hold this, which is sound because m_layout is a member of the same object.
  m_layout.before_keys = [this](const t_input_event& e) { return before_keys(e); };
  m_layout.other_key = [this](const t_input_event& e) { other_key(e); };
  m_layout.add_command("exit", [this](t_menu_item&) {
    Log("ui_exit()");
    if (!m_owner_input) return;
    // Goes back to the render group that capture switched away from; the flag is cleared so that a
    // second exit does not go back twice.
    if (m_program_switched) {
      m_render_program->back();
      m_program_switched = 0;
    }
    // Kept in a local because release clears m_owner_input, while the input object is still needed
    // for the second call below.
    auto* input = dynamic_cast<i_keybinp*>(m_owner_input);
    if (!input) return;
    input->return_input(REQUEST_EXIT);
    input->hand_input(m_endmenu);
  });
  m_layout.add_command("windows", [this](t_menu_item&) {
    Log("ui_windows()");
    if (!m_info_mode) m_window->post(WINDOW_MSG_CLOSE, 0, 0);
  });
  m_layout.add_command("menu", [this](t_menu_item&) {
    Log("ui_menu()");
    if (m_info_mode) return;
    static const std::string host = "bin\\core.exe", verb = "open";
    // The restart procedure: a host on the menu's cache (its start line logged as every world
    // switch logs it), then this world's window closes.
    const std::string line = StartLine(m_menu_cache);
    if (GetOwner()) {
      GetOwner()->Log(line, nullptr, 0);
      GetOwner()->Execute(host, 0, &line, nullptr, nullptr, &verb, 3);
    }
    Log("ui_windows()");
    m_window->post(WINDOW_MSG_CLOSE, 0, 0);
  });
  m_layout.add_command("next", [this](t_menu_item&) {
    Log("ui_next()");
    // In info mode the record decides which unit is shown, so stepping through the list is
    // ignored.
    if (!m_info_mode) next_unit();
  });
  m_layout.add_command("prev", [this](t_menu_item&) {
    Log("ui_prev()");
    if (!m_info_mode) prev_unit();
  });
  m_layout.add_command("info_obj", [this](t_menu_item&) {
    Log("ui_info_obj()");
    // Switches the panel that OnFrame draws in place of the hits.
    if (!m_info_mode) m_info_object = !m_info_object;
  });
  m_layout.add_command("hits", [this](t_menu_item&) {
    if (m_mode == ENCYC_STATISTIC) m_hits = !m_hits;
  });
  m_layout.add_command("hits_info", [this](t_menu_item&) {
    if (m_mode == ENCYC_STATISTIC) m_hit_labels = !m_hit_labels;
  });
  // Copied into a map so that draw_encyclopedia_text can find a base by the unit's interface name.
  for (const auto& [name, base] : UNIT_TEXTS) m_unit_texts[name] = base;
}

h_encyceff::~h_encyceff() {
  // OnDeviceLost sets the pointer to null after its own release, so the declaration is not
  // released twice.
  if (m_line_declaration) m_line_declaration->release();
}

// ---- interface ------------------------------------------------------------------------------

uint32_t h_encyceff::set_mode(uint32_t mode) {
  // A mode out of range changes nothing but still returns the present one, so such a call works as
  // a query.
  const uint32_t old = m_mode;
  if (mode < ENCYC_MODES) m_mode = mode;
  m_layout.page = m_mode;  // the hot keys are those of the mode's page
  return old;
}

// Starts info mode with a copy of the record; null is ignored. The screen need not hold the input
// yet: capture looks at m_info_mode later to choose the music and to leave the cursor hidden.
int32_t h_encyceff::set_info(const t_encyc_info* info) {
  if (!info) return 0;
  m_info_mode = 1;
  m_info = *info;
  // The name is kept beside the pointer, so that check_units can tell whether the object is still
  // the one in the world.
  const std::string* name = m_info.object && GetOwner() ? GetOwner()->NameOf(m_info.object) : nullptr;
  m_info_object_name = name ? *name : std::string();
  if (m_info.follow && !m_info.object) {
    check_units();
    select_player_unit();
  }
  // The timers start together: the player's unit is shown for 7 seconds, the message for 10, keys
  // are ignored for 2, and the mode ends by itself after 250.
  m_player_countdown = PLAYER_VIEW_TIME;
  m_message_countdown = MESSAGE_TIME;
  m_key_delay = INFO_KEY_DELAY;
  m_info_duration = INFO_DURATION;
  return 0;
}

// ---- messages -------------------------------------------------------------------------------

void h_encyceff::set_defaults() {
  // Also used by the defaults message, so the view and the mode are reset here along with the
  // editable settings.
  m_priority = -5;
  m_menu_texture = "ingamemenu";
  m_effect_name = "statmenu";
  m_technique_name = "dx9_0";
  m_menu_cache = "cache\\menu.ca";
  m_layout.hovered = nullptr;
  m_enable = 0;
  m_mode = ENCYC_STATISTIC;
  m_layout.page = m_mode;
  // Makes the next update_camera place the camera directly instead of springing to it.
  m_camera_ready = 0;
  m_orbit = 0.0f;
  m_height = 10.0f;
  m_distance = 10.0f;
  m_camera_matrix = t_matrix();
  m_distance_speed = m_orbit_speed = m_height_speed = 0.0f;
  m_angles = t_vec3();
}

int32_t h_encyceff::OnDefaults(t_msg*) {
  set_defaults();
  return 0;
}

int32_t h_encyceff::OnEdit(t_msg* msg) {
  t_prop_item items[] = {
      {PT_INT, &m_priority, "Priority"},
      {PT_STRING, &m_menu_texture, "Menu texture"},
      {PT_STRING, &m_effect_name, "Effect name"},
      {PT_STRING, &m_technique_name, "Technique name"},
      {PT_STRING, &m_menu_cache, "Menu cache"},
      {PT_BOOL32, &m_enable, "Enable"},
      {PT_ENUM, &m_mode, "Mode, wait, statistic, encyc"},
  };
  return EditProperties(this, msg, items, std::size(items));
}

int32_t h_encyceff::OnGetPriority(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  // The signed priority travels as its bit pattern: the default of -5 is stored as 0xFFFFFFFB.
  data->word[0] = static_cast<uint32_t>(m_priority);
  return 0;
}

// The link names are listed in the order of m_names. The mode is loaded as a plain number, with no
// range check here; OnFrame tests it before drawing a page.
void h_encyceff::DescribeFields(t_field_list& f) {
  f.links({&m_names[0],  &m_names[1],  &m_names[2],  &m_names[3],  &m_names[4],  &m_names[5],
           &m_names[6],  &m_names[7],  &m_names[8],  &m_names[9],  &m_names[10], &m_names[11],
           &m_names[12], &m_names[13], &m_names[14], &m_names[15], &m_names[16], &m_names[17],
           &m_names[18], &m_names[19], &m_names[20], &m_names[21], &m_names[22], &m_names[23]})
      .i32("priority", m_priority)
      .str("menu texture", m_menu_texture)
      .str("effect name", m_effect_name)
      .str("technique name", m_technique_name)
      .str("menu cache", m_menu_cache)
      .u32("enable", m_enable)
      .u32("mode", m_mode);
}

int32_t h_encyceff::OnLink(t_msg*) {
  // Services are handed over before the layout is given its texture name, groups and file.
  m_layout.set_services(t_menu_services{m_renderman, m_effman, m_texman, m_font, m_audioman, m_window});
  m_layout.set_menu_texture(m_menu_texture);
  m_layout.join_groups(m_render_group, m_second_render_group, m_window_group, false);
  if (m_generprior) {
    const std::string& name = GetName();
    m_generprior->add(&name, 0);
  }
  // The group nothing names: the screen joins it as the system does.
  if (GetOwner()) GetOwner()->AddToGroup(this, m_empty_group.c_str());
  // Must come before the search below, which reads the file the layout has loaded.
  m_layout.load(m_env->get_params()->data_folder);
  // The "stat" block: the classes whose units the lists show.
  h_pdfile& file = m_layout.file();
  t_pd_handle screen, stat;
  // The inner block is searched for within this screen's own block. If either is absent, m_classes
  // gains no names and the unit list stays empty.
  if (file.FindBlock(GetName(), nullptr, &screen) && file.FindBlock("stat", &*screen, &stat)) {
    std::vector<std::string> statements;
    file.ReadStatements(&*stat, &statements);
    for (std::string& s : statements) {
      // A statement is one class name. Blank ones are skipped and repeated ones fall together in
      // the set.
      std::string name = s;
      Trim(name, " \t");
      if (!name.empty()) m_classes.insert(name);
    }
  }
  return 0;
}

int32_t h_encyceff::OnDeviceLost(t_msg*) {
  // Stops ticks and frames until OnDeviceReset has made the device's objects again.
  m_device_ready = 0;
  m_layout.release_geometry();
  if (m_line_declaration) m_line_declaration->release();
  m_line_declaration = nullptr;
  return 0;
}

int32_t h_encyceff::OnDeviceReset(t_msg*) {
  m_device_ready = 1;
  plat::t_device* device = m_renderman->add_group(nullptr, nullptr);
  m_layout.create_geometry(device);
  // Created only when there is none, so a second reset without a loss in between does not leak the
  // first one.
  if (device && !m_line_declaration) {
    // A vertex is 24 bytes: the position takes 0 to 11, the colour 12 to 15 and the texture
    // coordinates 16 to 23. Vertices drawn with this declaration must have that layout.
    const plat::t_vertex_element elements[] = {
        {0, 0, plat::DECLTYPE_FLOAT3, 0, plat::DECLUSAGE_POSITION, 0},
        {0, 12, plat::DECLTYPE_COLOR, 0, plat::DECLUSAGE_COLOR, 0},
        {0, 16, plat::DECLTYPE_FLOAT2, 0, plat::DECLUSAGE_TEXCOORD, 0},
        plat::VERTEX_ELEMENT_END,
    };
    if (device->create_vertex_declaration(elements, &m_line_declaration) != plat::GFX_OK) m_line_declaration = nullptr;
  }
  return 0;
}

int32_t h_encyceff::OnEnable(t_msg*) {
  float w = 0.0f, h = 0.0f;
  // Keeps the former aspect when the target has no size, which also avoids a division by zero.
  if (target(&w, &h) && h > 0.0f) m_aspect = w / h;
  // The effect must be looked up first, because the "hits" technique is then fetched from it.
  m_layout.lookup_effect(m_effect_name, m_technique_name);
  m_hits_technique = m_effman->get_handle(m_layout.effect(), EFFECT_TECHNIQUE, "hits", 0, 0);
  m_layout.load_atlas();
  return 0;
}

bool h_encyceff::target(float* width, float* height) const { return m_layout.target_size(width, height); }

// ---- input ----------------------------------------------------------------------------------

void h_encyceff::view_per_mode() {
  // Sets the starting view of the mode; the wait mode shares the statistics' values. The speeds
  // are left alone, so a held key goes on moving the view.
  m_orbit = 0.0f;
  if (m_mode == ENCYC_ENCYCLOPEDIA) {
    m_distance = 7.0f;
    m_height = 2.3f;
  } else {
    m_distance = 20.0f;
    m_height = 5.0f;
  }
}

int32_t h_encyceff::OnInputOn(t_msg* msg) {
  auto* on = AsRecord<t_msg_input_on>(msg);
  if (!on) return 1;
  // The view is reset on gaining and on losing the input, so a speed left by a key whose release
  // was not seen does not carry over.
  view_per_mode();
  m_distance_speed = m_orbit_speed = m_height_speed = 0.0f;
  m_camera_ready = 0;
  m_layout.hovered = nullptr;
  if (on->flag)
    capture(on->object);
  else
    release();
  return 0;
}

// Takes the screen over for the given input owner. What is switched here is undone by release,
// apart from the render group, which the exit command puts back.
void h_encyceff::capture(h_object* owner) {
  t_env_world* world = m_env->get_world();
  m_owner_input = owner;
  m_layout.cursor_x = m_layout.cursor_y = 0.0f;
  if (world) world->screen_active = 1;
  m_enable = 1;
  m_layout.click = 0;
  auto* input = dynamic_cast<i_keybinp*>(owner);
  if (input) input->set_cursor_mode(INPUT_CURSOR_POSITION);

  std::string group;
  m_render_program->get_group(&group);
  // Remembers whether the group was changed, so that the exit command goes back only when there is
  // something to go back to.
  if (group != RENDER_MAIN) {
    m_program_switched = 1;
    const std::string main = RENDER_MAIN;
    m_render_program->set_group(&main, 0);
  } else {
    m_program_switched = 0;
  }

  // Loaded once and kept; zero means not loaded, so a failed load is tried again at the next
  // capture.
  if (m_cursor_textures[0] == 0) {
    m_cursor_textures[0] = static_cast<uint32_t>(m_texman->load_texture("cursor_0", 0, 1));
    m_cursor_textures[1] = static_cast<uint32_t>(m_texman->load_texture("cursor_1", 0, 1));
  }
  if (m_cursor && m_cursor_textures[0] != 0) {
    m_cursor->select(-1);
    m_cursor->show(1);
    t_cursor_state state{0.0f, 0.0f, 1.0f, 1.0f};
    // The state is read first so that setting the position to zero keeps the cursor's other
    // values.
    m_cursor->get_state(&state);
    m_cursor->load(static_cast<int32_t>(m_cursor_textures[0]), 1.0f);
    state.x = state.y = 0.0f;
    m_cursor->set_state(&state);
    // Info mode runs without a cursor; leave_info shows it when the mode ends.
    if (!m_info_mode && !m_cursor_shown) {
      m_cursor->Message(MSG_ENABLE, nullptr);
      m_cursor_shown = 1;
    }
  }
  if (m_audioman) {
    const uint32_t kind = m_info.kind < 3 ? m_info.kind : 0;
    m_audioman->set_music_state(m_info_mode ? INFO_KINDS[kind].music : MUS_MISSION, 0);
  }
  if (m_intereff) {
    // Both values are saved for release. Until then the state is kept and the second value is held
    // at zero.
    m_intereff_state = m_intereff->get_state(&m_intereff_aux);
    m_intereff->set_state(m_intereff_state, 0);
  }
  t_menu_layout::centre_cursor();
  // The switch of cameras is left to OnFrame, which makes it once after drawing the first page or
  // message.
  m_cameras_pending = 1;
  m_layout.input_delay = CAPTURE_DELAY;
  // The list must be built before the player's unit can be found in it.
  build_unit_list();
  select_player_unit();
  m_renderman->set_color(0, CLEAR_COLOR);
}

void h_encyceff::release() {
  // Hides the cursor only if this screen showed it, so an info screen closed early sends no
  // unmatched message.
  if (m_cursor_shown) {
    if (m_cursor) m_cursor->Message(MSG_DISABLE, nullptr);
    m_cursor_shown = 0;
  }
  m_layout.clear_input();
  if (t_env_world* world = m_env->get_world()) world->screen_active = 0;
  m_enable = 0;
  m_owner_input = nullptr;
  m_layout.click = 0;
  // Cancels a switch that no frame has carried out yet; otherwise a later frame would turn the
  // static camera on again.
  m_cameras_pending = 0;
  // Puts back the pair saved by capture.
  if (m_intereff) m_intereff->set_state(m_intereff_state, m_intereff_aux);
  if (m_mode != ENCYC_WAIT && m_audioman) m_audioman->set_music_state(MUS_MISSION, 0);
  // Reverses what OnFrame did for m_cameras_pending.
  if (m_statcamera) m_statcamera->Message(MSG_DISABLE, nullptr);
  if (m_sighteff) m_sighteff->Message(MSG_ENABLE, nullptr);
  m_renderman->set_color(0, CLEAR_COLOR);
}

int32_t h_encyceff::OnInputData(t_msg* msg) {
  // Input that arrives while nobody has handed over control is dropped, so it is not replayed at
  // the next capture.
  if (m_owner_input) m_layout.queue_input(msg);
  return 0;
}

void h_encyceff::screenshot() {
  if (m_scrshoteff) m_scrshoteff->take(0);
}

// The info mode's keys; outside it, nothing is taken here.
bool h_encyceff::before_keys(const t_input_event& e) {
  // False lets the layout go on with the key. In info mode each path below returns true, so the
  // page's hot keys do not work there.
  if (!m_info_mode) return false;
  // Keys are swallowed for the first two seconds, so one still held from play does not dismiss the
  // message at once.
  if (m_key_delay > 0.0f) return true;
  const bool released = HasFlags(e.flags, IE_RELEASED);
  if (e.code == KEY_SPACE) {
    // Space also tells the input owner that the message was dismissed, while Escape only ends info
    // mode and stays on the screen.
    if (auto* input = dynamic_cast<i_keybinp*>(m_owner_input)) input->return_input(REQUEST_DISMISS);
    leave_info();
  } else if (e.code == KEY_ESCAPE) {
    leave_info();
  } else if (e.code == KEY_F12 && released) {
    screenshot();
  }
  return true;
}

void h_encyceff::other_key(const t_input_event& e) {
  if (e.code == IE_CODE_BUTTON_RIGHT) {
    // Taken on the press. The test for -1 matters because the cast would turn it into a huge
    // index.
    if (!HasFlags(e.flags, IE_RELEASED) && m_hovered != -1) m_current = static_cast<uint32_t>(m_hovered);
    return;
  }
  handle_view_key(e);
}

void h_encyceff::leave_info() {
  // Lets the key handler and the timer both call this without undoing the mode twice.
  if (!m_info_mode) return;
  m_key_delay = 0.0f;
  // Only the goal is moved: m_camera_ready stays set, so the camera glides from the info view to
  // the mode's own.
  view_per_mode();
  m_info_duration = 0.0f;
  m_info_mode = 0;
  if (m_audioman) m_audioman->set_music_state(MUS_MISSION, 0);
  // Makes up for the cursor that capture left hidden in info mode; the flag makes release hide it
  // later.
  if (!m_cursor_shown) {
    if (m_cursor) m_cursor->Message(MSG_ENABLE, nullptr);
    m_cursor_shown = 1;
  }
}

// ---- tick and frame -------------------------------------------------------------------------

int32_t h_encyceff::OnTick(t_msg* msg) {
  // Nothing moves before capture has enabled the screen or while the device is lost.
  if (!m_enable || !m_device_ready) return 1;
  t_msg_data* data = AsData(msg, 1);
  const float dt = data ? data->GetFloat(0) : 0.0f;
  float left = dt;
  // A long tick is cut into fixed steps, because the springs grow unsteady with large ones. A tick
  // of two and a half steps runs two full steps and then a half one.
  while (left > ENCYC_CAMERA_STEP) {
    update_camera(ENCYC_CAMERA_STEP);
    left -= ENCYC_CAMERA_STEP;
  }
  // Also runs with a remainder of zero, so the static camera gets a fresh matrix on each tick.
  update_camera(left);
  if (m_layout.input_delay > 0.0f) m_layout.input_delay -= dt;
  m_layout.process_input();
  // Tested after process_input, since a command such as exit can give the input back during that
  // call.
  if (m_owner_input) {
    t_msg_data tick = t_msg_data::Float(dt, this);
    m_owner_input->Message(MSG_TICK, &tick);
  }
  if (m_info_mode) {
    if (m_message_countdown > 0.0f) m_message_countdown -= dt;
    if (m_player_countdown > 0.0f) m_player_countdown -= dt;
    // Once the time has run out, the next tick ends info mode by the same path as the keys.
    if (m_info_duration > 0.0f)
      m_info_duration -= dt;
    else
      leave_info();
    if (m_key_delay > 0.0f) m_key_delay -= dt;
  }
  return 0;
}

int32_t h_encyceff::OnFrame(t_msg*) {
  // Stands before the test of m_enable, because it is the handover of input that leads to capture
  // and so to m_enable being set.
  if (m_mode == ENCYC_ENCYCLOPEDIA && m_keybinp && m_release_pending) {
    m_keybinp->hand_input(this);
    m_release_pending = 0;
  }
  if (!m_device_ready || !m_enable) return 1;
  // Comes before picking and drawing, which use the stored unit pointers and indexes.
  check_units();
  pick_unit();
  if (!m_units.empty()) {
    // The panel takes the place of the hits. While info mode is on, draw_panel returns at once and
    // the hits are skipped too.
    if (m_info_object)
      draw_panel();
    else if (m_mode == ENCYC_STATISTIC && !m_info_mode)
      draw_hits();
  }
  if (m_mode < ENCYC_MODES) {
    if (m_info_mode) {
      draw_info_message();
    } else {
      m_layout.page = m_mode;
      m_layout.draw_page();
    }
    // Done after the first page or message has been drawn, and once only for each capture.
    if (m_cameras_pending) {
      if (m_statcamera) m_statcamera->Message(MSG_ENABLE, nullptr);
      if (m_sighteff) m_sighteff->Message(MSG_DISABLE, nullptr);
      m_cameras_pending = 0;
    }
  }
  // Drawn after the page, so the label lies over it.
  draw_hover_label();
  if (m_mode == ENCYC_ENCYCLOPEDIA)
    if (t_env_world* world = m_env->get_world()) world->view_flag = 1;
  return 0;
}

void h_encyceff::draw_info_message() {
  if (!m_font || m_font->begin() != 0) return;
  float w = 0.0f, h = 0.0f;
  target(&w, &h);
  const int32_t half_w = static_cast<int32_t>(w) / 2;
  std::string text;
  int32_t rect[4] = {0, 0, 0, 0};
  // The large message comes first, fading in its last second; then a smaller line stands at the
  // bottom until info mode ends.
  if (m_message_countdown > 0.0f) {
    const t_info_kind& kind = INFO_KINDS[m_info.kind < 3 ? m_info.kind : 0];
    text = m_text->get(kind.text);
    const uint32_t color = encyc_message_color(m_env->get_color(kind.color), m_message_countdown);
    const float scale[3] = {2.0f, 2.0f, 1.0f};
    m_font->measure(rect, &text, scale, 0, 0);
    m_font->set_color(color);
    // Centred across the target, with the middle of the text a quarter of the way down. On a width
    // of 1000 a text 200 wide starts at 500 - 100 = 400.
    const int32_t x = half_w - std::abs(rect[2] - rect[0]) / 2;
    const int32_t y = static_cast<int32_t>(h) / 4 - std::abs(rect[3] - rect[1]) / 2;
    m_font->draw_text(x, y, &text, scale, 1, 0, 0);
  } else {
    text = m_text->get(INFO_AFTER_TEXT);
    const float scale[3] = {1.5f, 1.5f, 1.0f};
    m_font->measure(rect, &text, scale, 0, 0);
    m_font->set_color(m_env->get_color(INFO_AFTER_COLOR));
    const int32_t x = half_w - std::abs(rect[2] - rect[0]) / 2;
    // Leaves one line's height free below the text: at a height of 800 and a text 30 high it
    // starts at 740.
    const int32_t y = static_cast<int32_t>(h) - 2 * std::abs(rect[3] - rect[1]);
    m_font->draw_text(x, y, &text, scale, 1, 0, 0);
  }
  m_font->end();
}

// ---- panel ----------------------------------------------------------------------------------

void h_encyceff::draw_screen_quad(uint32_t* texture, const std::string& name, uint32_t color) {
  float w = 0.0f, h = 0.0f;
  // If begin_quads fails there is nothing to end; after it succeeds, both ways out call end_quads.
  if (!target(&w, &h) || !m_layout.begin_quads(w, h)) return;
  // A texture that cannot be loaded draws nothing (not the texture bound before it).
  if (m_layout.bind_texture(texture, &name) == 0) {
    m_layout.end_quads();
    return;
  }
  t_matrix world, at;
  matrix_scaling(&world, w, h, 1.0f);
  matrix_translation(&at, 0.0f, 0.0f, 1.001f);
  // Scaled first and then moved, so the depth offset is not scaled. The unit square drawn below
  // thus covers the whole target.
  world = world * at;
  m_layout.draw_quad(0.0f, 0.0f, 1.0f, 1.0f, &world, color);
  m_layout.end_quads();
}

void h_encyceff::draw_panel() {
  // The info message has the screen to itself.
  if (m_info_mode) return;
  static const std::string back = "stat_back", top = "stat_top";
  // The order makes the layers: the back, then the text, then the top picture over both. In the
  // wait mode only the two pictures are drawn.
  draw_screen_quad(&m_back_texture, back, BACK_COLOR);
  if (m_mode == ENCYC_STATISTIC)
    draw_statistics();
  else if (m_mode == ENCYC_ENCYCLOPEDIA)
    draw_encyclopedia_text();
  draw_screen_quad(&m_top_texture, top, TOP_COLOR);
}

namespace {

h_object* CreateEncyceff(t_create_ctx* ctx) { return new h_encyceff(ctx); }

}  // namespace

REGISTER_CLASS("i_encyceff", CreateEncyceff);
