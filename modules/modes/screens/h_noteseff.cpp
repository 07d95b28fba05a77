// The notes effect "i_noteseff": one note, a text picked at random from the text table's notes
// (30000 and up), drawn with the fast font in a rectangle of the screen on every frame (never
// higher than the checkpoint overlay's top band). The note is picked once, on the first frame
// after the device became ready.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "gfx.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_objman.h"
#include "i_random.h"
#include "i_renderman.h"
#include "i_text.h"
#include "t_field_list.h"
#include "t_msg.h"
#include "t_overlay.h"
#include "utils.h"

namespace {

// The group a notes effect made without a stream joins.
constexpr const char* DEFAULT_GROUP = "effect";
// The text id of the first note.
constexpr uint32_t FIRST_NOTE = 30000;
// The environment's colour the note is drawn in.
constexpr uint32_t NOTE_COLOR_INDEX = 2;
// The random service's value is kept within this before it becomes a text id.
constexpr float MAX_DRAW = 1.0e9f;

class h_noteseff final : public h_object {
 public:
  explicit h_noteseff(t_create_ctx* ctx) : h_object(ctx->objman, "i_noteseff:" + ctx->instance, OF_CACHED) {
    set_defaults();
    m_join_default = !LoadFields(ctx);
    t_link links[] = {Link(m_names[0], &m_renderman, LF_CRITICAL), Link(m_names[1], &m_font, LF_CRITICAL),
                      Link(m_names[2], &m_text, LF_CRITICAL), Link(m_names[3], &m_env, LF_CRITICAL),
                      Link(m_names[4], &m_random, LF_CRITICAL)};
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&h_noteseff::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&h_noteseff::OnDefaults), 0},
        {MSG_LINK, Handler(&h_noteseff::OnLink), 0},
        {MSG_DEVICE_LOST, Handler(&h_noteseff::OnDeviceLost), 0},
        {MSG_DEVICE_RESET, Handler(&h_noteseff::OnDeviceReset), 0},
        {MSG_FRAME, Handler(&h_noteseff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    // The stream's values belong to the cache record, but a made object always starts from these
    // (the stream was read above all the same).
    m_left = 0.01f;
    m_top = 0.03f;
    m_width = 0.59f;
    m_height = 0.37f;
    m_scale = 1.0f;
    m_color = 0xff40b014;
    m_count = 148;
  }

 private:
  void set_defaults() {
    m_left = 0.01f;
    m_top = 0.03f;
    m_width = 0.39f;
    m_height = 0.47f;
    m_scale = 0.5f;
    m_color = 0xff103004;
    m_count = 148;
  }

  int32_t OnDefaults(t_msg*) {
    set_defaults();
    return 0;
  }

  int32_t OnEdit(t_msg* msg) {
    t_prop_item items[] = {
        {PT_FLOAT, &m_left, "Left pos"},   {PT_FLOAT, &m_top, "Top pos"},      {PT_FLOAT, &m_width, "Width"},
        {PT_FLOAT, &m_height, "Height"},   {PT_FLOAT, &m_scale, "Text scale"}, {PT_HEX, &m_color, "Color"},
        {PT_INT, &m_count, "Notes count"},
    };
    return EditProperties(this, msg, items, std::size(items));
  }

  int32_t OnLink(t_msg*) {
    if (m_renderman) m_renderman->add_group(&m_group, nullptr);
    if (m_owner) {
      if (m_join_default) m_owner->AddToGroup(this, DEFAULT_GROUP);
      m_owner->AddToGroup(this, m_group.c_str());
      if (m_renderman) m_owner->AddToOwnerGroup(this, m_renderman);
    }
    if (m_random) {
      const std::string name = GetName();
      m_stream = m_random->open_stream(&name, 1);
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      m_random->set_seed(m_stream,
                         static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    }
    // Drawn in the environment's colour; the parameter stays as saved, so that a world saved
    // after it linked saves what it loaded.
    m_draw_color = m_env ? m_env->get_color(NOTE_COLOR_INDEX) : m_color;
    return 0;
  }

  int32_t OnDeviceLost(t_msg*) {
    m_device_ready = 0;
    return 0;
  }

  int32_t OnDeviceReset(t_msg*) {
    m_device_ready = 1;
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    if (!m_device_ready) return 1;
    if (m_pick) {
      t_random_req req;
      req.width = static_cast<float>(m_count);
      if (m_random) m_random->next(m_stream, &req);
      const uint32_t id = FIRST_NOTE + static_cast<uint32_t>(ClampF(req.value, 0.0f, MAX_DRAW));
      if (m_text) m_note = m_text->get(id);
      Log(m_note);
      m_pick = 0;
    }
    if (!m_font || !m_renderman || m_font->begin() != 0) return 0;
    plat::t_surface_desc desc;
    m_renderman->get_target_desc(&desc);
    const float w = static_cast<float>(desc.width), h = static_cast<float>(desc.height);
    // The note starts below the band of the checkpoint arrows and labels along the top edge, so a
    // point off the top of the view never writes over it.
    const int32_t left = RoundToInt(w * m_left);
    const int32_t top = std::max(RoundToInt(h * m_top), static_cast<int32_t>(std::ceil(OverlayTopBand(m_font, w))));
    const int32_t rect[4] = {left, top, left + RoundToInt(w * m_width), top + RoundToInt(h * m_height)};
    const float scale[3] = {m_scale, m_scale, 1.0f};
    m_font->set_color(m_draw_color);
    m_font->draw_in_rect(rect, &m_note, scale, FONT_WRAP);
    m_font->end();
    return 0;
  }

  void DescribeFields(t_field_list& f) override {
    f.links({&m_names[0], &m_names[1], &m_names[2], &m_names[3], &m_names[4]})
        .f32("left", m_left)
        .f32("top", m_top)
        .f32("width", m_width)
        .f32("height", m_height)
        .f32("text scale", m_scale)
        .u32("color", m_color)
        .i32("notes count", m_count);
  }

  std::string m_names[5] = {"i_renderman:renderman", "i_fastfont:fastfont", "i_text:text", "i_env:env",
                            "i_random:random"};
  i_renderman* m_renderman = nullptr;
  i_fastfont* m_font = nullptr;
  i_text* m_text = nullptr;
  i_env* m_env = nullptr;
  i_random* m_random = nullptr;
  float m_left, m_top, m_width, m_height, m_scale;
  uint32_t m_color;
  int32_t m_count;
  uint32_t m_draw_color = 0;  // the environment's colour 2, taken at link time
  std::string m_group;        // the render group (empty: the main one)
  int32_t m_stream = -1;
  int32_t m_pick = 1;
  int32_t m_device_ready = 0;
  std::string m_note;
  bool m_join_default;  // made without a stream: joins DEFAULT_GROUP
};

h_object* CreateNoteseff(t_create_ctx* ctx) { return new h_noteseff(ctx); }

}  // namespace

REGISTER_CLASS("i_noteseff", CreateNoteseff);
