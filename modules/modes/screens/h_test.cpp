// The test screen "i_test": tries out the in-game screens' drawing and input path. Every frame it
// clears the target to dark red, draws the picture "back0" over the whole target with the menu
// effect, and writes "Test test test" twice, enlarged in green and plain in grey. It takes the
// input when an input object hands it over and keeps the records it is sent, the newest
// TEST_QUEUE_MAX of them (nothing reads them: an unbounded queue would grow for ever).
#include <deque>

#include "gfx.h"
#include "h_factory.h"
#include "i_effman.h"
#include "i_fastfont.h"
#include "i_keybinp.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_window.h"
#include "t_field_list.h"
#include "t_menu_layout.h"

namespace {

constexpr size_t TEST_QUEUE_MAX = 256;
constexpr uint32_t TEST_CLEAR_COLOR = 0xFF800000;
constexpr const char* TEST_TEXT = "Test test test";

// The background's texture, shared by every test screen of the module and loaded on first use.
// The handle belongs to one world's texture manager: it is forgotten with the last test screen,
// so that a later world of the same process loads its own.
uint32_t g_background = 0;
uint32_t g_screens = 0;

class h_test final : public h_object {
 public:
  explicit h_test(t_create_ctx* ctx)
      : h_object(ctx->objman, "i_test:" + ctx->instance, OF_CACHED), m_layout(this, "", {}, false) {
    LoadFields(ctx);
    t_link links[] = {
        Link(m_names[0], &m_renderman, LF_CRITICAL),
        Link(m_names[1], &m_font),
        Link(m_names[2], &m_texman, LF_CRITICAL),
        Link(m_names[3], &m_text, LF_CRITICAL),
        Link(m_names[4], &m_window, LF_CRITICAL),
        Link(m_names[5], &m_effman, LF_CRITICAL),
        Link(m_names[6], &m_resman, LF_CRITICAL),
        Link(m_names[7], &m_timer, LF_CRITICAL),
        Link(m_names[8], &m_env, LF_CRITICAL),
        Link(m_names[9], &m_audioman),
        Link(m_names[10], &m_cursor),
    };
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_SAVE, Handler(&h_test::OnNothing), 0},
        {MSG_EDIT, Handler(&h_test::OnNothing), 0},
        {MSG_DEFAULTS, Handler(&h_test::OnNothing), 0},
        {MSG_LINK, Handler(&h_test::OnLink), 0},
        {MSG_DEVICE_LOST, Handler(&h_test::OnDeviceLost), 0},
        {MSG_DEVICE_RESET, Handler(&h_test::OnDeviceReset), 0},
        {MSG_TICK, Handler(&h_test::OnTick), 0},
        {MSG_FRAME, Handler(&h_test::OnFrame), 0},
        {MSG_WINDOW, Handler(&h_test::OnNothing), 0},
        {MSG_ENABLE, Handler(&h_test::OnNothing), 0},
        {MSG_DISABLE, Handler(&h_test::OnNothing), 0},
        {MSG_INPUT_ON, Handler(&h_test::OnInputOn), 0},
        {MSG_INPUT_DATA, Handler(&h_test::OnInputData), 0},
    };
    AddHandlers(table, std::size(table));
    ++g_screens;
  }

  ~h_test() override {
    if (--g_screens == 0) g_background = 0;
  }

 private:
  int32_t OnNothing(t_msg*) { return 0; }

  int32_t OnLink(t_msg*) {
    m_layout.set_services(t_menu_services{m_renderman, m_effman, m_texman, m_font, nullptr, m_window});
    m_layout.join_groups(m_render_group, m_second_render_group, m_window_group, true);
    return 0;
  }

  int32_t OnDeviceLost(t_msg*) {
    m_device_ready = 0;
    m_layout.release_geometry();
    return 0;
  }

  int32_t OnDeviceReset(t_msg*) {
    m_device_ready = 1;
    m_layout.create_geometry(m_renderman ? m_renderman->add_group(nullptr, nullptr) : nullptr);
    return 0;
  }

  int32_t OnTick(t_msg*) { return m_device_ready ? 0 : 1; }

  int32_t OnFrame(t_msg*) {
    if (!m_device_ready) return 1;
    if (m_effect_pending) {
      m_layout.lookup_effect("endmenu", "dx9_0");
      if (m_font) m_font->Message(MSG_ENABLE, nullptr);
      m_effect_pending = 0;
    }
    if (m_renderman)
      m_renderman->clear(plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER | plat::CLEAR_STENCIL, TEST_CLEAR_COLOR, 0.0f, 0);
    float width = 0.0f, height = 0.0f;
    if (m_layout.target_size(&width, &height) && m_layout.begin_quads(width, height)) {
      static const std::string background = "back0";
      m_layout.bind_texture(&g_background, &background);
      t_matrix world, at;
      matrix_scaling(&world, width, height, 1.0f);
      matrix_translation(&at, 0.0f, 0.0f, 1.0f);
      world = world * at;
      m_layout.draw_quad(0.0f, 0.0f, 1.0f, 1.0f, &world, 0xFFFFFFFF);
      m_layout.end_quads();
    }
    if (m_font && m_font->begin() == 0) {
      static const std::string text = TEST_TEXT;
      const float large[3] = {2.0f, 2.0f, 1.0f};
      m_font->set_color(0xFF00FF00);
      m_font->draw_text(100, 100, &text, large, 1, 0, 0);
      m_font->set_color(0xFF808080);
      m_font->draw_text(300, 100, &text, nullptr, 0, 0, 0);
      m_font->end();
    }
    return 0;
  }

  int32_t OnInputOn(t_msg* msg) {
    auto* on = AsRecord<t_msg_input_on>(msg);
    if (!on) return 1;
    if (!on->flag) {
      m_input = nullptr;
      return 0;
    }
    m_input = on->object;
    if (auto* input = dynamic_cast<i_keybinp*>(m_input)) input->set_cursor_mode(INPUT_CURSOR_POSITION);
    t_menu_layout::centre_cursor();
    return 0;
  }

  int32_t OnInputData(t_msg* msg) {
    if (!m_input) return 0;
    const t_input_event* events = nullptr;
    const uint32_t count = TakeInputEvents(msg, &events);
    if (count == 0) return 0;
    Log("mh_setinput");
    m_queue.insert(m_queue.end(), events, events + count);
    while (m_queue.size() > TEST_QUEUE_MAX) m_queue.pop_front();
    return 0;
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_names[0], &m_names[1], &m_names[2], &m_names[3], &m_names[4], &m_names[5], &m_names[6], &m_names[7],
             &m_names[8], &m_names[9], &m_names[10]});
  }

  std::string m_names[11] = {
      "i_renderman:renderman", "i_fastfont:fastfont", "i_texman:texman", "i_text:text", "i_window:window",
      "i_effman:effman",       "i_resman:resman",     "i_timer:timer",   "i_env:env",   "i_audioman:audioman",
      "i_cursor:cursor",
  };
  i_renderman* m_renderman = nullptr;
  i_fastfont* m_font = nullptr;
  i_texman* m_texman = nullptr;
  h_object* m_text = nullptr;
  i_window* m_window = nullptr;
  i_effman* m_effman = nullptr;
  h_object* m_resman = nullptr;
  h_object* m_timer = nullptr;
  h_object* m_env = nullptr;
  h_object* m_audioman = nullptr;
  h_object* m_cursor = nullptr;

  int32_t m_effect_pending = 1;
  int32_t m_device_ready = 0;
  h_object* m_input = nullptr;
  std::deque<t_input_event> m_queue;
  t_menu_layout m_layout;
  std::string m_render_group, m_second_render_group, m_window_group;
};

h_object* CreateTest(t_create_ctx* ctx) { return new h_test(ctx); }

}  // namespace

REGISTER_CLASS("i_test", CreateTest);
