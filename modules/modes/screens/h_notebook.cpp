// The notebook "i_notebook": the full-screen menu of the world between the main menu and a career
// mission. It draws the page of notebook.pd and, over it, one of three views of the player's
// career (the current mission's briefing, the statistics, the rating) while it holds the input,
// pages through the missions, and ends its world by starting the level or the menu in a new host
// and closing the game window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_audioman.h"
#include "i_career.h"
#include "i_cursor.h"
#include "i_effman.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_keybinp.h"
#include "i_objman.h"
#include "i_program.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_text.h"
#include "i_window.h"
#include "start/h_startmode.h"
#include "t_field_list.h"
#include "t_menu_layout.h"
#include "t_menu_records.h"
#include "ui_window.h"
#include "utils.h"

namespace {

// m_layout counts this down through input_delay, which Capture sets again each time the input
// arrives.
constexpr float CAPTURE_DELAY = 0.5f;        // seconds keys and presses are dropped after the capture
constexpr int32_t LOADING_TEXT = 6805;       // the renderer's loading text while the notebook sets up
constexpr uint32_t VIEW_COLOR = 0xFF38284C;  // ink of the views
constexpr size_t RATING_LINES = 16;          // places the rating view shows
constexpr unsigned RATING_NAME_CHARS = 32;   // a longer name is shortened in its middle
constexpr const char* DEFAULT_MENU_CACHE = "cache\\menu.ca";
constexpr const char* DEFAULT_LEVEL_CACHE = "cache\\level01.ca";

// Keys that empty the clipboard (Alt, Print, Print Screen), so a screenshot of the notebook
// cannot be pasted elsewhere.
constexpr uint32_t CLIPBOARD_KEYS[] = {0x12, 0x2A, 0x2C};

enum : uint32_t { VIEW_BRIEFING = 0, VIEW_STATISTICS = 1, VIEW_RATING = 2 };

// Texts of the views.
enum : uint32_t {
  TEXT_STAT_HEADING = 20511,
  TEXT_STAT_LEFT = 20532,
  TEXT_STAT_RIGHT = 20531,
  TEXT_RANK_FIRST = 20527,  // the lowest rank's name; the next two follow it
  TEXT_RATING_HEADING = 41012,
};

// A rectangle in fractions of the target.
struct t_frac_rect {
  // Edges run from 0 at the left or top of the target to 1 at the right or bottom. Right and
  // bottom are edges, not sizes; Rect turns all four into pixels.
  float left, top, right, bottom;
};
// BRIEF_TEXT holds the mission text, and also the label column of the statistics and the rating.
// CAREER_VALUES shares its top, right and bottom, so right-aligned values end at the same edge and
// their rows start level with the labels.
constexpr t_frac_rect BRIEF_TEXT{0.1f, 0.2f, 0.47f, 0.82f};
constexpr t_frac_rect CAREER_VALUES{0.3f, 0.2f, 0.47f, 0.82f};
// The two STAT pairs split the other half of the page. Each value rectangle lies inside its label
// rectangle and shares its right edge, 0.713 or 0.9, so a long label can run under the number.
constexpr t_frac_rect STAT_LEFT_LABELS{0.53f, 0.2f, 0.713f, 0.82f};
constexpr t_frac_rect STAT_LEFT_VALUES{0.63f, 0.2f, 0.713f, 0.82f};
constexpr t_frac_rect STAT_RIGHT_LABELS{0.717f, 0.2f, 0.9f, 0.82f};
constexpr t_frac_rect STAT_RIGHT_VALUES{0.815f, 0.2f, 0.9f, 0.82f};

// One line of the career table of the statistics view: a label text (0 for none) and the value.
enum t_career_value : uint32_t { CV_EMPTY, CV_WORD, CV_RANK, CV_PERCENT, CV_RATIO };
// The member word is read for CV_WORD alone; the other kinds leave it 0. CV_EMPTY with a label
// gives a heading, and without one a blank row.
struct t_career_line {
  uint32_t label;
  t_career_value value;
  uint32_t word;
};
// Table order is screen order. Each entry adds one row to both the label and the value column,
// blank or not, which keeps every value beside its label. Word numbers index t_career_record::word
// and are not checked against its size.
constexpr t_career_line CAREER_LINES[] = {
    {41003, CV_WORD, 19}, {41002, CV_WORD, 18},   {41001, CV_WORD, 17}, {41000, CV_WORD, 16}, {41011, CV_WORD, 22},
    {41009, CV_WORD, 33}, {0, CV_EMPTY, 0},       {41010, CV_RANK, 0},  {20508, CV_WORD, 23}, {20509, CV_WORD, 24},
    {0, CV_EMPTY, 0},     {20510, CV_EMPTY, 0},   {20503, CV_WORD, 26}, {20504, CV_WORD, 25}, {0, CV_EMPTY, 0},
    {20501, CV_EMPTY, 0}, {20503, CV_WORD, 28},   {20504, CV_WORD, 27}, {0, CV_EMPTY, 0},     {20600, CV_WORD, 29},
    {0, CV_EMPTY, 0},     {20512, CV_PERCENT, 0}, {20522, CV_RATIO, 0},
};
// Words of the career record the hit lines are computed from.
enum : uint32_t { WORD_HITS = 23, WORD_NEAR_HITS = 24, WORD_KILLS = 25 };

// Reads the bits of a word as a float. A cast would convert the number instead: a word of
// 0x3F800000 gives 1.0 here, but 1065353216.0 through a cast. The caller must pass an index inside
// the record.
float WordFloat(const t_career_record& r, uint32_t word) {
  float value = 0.0f;
  std::memcpy(&value, &r.word[word], sizeof value);
  return value;
}

// Two flags gate the work: m_device_ready, set by MSG_DEVICE_RESET, and m_active, set by Capture.
// The first MSG_FRAME asks for the input, MSG_INPUT_ON answers through Capture, and frames after
// that run SetUp once and draw. Losing the input through Release clears m_active and queues SetUp
// again, while losing the device drops just the geometry.
class h_notebook final : public h_object {
 public:
  explicit h_notebook(t_create_ctx* ctx)
      : h_object(ctx->objman, "i_notebook:" + ctx->instance, OF_CACHED),
        m_layout(this, "notebook.pd", {"menu_notebook", "", "", "", ""}, false) {
    // Runs before the link table is built, since the links are made from m_names and those names
    // are among the described fields.
    LoadFields(ctx);
    // Links marked LF_CRITICAL are dereferenced without a null test throughout the class, while
    // m_audioman and m_keybinp are tested before each use. Taking the flag off a link means adding
    // tests wherever it is used.
    t_link links[] = {
        Link(m_names[0], &m_renderman, LF_CRITICAL),
        Link(m_names[1], &m_font),
        Link(m_names[2], &m_texman, LF_CRITICAL),
        Link(m_names[3], &m_text, LF_CRITICAL),
        Link(m_names[4], &m_window, LF_CRITICAL),
        Link(m_names[5], &m_effman, LF_CRITICAL),
        Link(m_names[6], &m_resman, LF_CRITICAL),
        Link(m_names[7], &m_audioman),
        Link(m_names[8], &m_keybinp),
        Link(m_names[9], &m_env, LF_CRITICAL),
        Link(m_names[10], &m_render_program, LF_CRITICAL),
        Link(m_names[11], &m_physic_program, LF_CRITICAL),
        Link(m_names[12], &m_cursor),
        Link(m_names[13], &m_career, LF_CRITICAL),
        Link(m_names[14], &m_view_font, LF_CRITICAL),
    };
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_notebook::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_notebook::OnDefaults), 0},
        {MSG_LINK, Handler(&h_notebook::OnLink), 0},
        {MSG_DEVICE_LOST, Handler(&h_notebook::OnDeviceLost), 0},
        {MSG_DEVICE_RESET, Handler(&h_notebook::OnDeviceReset), 0},
        {MSG_TICK, Handler(&h_notebook::OnTick), 0},
        {MSG_FRAME, Handler(&h_notebook::OnFrame), 0},
        {MSG_INPUT_ON, Handler(&h_notebook::OnInputOn), 0},
        {MSG_INPUT_DATA, Handler(&h_notebook::OnInputData), 0},
        {MSG_GET_EDIT, Handler(&h_notebook::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_notebook::OnSetEdit), 0},
    };
    AddHandlers(table, std::size(table));
    // The hooks and commands set from here on capture this. m_layout is a member, so they cannot
    // outlive the notebook, but the object must stay at its address.
    m_layout.use_coloured_quad();
    m_layout.draw_over_pictures = [this] {
      if (m_view == VIEW_BRIEFING) DrawPicture();
    };
    // The clipboard keys go on to the hot keys as any other.
    m_layout.before_keys = [this](const t_input_event& e) {
      if (std::find(std::begin(CLIPBOARD_KEYS), std::end(CLIPBOARD_KEYS), e.code) != std::end(CLIPBOARD_KEYS))
        EmptyClipboard();
      return false;
    };
    // Gives the input back without calling set_current, so pages turned since the capture are not
    // stored and the next Capture reads the index from the career again.
    m_layout.add_command("exit", [this](t_menu_item&) {
      Log("ui_exit()");
      if (m_input) m_input->return_input(1);
    });
    m_layout.add_command("windows", [this](t_menu_item&) { Windows(); });
    // The host is launched before Windows posts the close message, so the new process is requested
    // while this world is still running.
    m_layout.add_command("menu", [this](t_menu_item&) {
      Log("ui_menu()");
      m_career->set_current(m_index);
      StartHost(m_menu_cache);
      Windows();
    });
    // From another view the button just returns to the briefing and the mission stays put.
    // Comparing m_index + 1 with the count also copes with no missions: with 5 missions index 4
    // stays, as 5 < 5 fails, and with none index 0 stays, as 1 < 0 fails.
    m_layout.add_command("next", [this](t_menu_item&) {
      Log("ui_next()");
      if (m_view != VIEW_BRIEFING) {
        m_view = VIEW_BRIEFING;
        return;
      }
      t_career_record record;
      m_career->get_record(&record);
      if (m_index + 1 < record.word[CAREER_WORD_MISSIONS]) ++m_index;
    });
    m_layout.add_command("prev", [this](t_menu_item&) {
      Log("ui_prev()");
      if (m_view != VIEW_BRIEFING) {
        m_view = VIEW_BRIEFING;
        return;
      }
      t_career_record record;
      m_career->get_record(&record);
      // The index is unsigned: stepping below 0 would wrap to 4294967295, so the first mission is
      // where paging back stops.
      if (m_index > 0) --m_index;
    });
    m_layout.add_command("start", [this](t_menu_item&) {
      Log("ui_start()");
      // In any mode but 1 the button does nothing beyond the log line: no mission is stored, no
      // host starts and the window stays open.
      if (m_mode != 1) return;
      m_career->set_current(m_index);
      StartHost(m_level_cache);
      m_window->post(WINDOW_MSG_CLOSE, 0, 0);
    });
    // A second press returns to the briefing. Pressed in the rating view, it goes straight to the
    // statistics.
    m_layout.add_command("statistic", [this](t_menu_item&) {
      Log("ui_stat()");
      m_view = m_view == VIEW_STATISTICS ? VIEW_BRIEFING : VIEW_STATISTICS;
    });
    m_layout.add_command("rating", [this](t_menu_item&) {
      Log("ui_rating()");
      m_view = m_view == VIEW_RATING ? VIEW_BRIEFING : VIEW_RATING;
    });
  }

 private:
  // ---- commands ----
  void Windows() {
    Log("ui_windows()");
    m_career->set_current(m_index);
    m_window->post(WINDOW_MSG_CLOSE, 0, 0);
  }

  // Builds the new host's start line from the given cache, the one thing that separates starting
  // the menu from starting the level. Without an owner nothing is launched, yet the callers still
  // close the window.
  void StartHost(const std::string& cache) {
    static const std::string host = "bin\\core.exe", verb = "open";
    const std::string line = StartLine(cache);
    if (m_owner) m_owner->Execute(host, 0, &line, nullptr, nullptr, &verb, 3);
  }

  // The window's add_group, called with null arguments, supplies the handle that opens the
  // clipboard. Another program may hold the clipboard, in which case this key press leaves it as
  // it is. After a successful open the close must follow, or other programs stay locked out.
  void EmptyClipboard() {
    Log("print screen");
    if (!plat::open_clipboard(m_window->add_group(nullptr, nullptr))) return;
    plat::empty_clipboard();
    plat::close_clipboard();
  }

  // ---- messages ----
  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {
        {PT_STRING, &m_texture_name, "Notebook texture"}, {PT_STRING, &m_effect_name, "Effect name"},
        {PT_STRING, &m_technique_name, "Technique name"}, {PT_STRING, &m_menu_cache, "Menu cache"},
        {PT_STRING, &m_level_cache, "Level cache"},       {PT_HEX, &m_mode, "Notebook mode"},
    };
    return EditProperties(this, msg, items, std::size(items));
  }

  // Repeats the initial values of the settings and drops m_active, so nothing is drawn until the
  // next Capture. Mode 0 also disables "start".
  int32_t OnDefaults(t_msg*) {
    m_texture_name = "ingamemenu";
    m_effect_name = "notebook";
    m_technique_name = "dx9_0";
    m_menu_cache = DEFAULT_MENU_CACHE;
    m_level_cache = DEFAULT_LEVEL_CACHE;
    m_mode = 0;
    m_active = false;
    return 0;
  }

  int32_t OnGetEdit(t_msg* msg) {
    if (!msg || msg->size != sizeof(t_msg_notebook)) return 1;
    auto* r = static_cast<t_msg_notebook*>(msg);
    r->notebook_texture = m_texture_name;
    r->effect_name = m_effect_name;
    r->technique_name = m_technique_name;
    r->notebook_mode = m_mode;
    r->menu_cache = m_menu_cache;
    r->level_cache = m_level_cache;
    return 0;
  }

  // The size is the one check that the message really is a t_msg_notebook, so it must come before
  // the cast. The texture, effect and technique names are used in SetUp, so new ones show after
  // the input has been lost and regained; the caches and the mode are read each time they are
  // needed.
  int32_t OnSetEdit(t_msg* msg) {
    if (!msg || msg->size != sizeof(t_msg_notebook)) return 1;
    const auto* r = static_cast<const t_msg_notebook*>(msg);
    m_texture_name = r->notebook_texture;
    m_effect_name = r->effect_name;
    m_technique_name = r->technique_name;
    m_mode = r->notebook_mode;
    m_menu_cache = r->menu_cache;
    m_level_cache = r->level_cache;
    return 0;
  }

  // Uses the linked objects directly, so it relies on the critical links being filled in by the
  // time MSG_LINK arrives.
  int32_t OnLink(t_msg*) {
    m_layout.set_services(t_menu_services{m_renderman, m_effman, m_texman, m_font, m_audioman, m_window});
    m_renderman->add_group(&m_groups[0], nullptr);
    if (m_owner) {
      m_owner->AddToGroup(this, m_groups[0].c_str());
      m_owner->AddToOwnerGroup(this, m_renderman);
    }
    m_physic_program->Message(MSG_ENABLE, nullptr);
    m_render_program->Message(MSG_ENABLE, nullptr);
    m_layout.load(m_env->get_params()->data_folder);
    return 0;
  }

  int32_t OnDeviceLost(t_msg*) {
    m_device_ready = false;
    m_layout.release_geometry();
    Log("reninv");
    return 0;
  }

  // m_device_ready starts false and is set nowhere else, so neither ticks nor drawing begin before
  // the first reset message. The renderer's add_group with null arguments returns the device the
  // geometry is created on.
  int32_t OnDeviceReset(t_msg*) {
    m_device_ready = true;
    m_layout.create_geometry(m_renderman->add_group(nullptr, nullptr));
    Log("renres");
    return 0;
  }

  int32_t OnInputOn(t_msg* msg) {
    auto* on = AsRecord<t_msg_input_on>(msg);
    if (!on) return 1;
    if (on->flag)
      Capture(dynamic_cast<i_keybinp*>(on->object));
    else
      Release();
    return 0;
  }

  // An object that is not an i_keybinp arrives here as null: the notebook still becomes active and
  // draws, but OnInputData then queues nothing.
  void Capture(i_keybinp* input) {
    Log("recinput");
    m_input = input;
    m_layout.cursor_x = m_layout.cursor_y = 0.0f;
    m_layout.click = 0;
    if (m_input) m_input->set_cursor_mode(INPUT_CURSOR_POSITION);
    t_menu_layout::centre_cursor();
    m_layout.input_delay = CAPTURE_DELAY;
    m_active = true;
    m_renderman->show_loading_text(LOADING_TEXT);
    // The level cache is passed in mode 1 alone. The record is read after this call, so m_index
    // starts from the career's state as select_level leaves it, replacing any page left from an
    // earlier capture.
    m_career->select_level(0, m_mode == 1 ? &m_level_cache : nullptr);
    t_career_record record;
    m_career->get_record(&record);
    m_index = record.word[CAREER_WORD_CURRENT];
    if (m_audioman) {
      m_audioman->set_music_state(MUS_INGAME_MENU, 0);
      m_audioman->set_volume(m_env->get_params()->music_volume, 0);
    }
  }

  // Undoes Capture: queued input and a pending click are dropped so they cannot act when the input
  // returns. m_view is kept, so the same view opens next time.
  void Release() {
    Log("lost input");
    m_layout.clear_input();
    // The pictures and the atlas load again on the first frame drawn after the input returns.
    m_layout.release_textures();
    m_resources_pending = true;
    m_active = false;
    m_input = nullptr;
    m_layout.click = 0;
    if (m_audioman) m_audioman->set_music_state(MUS_MISSION, 0);
  }

  int32_t OnInputData(t_msg* msg) {
    if (m_input) m_layout.queue_input(msg);
    return 0;
  }

  int32_t OnTick(t_msg* msg) {
    if (!m_active || !m_device_ready) return 1;
    m_layout.tick(msg, m_input);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    Log("render 1");
    // Must stand before the test of m_active below. Only Capture sets that flag, and it needs the
    // input first, so asking after the test would leave the notebook inactive forever. Without
    // m_keybinp the flag stays set and the request is never made.
    if (m_first_frame && m_keybinp) {
      m_keybinp->hand_input(this);
      m_first_frame = false;
    }
    if (!m_device_ready || !m_active) return 1;
    Log("render 2");
    if (m_resources_pending) SetUp();
    // The page goes down first and the view's text over it. The briefing picture is drawn inside
    // draw_page, through the draw_over_pictures hook.
    m_layout.draw_page();
    switch (m_view) {
      case VIEW_STATISTICS: DrawStatistics(); break;
      case VIEW_RATING: DrawRating(); break;
      default: DrawBriefing(); break;
    }
    return 0;
  }

  // The effect, the cursor and the atlas, on the first frame drawn (again after the input was
  // lost).
  void SetUp() {
    m_renderman->show_loading_text(LOADING_TEXT);
    m_cursor_texture = static_cast<uint32_t>(m_texman->load_texture("cursor_0", 0, 1));
    t_menu_layout::enable_cursor(m_cursor, m_cursor_texture);
    float width = 0.0f, height = 0.0f;
    // A target without a height keeps the former aspect and avoids a division by zero.
    if (m_layout.target_size(&width, &height) && height > 0.0f) m_aspect = width / height;
    m_layout.lookup_effect(m_effect_name, m_technique_name);
    m_layout.set_menu_texture(m_texture_name);
    m_layout.load_atlas();
    m_resources_pending = false;
  }

  // ---- views ----
  // Pixel rectangle of a fractional one on the target.
  void Rect(const t_frac_rect& f, int32_t* out) const {
    out[0] = RoundToInt(m_width * f.left);
    out[1] = RoundToInt(m_height * f.top);
    out[2] = RoundToInt(m_width * f.right);
    out[3] = RoundToInt(m_height * f.bottom);
  }

  // Joins the lines into one text, with a break between lines and none after the last. Paired
  // columns line up because both pass the same number of lines, so a row without a value still
  // needs an empty string.
  void DrawColumn(const t_frac_rect& f, const std::vector<std::string>& lines, uint32_t format) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += '\n';
      text += lines[i];
    }
    int32_t rect[4];
    Rect(f, rect);
    const float one[3] = {1.0f, 1.0f, 1.0f};
    m_view_font->draw_in_rect(rect, &text, one, format);
  }

  // Fetches the target size for Rect and opens the font. A view that gets true must finish with
  // m_view_font->end(); on false it must draw nothing and skip end().
  bool BeginView() {
    if (!m_layout.target_size(&m_width, &m_height)) return false;
    if (m_view_font->begin() != 0) return false;
    m_view_font->set_color(VIEW_COLOR);
    return true;
  }

  // Runs while the page is being drawn, before BeginView of this frame, so it asks for the target
  // size itself instead of using m_width and m_height. A mission with no picture, or one named
  // "dummy", leaves the page bare.
  void DrawPicture() {
    std::string text, picture;
    m_career->get_mission(m_index, &text, &picture);
    if (picture.empty() || picture == "dummy") return;
    float w = 0.0f, h = 0.0f;
    if (!m_layout.target_size(&w, &h)) return;
    uint32_t handle = static_cast<uint32_t>(m_texman->load_texture(picture, 0, 1));
    if (m_layout.bind_texture(&handle, nullptr) == 0) return;
    // The frame is given on a 1024 by 512 grid, 555 to 875 across and 131 to 291 down. On a 2048
    // by 1024 target that is 1110 to 1750 and 262 to 582, a picture of 640 by 320 pixels.
    const float left = static_cast<float>(RoundToInt(w * 555.0f / 1024.0f));
    const float top = static_cast<float>(RoundToInt(h * 131.0f / 512.0f));
    const float right = static_cast<float>(RoundToInt(w * 875.0f / 1024.0f));
    const float bottom = static_cast<float>(RoundToInt(h * 291.0f / 512.0f));
    t_matrix world, at;
    matrix_scaling(&world, right - left, bottom - top, 1.0f);
    matrix_translation(&at, left, top, 1.01f);
    // Scale first, then move. In the other order the offset would be scaled too and the picture
    // would land far off the target.
    world = world * at;
    m_layout.draw_quad(0.0f, 0.0f, 1.0f, 1.0f, &world, 0xFFFFFFFF);
  }

  void DrawBriefing() {
    if (!BeginView()) return;
    std::string text, picture;
    m_career->get_mission(m_index, &text, &picture);
    DrawColumn(BRIEF_TEXT, {text}, FONT_LEFT);
    const float one[3] = {1.0f, 1.0f, 1.0f};
    // Each mission takes two notebook pages: index 0 is numbered 1 and 2, index 3 is numbered 7
    // and 8.
    const std::string left = std::to_string(2 * m_index + 1), right = std::to_string(2 * m_index + 2);
    m_view_font->draw_text(RoundToInt(m_width * 0.1f), RoundToInt(m_height * 0.83f), &left, one, 0, 0, 0);
    m_view_font->draw_text(RoundToInt(m_width * 0.87f), RoundToInt(m_height * 0.83f), &right, one, 0, 0, 0);
    m_view_font->end();
  }

  void DrawStatistics() {
    if (!BeginView()) return;
    m_career->get_statistics(&m_statistics);
    // Both label lists begin with two rows, headings or blank, and both value lists with two empty
    // ones. Every later push adds to a label list and its value list together, so the columns stay
    // level.
    std::vector<std::string> left_labels{m_text->get(TEXT_STAT_HEADING), m_text->get(TEXT_STAT_LEFT)};
    std::vector<std::string> right_labels{std::string(), m_text->get(TEXT_STAT_RIGHT)};
    std::vector<std::string> left_values(2), right_values(2);
    uint64_t sum = 0;
    for (const t_career_stat& s : m_statistics) {
      // Kind 1 goes to the right column and all other kinds to the left. The counts of both
      // columns go into sum, which CareerValue later divides by.
      const bool right = s.kind == 1;
      (right ? right_labels : left_labels).push_back(m_text->translate(s.name + ":temp"));
      (right ? right_values : left_values).push_back(std::to_string(s.count));
      sum += s.count;
    }
    DrawColumn(STAT_LEFT_LABELS, left_labels, FONT_LEFT);
    DrawColumn(STAT_LEFT_VALUES, left_values, FONT_RIGHT);
    DrawColumn(STAT_RIGHT_LABELS, right_labels, FONT_LEFT);
    DrawColumn(STAT_RIGHT_VALUES, right_values, FONT_RIGHT);

    t_career_record record;
    m_career->get_record(&record);
    std::vector<std::string> labels, values;
    for (const t_career_line& line : CAREER_LINES) {
      labels.push_back(line.label ? m_text->get(line.label) : std::string());
      values.push_back(CareerValue(record, line, sum));
    }
    DrawColumn(BRIEF_TEXT, labels, FONT_LEFT);
    DrawColumn(CAREER_VALUES, values, FONT_RIGHT);
    m_view_font->end();
  }

  // The sum is the total of the statistics counts and matters to CV_RATIO alone. Hits are added in
  // 64 bits, as two 32-bit words could overflow. With 40 hits and 12 near hits the result is 40 +
  // 12 / 5 = 42.
  std::string CareerValue(const t_career_record& r, const t_career_line& line, uint64_t sum) {
    // Near hits count a fifth of a hit, in whole numbers.
    const uint64_t hits = uint64_t{r.word[WORD_HITS]} + r.word[WORD_NEAR_HITS] / 5;
    switch (line.value) {
      case CV_WORD: return std::to_string(r.word[line.word]);
      case CV_RANK: {
        // The factor spreads a fraction over three ranks: 0.1 gives 0.22 and rank 0, 0.5 gives 1.1
        // and rank 1, 1.0 gives 2.2 and rank 2. The clamp keeps values outside that span from
        // reaching texts that are not rank names.
        const int32_t rank = ClampI(RoundToInt(WordFloat(r, CAREER_WORD_RANK) * 2.2f), 0, 2);
        return m_text->get(TEXT_RANK_FIRST + static_cast<uint32_t>(rank));
      }
      case CV_PERCENT: {
        // With 21 kills and 42 hits this is 50%. No hits gives 0% instead of a division by zero.
        const double p = hits ? static_cast<double>(r.word[WORD_KILLS]) / static_cast<double>(hits) * 100.0 : 0.0;
        return std::to_string(RoundToInt(static_cast<float>(p))) + "%";
      }
      case CV_RATIO: {
        char text[48];
        // 42 hits over a sum of 20 print as 2.1, and an empty sum prints 0.0. The largest
        // quotient, 5153960754.0, fits the buffer easily.
        std::snprintf(text, sizeof text, "%.1f", sum ? static_cast<double>(hits) / static_cast<double>(sum) : 0.0);
        return text;
      }
      default: return std::string();
    }
  }

  void DrawRating() {
    if (!BeginView()) return;
    // The rating is fetched and sorted once, the first time the view is drawn; the flag is never
    // cleared, so this object shows the same table from then on.
    if (!m_rating_sorted) {
      m_career->get_rating(&m_rating);
      // Equal scores keep the career's order.
      std::stable_sort(m_rating.begin(), m_rating.end(),
                       [](const t_career_rating& a, const t_career_rating& b) { return a.score < b.score; });
      m_rating_sorted = true;
    }
    std::vector<std::string> labels{"\t\t" + m_text->get(TEXT_RATING_HEADING)}, values{std::string()};
    size_t place = 0;
    // The list is ascending, so walking it from the end puts the highest score first. Among equal
    // scores, the one later in the list takes the better place.
    for (auto it = m_rating.rbegin(); it != m_rating.rend() && place < RATING_LINES; ++it) {
      ++place;
      char number[16];
      // The place is padded to two characters, so 1 to 9 take the same number of characters as 10
      // to 16.
      std::snprintf(number, sizeof number, "%2zu. ", place);
      std::string name;
      ShortenText(it->name, name, RATING_NAME_CHARS);
      labels.push_back(number + name);
      values.push_back(std::to_string(it->score));
    }
    DrawColumn(BRIEF_TEXT, labels, FONT_LEFT);
    DrawColumn(CAREER_VALUES, values, FONT_RIGHT);
    m_view_font->end();
  }

  // Describes the link names and the six settings; OnEdit offers the same settings but not the
  // names.
  void DescribeFields(t_field_list& f) override {
    f.links({&m_names[0], &m_names[1], &m_names[2], &m_names[3], &m_names[4], &m_names[5], &m_names[6], &m_names[7],
             &m_names[8], &m_names[9], &m_names[10], &m_names[11], &m_names[12], &m_names[13], &m_names[14]})
        .str("notebook texture", m_texture_name)
        .str("effect name", m_effect_name)
        .str("technique name", m_technique_name)
        .str("menu cache", m_menu_cache)
        .str("level cache", m_level_cache)
        .u32("notebook mode", m_mode);
  }

  std::string m_groups[4];  // the first is the render group; all stay empty
  std::string m_names[15] = {
      "i_renderman:renderman", "i_fastfont:fastfont", "i_texman:texman",       "i_text:text",
      "i_window:window",       "i_effman:effman",     "i_resman:resman",       "i_audioman:audioman",
      "i_keybinp:keybinp",     "i_env:env",           "i_program:render",      "i_program:physic",
      "i_cursor:cursor",       "i_career:career",     "i_fastfont:fastfont_c",
  };
  i_renderman* m_renderman = nullptr;
  // Goes to the layout for the page; the views write with m_view_font instead.
  i_fastfont* m_font = nullptr;
  i_texman* m_texman = nullptr;
  i_text* m_text = nullptr;
  i_window* m_window = nullptr;
  i_effman* m_effman = nullptr;
  h_object* m_resman = nullptr;
  i_audioman* m_audioman = nullptr;
  i_keybinp* m_keybinp = nullptr;
  i_env* m_env = nullptr;
  i_program* m_render_program = nullptr;
  i_program* m_physic_program = nullptr;
  i_cursor* m_cursor = nullptr;
  i_career* m_career = nullptr;
  i_fastfont* m_view_font = nullptr;

  std::string m_texture_name = "ingamemenu";        // "Notebook texture"
  std::string m_effect_name = "notebook";           // "Effect name"
  std::string m_technique_name = "dx9_0";           // "Technique name"
  std::string m_menu_cache = DEFAULT_MENU_CACHE;    // "Menu cache"
  std::string m_level_cache = DEFAULT_LEVEL_CACHE;  // "Level cache"
  uint32_t m_mode = 0;                              // "Notebook mode": 1 lets "start" run the level

  t_menu_layout m_layout;
  i_keybinp* m_input = nullptr;  // while the notebook holds the input
  bool m_active = false;
  bool m_device_ready = false;
  // True from the start, so the first active frame runs SetUp; Release sets it again because it
  // frees the textures.
  bool m_resources_pending = true;
  bool m_first_frame = true;  // the first frame hands the notebook the input
  uint32_t m_view = VIEW_BRIEFING;
  uint32_t m_index = 0;  // the current mission
  uint32_t m_cursor_texture = 0;
  float m_aspect = 1.0f;
  float m_width = 0.0f, m_height = 0.0f;  // the target while a view is drawn
  // Filled again on every draw of the statistics, unlike m_rating below.
  std::vector<t_career_stat> m_statistics;
  std::vector<t_career_rating> m_rating;
  bool m_rating_sorted = false;
};

h_object* CreateNotebook(t_create_ctx* ctx) { return new h_notebook(ctx); }

}  // namespace

REGISTER_CLASS("i_notebook", CreateNotebook);
