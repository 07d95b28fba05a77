// The input object, headless: a member of a window group, it turns the game window's mouse and
// key messages into input records and sends each at once, as MSG_INPUT_DATA, to the object that
// holds the input. The cursor axes carry its screen position (or, in motion mode, the motion
// since the last report), the wheel its notches; buttons are codes 1 and 2, keys their
// virtual-key codes; a release carries IE_RELEASED.
//
// While nobody holds the input, a key pressed that its hand-over table lists hands the input to
// that row's screen, after setting the screen's page (i_endmenueff::set_mode) to the row's mode;
// when that screen returns the input to nobody, its page goes to the row's return mode. The
// table is saved as a count and rows {key, screen, mode, return mode}; the default is Esc to
// "i_endmenueff:endmenueff", page 1 (pause), back to page 0.
//
// When the user object (its "User object", else "i_user:user") seats the player in a vehicle of
// the world, the keys and mouse motion that nobody holds and that no hand-over row takes go to
// the player's bindings (t_player.h): the input object then joins the renderer's group, where it
// draws over the world and is ticked once a frame, after the physics has stepped.
#include <cmath>
#include <vector>

#include "h_factory.h"
#include "i_endmenueff.h"
#include "i_keybinp.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_window.h"
#include "t_field_list.h"
#include "t_input_event.h"
#include "t_menu_records.h"
#include "t_player.h"
#include "ui_screen.h"
#include "ui_window.h"

