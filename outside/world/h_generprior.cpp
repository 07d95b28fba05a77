// The generation scheduler: registered generation steps, run once each in priority order.
#include <algorithm>
#include <vector>

#include "h_factory.h"
#include "i_generprior.h"
#include "i_objman.h"

namespace {

// Steps queue up in add and leave in generate, which looks each object up through the owner only
// at its turn and sends it MSG_ENABLE. The earliest step is picked afresh on every pass, so one
// added while a message is handled joins the same run.
class h_generprior final : public i_generprior {
 public:
  explicit h_generprior(t_create_ctx* ctx) : i_generprior(ctx->objman, "i_generprior:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t add(const std::string* name, int32_t priority) override {
    if (!name) return 1;
    // The cast sorts negative priorities last: -1 becomes 4294967295 and runs after 5.
    m_steps.push_back(t_step{*name, static_cast<uint32_t>(priority), m_next_seq++});
    return 0;
  }

  int32_t generate() override {
    int32_t sent = 0;
    while (!m_steps.empty()) {
      // The earliest step: smallest priority as an unsigned number, then registration order.
      auto it = std::min_element(m_steps.begin(), m_steps.end(), [](const t_step& a, const t_step& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.seq < b.seq;
      });
      t_step step = std::move(*it);
      // Erased before the message goes out, since an add made meanwhile could reallocate m_steps
      // and invalidate the iterator.
      m_steps.erase(it);
      h_object* object = nullptr;
      if (!m_owner || m_owner->FindObject(step.name, &object) != 0 || !object) {
        Log("generation: no object " + step.name);
        // The step is already gone, so it is neither retried nor counted.
        continue;
      }
      object->Message(MSG_ENABLE, nullptr);
      ++sent;
    }
    return sent;
  }

  uint32_t pending() override { return static_cast<uint32_t>(m_steps.size()); }

 private:
  struct t_step {
    std::string name;
    uint32_t priority;
    uint64_t seq;
  };
  std::vector<t_step> m_steps;
  uint64_t m_next_seq = 0;
};

h_object* CreateGenerprior(t_create_ctx* ctx) { return new h_generprior(ctx); }

}  // namespace

REGISTER_CLASS("i_generprior", CreateGenerprior);
