// The animation-player stand-in: a player per create call that remembers what it played and
// whether it is shown; update answers 1 once the animation playing has run for the set length
// (1 s unless a test sets another).
//
// Every shown player is drawn at each frame as a figure of boxes (figure_drawing.h) placed by
// its mesh instance's matrix (the mesh service "i_meshman:meshman") scaled by the player's
// matrix, posed by the bits of the animation playing (the store "i_animstore:animstore") and the
// time it has played. The renderer, the camera, the mesh service and the store are found by
// their fixed names; a world without them draws nothing (without the store: a standing figure).
#include <cmath>
#include <string>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_animeff.h"
#include "i_animstore.h"
#include "i_env.h"
#include "i_meshman.h"
#include "render/figure_drawing.h"
#include "render/t_scene_member.h"
#include "t_handle_store.h"

namespace {

class h_animeff final : public i_animeff {
 public:
  explicit h_animeff(t_create_ctx* ctx) : i_animeff(ctx->objman, "i_animeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_animeff::OnLink), 0},
        {MSG_FRAME, Handler(&h_animeff::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
  }

  void* create(const std::string* owner, void* instance, const std::string*, const t_matrix* scale) override {
    if (!owner) return nullptr;
    t_player& player = m_players.add();
    player.instance = instance;
    if (scale)
      player.scale = *scale;
    else
      matrix_identity(&player.scale);
    return &player;
  }

  int32_t play(void* player, int32_t id, int32_t) override {
    t_player* p = Find(player);
    if (!p) return 1;
    p->played.push_back(id);
    p->time = 0;
    p->ended = false;
    return 0;
  }

  int32_t update(void* player, float dt) override {
    t_player* p = Find(player);
    if (!p || p->played.empty()) return 0;
    // The stride keeps going while a looped animation is held past its end.
    if (std::isfinite(dt) && dt > 0) p->clock += dt;
    if (p->ended) return 0;
    p->time += dt;
    if (p->time < m_length) return 0;
    p->ended = true;
    return 1;
  }

  int32_t set_visible(void* player, int32_t visible) override {
    if (t_player* p = Find(player)) p->visible = visible != 0;
    return 0;
  }

  void set_length(float seconds) override { m_length = seconds; }

  const std::vector<int32_t>* played(void* player) override {
    t_player* p = Find(player);
    return p ? &p->played : nullptr;
  }

  bool visible(void* player) override {
    t_player* p = Find(player);
    return p && p->visible;
  }

 private:
  struct t_player {
    void* instance = nullptr;
    t_matrix scale;
    std::vector<int32_t> played;
    float time = 0;   // seconds since the animation playing started, up to its end
    float clock = 0;  // seconds the player has run
    bool ended = false;
    bool visible = true;
  };

  int32_t OnLink(t_msg*) {
    m_scene.join_by_name(this, m_owner, RENDER_GROUP_MODELS);
    return 0;
  }

  template <class T>
  T* Service(const char* name) {
    h_object* found = nullptr;
    return m_owner && m_owner->FindObject(name, &found) == 0 ? dynamic_cast<T*>(found) : nullptr;
  }

  int32_t OnFrame(t_msg*) {
    outside::t_scene_view view;
    if (m_players.size() == 0 || !m_scene.begin_frame_by_name(m_owner, &view)) return 0;
    auto* meshman = Service<i_meshman>("i_meshman:meshman");
    if (!meshman) return 0;
    auto* store = Service<i_animstore>("i_animstore:animstore");
    const t_vec3 to_sun = outside::ToSun(Service<i_env>("i_env:env"));
    m_vertices.clear();
    m_players.for_each([&](t_player& p) {
      t_matrix placed;
      if (!p.visible || meshman->get_instance_matrix(p.instance, &placed) != 0) return;
      const t_matrix world = p.scale * placed;
      if (!matrix_finite(world) || !view.sees_sphere(world.row(3), 2.5f)) return;
      // A fall is posed by the time since its animation started, the strides by the running clock.
      const uint32_t bits = Bits(store, p);
      const float time = (bits & outside::FIGURE_DEAD) ? p.time : p.clock;
      outside::AddFigure(m_vertices, outside::FigurePose(bits, time, m_length), world, to_sun);
    });
    if (m_vertices.empty()) return 0;
    outside::ApplySceneStates(m_scene.device(), view, false);
    outside::DrawScene(m_scene.device(), plat::PT_TRIANGLE_LIST, m_vertices);
    return 0;
  }

  // The bits of the animation the player plays (standing when nothing or unknown).
  uint32_t Bits(i_animstore* store, const t_player& p) {
    if (!store || p.played.empty()) return outside::FIGURE_STILL;
    m_bits.clear();
    if (store->get_key_bits(store->key_of(p.played.back()), &m_bits) != 0) return outside::FIGURE_STILL;
    uint32_t bits = 0;
    for (const int32_t bit : m_bits)
      if (bit >= 0 && bit < 32) bits |= 1u << bit;
    return bits;
  }

  // Every soldier updates its player each tick: a handle is checked by its address.
  t_player* Find(void* player) { return m_players.find(player); }

  t_handle_store<t_player> m_players;  // the player handles
  float m_length = 1.0f;
  outside::t_scene_member m_scene;
  std::vector<outside::t_scene_vertex> m_vertices;
  std::vector<int32_t> m_bits;
};

h_object* Create(t_create_ctx* ctx) { return new h_animeff(ctx); }

}  // namespace

REGISTER_CLASS("i_animeff", Create);
