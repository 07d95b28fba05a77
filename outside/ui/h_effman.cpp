// The effect manager, headless: its effects are names (the "Effects" field, comma-separated)
// sharing three fixed-function techniques, "dx9_0" (texture times the texture factor, alpha-blended,
// no depth: the screens' sprites and pictures), "hits" (vertex colour, alpha-blended, depth
// tested: lines in a 3-D view) and "simple" (texture times vertex colour, depth tested: the
// buildings editor's blocks). The overlays' effects draw untextured whatever their technique:
// "checkpt" in the texture factor's colour without depth, "tacnet" in the vertices' colours with
// depth. Parameters set the device's matrices; begin keeps every state it changes and end puts
// them back.
#include <array>
#include <cstring>
#include <vector>

#include "gfx.h"
#include "h_factory.h"
#include "i_effman.h"
#include "i_renderman.h"
#include "t_field_list.h"
#include "t_state_block.h"
#include "utils.h"

namespace {

enum : uint32_t { TECH_TEXTURED = 1, TECH_HITS = 2, TECH_SIMPLE = 3, TECH_COUNT = 3 };
const char* const TECHNIQUES[TECH_COUNT] = {"dx9_0", "hits", "simple"};

enum : uint32_t { PARAM_VIEW_PROJ = 1, PARAM_WORLD_VIEW_PROJ, PARAM_WORLD, PARAM_TEXTURE_0, PARAM_COUNT = 4 };
const char* const PARAMETERS[PARAM_COUNT] = {"m_view_proj", "m_world_view_proj", "m_world", "m_texture_0"};

constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class h_effman final : public i_effman {
 public:
  explicit h_effman(t_create_ctx* ctx) : i_effman(ctx->objman, "i_effman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    t_link links[] = {Link(m_renderman_name, &m_renderman)};
    AddLinks(links, std::size(links));
    SplitNames();
  }

  uint32_t get_effect(const std::string& name) override {
    for (size_t i = 0; i < m_names.size(); ++i)
      if (m_names[i] == name) return static_cast<uint32_t>(i + 1);
    return 0;
  }

  int32_t begin(uint32_t effect, int32_t, int32_t) override {
    plat::t_device* d = Device();
    if (!Known(effect) || !d || m_technique[effect - 1] == 0) return 1;
    if (m_active) m_states.restore(m_active);
    m_active = d;
    const t_look look = Look(effect);
    if (look == LOOK_SIMPLE) {
      BeginSimple(d);
      return 0;
    }
    const bool textured = look == LOOK_TEXTURED;
    const bool depth = look == LOOK_VERTEX;
    m_states.render(d, plat::RS_LIGHTING, 0);
    m_states.blend(d);
    m_states.render(d, plat::RS_Z_ENABLE, depth ? 1 : 0);
    m_states.render(d, plat::RS_Z_WRITE, depth ? 1 : 0);
    const uint32_t arg2 = look == LOOK_VERTEX ? plat::TA_DIFFUSE : plat::TA_TFACTOR;
    m_states.stage(d, 0, plat::TSS_COLOR_OP, textured ? plat::TOP_MODULATE : plat::TOP_SELECT_ARG2);
    m_states.stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
    m_states.stage(d, 0, plat::TSS_COLOR_ARG2, arg2);
    m_states.stage(d, 0, plat::TSS_ALPHA_OP, textured ? plat::TOP_MODULATE : plat::TOP_SELECT_ARG2);
    m_states.stage(d, 0, plat::TSS_ALPHA_ARG1, plat::TA_TEXTURE);
    m_states.stage(d, 0, plat::TSS_ALPHA_ARG2, arg2);
    m_states.stage(d, 0, plat::TSS_TEXCOORD_INDEX, 0);
    m_states.stage(d, 0, plat::TSS_TEXTURE_TRANSFORM, textured ? plat::TTF_COUNT2 : plat::TTF_DISABLE);
    m_states.stage(d, 1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);
    m_states.stage(d, 1, plat::TSS_ALPHA_OP, plat::TOP_DISABLE);
    // The matrices set before begin take effect now; those set later, at once.
    for (const t_pending& p : m_pending) m_states.transform(d, p.state, p.matrix.data());
    m_pending.clear();
    return 0;
  }

  int32_t end(uint32_t effect) override {
    if (!Known(effect) || !m_active) return 1;
    m_states.restore(m_active);
    m_active = nullptr;
    return 0;
  }

  uint32_t get_handle(uint32_t effect, int32_t kind, const std::string& name, int32_t, int32_t) override {
    if (!Known(effect)) return 0;
    if (kind == EFFECT_TECHNIQUE) return Find(TECHNIQUES, TECH_COUNT, name);
    if (kind == EFFECT_PARAMETER) return Find(PARAMETERS, PARAM_COUNT, name);
    return 0;
  }

  int32_t begin_pass(uint32_t effect, uint32_t pass) override { return Known(effect) && pass == 0 && m_active ? 0 : 1; }

  int32_t validate(uint32_t effect, uint32_t technique) override {
    return Known(effect) && technique >= 1 && technique <= TECH_COUNT ? 0 : 1;
  }

  uint32_t next_valid(uint32_t effect, uint32_t technique) override {
    if (!Known(effect)) return 0;
    return technique < TECH_COUNT ? technique + 1 : 0;
  }

  int32_t set_technique(uint32_t effect, uint32_t technique) override {
    if (!Known(effect) || validate(effect, technique) != 0) return 1;
    m_technique[effect - 1] = technique;
    return 0;
  }

  int32_t set_value(uint32_t effect, uint32_t parameter, const void* data, uint32_t) override {
    if (!Known(effect) || !data || parameter < 1 || parameter > PARAM_COUNT) return 1;
    float m[16];
    std::memcpy(m, data, sizeof m);
    switch (parameter) {
      case PARAM_VIEW_PROJ:
        Transform(plat::TS_VIEW, IDENTITY);
        Transform(plat::TS_PROJECTION, m);
        break;
      case PARAM_WORLD_VIEW_PROJ:
        Transform(plat::TS_WORLD, IDENTITY);
        Transform(plat::TS_VIEW, IDENTITY);
        Transform(plat::TS_PROJECTION, m);
        break;
      case PARAM_WORLD: Transform(plat::TS_WORLD, m); break;
      case PARAM_TEXTURE_0: {
        // The device transforms two coordinates as (u, v, 1, 0): the translation of a matrix
        // meant for (u, v, 0, 1) moves from the fourth row to the third.
        float t[16];
        std::memcpy(t, m, sizeof t);
        for (int c = 0; c < 4; ++c) t[8 + c] = m[12 + c], t[12 + c] = 0.0f;
        Transform(plat::TS_TEXTURE0, t);
        break;
      }
    }
    return 0;
  }

 private:
  enum t_look { LOOK_TEXTURED, LOOK_VERTEX, LOOK_FACTOR, LOOK_SIMPLE };

  t_look Look(uint32_t effect) const {
    const std::string& name = m_names[effect - 1];
    if (name == "checkpt") return LOOK_FACTOR;
    if (name == "tacnet") return LOOK_VERTEX;
    if (m_technique[effect - 1] == TECH_SIMPLE) return LOOK_SIMPLE;
    return m_technique[effect - 1] == TECH_TEXTURED ? LOOK_TEXTURED : LOOK_VERTEX;
  }

  struct t_pending {
    uint32_t state;
    std::array<float, 16> matrix;
  };

  static uint32_t Find(const char* const* names, uint32_t count, const std::string& name) {
    for (uint32_t i = 0; i < count; ++i)
      if (name == names[i]) return i + 1;
    return 0;
  }

  // The buildings' shader: stage 0 is the texture times the vertex colour, depth tested and
  // written; the caller's texture coordinates, matrices and blending stay.
  void BeginSimple(plat::t_device* d) {
    m_states.render(d, plat::RS_LIGHTING, 0);
    m_states.render(d, plat::RS_Z_ENABLE, 1);
    m_states.render(d, plat::RS_Z_WRITE, 1);
    m_states.stage(d, 0, plat::TSS_COLOR_OP, plat::TOP_MODULATE);
    m_states.stage(d, 0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
    m_states.stage(d, 0, plat::TSS_COLOR_ARG2, plat::TA_DIFFUSE);
    for (const t_pending& p : m_pending) m_states.transform(d, p.state, p.matrix.data());
    m_pending.clear();
  }

  bool Known(uint32_t effect) const { return effect >= 1 && effect <= m_names.size(); }

  plat::t_device* Device() {
    if (!m_renderman || !m_renderman->is_device_ready()) return nullptr;
    return m_renderman->add_group(nullptr, nullptr);
  }

  // Inside begin and end the matrix goes to the device (kept for end); before begin it waits.
  void Transform(uint32_t state, const float* m) {
    if (m_active) {
      m_states.transform(m_active, state, m);
      return;
    }
    for (t_pending& p : m_pending)
      if (p.state == state) {
        std::memcpy(p.matrix.data(), m, 64);
        return;
      }
    t_pending p{state, {}};
    std::memcpy(p.matrix.data(), m, 64);
    m_pending.push_back(p);
  }

  void SplitNames() {
    m_names.clear();
    std::string rest = m_effects, name;
    while (NextToken(rest, name, ",", " \t"))
      if (!name.empty()) m_names.push_back(name);
    m_technique.assign(m_names.size(), 0);
  }

  void DescribeFields(t_field_list& f) override { f.links({&m_renderman_name}).str("effects", m_effects); }

  std::string m_renderman_name = "i_renderman:renderman";
  i_renderman* m_renderman = nullptr;
  std::string m_effects = "endmenu,stat,notebook,statmenu,map";  // "Effects"
  std::vector<std::string> m_names;
  std::vector<uint32_t> m_technique;   // the current technique of each effect
  std::vector<t_pending> m_pending;    // matrices set before begin
  plat::t_device* m_active = nullptr;  // between begin and end
  outside::t_state_block m_states;
};

h_object* CreateEffman(t_create_ctx* ctx) { return new h_effman(ctx); }

}  // namespace

REGISTER_CLASS("i_effman", CreateEffman);
