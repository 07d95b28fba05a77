// What the checkpoint and tactical overlays share: their links (the third one differs), their
// parameters and creation stream, the effect look-up of their first drawing frame, the device's
// vertex declaration, and the link-time joining of the renderer's and the effect list's groups.
// Each overlay derives from t_overlay_object, which holds one and answers the common messages.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "gfx.h"
#include "h_object.h"
#include "i_camera.h"
#include "i_effman.h"
#include "i_effprior.h"
#include "i_env.h"
#include "i_fastfont.h"
#include "i_generprior.h"
#include "i_landman.h"
#include "i_renderman.h"
#include "i_text.h"
#include "t_field_list.h"
#include "t_math.h"
#include "t_msg.h"

// The parameters an overlay starts from (and MSG_DEFAULTS restores).
struct t_overlay_defaults {
  const char* effect_name;
  uint32_t blend_colour;
};

class t_overlay {
 public:
  // The names of the links, in the order they are saved; `third` is the one the overlays differ in.
  t_overlay(const char* third, const t_overlay_defaults& defaults);

  // Registers the links on the object, the third one as given (its member's type differs).
  void add_links(h_object* self, const t_link& third);
  // Links, then "Priority", "Effect name", "Technique name", "Generator's priority", "Blend color".
  void describe(t_field_list& f);
  // The property dialog of the five parameters.
  int32_t edit(h_object* self, t_msg* msg);
  void set_defaults();
  // Joins the renderer's and the effect list's groups and registers the generation step that
  // enables the overlay; one made without a stream also joins "effect".
  void link(h_object* self, bool join_default);
  // Releases the declaration; the device is not ready.
  void device_lost();
  // The device is ready; the declaration of the elements is made when there is none.
  void device_reset(const plat::t_vertex_element* elements);
  // Whether the overlay draws: the device is ready and a generation step has enabled it.
  bool drawing() const { return device_ready && enabled; }
  // On the first drawing frame: the effect, its technique (or the next valid one) and the matrix
  // parameter. True when it looked them up now.
  bool look_up_effect();
  // The renderer's device (null without one).
  plat::t_device* device();
  // The render target's width and height in pixels.
  void target_size(float* width, float* height);
  // The camera's view times its projection.
  t_matrix view_projection();

  std::string names[10];
  i_renderman* renderman = nullptr;
  i_fastfont* font = nullptr;
  i_text* text = nullptr;
  i_camera* camera = nullptr;
  i_effman* effman = nullptr;
  i_effprior* effprior = nullptr;
  i_env* env = nullptr;
  i_landman* landman = nullptr;
  i_generprior* generprior = nullptr;

  std::string render_group;  // empty: neither a parameter nor saved
  std::string effect_group;
  int32_t generator_priority = -1;
  int32_t enabled = 0;
  uint32_t blend_colour = 0;
  int32_t priority = -6;
  int32_t effect_pending = 1;
  int32_t device_ready = 0;
  plat::t_vertex_declaration* declaration = nullptr;
  uint32_t effect = 0;
  uint32_t technique = 0;
  std::string effect_name;
  std::string technique_name;
  uint32_t matrix_parameter = 0;

 private:
  t_overlay_defaults m_defaults;
};

// The unit scale the overlays measure and draw their labels with.
inline constexpr float OVERLAY_TEXT_SCALE[3] = {1.0f, 1.0f, 1.0f};
// The largest checkpoint mark's half side, a fraction of the screen's width (a near point's;
// a farther one's shrinks to a quarter). An edge arrow is half as long.
inline constexpr float OVERLAY_MARK_SIZE = 1.0f / 32.0f;
// The lines of a checkpoint label: the point's name, then its distance.
inline constexpr int OVERLAY_LABEL_LINES = 2;

// The height in pixels of the band along the screen's top edge that the checkpoint overlay's
// top-edge arrows and their labels take, on a screen `width` pixels wide, with the labels measured
// in `font` (none: the arrows alone). Texts of other screens that sit at the top start below it,
// so that a point off the top of the view never writes over them.
float OverlayTopBand(i_fastfont* font, float width);

// The link index of the third link (i_mapeff or i_tactics) in the saved order.
inline constexpr size_t OVERLAY_THIRD_LINK = 7;

// The overlay object: its parameters and creation stream, and the common handlers (the property
// dialog, the defaults, a lost device, the enabling generation step). The class deriving from it
// registers the links (the third one its own) and its link, device-reset and frame handlers.
template <class Base>
class t_overlay_object : public Base {
 protected:
  t_overlay_object(t_create_ctx* ctx, const char* iface, const char* third, const t_overlay_defaults& defaults)
      : Base(ctx->objman, std::string(iface).append(":").append(ctx->instance), OF_CACHED), m_overlay(third, defaults) {
    m_join_default = !this->LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_EDIT, Handler(&t_overlay_object::OnEdit), 0},
        {MSG_DEFAULTS, Handler(&t_overlay_object::OnDefaults), 0},
        {MSG_DEVICE_LOST, Handler(&t_overlay_object::OnDeviceLost), 0},
        {MSG_ENABLE, Handler(&t_overlay_object::OnEnable), 0},
    };
    this->AddHandlers(table, std::size(table));
  }
  ~t_overlay_object() override { m_overlay.device_lost(); }

  void DescribeFields(t_field_list& f) final { m_overlay.describe(f); }

  t_overlay m_overlay;
  bool m_join_default = false;  // made without a stream: joins "effect" too

 private:
  int32_t OnEdit(t_msg* msg) { return m_overlay.edit(this, msg); }
  int32_t OnDefaults(t_msg*) {
    m_overlay.set_defaults();
    return 0;
  }
  int32_t OnDeviceLost(t_msg*) {
    m_overlay.device_lost();
    return 0;
  }
  int32_t OnEnable(t_msg*) {
    m_overlay.enabled = 1;
    return 0;
  }
};
