// The effect-generator stand-in: takes every request whose size word matches the record of its
// type and keeps its bytes for the tests; anything else is refused and counted. It keeps the
// latest requests only, as a running world spawns effects at every tick: when the list is full
// the older half is dropped, and the buffers of dropped requests hold the next ones. The first
// request makes the buffers of a full list at once, so that a world that spawns effects allocates
// nothing for them afterwards, however slowly its list fills.
//
// Every request of a known type is also shown (effect_particles.h): its particles are born at the
// world's time (the timer's, "i_timer:timer") and drawn in the effects' render group every frame
// until they fade, as many of them as the player's particle quantity keeps (the environment's
// particle_quantity). The renderer, the camera and the timer are found by their fixed names, so the
// record stays as it is: none is critical, and a world without them draws nothing.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "effects/effect_particles.h"
#include "h_factory.h"
#include "i_env.h"
#include "i_explgen.h"
#include "i_timer.h"
#include "render/t_scene_member.h"

namespace {

// Requests kept at most; the older half goes when a request finds the list full.
constexpr size_t MAX_KEPT = 4096;
// Room each kept buffer gets at once: every record of a known type fits.
constexpr size_t RECORD_ROOM = 128;
constexpr const char* TIMER_NAME = "i_timer:timer";
constexpr const char* ENV_NAME = "i_env:env";
static_assert(sizeof(t_effect_explosion) <= RECORD_ROOM && sizeof(t_effect_muzzle) <= RECORD_ROOM &&
              sizeof(t_effect_puff) <= RECORD_ROOM && sizeof(t_effect_gun_smoke) <= RECORD_ROOM &&
              sizeof(t_effect_dust) <= RECORD_ROOM && sizeof(t_effect_wheel_dust) <= RECORD_ROOM &&
              sizeof(t_effect_mark) <= RECORD_ROOM && sizeof(t_effect_debris) <= RECORD_ROOM);

// The size of the record of a known effect type when the request is that record, else 0.
size_t AcceptedSize(const t_effect_req* request) {
  if (AsEffect<t_effect_explosion>(request)) return sizeof(t_effect_explosion);
  if (AsEffect<t_effect_muzzle>(request)) return sizeof(t_effect_muzzle);
  if (AsEffect<t_effect_puff>(request)) return sizeof(t_effect_puff);
  if (AsEffect<t_effect_gun_smoke>(request)) return sizeof(t_effect_gun_smoke);
  if (AsEffect<t_effect_dust>(request)) return sizeof(t_effect_dust);
  if (AsEffect<t_effect_wheel_dust>(request)) return sizeof(t_effect_wheel_dust);
  if (AsEffect<t_effect_mark>(request)) return sizeof(t_effect_mark);
  if (AsEffect<t_effect_debris>(request)) return sizeof(t_effect_debris);
  return 0;
}

class h_explgen final : public i_explgen {
 public:
  explicit h_explgen(t_create_ctx* ctx) : i_explgen(ctx->objman, "i_explgen:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_explgen::OnLink), 0},
        {MSG_FRAME, Handler(&h_explgen::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
  }

  int32_t spawn(const t_effect_req* request) override {
    const size_t size = AcceptedSize(request);
    if (size == 0) {
      ++m_refused;
      return 1;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(request);
    if (m_spawned.capacity() == 0) MakeBuffers();
    if (m_spawned.size() >= MAX_KEPT) DropOlderHalf();
    std::vector<uint8_t> buffer = std::move(m_spare.back());
    m_spare.pop_back();
    buffer.assign(bytes, bytes + size);
    m_spawned.push_back(std::move(buffer));
    outside::AddRequestParticles(request, m_clock.now(), ++m_seed, &m_particles);
    return 0;
  }

  const std::vector<std::vector<uint8_t>>& spawned() override { return m_spawned; }
  uint32_t refused() override { return m_refused; }
  size_t particles() override { return m_particles.size(); }

 private:
  int32_t OnLink(t_msg*) {
    m_scene.join_by_name(this, m_owner, RENDER_GROUP_EFFECTS);
    // The player's particle quantity, as the world's environment took it from the configuration.
    h_object* found = nullptr;
    auto* env = m_owner && m_owner->FindObject(ENV_NAME, &found) == 0 ? dynamic_cast<i_env*>(found) : nullptr;
    if (const t_env_params* params = env ? env->get_params() : nullptr)
      m_particles.set_share(params->particle_quantity);
    return 0;
  }

  int32_t OnFrame(t_msg*) {
    const float now = m_clock.frame(Timer());
    m_particles.expire(now);
    outside::t_scene_view view;
    if (m_particles.size() == 0 || !m_scene.begin_frame_by_name(m_owner, &view)) return 0;
    m_particles.draw(m_scene.device(), view, now);
    return 0;
  }

  // The world's timer, found by its name at every frame (the record keeps no link to it).
  i_timer* Timer() {
    h_object* found = nullptr;
    return m_owner && m_owner->FindObject(TIMER_NAME, &found) == 0 ? dynamic_cast<i_timer*>(found) : nullptr;
  }

  // The lists' room and a spare buffer for every request a full list keeps: the spares and the
  // kept requests together are MAX_KEPT buffers from then on.
  void MakeBuffers() {
    m_spawned.reserve(MAX_KEPT);
    m_spare.resize(MAX_KEPT);
    for (std::vector<uint8_t>& b : m_spare) b.reserve(RECORD_ROOM);
  }

  // Moves the older half of the kept requests' buffers to the spares, keeping the newer half in
  // order.
  void DropOlderHalf() {
    const auto half = m_spawned.begin() + static_cast<std::ptrdiff_t>(m_spawned.size() / 2);
    std::move(m_spawned.begin(), half, std::back_inserter(m_spare));
    m_spawned.erase(m_spawned.begin(), half);
  }

  std::vector<std::vector<uint8_t>> m_spawned;
  std::vector<std::vector<uint8_t>> m_spare;  // buffers of dropped requests, for the next ones
  uint32_t m_refused = 0;

  outside::t_scene_member m_scene;
  outside::t_effect_clock m_clock;
  outside::t_particles m_particles;
  uint32_t m_seed = 0;
};

h_object* Create(t_create_ctx* ctx) { return new h_explgen(ctx); }

}  // namespace

REGISTER_CLASS("i_explgen", Create);