namespace {

constexpr uint32_t VK_ESCAPE_CODE = 0x1B;
constexpr uint32_t HANDOVER_ROWS_MAX = 64;
constexpr const char* WINDOW_GROUP = "i_keybinp";
// Drawn after every other member of the renderer's group: the player's texts lie over the world
// and the overlays.
constexpr int32_t DRAW_PRIORITY = -1000;

// An object held by name too, so that one that has left the world is never called.
struct t_ref {
  h_object* object = nullptr;
  std::string name;
};

struct t_handover {
  uint32_t key = 0;
  std::string target;
  uint32_t mode = 0;
  uint32_t return_mode = 0;
};

class h_keybinp final : public i_keybinp {
 public:
  explicit h_keybinp(t_create_ctx* ctx) : i_keybinp(ctx->objman, "i_keybinp:" + ctx->instance, OF_CACHED) {
    m_table.push_back(t_handover{VK_ESCAPE_CODE, "i_endmenueff:endmenueff", 1, 0});
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_keybinp::OnLink), 0},
        {MSG_WINDOW, Handler(&h_keybinp::OnWindow), 0},
        {MSG_GET_EDIT, Handler(&h_keybinp::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_keybinp::OnSetEdit), 0},
        {MSG_TICK, Handler(&h_keybinp::OnTick), 0},
        {MSG_FRAME, Handler(&h_keybinp::OnFrame), 0},
        {MSG_GET_PRIORITY, Handler(&h_keybinp::OnGetPriority), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_window_name, &m_window)};
    AddLinks(links, std::size(links));
  }

  int32_t hand_input(h_object* object) override {
    Change(object);
    return 0;
  }

  int32_t return_input(int32_t) override {
    h_object* from = Live(m_holder);
    h_object* to = Live(m_previous);
    Change(to);
    m_previous = t_ref{};
    if (!to && from) {
      for (const t_handover& row : m_table)
        if (auto* screen = dynamic_cast<i_endmenueff*>(Find(row.target)); screen && screen == from)
          screen->set_mode(row.return_mode);
    }
    return 0;
  }

  ~h_keybinp() override {
    if (m_cursor_mode == INPUT_CURSOR_MOTION) plat::set_relative_mouse(false);
  }

  // In motion mode the desktop's pointer is held in the game window and reports motion alone.
  int32_t set_cursor_mode(uint32_t mode) override {
    m_cursor_mode = mode;
    m_have_last = false;
    plat::set_relative_mouse(mode == INPUT_CURSOR_MOTION);
    return 0;
  }

  h_object* get_holder() override { return Live(m_holder); }

 private:
  h_object* Find(const std::string& name) {
    h_object* o = nullptr;
    return m_owner && m_owner->FindObject(name, &o) == 0 ? o : nullptr;
  }

  // The object, or null when it has left the world.
  h_object* Live(const t_ref& ref) {
    if (!ref.object || !m_owner) return nullptr;
    h_object* found = nullptr;
    return m_owner->FindObject(ref.name, &found) == 0 && found == ref.object ? ref.object : nullptr;
  }

  static t_ref Ref(h_object* o) { return o ? t_ref{o, o->GetName()} : t_ref{}; }

  void Change(h_object* to) {
    h_object* from = Live(m_holder);
    m_previous = Ref(from);
    m_holder = Ref(to);
    if (from && from != to) {
      t_msg_input_on off(0, this);
      from->Message(MSG_INPUT_ON, &off);
    }
    if (to && Live(m_holder) == to) {
      t_msg_input_on on(1, this);
      to->Message(MSG_INPUT_ON, &on);
    }
  }

  int32_t OnLink(t_msg*) {
    if (m_window) {
      const std::string group = WINDOW_GROUP;
      m_window->add_group(&group, nullptr);
      if (m_owner) m_owner->AddToGroup(this, WINDOW_GROUP);
    }
    // The player's vehicle: a member of the renderer's group, the input object draws over the
    // world and is ticked once a frame after the physics (the physics program hands the timer
    // the renderer's groups); joined once, however often the world links.
    if (m_owner && !m_player_joined && m_player.link(m_owner, this, m_user_object)) {
      m_player_joined = true;
      if (auto* renderer = dynamic_cast<i_renderman*>(Find("i_renderman:renderman")))
        m_owner->AddToOwnerGroup(this, renderer);
    }
    return 0;
  }

  int32_t OnGetPriority(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    data->word[0] = static_cast<uintptr_t>(static_cast<uint32_t>(DRAW_PRIORITY));
    return 0;
  }

  int32_t OnTick(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 1;
    const float dt = data->GetFloat(0);
    if (!(dt >= 0.0f) || !std::isfinite(dt)) return 0;
    m_player.tick(dt, get_holder() == nullptr);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    m_player.draw(get_holder() == nullptr);
    return 0;
  }

  // Keys and motion nobody holds: a hand-over row's key hands the input over; the rest is the
  // player's.
  void Send(uint32_t code, uint32_t flags, float value, float motion = 0.0f) {
    const t_input_event e{code, flags, value, 0};
    h_object* holder = get_holder();
    if (!holder) {
      if (flags & IE_AXIS) {
        if (code == IE_CODE_AXIS_X || code == IE_CODE_AXIS_Y) m_player.axis(code, motion);
      } else if ((flags & IE_RELEASED) || !HandOver(code)) {
        m_player.key(code, !(flags & IE_RELEASED));
      }
      return;
    }
    t_msg_input_data data(&e, 1, this);
    holder->Message(MSG_INPUT_DATA, &data);
  }

  bool HandOver(uint32_t key) {
    for (const t_handover& row : m_table) {
      if (row.key != key) continue;
      h_object* target = Find(row.target);
      if (!target) continue;
      if (auto* screen = dynamic_cast<i_endmenueff*>(target)) screen->set_mode(row.mode);
      Change(target);
      return true;
    }
    return false;
  }

  void Cursor(plat::t_window window, int32_t x, int32_t y) {
    plat::t_point p{x, y};
    plat::client_to_screen(window, p);
    float vx = static_cast<float>(p.x), vy = static_cast<float>(p.y);
    // Positions are 16-bit words that a relative pointer lets wrap: the motion is their
    // difference in 16 bits.
    const float dx = m_have_last ? static_cast<float>(static_cast<int16_t>(p.x - m_last.x)) : 0.0f;
    const float dy = m_have_last ? static_cast<float>(static_cast<int16_t>(p.y - m_last.y)) : 0.0f;
    if (m_cursor_mode == INPUT_CURSOR_MOTION) {
      vx = dx;
      vy = dy;
    }
    m_last = p;
    m_have_last = true;
    Send(IE_CODE_AXIS_X, IE_AXIS, vx, dx);
    Send(IE_CODE_AXIS_Y, IE_AXIS, vy, dy);
  }

  int32_t OnWindow(t_msg* msg) {
    auto* w = AsRecord<t_msg_window>(msg);
    if (!w) return 1;
    const int32_t x = static_cast<int16_t>(w->lparam & 0xFFFF), y = static_cast<int16_t>((w->lparam >> 16) & 0xFFFF);
    switch (w->message) {
      case plat::WM_MOUSEMOVE: Cursor(w->window, x, y); break;
      case plat::WM_LBUTTONDOWN: Send(IE_CODE_BUTTON_LEFT, 0, 1.0f); break;
      case plat::WM_LBUTTONUP: Send(IE_CODE_BUTTON_LEFT, IE_RELEASED, 0.0f); break;
      case plat::WM_RBUTTONDOWN: Send(IE_CODE_BUTTON_RIGHT, 0, 1.0f); break;
      case plat::WM_RBUTTONUP: Send(IE_CODE_BUTTON_RIGHT, IE_RELEASED, 0.0f); break;
      case plat::WM_MOUSEWHEEL:
        Send(IE_CODE_WHEEL, IE_AXIS, static_cast<float>(static_cast<int16_t>((w->wparam >> 16) & 0xFFFF)) / 120.0f);
        break;
      case plat::WM_KEYDOWN:
      case plat::WM_SYSKEYDOWN: Send(static_cast<uint32_t>(w->wparam), 0, 1.0f); break;
      case plat::WM_KEYUP:
      case plat::WM_SYSKEYUP: Send(static_cast<uint32_t>(w->wparam), IE_RELEASED, 0.0f); break;
      default: break;
    }
    return 0;
  }

  void ReadTable(t_bin_reader& in) {
    uint32_t count = 0;
    if (!in.read_u32(count, "hand-over rows")) return;
    if (count > HANDOVER_ROWS_MAX) {
      in.fail("hand-over rows: " + std::to_string(count) + ", at most " + std::to_string(HANDOVER_ROWS_MAX));
      return;
    }
    std::vector<t_handover> rows(count);
    for (t_handover& r : rows) {
      in.read_u32(r.key, "hand-over key");
      in.read_string(r.target, 260, "hand-over screen");
      in.read_u32(r.mode, "hand-over mode");
      in.read_u32(r.return_mode, "hand-over return mode");
    }
    if (in.ok()) m_table = std::move(rows);
  }

  void WriteTable(t_bin_writer& out) const {
    out.write_u32(static_cast<uint32_t>(m_table.size()));
    for (const t_handover& r : m_table) {
      out.write_u32(r.key);
      out.write_string(r.target);
      out.write_u32(r.mode);
      out.write_u32(r.return_mode);
    }
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_window_name})
        .custom(
            "hand-over table", [this](t_bin_reader& in) { ReadTable(in); },
            [this](t_bin_writer& out) { WriteTable(out); })
        .custom(
            "user object",
            [this](t_bin_reader& in) {
              if (in.remaining() > 0) in.read_string(m_user_object, 260, "user object");
            },
            [this](t_bin_writer& out) {
              if (!m_user_object.empty()) out.write_string(m_user_object);
            });
  }

  // The edit record names the user object whose bindings apply (a network game's worlds).
  int32_t OnGetEdit(t_msg* msg) {
    auto* record = AsRecord<t_msg_keybinp>(msg);
    if (!record) return 1;
    record->user_object = m_user_object;
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    auto* record = AsRecord<t_msg_keybinp>(msg);
    if (!record) return 1;
    m_user_object = record->user_object;
    return 0;
  }

  std::string m_window_name = "i_window:window";
  i_window* m_window = nullptr;
  std::vector<t_handover> m_table;
  std::string m_user_object;  // "User object", optional at the end: written only when set
  t_ref m_holder;
  t_ref m_previous;
  uint32_t m_cursor_mode = INPUT_CURSOR_POSITION;
  plat::t_point m_last{};
  bool m_have_last = false;
  outside::t_player m_player;
  bool m_player_joined = false;
};

h_object* CreateKeybinp(t_create_ctx* ctx) { return new h_keybinp(ctx); }

}  // namespace

REGISTER_CLASS("i_keybinp", CreateKeybinp);
