// The animation-player stand-in: a player per create call that remembers what it played and
// whether it is shown; update answers 1 once the animation playing has run for the set length
// (1 s unless a test sets another).
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_animeff.h"
#include "t_handle_store.h"

namespace {

class h_animeff final : public i_animeff {
 public:
  explicit h_animeff(t_create_ctx* ctx) : i_animeff(ctx->objman, "i_animeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  void* create(const std::string* owner, void* instance, const std::string*, const t_matrix*) override {
    if (!owner) return nullptr;
    t_player& player = m_players.add();
    player.instance = instance;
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
    if (!p || p->ended || p->played.empty()) return 0;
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
    std::vector<int32_t> played;
    float time = 0;
    bool ended = false;
    bool visible = true;
  };

  // Every soldier updates its player each tick: a handle is checked by its address.
  t_player* Find(void* player) { return m_players.find(player); }

  t_handle_store<t_player> m_players;  // the player handles
  float m_length = 1.0f;
};

h_object* Create(t_create_ctx* ctx) { return new h_animeff(ctx); }

}  // namespace

REGISTER_CLASS("i_animeff", Create);
