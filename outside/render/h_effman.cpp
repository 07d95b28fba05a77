// The effect manager stand-in: effects by name (the same effect for the same name) and non-zero
// technique handles by name; begin answers 0, so callers draw with any effect.
#include <map>
#include <memory>
#include <string>

#include "h_factory.h"
#include "i_effman.h"

namespace {

class h_effman final : public i_effman {
 public:
  explicit h_effman(t_create_ctx* ctx) : i_effman(ctx->objman, "i_effman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  // The map's operator[] makes an empty slot for a new name, filled just below. The effect sits
  // behind a unique_ptr and is not erased while the manager lives, so its address stays good as a
  // handle.
  void* get_effect(const std::string* name) override {
    if (!name) return nullptr;
    auto& effect = m_effects[*name];
    if (!effect) effect = std::make_unique<t_effect>();
    return effect.get();
  }

  uintptr_t get_handle(void* effect, int32_t, const char* name, int32_t, int32_t) override {
    t_effect* e = Find(effect);
    if (!e || !name) return 0;
    auto it = e->handles.find(name);
    if (it != e->handles.end()) return it->second;
    // Handles are counted per effect from 1, keeping 0 free to mean failure. Names are not
    // removed, so the size cannot repeat a number: the third new name gets 3.
    const uintptr_t handle = e->handles.size() + 1;
    e->handles.emplace(name, handle);
    return handle;
  }

  int32_t set_technique(void* effect, uintptr_t technique) override {
    t_effect* e = Find(effect);
    // Refuses the 0 that get_handle returns on failure; other values are stored without being
    // looked up.
    if (!e || technique == 0) return 1;
    e->technique = technique;
    return 0;
  }

  int32_t begin(void* effect) override { return Find(effect) ? 0 : 1; }
  int32_t begin_pass(void* effect, int32_t) override { return Find(effect) ? 0 : 1; }
  int32_t end(void* effect) override { return Find(effect) ? 0 : 1; }

 private:
  struct t_effect {
    std::map<std::string, uintptr_t> handles;
    uintptr_t technique = 0;
  };

  // Compares addresses without dereferencing the caller's pointer, so a null or foreign one simply
  // finds nothing.
  t_effect* Find(void* effect) {
    for (auto& [name, e] : m_effects)
      if (e.get() == effect) return e.get();
    return nullptr;
  }

  std::map<std::string, std::unique_ptr<t_effect>> m_effects;
};

h_object* Create(t_create_ctx* ctx) { return new h_effman(ctx); }

}  // namespace

REGISTER_CLASS("i_effman", Create);
