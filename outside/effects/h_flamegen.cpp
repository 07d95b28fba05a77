// The fire-generator stand-in: keeps the entries of every start call for the tests; an entry
// whose puff record is not a whole type-10 record is dropped. A started fire burns for its
// entry's duration of MSG_TICK seconds; when the fire an owner was handed burns out, the owner
// (found again by its full name) receives MSG_FORGET with the fire's handle.
//
// Every fire started is drawn in the effects' render group for its duration of the world's time
// (the timer's, "i_timer:timer"): flames that catch, flicker and die down, and smoke rising above
// them (effect_particles.h). The renderer, the camera and the timer are found by their fixed
// names, so the record stays as it is; none is critical.
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "effects/effect_particles.h"
#include "gfx.h"
#include "h_factory.h"
#include "i_flamegen.h"
#include "i_objman.h"
#include "i_timer.h"
#include "messages.h"
#include "render/t_scene_member.h"
#include "t_msg.h"

namespace {

constexpr const char* TIMER_NAME = "i_timer:timer";

class h_flamegen final : public i_flamegen {
 public:
  explicit h_flamegen(t_create_ctx* ctx) : i_flamegen(ctx->objman, "i_flamegen:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_TICK, Handler(&h_flamegen::OnTick), 0},
        {MSG_LINK, Handler(&h_flamegen::OnLink), 0},
        {MSG_FRAME, Handler(&h_flamegen::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
  }

  void* start(const t_flame_entry* entries, int32_t count, h_object* owner) override {
    std::vector<t_flame_entry> list;
    t_fire* first = nullptr;
    for (int32_t i = 0; entries && i < count; ++i) {
      if (!AsEffect<t_effect_puff>(&entries[i].puff.head)) continue;
      list.push_back(entries[i]);
      t_fire& fire = m_fires.emplace_back();
      fire.left = entries[i].duration;
      fire.position = entries[i].puff.position;
      fire.look.at = entries[i].puff.position;
      fire.look.extent = entries[i].puff.vector;
      fire.look.length = entries[i].length;
      fire.look.duration = entries[i].duration;
      fire.look.seed = ++m_seed;
      fire.born = m_clock.now();
      if (!first) {
        first = &fire;
        if (owner) fire.owner = owner->GetName();
      }
    }
    m_started.push_back(std::move(list));
    return first;
  }

  int32_t update(void* flame, const t_vec3* position) override {
    t_fire* fire = Find(flame);
    if (!fire || !position) return 1;
    fire->position = *position;
    fire->look.at = *position;
    return 0;
  }

  const std::vector<std::vector<t_flame_entry>>& started() override { return m_started; }

  const t_vec3* flame_position(void* flame) override {
    t_fire* fire = Find(flame);
    return fire ? &fire->position : nullptr;
  }

 private:
  struct t_fire {
    float left = 0;
    t_vec3 position;
    std::string owner;  // full name of the object told when the fire ends; empty: none
    outside::t_fire_look look;
    float born = 0;  // world seconds
  };

  // The world's timer, found by its name at every frame (the record keeps no link to it).
  i_timer* Timer() {
    h_object* found = nullptr;
    return m_owner && m_owner->FindObject(TIMER_NAME, &found) == 0 ? dynamic_cast<i_timer*>(found) : nullptr;
  }

  int32_t OnLink(t_msg*) {
    m_scene.join_by_name(this, m_owner, RENDER_GROUP_EFFECTS);
    return 0;
  }

  // Every fire whose time has not run out, flames and smoke.
  int32_t OnFrame(t_msg*) {
    const float now = m_clock.frame(Timer());
    outside::t_scene_view view;
    if (m_fires.empty() || !m_scene.begin_frame_by_name(m_owner, &view)) return 0;
    m_flames.clear();
    m_smoke.clear();
    for (t_fire& fire : m_fires) {
      fire.look.age = now - fire.born;
      outside::AddFireSprites(fire.look, view, now, &m_flames, &m_smoke);
    }
    if (!m_smoke.empty()) {
      outside::ApplySceneStates(m_scene.device(), view, true);
      outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_smoke);
    }
    outside::DrawAdded(m_scene.device(), view, m_flames);
    return 0;
  }

  t_fire* Find(void* flame) {
    for (t_fire& fire : m_fires)
      if (&fire == flame) return &fire;
    return nullptr;
  }

  int32_t OnTick(t_msg* msg) {
    t_msg_data* data = AsData(msg, 1);
    if (!data) return 0;
    const float dt = data->GetFloat(0);
    // Fires that burn out are taken from the list first; their owners are told afterwards, so
    // that a told owner may start or stop fires safely. A fire's address is its handle.
    std::vector<std::pair<uintptr_t, std::string>> ended;
    for (t_fire& fire : m_fires) {
      fire.left -= dt;
      if (!(fire.left > 0) && !fire.owner.empty()) ended.emplace_back(reinterpret_cast<uintptr_t>(&fire), fire.owner);
    }
    m_fires.remove_if([](const t_fire& fire) { return !(fire.left > 0); });
    for (const auto& [handle, owner] : ended) {
      h_object* object = nullptr;
      if (m_owner && m_owner->FindObject(owner, &object) == 0 && object) {
        t_msg_data forget(handle, 0, this);
        object->Message(MSG_FORGET, &forget);
      }
    }
    return 0;
  }

  std::vector<std::vector<t_flame_entry>> m_started;
  std::list<t_fire> m_fires;  // stable addresses: the handles

  outside::t_scene_member m_scene;
  outside::t_effect_clock m_clock;
  uint32_t m_seed = 0;
  std::vector<outside::t_scene_vertex> m_flames, m_smoke;
};

h_object* Create(t_create_ctx* ctx) { return new h_flamegen(ctx); }

}  // namespace

REGISTER_CLASS("i_flamegen", Create);
