// The viewer mode "i_workmode": the controlling object of a viewing world. It keeps the device's
// fill and cull modes ('1' wireframe, 'C' no culling) and records a video through the capture
// effect: F1 starts a recording, F3 pauses it, F4 resumes it, F2 stops it. While it records, the
// timer hands every frame the recording's frame time, and every tick adds one frame.
#include <string>

#include "gfx.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_effprior.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_timer.h"
#include "i_videoeff.h"
#include "i_window.h"
#include "t_field_list.h"
#include "t_msg.h"
#include "ui_window.h"

namespace {

// The values are Windows virtual-key codes, compared with the wparam of WM_KEYDOWN. They name
// keys, not characters, so 'C' matches with or without Shift.
constexpr uint32_t KEY_WIREFRAME = 0x31;  // '1'
constexpr uint32_t KEY_SECOND = 0x32;     // '2'
constexpr uint32_t KEY_CULL = 0x43;       // 'C'
constexpr uint32_t KEY_START = 0x70;      // F1
constexpr uint32_t KEY_STOP = 0x71;       // F2
constexpr uint32_t KEY_PAUSE = 0x72;      // F3
constexpr uint32_t KEY_RESUME = 0x73;     // F4

// OnWindow sets flags, and OnTick and OnFrame act on them later. Recording has three states:
// m_capturing 0 is idle, m_capturing 1 with m_paused 0 records, and both at 1 is a paused
// recording that F2 can still stop.
class h_workmode final : public h_object {
 public:
  explicit h_workmode(t_create_ctx* ctx) : h_object(ctx->objman, "i_workmode:" + ctx->instance, OF_CACHED) {
    // The member initialisers have already run, so m_names holds its defaults here. The fields
    // must be loaded before the link table below is built, because the table takes its names from
    // m_names.
    LoadFields(ctx);
    // Each entry pairs a name with the pointer it fills. Three links lack LF_CRITICAL:
    // m_scrshoteff, m_lines and m_videoeff. The code that records therefore tests m_videoeff
    // before every use.
    t_link links[] = {
        Link(m_names[0], &m_renderman, LF_CRITICAL),
        Link(m_names[1], &m_timer, LF_CRITICAL),
        Link(m_names[2], &m_sysfont, LF_CRITICAL),
        Link(m_names[3], &m_texman, LF_CRITICAL),
        Link(m_names[4], &m_meshman, LF_CRITICAL),
        Link(m_names[5], &m_text, LF_CRITICAL),
        Link(m_names[6], &m_camera, LF_CRITICAL),
        Link(m_names[7], &m_window, LF_CRITICAL),
        Link(m_names[8], &m_effman, LF_CRITICAL),
        Link(m_names[9], &m_landman, LF_CRITICAL),
        Link(m_names[10], &m_landeff, LF_CRITICAL),
        Link(m_names[11], &m_matman, LF_CRITICAL),
        Link(m_names[12], &m_explgen, LF_CRITICAL),
        Link(m_names[13], &m_env, LF_CRITICAL),
        Link(m_names[14], &m_weapons, LF_CRITICAL),
        Link(m_names[15], &m_meshtech, LF_CRITICAL),
        Link(m_names[16], &m_scrshoteff),
        Link(m_names[17], &m_effprior, LF_CRITICAL),
        Link(m_names[18], &m_lines),
        Link(m_names[19], &m_videoeff),
    };
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_workmode::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_workmode::OnDefaults), 0},
        {MSG_LINK, Handler(&h_workmode::OnLink), 0},
        {MSG_DEVICE_LOST, Handler(&h_workmode::OnDeviceLost), 0},
        {MSG_DEVICE_RESET, Handler(&h_workmode::OnDeviceReset), 0},
        {MSG_TICK, Handler(&h_workmode::OnTick), 0},
        {MSG_FRAME, Handler(&h_workmode::OnFrame), 0},
        {MSG_GET_PRIORITY, Handler(&h_workmode::OnGetPriority), 0},
        {MSG_WINDOW, Handler(&h_workmode::OnWindow), 0},
    };
    AddHandlers(table, std::size(table));
  }

 private:
  void DescribeFields(t_field_list& f) override {
    f.links({&m_names[0],  &m_names[1],  &m_names[2],  &m_names[3],  &m_names[4],  &m_names[5],  &m_names[6],
             &m_names[7],  &m_names[8],  &m_names[9],  &m_names[10], &m_names[11], &m_names[12], &m_names[13],
             &m_names[14], &m_names[15], &m_names[16], &m_names[17], &m_names[18], &m_names[19]})
        .i32("Don't setup camera", m_no_camera_setup)
        .i32("Video capture frame rate", m_frame_rate)
        .i32("Priority", m_priority);
  }

  int32_t OnEdit(t_msg* msg) {
    // The PT_BOOL item is given a byte while the field is an int32_t, so the dialog works on a
    // byte copy. The copy is written back as exactly 0 or 1 once EditProperties returns; a loaded
    // value of 5 thus becomes 1.
    uint8_t no_setup = m_no_camera_setup != 0 ? 1 : 0;
    t_prop_item items[] = {
        {PT_BOOL, &no_setup, "Don't setup camera"},
        {PT_INT, &m_frame_rate, "Video capture frame rate"},
        {PT_INT, &m_priority, "Priority"},
    };
    EditProperties(this, msg, items, std::size(items));
    m_no_camera_setup = no_setup != 0 ? 1 : 0;
    return 0;
  }

  // Only settings are reset. The recording flags and m_device_ready stay as they are, so a
  // recording under way goes on, and the restored rate of 30 is next read when F1 or F4 takes
  // effect.
  int32_t OnDefaults(t_msg*) {
    m_wireframe = 0;
    m_no_camera_setup = 0;
    m_cull = 1;
    m_frame_rate = 30;
    m_priority = 10000;
    m_second = 1;
    return 0;
  }

  // Without an owner there is no one to join groups with, so nothing is done. Otherwise each
  // service is first handed the group name, then this object joins the group of that name.
  int32_t OnLink(t_msg*) {
    if (!m_owner) return 0;
    if (m_renderman) m_renderman->add_group(&m_render_group, nullptr);
    m_owner->AddToGroup(this, m_render_group.c_str());
    if (m_effprior) {
      m_effprior->add_group(&m_effect_group);
      m_owner->AddToGroup(this, m_effect_group.c_str());
      m_owner->AddToOwnerGroup(this, m_effprior);
    }
    if (m_timer) m_timer->add_group(nullptr, &m_tick_group);
    m_owner->AddToGroup(this, m_tick_group.c_str());
    if (m_window) m_window->add_group(&m_window_group, nullptr);
    m_owner->AddToGroup(this, m_window_group.c_str());
    return 0;
  }

  // m_capturing and m_paused are kept, so a recording only skips the ticks without a device and
  // takes frames again after the reset.
  int32_t OnDeviceLost(t_msg*) {
    m_device_ready = 0;
    return 0;
  }

  // The flag starts at 0, so no frame is taken and no render state set until the first reset
  // message. The cursor goes to the middle of the screen, for example (960, 540) on 1920 x 1080.
  int32_t OnDeviceReset(t_msg*) {
    m_device_ready = 1;
    plat::set_cursor_pos(plat::get_system_metrics(plat::SM_CXSCREEN) / 2,
                         plat::get_system_metrics(plat::SM_CYSCREEN) / 2);
    return 0;
  }

  int32_t OnTick(t_msg*) {
    if (m_device_ready && m_videoeff && m_capturing && !m_paused) m_videoeff->take_frame();
    return 1;
  }

  // Both states are set again on every frame, so a key press shows from the next frame message and
  // needs no device call of its own. The renderer's add_group is called with two nulls just for
  // the device it returns.
  int32_t OnFrame(t_msg*) {
    if (!m_device_ready || !m_renderman) return 1;
    if (plat::t_device* d = m_renderman->add_group(nullptr, nullptr)) {
      d->set_render_state(plat::RS_FILL_MODE, m_wireframe ? plat::FILL_WIREFRAME : plat::FILL_SOLID);
      d->set_render_state(plat::RS_CULL_MODE, m_cull ? plat::CULL_CCW : plat::CULL_NONE);
    }
    return 1;
  }

  // The priority is handed over as the bits of the signed field, so -1 would arrive as 0xFFFFFFFF.
  // A message without room for the word is left unanswered with 1.
  int32_t OnGetPriority(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    data->word[0] = static_cast<uint32_t>(m_priority);
    return 0;
  }

  // The recording's frame time: the rate read as unsigned, divided by a thousand.
  float FrameTime() const { return static_cast<float>(static_cast<uint32_t>(m_frame_rate)) / 1000.0f; }

  // Only key presses count. Windows repeats WM_KEYDOWN while a key is held, so each repeat flips
  // the '1', '2' and 'C' switches again, while the state tests on F1, F2 and F4 make their repeats
  // do nothing.
  int32_t OnWindow(t_msg* msg) {
    const auto* w = AsRecord<t_msg_window>(msg);
    if (!w || w->message != plat::WM_KEYDOWN) return 0;
    switch (static_cast<uint32_t>(w->wparam)) {
      case KEY_WIREFRAME: m_wireframe ^= 1; break;
      case KEY_SECOND: m_second ^= 1; break;
      case KEY_CULL: m_cull ^= 1; break;
      case KEY_START:
        if (m_videoeff && !m_capturing) {
          if (m_timer) m_timer->set_frame_time(FrameTime());
          m_videoeff->start(0, static_cast<uint32_t>(m_frame_rate));
          // F2 leaves m_paused as it was, so after F3 and F2 it is still 1. Without this line the
          // new recording would begin paused and OnTick would add no frames.
          m_paused = 0;
          m_capturing = 1;
        }
        break;
      case KEY_STOP:
        if (m_videoeff && m_capturing) {
          if (m_timer) m_timer->set_frame_time(0.0f);
          m_videoeff->stop();
          m_capturing = 0;
        }
        break;
      case KEY_PAUSE:
        // m_capturing stays 1 during a pause: that keeps F1 from starting a second recording and
        // lets F2 end this one. The timer gets 0 here, as it does on F2, and F4 gives it the
        // recording's frame time again.
        if (m_videoeff && m_capturing) {
          if (m_timer) m_timer->set_frame_time(0.0f);
          m_paused = 1;
        }
        break;
      case KEY_RESUME:
        if (m_videoeff && m_capturing && m_paused) {
          if (m_timer) m_timer->set_frame_time(FrameTime());
          m_paused = 0;
        }
        break;
      default: break;
    }
    return 0;
  }

  std::string m_render_group, m_window_group, m_tick_group, m_effect_group;  // empty: not saved
  uint8_t m_device_ready = 0;
  // The order is fixed by the indices in the constructor and in DescribeFields: m_names[7], for
  // instance, is the window and fills m_window. Inserting a name in the middle means renumbering
  // both.
  std::string m_names[20] = {
      "i_renderman:renderman",   "i_timer:timer",       "i_sysfont:sysfont", "i_texman:texman",
      "i_meshman:meshman",       "i_text:text",         "i_camera:camera",   "i_window:window",
      "i_effman:effman",         "i_landman:landman",   "i_landeff:landeff", "i_matman:matman",
      "i_explgen:explgen",       "i_env:env",           "i_weapons:weapons", "i_meshtech:meshtech",
      "i_scrshoteff:scrshoteff", "i_effprior:effprior", "i_lines:lines",     "i_videoeff:videoeff"};
  i_renderman* m_renderman = nullptr;
  i_timer* m_timer = nullptr;
  h_object* m_sysfont = nullptr;
  h_object* m_texman = nullptr;
  h_object* m_meshman = nullptr;
  h_object* m_text = nullptr;
  h_object* m_camera = nullptr;
  i_window* m_window = nullptr;
  h_object* m_effman = nullptr;
  h_object* m_landman = nullptr;
  h_object* m_landeff = nullptr;
  h_object* m_matman = nullptr;
  h_object* m_explgen = nullptr;
  h_object* m_env = nullptr;
  h_object* m_weapons = nullptr;
  h_object* m_meshtech = nullptr;
  h_object* m_scrshoteff = nullptr;
  i_effprior* m_effprior = nullptr;
  h_object* m_lines = nullptr;
  i_videoeff* m_videoeff = nullptr;
  int32_t m_priority = 10000;
  uint8_t m_capturing = 0;
  uint8_t m_paused = 0;
  uint8_t m_wireframe = 0;
  uint8_t m_cull = 1;
  uint8_t m_second = 1;  // toggled by '2', read by nothing
  int32_t m_no_camera_setup = 0;
  // Read at the moment F1 or F4 is handled, so a change made in the property dialog while
  // recording reaches the timer only after a pause and resume.
  int32_t m_frame_rate = 30;
};

h_object* CreateWorkmode(t_create_ctx* ctx) { return new h_workmode(ctx); }

}  // namespace

REGISTER_CLASS("i_workmode", CreateWorkmode);
