// The device states a stand-in changes for its own drawing, kept so that they can be put back:
// each state is read before its first change, and restore writes the kept values back in reverse
// order. What the stand-ins draw then leaves the device as the next drawer expects it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx.h"

namespace outside {

class t_state_block {
 public:
  void render(plat::t_device* d, uint32_t state, uint32_t value) {
    uint32_t old = 0;
    if (d->get_render_state(state, &old) != plat::GFX_OK) return;
    Keep(t_kind::RENDER, 0, state, old);
    d->set_render_state(state, value);
  }
  void stage(plat::t_device* d, uint32_t stage, uint32_t type, uint32_t value) {
    uint32_t old = 0;
    if (d->get_texture_stage_state(stage, type, &old) != plat::GFX_OK) return;
    Keep(t_kind::STAGE, stage, type, old);
    d->set_texture_stage_state(stage, type, value);
  }
  void transform(plat::t_device* d, uint32_t state, const float* matrix16) {
    if (!Kept(t_kind::TRANSFORM, 0, state)) {
      t_entry e{t_kind::TRANSFORM, 0, state, 0, {}};
      if (d->get_transform(state, e.matrix.data()) != plat::GFX_OK) return;
      m_kept.push_back(e);
    }
    d->set_transform(state, matrix16);
  }
  // Source alpha blended over the target, both faces drawn: what every screen-space drawing of
  // the stand-ins needs.
  void blend(plat::t_device* d) {
    render(d, plat::RS_CULL_MODE, plat::CULL_NONE);
    render(d, plat::RS_ALPHA_BLEND, 1);
    render(d, plat::RS_SRC_BLEND, plat::BLEND_SRC_ALPHA);
    render(d, plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_ALPHA);
  }

  // Writes the kept values back and forgets them.
  void restore(plat::t_device* d) {
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
      switch (it->kind) {
        case t_kind::RENDER: d->set_render_state(it->index, it->value); break;
        case t_kind::STAGE: d->set_texture_stage_state(it->stage, it->index, it->value); break;
        case t_kind::TRANSFORM: d->set_transform(it->index, it->matrix.data()); break;
      }
    }
    m_kept.clear();
  }
  bool empty() const { return m_kept.empty(); }

 private:
  enum class t_kind : uint8_t { RENDER, STAGE, TRANSFORM };
  struct t_entry {
    t_kind kind;
    uint32_t stage;
    uint32_t index;
    uint32_t value;
    std::array<float, 16> matrix;
  };
  bool Kept(t_kind kind, uint32_t stage, uint32_t index) const {
    for (const t_entry& e : m_kept)
      if (e.kind == kind && e.stage == stage && e.index == index) return true;
    return false;
  }
  void Keep(t_kind kind, uint32_t stage, uint32_t index, uint32_t value) {
    if (!Kept(kind, stage, index)) m_kept.push_back(t_entry{kind, stage, index, value, {}});
  }
  std::vector<t_entry> m_kept;
};

}  // namespace outside
