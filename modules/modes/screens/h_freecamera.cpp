// The free camera "i_freecamera": flies whichever camera object it is given (MSG_SET_TARGET)
// over the level while it holds the input. The mouse turns and tilts it, the wheel zooms, keys
// move it in the horizontal plane and up and down; its height stays relative to the terrain
// under it. Debugging keys: a wireframe toggle, a toggle that freezes the applied camera while the
// view keeps moving, a toggle of the world record's display words and a screenshot.
#include <string>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_camera.h"
#include "i_env.h"
#include "i_keybinp.h"
#include "i_landman.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_scrshoteff.h"
#include "t_field_list.h"
#include "t_input_event.h"
#include "t_math.h"
#include "t_msg.h"
#include "utils.h"

namespace {

// The group a free camera made without a stream joins.
constexpr const char* DEFAULT_GROUP = "render";

constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;
constexpr float DEGREE = 0.017453292f;
constexpr float START_HEIGHT = 1.7f;  // above the ground
constexpr float ZOOM_MIN = 1.0f;
constexpr float ZOOM_MAX = 12.0f;

// Keys (virtual-key codes).
enum : uint32_t {
  KEY_SHIFT = 16,
  KEY_CONTROL = 17,
  KEY_SPACE = 32,
  KEY_END = 35,
  KEY_WIREFRAME = '1',
  KEY_FOLLOW = '2',
  KEY_LEFT = 'A',
  KEY_RIGHT = 'D',
  KEY_UP = 'K',
  KEY_DOWN = 'M',
  KEY_DISPLAY = 'N',
  KEY_BACK = 'S',
  KEY_FORWARD = 'W',
  KEY_SCREENSHOT = 123,
};

// The world record's display bit the 'N' key switches.
constexpr uint32_t DISPLAY_BIT = ENV_DISPLAY_ZONES;

class h_freecamera final : public h_object {
 public:
  explicit h_freecamera(t_create_ctx* ctx) : h_object(ctx->objman, "i_freecamera:" + ctx->instance, OF_CACHED) {
    m_join_default = !LoadFields(ctx);
    t_link links[] = {Link(m_names[0], &m_renderman, LF_CRITICAL), Link(m_names[1], &m_landman, LF_CRITICAL),
                      Link(m_names[2], &m_env, LF_CRITICAL), Link(m_names[3], &m_camera_link),
                      Link(m_names[4], &m_scrshot)};
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_SAVE, Handler(&h_freecamera::OnNothing), 0},
        {MSG_EDIT, Handler(&h_freecamera::OnNothing), 0},
        {MSG_DEFAULTS, Handler(&h_freecamera::OnDefaults), 0},
        {MSG_LINK, Handler(&h_freecamera::OnLink), 0},
        {MSG_TICK, Handler(&h_freecamera::OnTick), 0},
        {MSG_FRAME, Handler(&h_freecamera::OnFrame), 0},
        {MSG_INPUT_ON, Handler(&h_freecamera::OnInputOn), 0},
        {MSG_INPUT_DATA, Handler(&h_freecamera::OnInputData), 0},
        {MSG_SET_TARGET, Handler(&h_freecamera::OnSetTarget), 0},
    };
    AddHandlers(table, std::size(table));
  }

 private:
  int32_t OnNothing(t_msg*) { return 0; }

  int32_t OnDefaults(t_msg*) {
    m_current = m_applied = t_matrix();
    m_zoom = m_applied_zoom = 1.0f;
    return 0;
  }

  int32_t OnLink(t_msg*) {
    if (!m_owner) return 0;
    if (m_join_default) m_owner->AddToGroup(this, DEFAULT_GROUP);
    if (m_renderman) m_owner->AddToOwnerGroup(this, m_renderman);
    return 0;
  }

  // The record's two words: a flag, and the camera object (a flag of 0 clears it).
  int32_t OnSetTarget(t_msg* msg) {
    t_msg_data* data = AsData(msg, 2);
    if (!data) return 1;
    m_camera = data->word[0] ? dynamic_cast<i_camera*>(data->Ptr<h_object>(1)) : nullptr;
    return 0;
  }

  int32_t OnInputOn(t_msg* msg) {
    auto* on = AsRecord<t_msg_input_on>(msg);
    if (!on) return 1;
    m_follow = 1;
    set_wireframe(0);
    if (on->flag) {
      m_input = on->object;
      if (auto* input = dynamic_cast<i_keybinp*>(m_input)) input->set_cursor_mode(INPUT_CURSOR_MOTION);
      if (m_camera_link) m_camera_link->attach(this);
    } else {
      m_input = nullptr;
    }
    if (t_env_world* world = m_env ? m_env->get_world() : nullptr) {
      world->display_bits &= ~DISPLAY_BIT;
      world->display_toggle = 0;
    }
    return 0;
  }

  int32_t OnInputData(t_msg* msg) {
    if (!m_input) return 0;
    const t_input_event* events = nullptr;
    const uint32_t count = TakeInputEvents(msg, &events);
    // The queue holds at most one message's worth between ticks.
    const size_t room = INPUT_EVENTS_MAX > m_queue.size() ? INPUT_EVENTS_MAX - m_queue.size() : 0;
    m_queue.insert(m_queue.end(), events, events + (count < room ? count : room));
    return 0;
  }

  int32_t OnTick(t_msg* msg) {
    if (!m_input) {
      m_queue.clear();
      return 0;
    }
    t_msg_data* data = AsData(msg, 1);
    const float dt = data ? data->GetFloat() : 0.0f;
    for (const t_input_event& e : m_queue) handle_event(e);
    m_queue.clear();

    matrix_rotation_yaw_pitch_roll(&m_current, m_yaw, m_pitch, m_roll);
    const t_vec3 d = vec3_transform_normal(t_vec3(m_strafe, 0.0f, m_forward), m_current);
    m_x += d.x * dt;
    m_z += d.z * dt;
    m_height += m_vertical * dt;
    t_vec3 ground(m_x, m_height, m_z);
    if (m_landman) m_landman->get_heights(&ground, 1);
    t_matrix move;
    matrix_translation(&move, m_x, ground.y + m_height, m_z);
    m_current = m_current * move;
    if (m_follow) {
      m_applied = m_current;
      m_applied_zoom = m_zoom;
    }
    return 0;
  }

  void handle_event(const t_input_event& e) {
    const float c = m_control ? 100.0f : 1.0f;
    const float h = m_shift ? 25.0f : 1.0f;
    const float p = m_space ? 0.25f : 1.0f;
    const float s = p * h * c;
    const float turn = 45.0f * p;
    const float zoom_step = 0.2f * s;
    const float v = 1.3f * s;
    if (e.flags & IE_AXIS) {
      if (e.code == IE_CODE_AXIS_X) {
        m_yaw += turn * e.value * DEGREE;
        if (m_yaw >= TWO_PI)
          m_yaw -= TWO_PI;
        else if (m_yaw <= -TWO_PI)
          m_yaw += TWO_PI;
      } else if (e.code == IE_CODE_AXIS_Y) {
        m_pitch = ClampF(m_pitch + turn * e.value * DEGREE, -HALF_PI, HALF_PI);
      } else if (e.code == IE_CODE_WHEEL) {
        m_zoom = ClampF(m_zoom + zoom_step * e.value, ZOOM_MIN, ZOOM_MAX);
      }
      return;
    }
    const bool pressed = !(e.flags & IE_RELEASED);
    switch (e.code) {
      case KEY_SHIFT: m_shift = pressed; break;
      case KEY_CONTROL: m_control = pressed; break;
      case KEY_SPACE: m_space = pressed; break;
      case KEY_END:
        if (!pressed) break;
        if (m_camera) m_camera->detach(1);
        if (auto* input = dynamic_cast<i_keybinp*>(m_input)) input->return_input(1);
        break;
      case KEY_WIREFRAME:
        if (pressed) set_wireframe(!m_wireframe);
        break;
      case KEY_FOLLOW:
        if (pressed) m_follow = !m_follow;
        break;
      case KEY_LEFT: m_strafe = pressed ? -v : 0.0f; break;
      case KEY_RIGHT: m_strafe = pressed ? v : 0.0f; break;
      case KEY_UP: m_vertical = pressed ? v : 0.0f; break;
      case KEY_DOWN: m_vertical = pressed ? -v : 0.0f; break;
      case KEY_BACK: m_forward = pressed ? -v : 0.0f; break;
      case KEY_FORWARD: m_forward = pressed ? v : 0.0f; break;
      case KEY_DISPLAY:
        if (pressed) toggle_display();
        break;
      case KEY_SCREENSHOT:
        if (pressed && m_scrshot) m_scrshot->take(0);
        break;
      default: break;
    }
  }

  // Clearing the flag has the next frame put the solid fill mode back, so a world is never left
  // drawn in wireframe.
  void set_wireframe(uint8_t on) {
    if (m_wireframe && !on) m_restore_solid = 1;
    m_wireframe = on;
  }

  void toggle_display() {
    t_env_world* world = m_env ? m_env->get_world() : nullptr;
    if (!world) return;
    if (world->display_toggle) {
      world->display_bits &= ~DISPLAY_BIT;
      world->display_toggle = 0;
    } else {
      world->display_bits |= DISPLAY_BIT;
      world->display_toggle = 1;
    }
  }

  int32_t OnFrame(t_msg*) {
    if (!m_camera) return 0;
    if (const t_env_params* p = m_env ? m_env->get_params() : nullptr)
      m_camera->set_projection(p->field_of_view, 0.0f, p->near_plane, MinF(1.1f * p->view_distance, p->view_range),
                               this);
    place(m_applied, m_applied_zoom);
    m_camera->apply();
    place(m_current, m_zoom);
    if (m_wireframe || m_restore_solid) {
      if (plat::t_device* device = m_renderman ? m_renderman->add_group(nullptr, nullptr) : nullptr)
        device->set_render_state(plat::RS_FILL_MODE, m_wireframe ? plat::FILL_WIREFRAME : plat::FILL_SOLID);
      m_restore_solid = 0;
    }
    return 0;
  }

  void place(const t_matrix& m, float zoom) {
    m_camera->set_zoom(zoom);
    const t_vec3 position(m._41, m._42, m._43);
    m_camera->set_position(&position, this);
    m_camera->set_target(&m, this);
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_names[0], &m_names[1], &m_names[2], &m_names[3], &m_names[4]});
  }

  std::string m_names[5] = {"i_renderman:renderman", "i_landman:landman", "i_env:env", "i_camera:camera",
                            "i_scrshoteff:scrshoteff"};
  i_renderman* m_renderman = nullptr;
  i_landman* m_landman = nullptr;
  i_env* m_env = nullptr;
  i_camera* m_camera_link = nullptr;  // attached to when the input is gained
  i_scrshoteff* m_scrshot = nullptr;
  i_camera* m_camera = nullptr;  // the camera object driven (MSG_SET_TARGET)
  h_object* m_input = nullptr;   // the input object while the input is held
  uint8_t m_follow = 1;
  uint8_t m_wireframe = 0;
  uint8_t m_restore_solid = 0;
  t_matrix m_current;
  t_matrix m_applied;
  float m_zoom = 1.0f;
  float m_applied_zoom = 1.0f;
  float m_strafe = 0.0f, m_vertical = 0.0f, m_forward = 0.0f;
  float m_yaw = 0.0f, m_pitch = 0.0f, m_roll = 0.0f;
  float m_x = 0.0f, m_height = START_HEIGHT, m_z = 0.0f;
  int32_t m_control = 0, m_shift = 0, m_space = 0;
  std::vector<t_input_event> m_queue;
  bool m_join_default;  // made without a stream: joins DEFAULT_GROUP
};

h_object* CreateFreecamera(t_create_ctx* ctx) { return new h_freecamera(ctx); }

}  // namespace

REGISTER_CLASS("i_freecamera", CreateFreecamera);
