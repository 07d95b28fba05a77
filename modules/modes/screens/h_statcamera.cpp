// The static camera "i_statcamera": a placement set from outside (set_transform), lifted to at
// least 1.5 above the terrain under it, and handed to the camera object every frame while the
// static camera is enabled (MSG_ENABLE; MSG_DISABLE disables, without counting).
#include "h_factory.h"
#include "i_camera.h"
#include "i_env.h"
#include "i_landman.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_statcamera.h"
#include "t_field_list.h"

namespace {

// The group a static camera made without a stream joins.
constexpr const char* DEFAULT_GROUP = "render";

// The placement and the enabled flag are independent: set_transform may be called while the camera
// is disabled, and the placement is used once a frame arrives with the flag set.
class h_statcamera final : public i_statcamera {
 public:
  explicit h_statcamera(t_create_ctx* ctx) : i_statcamera(ctx->objman, "i_statcamera:" + ctx->instance, OF_CACHED) {
    m_join_default = !LoadFields(ctx);
    // The camera link alone is not marked critical, which is why OnFrame tests it separately.
    t_link links[] = {Link(m_names[0], &m_renderman, LF_CRITICAL), Link(m_names[1], &m_landman, LF_CRITICAL),
                      Link(m_names[2], &m_env, LF_CRITICAL), Link(m_names[3], &m_camera)};
    AddLinks(links, std::size(links));
    static const t_handler_entry table[] = {
        {MSG_SAVE, Handler(&h_statcamera::OnNothing), 0},      {MSG_EDIT, Handler(&h_statcamera::OnNothing), 0},
        {MSG_DEFAULTS, Handler(&h_statcamera::OnDefaults), 0}, {MSG_LINK, Handler(&h_statcamera::OnLink), 0},
        {MSG_TICK, Handler(&h_statcamera::OnTick), 0},         {MSG_FRAME, Handler(&h_statcamera::OnFrame), 0},
        {MSG_ENABLE, Handler(&h_statcamera::OnEnable), 0},     {MSG_DISABLE, Handler(&h_statcamera::OnDisable), 0},
    };
    AddHandlers(table, std::size(table));
  }

  // A null matrix keeps the stored placement and only checks its height again. With terrain at 10
  // and a clearance of 1.5, a height of 11 becomes 11.5, while 20 stays as it is. The height is
  // tested only here, so terrain that changes later has no effect until the next call.
  int32_t set_transform(const t_matrix* matrix) override {
    if (matrix) m_matrix = *matrix;
    t_vec3 ground(m_matrix._41, m_matrix._42, m_matrix._43);
    if (m_landman) m_landman->get_heights(&ground, 1);
    if (ground.y + STATCAMERA_CLEARANCE > m_matrix._42) m_matrix._42 = ground.y + STATCAMERA_CLEARANCE;
    return 0;
  }

 private:
  int32_t OnNothing(t_msg*) { return 0; }

  // Resets the placement without applying the clearance, and leaves the enabled flag alone.
  int32_t OnDefaults(t_msg*) {
    m_matrix = t_matrix();
    return 0;
  }

  int32_t OnLink(t_msg*) {
    if (!m_owner) return 0;
    if (m_join_default) m_owner->AddToGroup(this, DEFAULT_GROUP);
    if (m_renderman) m_owner->AddToOwnerGroup(this, m_renderman);
    return 0;
  }

  // Returns 1 while disabled, the same answer OnFrame gives.
  int32_t OnTick(t_msg*) { return m_enabled ? 0 : 1; }

  int32_t OnFrame(t_msg*) {
    if (!m_enabled) return 1;
    if (!m_camera) return 0;
    const t_env_params* p = m_env ? m_env->get_params() : nullptr;
    // Skipped when the environment is not linked or has no parameters; the rest of the placement
    // is still handed over.
    if (p) m_camera->set_projection(p->field_of_view, 0.0f, p->near_plane, p->view_range, this);
    m_camera->set_zoom(1.0f);
    // The position is the matrix's translation row, already lifted by set_transform.
    const t_vec3 position(m_matrix._41, m_matrix._42, m_matrix._43);
    m_camera->set_position(&position, this);
    m_camera->set_target(&m_matrix, this);
    // Comes last, after projection, zoom, position and target have all been set for this frame.
    m_camera->apply();
    return 0;
  }

  int32_t OnEnable(t_msg*) {
    Log("enable");
    m_enabled = 1;
    return 0;
  }

  int32_t OnDisable(t_msg*) {
    Log("disable");
    m_enabled = 0;
    return 0;
  }

  // Only the link names are listed, so neither the placement nor the enabled flag is part of the
  // described fields.
  void DescribeFields(t_field_list& f) override { f.links({&m_names[0], &m_names[1], &m_names[2], &m_names[3]}); }

  std::string m_names[4] = {"i_renderman:renderman", "i_landman:landman", "i_env:env", "i_camera:camera"};
  i_renderman* m_renderman = nullptr;
  i_landman* m_landman = nullptr;
  i_env* m_env = nullptr;
  i_camera* m_camera = nullptr;
  t_matrix m_matrix;
  // A flag, not a counter: after two enables a single disable turns the camera off.
  int32_t m_enabled = 0;
  bool m_join_default;  // made without a stream: joins DEFAULT_GROUP
};

h_object* CreateStatcamera(t_create_ctx* ctx) { return new h_statcamera(ctx); }

}  // namespace

REGISTER_CLASS("i_statcamera", CreateStatcamera);
