// The mouse cursor, headless: while enabled (MSG_ENABLE raised its activation) and shown, every
// frame draws its texture at the system cursor's position in the game window, the hot spot on
// the cursor, alpha-blended. It draws after the screens: it is in the renderer's own group and
// answers MSG_GET_PRIORITY with the lowest priority.
#include <climits>

#include "gfx.h"
#include "h_factory.h"
#include "i_cursor.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_renderman.h"
#include "i_texman.h"
#include "i_window.h"
#include "t_field_list.h"
#include "t_state_block.h"
#include "ui_window.h"

namespace {

constexpr int32_t CURSOR_PRIORITY = INT32_MIN;

// Matches the FVF_XYZRHW | FVF_TEX1 format set in OnFrame: four position floats, then one texture
// coordinate pair. Its size is also the stride of the draw call, so a field added here needs the
// same change in the format.
struct t_cursor_vertex {
  float x, y, z, rhw;
  float u, v;
};

class h_cursor final : public i_cursor {
 public:
  explicit h_cursor(t_create_ctx* ctx) : i_cursor(ctx->objman, "i_cursor:" + ctx->instance, OF_CACHED) {
    // The fields are loaded first because the links below are built from the name members that
    // DescribeFields exposes.
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_cursor::OnLink), 0},
        {MSG_FRAME, Handler(&h_cursor::OnFrame), 0},
        {MSG_GET_PRIORITY, Handler(&h_cursor::OnGetPriority), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_renderman_name, &m_renderman), Link(m_texman_name, &m_texman),
                      Link(m_window_name, &m_window)};
    AddLinks(links, std::size(links));
  }

  int32_t select(int32_t shape) override {
    const int32_t old = m_shape;
    m_shape = shape;
    return old;
  }
  // A flag, not a counter: any nonzero value becomes 1, so a single show(0) hides the cursor after
  // several show(1) calls. The previous flag is returned.
  int32_t show(int32_t visible) override {
    const int32_t old = m_shown;
    m_shown = visible ? 1 : 0;
    return old;
  }
  int32_t get_state(t_cursor_state* state) override {
    if (!state) return 1;
    *state = m_state;
    return 0;
  }
  // Only the hot spot is taken from the caller; u1 and v1 in the struct passed in are ignored, and
  // OnFrame goes on using those already in m_state.
  int32_t set_state(const t_cursor_state* state) override {
    if (!state) return 1;
    m_state.x = state->x;
    m_state.y = state->y;
    return 0;
  }
  int32_t load(int32_t texture, float scale) override {
    m_texture = texture;
    // A zero, negative or NaN scale fails the comparison and becomes 1, so the quad never
    // collapses or flips.
    m_scale = scale > 0.0f ? scale : 1.0f;
    return 0;
  }
  bool is_visible() override { return m_activation > 0 && m_shown != 0; }
  int32_t get_texture() override { return m_texture; }

 private:
  int32_t OnLink(t_msg*) {
    if (m_renderman && m_owner) m_owner->AddToOwnerGroup(this, m_renderman);
    return 0;
  }

  int32_t OnGetPriority(t_msg* msg) { return answer_priority(msg, CURSOR_PRIORITY); }

  int32_t OnFrame(t_msg*) {
    if (!is_visible() || !m_texture || !m_renderman || !m_texman || !m_window) return 0;
    // The device is asked for anew each frame and only once the renderer reports it ready, so no
    // device pointer outlives a frame here.
    plat::t_device* d = m_renderman->is_device_ready() ? m_renderman->add_group(nullptr, nullptr) : nullptr;
    t_texture_desc desc;
    if (!d || m_texman->get_info(m_texture, &desc, 0) != 0) return 0;
    plat::t_point at{};
    if (!plat::get_cursor_pos(at) || !plat::screen_to_client(m_window->add_group(nullptr, nullptr), at)) return 0;
    // The hot spot is in texture pixels, so it is scaled along with the picture. With the pointer
    // at 100, a hot spot of 4, a scale of 2 and a width of 32, the quad runs from 92 to 156.
    const float x0 = static_cast<float>(at.x) - m_state.x * m_scale;
    const float y0 = static_cast<float>(at.y) - m_state.y * m_scale;
    const float x1 = x0 + static_cast<float>(desc.width) * m_scale;
    const float y1 = y0 + static_cast<float>(desc.height) * m_scale;
    // Strip order: top left, top right, bottom left, bottom right, giving two triangles that share
    // a diagonal.
    const t_cursor_vertex v[4] = {{x0, y0, 0, 1, 0, 0},
                                  {x1, y0, 0, 1, m_state.u1, 0},
                                  {x0, y1, 0, 1, 0, m_state.v1},
                                  {x1, y1, 0, 1, m_state.u1, m_state.v1}};
    // State changes go through this block so that restore can put them back; a return added before
    // restore would leak them into later drawing.
    outside::t_state_block states;
    states.render(d, plat::RS_Z_ENABLE, 0);
    states.blend(d);
    // The vertices carry no colour, so both colour and alpha come from the texture alone.
    states.stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
    states.stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
    states.stage(d, 0, plat::TSS_ALPHA_OP, plat::TOP_SELECT_ARG1);
    states.stage(d, 0, plat::TSS_ALPHA_ARG1, plat::TA_TEXTURE);
    states.stage(d, 0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_DISABLE);
    states.stage(d, 1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);
    m_texman->set_texture(m_texture, 0);
    d->set_fvf(plat::FVF_XYZRHW | plat::FVF_TEX1);
    m_renderman->draw_primitive_up(plat::PT_TRIANGLE_STRIP, 2, v, sizeof(t_cursor_vertex), this);
    // The texture was bound outside the state block, so it is unbound by hand.
    d->set_texture(0, nullptr);
    states.restore(d);
    return 0;
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_renderman_name, &m_texman_name, &m_window_name}); }

  std::string m_renderman_name = "i_renderman:renderman";
  std::string m_texman_name = "i_texman:texman";
  std::string m_window_name = "i_window:window";
  i_renderman* m_renderman = nullptr;
  i_texman* m_texman = nullptr;
  i_window* m_window = nullptr;
  int32_t m_shape = -1;
  // Hidden until show is called with a nonzero value.
  int32_t m_shown = 0;
  t_cursor_state m_state;
  int32_t m_texture = 0;
  float m_scale = 1.0f;
};

h_object* CreateCursor(t_create_ctx* ctx) { return new h_cursor(ctx); }

}  // namespace

REGISTER_CLASS("i_cursor", CreateCursor);
