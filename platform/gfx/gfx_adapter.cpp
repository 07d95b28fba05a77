// The adapter: the headless description or an injected one, enumerated through t_graphics.
#include <algorithm>
#include <atomic>
#include <optional>

#include "gfx.h"
#include "gfx_device.h"
#include "gfx_resources.h"

namespace plat {

namespace {

// Describes one display adapter to callers and creates devices on it. The process-wide state holds
// an optional injected description and an availability flag, which the free functions at the end
// change. create_graphics() reads both and gives the description to a new reference-counted object
// that keeps its own copy, so later changes reach only objects created afterwards. That object
// answers its queries from the copy and accepts adapter index 0 alone.
struct t_adapter_state {
  std::optional<t_adapter> injected;
  bool available = true;
};

// The function-local static is built on first use, so callers do not depend on the order in which
// static objects are initialised.
t_adapter_state& adapter_state() {
  static t_adapter_state s;
  return s;
}

// The reference may point into the injected description, which set_adapter() and reset_adapter()
// change, so use it at once or copy it.
const t_adapter& current_adapter() {
  const t_adapter_state& s = adapter_state();
  return s.injected ? *s.injected : headless_adapter();
}

class t_graphics_impl final : public t_graphics {
 public:
  // The adapter is taken as it is at creation, as a real runtime reports one machine.
  explicit t_graphics_impl(const t_adapter& adapter) : m_adapter(adapter) {}

  uint32_t add_ref() override { return ++m_refs; }
  // The count starts at 1 for the creator. The result is kept in a local because the member is
  // gone once the object deletes itself.
  uint32_t release() override {
    const uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  uint32_t get_adapter_count() override { return 1; }

  int32_t get_adapter_identifier(uint32_t adapter, uint32_t, t_adapter_identifier* out) override {
    if (adapter != 0 || !out) return GFX_ERR_INVALID_CALL;
    *out = t_adapter_identifier{};
    out->driver = "headless";
    out->description = m_adapter.description;
    return GFX_OK;
  }

  // Counts by the same format test as enum_adapter_modes(), so the valid indices there run from 0
  // to this count less one.
  uint32_t get_adapter_mode_count(uint32_t adapter, uint32_t format) override {
    if (adapter != 0) return 0;
    return static_cast<uint32_t>(std::count_if(m_adapter.modes.begin(), m_adapter.modes.end(),
                                               [format](const t_adapter_mode& m) { return m.format == format; }));
  }

  int32_t enum_adapter_modes(uint32_t adapter, uint32_t format, uint32_t index, t_adapter_mode* out) override {
    if (adapter != 0 || !out) return GFX_ERR_INVALID_CALL;
    for (const t_adapter_mode& m : m_adapter.modes) {
      if (m.format != format) continue;
      // The index counts matching modes only. With the headless modes and index 1, 640x480 lowers
      // it to 0 and 800x600 is returned.
      if (index-- == 0) {
        *out = m;
        return GFX_OK;
      }
    }
    return GFX_ERR_INVALID_CALL;
  }

  int32_t check_depth_stencil_match(uint32_t adapter, uint32_t, uint32_t adapter_format, uint32_t target_format,
                                    uint32_t depth_format) override {
    if (adapter != 0) return GFX_ERR_INVALID_CALL;
    // A render target of another format than the display is not matched by the headless device.
    if (target_format != adapter_format) return GFX_ERR_NOT_AVAILABLE;
    const auto pair = std::make_pair(adapter_format, depth_format);
    return std::find(m_adapter.depth_matches.begin(), m_adapter.depth_matches.end(), pair) !=
                   m_adapter.depth_matches.end()
               ? GFX_OK
               : GFX_ERR_NOT_AVAILABLE;
  }

  int32_t check_device_multisample_type(uint32_t adapter, uint32_t, uint32_t format, int32_t, uint32_t type,
                                        uint32_t* qualities) override {
    if (adapter != 0) return GFX_ERR_INVALID_CALL;
    // Drawing without multisampling is accepted for any format; other types need a listed pair of
    // format and type.
    const bool ok = type == MULTISAMPLE_NONE || std::find(m_adapter.multisample.begin(), m_adapter.multisample.end(),
                                                          std::make_pair(format, type)) != m_adapter.multisample.end();
    if (qualities) *qualities = ok ? 1 : 0;
    return ok ? GFX_OK : GFX_ERR_NOT_AVAILABLE;
  }

  int32_t get_device_caps(uint32_t adapter, uint32_t, t_device_caps* out) override {
    if (adapter != 0 || !out) return GFX_ERR_INVALID_CALL;
    *out = m_adapter.caps;
    return GFX_OK;
  }

  int32_t create_device(uint32_t adapter, uint32_t, t_window, uint32_t, const t_present_params* params,
                        t_device** out) override {
    if (!out) return GFX_ERR_INVALID_CALL;
    *out = nullptr;
    // The output is already null here, so each later failure leaves the caller with a null device.
    if (adapter != 0 || !params) return GFX_ERR_INVALID_CALL;
    if (gfx_detail::take_create_failure()) return GFX_ERR_NOT_AVAILABLE;
    *out = new gfx_detail::t_device_impl(*params);
    return GFX_OK;
  }

 private:
  std::atomic<uint32_t> m_refs{1};
  t_adapter m_adapter;
};

}  // namespace

const t_adapter& headless_adapter() {
  static const t_adapter adapter = [] {
    t_adapter a;
    a.description = "Headless raster device";
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    // Each format gets all five sizes, three depth formats and one multisample type: ten modes,
    // six depth pairs and two multisample pairs in total.
    for (uint32_t format : {FMT_X8R8G8B8, FMT_R5G6B5}) {
      for (const auto& s : sizes) a.modes.push_back(t_adapter_mode{s[0], s[1], 60, format});
      for (uint32_t depth : {FMT_D24S8, FMT_D24X8, FMT_D16}) a.depth_matches.emplace_back(format, depth);
      a.multisample.emplace_back(format, MULTISAMPLE_NONMASKABLE);
    }
    a.caps.pixel_shader_version = pixel_shader_version(2, 0);
    a.caps.vertex_shader_version = vertex_shader_version(2, 0);
    a.caps.texture_caps = TEXTURE_CAPS_CUBEMAP;
    a.caps.max_texture_blend_stages = 8;
    a.caps.max_simultaneous_textures = 8;
    a.caps.num_simultaneous_rts = 4;
    return a;
  }();
  return adapter;
}

// This also makes graphics available again, so a call of set_graphics_available(false) has to come
// after it.
void set_adapter(const t_adapter& adapter) {
  adapter_state().injected = adapter;
  adapter_state().available = true;
}

void reset_adapter() {
  adapter_state().injected.reset();
  adapter_state().available = true;
}

void set_graphics_available(bool available) { adapter_state().available = available; }

// Null means unavailable or a different SDK version. Otherwise the caller owns the one reference
// and gives it back with release().
t_graphics* create_graphics(uint32_t sdk_version) {
  if (!adapter_state().available || sdk_version != GFX_SDK_VERSION) return nullptr;
  return new t_graphics_impl(current_adapter());
}

}  // namespace plat
