// The tracer-service stand-in: keeps every live tracer line by its handle, as last added or
// moved, so tests can see what a shell draws. Handles count up from 1 and are never reused.
#include <map>

#include "h_factory.h"
#include "i_tracerseff.h"

namespace {

class h_tracerseff final : public i_tracerseff {
 public:
  explicit h_tracerseff(t_create_ctx* ctx) : i_tracerseff(ctx->objman, "i_tracerseff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  uint32_t* add_tracer(uint32_t* handle, const t_tracer_req* request) override {
    if (!handle || !request) return nullptr;
    *handle = m_next++;
    m_live[*handle] = *request;
    return handle;
  }

  int32_t update_tracer(uint32_t handle, const t_tracer_req* request) override {
    auto it = m_live.find(handle);
    if (it == m_live.end() || !request) return 1;
    it->second = *request;
    return 0;
  }

  int32_t remove_tracer(uint32_t handle) override { return m_live.erase(handle) ? 0 : 1; }

  const std::map<uint32_t, t_tracer_req>& live() override { return m_live; }

 private:
  std::map<uint32_t, t_tracer_req> m_live;
  uint32_t m_next = 1;
};

h_object* Create(t_create_ctx* ctx) { return new h_tracerseff(ctx); }

}  // namespace

REGISTER_CLASS("i_tracerseff", Create);
