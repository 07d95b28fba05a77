// The headless device: states, the record of calls, and the draw calls that feed the
// rasteriser. Vertex and index counts come from outside files, so every draw is checked
// against its buffers before a byte is read.
#include "gfx_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame_costs.h"
#include "ui_desktop.h"
#include "ui_screen.h"

namespace plat::gfx_detail {

namespace {

// Implements a drawing device in memory: setters store state, creators hand out resources, and
// draws turn vertex bytes into pixels of m_target. The three draw calls check their own arguments
// and buffers, then meet in run_draw(), which works out the vertex layout, checks bounds,
// transforms the vertices and calls the rasteriser with a snapshot of the states. Accepted and
// refused calls are mostly written to a bounded log. After lose(), clearing, drawing and
// presenting fail until reset() rebuilds the target and restores the default states, so callers
// must then bind their resources and set their states again.
constexpr size_t LOG_LIMIT = 1u << 16;  // lines kept; the older half goes when it is reached
// Limits a draw to 4194304 primitives, which bounds the vertex storage that run_draw() and the
// index copy may ask for.
constexpr uint32_t MAX_PRIMITIVES = 1u << 22;
// Sides are clamped or refused at this limit, so they fit the signed sizes of an image.
constexpr uint32_t MAX_SIDE = 8192;

std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

// What gfx_watch_draws set.
t_draw_watcher g_draw_watcher = nullptr;
// Handed back unchanged as the watcher's first argument. Both variables are shared by all devices.
void* g_draw_watch_context = nullptr;

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Guards the transform map: only these states get an entry, so its size stays bounded whatever
// numbers callers pass.
bool known_transform(uint32_t state) {
  return state == TS_VIEW || state == TS_PROJECTION || (state >= TS_TEXTURE0 && state < TS_TEXTURE0 + 8) ||
         state == TS_WORLD;
}

// Vertices a draw of count primitives of the type reads; 0 for an unknown type.
uint64_t vertices_for(uint32_t type, uint32_t count) {
  // The sums are done in 64 bits because callers compute them before or beside their limit on
  // count. In 32 bits, 3 x 0x55555556 would wrap to 2 and pass for a tiny draw. A strip or fan of
  // count 0 still yields a non-zero number.
  switch (type) {
    case PT_POINT_LIST: return count;
    case PT_LINE_LIST: return 2ull * count;
    case PT_LINE_STRIP: return count + 1ull;
    case PT_TRIANGLE_LIST: return 3ull * count;
    case PT_TRIANGLE_STRIP:
    case PT_TRIANGLE_FAN: return count + 2ull;
    default: return 0;
  }
}

// A result of 0 marks an unknown type, which create_vertex_declaration() refuses, so layout()
// meets only types with a size.
uint32_t decl_type_size(uint8_t type) {
  static const uint8_t sizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < sizeof sizes ? sizes[type] : 0;
}

// Copies the bytes because offsets and strides come from the caller and may leave the address
// unaligned for a float.
float read_float(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
uint32_t read_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// (x, y, z, 1) x m.
void transform(const float* m, float x, float y, float z, float out[4]) {
  // The vector is a row, so translation sits in elements 12 to 14. With an identity matrix whose
  // element 12 is 5, x = 1 becomes 6.
  for (int c = 0; c < 4; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
}

void multiply(const float* a, const float* b, float* out) {
  // The product is gathered in a local array so that out may be the same matrix as a or b.
  // run_draw() relies on this when it multiplies in place.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  std::memcpy(out, r, sizeof r);
}

}  // namespace

// The size is clamped before the image is made, so a width of 0 becomes 1. The depth buffer has
// one entry per pixel, or is empty when none was asked for; defaults() comes last because it reads
// the stored parameters.
t_device_impl::t_device_impl(const t_present_params& params) : m_params(params) {
  m_params.width = std::clamp(m_params.width, 1u, MAX_SIDE);
  m_params.height = std::clamp(m_params.height, 1u, MAX_SIDE);
  m_target = t_image(static_cast<int32_t>(m_params.width), static_cast<int32_t>(m_params.height));
  m_target.pixels.assign(m_target.pixels.size(), 0xFF000000u);
  if (m_params.auto_depth_stencil) m_depth.assign(m_target.pixels.size(), 1.0f);
  defaults();
}

t_device_impl::~t_device_impl() {
  // The device does not delete its resources, since callers may still hold them; it only tells
  // them that it is going.
  for (t_resource* r : m_resources) r->device_gone();
}

// Puts states and bindings back to their starting values for both the constructor and reset(). It
// reads m_params, so those must be set first. Resources themselves and the log are left alone.
void t_device_impl::defaults() {
  m_render.fill(0);
  // Depth testing starts on only when the device has a depth buffer of its own.
  m_render[RS_Z_ENABLE] = m_params.auto_depth_stencil ? 1 : 0;
  m_render[RS_FILL_MODE] = FILL_SOLID;
  m_render[RS_SHADE_MODE] = 2;
  m_render[RS_Z_WRITE] = 1;
  m_render[RS_SRC_BLEND] = BLEND_ONE;
  m_render[RS_DEST_BLEND] = BLEND_ZERO;
  m_render[RS_CULL_MODE] = CULL_CCW;
  m_render[RS_Z_FUNC] = CMP_LESS_EQUAL;
  m_render[RS_ALPHA_FUNC] = CMP_ALWAYS;
  m_render[RS_TEXTURE_FACTOR] = 0xFFFFFFFF;
  m_render[RS_LIGHTING] = 1;
  m_render[RS_COLOR_VERTEX] = 1;
  m_render[RS_DIFFUSE_SOURCE] = COLOR_SOURCE_VERTEX;
  for (uint32_t s = 0; s < GFX_STAGES; ++s) {
    m_stage[s].fill(0);
    // Only stage 0 works at the start; the others are disabled until a caller sets their
    // operations.
    m_stage[s][TSS_COLOR_OP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
    m_stage[s][TSS_COLOR_ARG1] = TA_TEXTURE;
    m_stage[s][TSS_COLOR_ARG2] = TA_CURRENT;
    m_stage[s][TSS_ALPHA_OP] = s == 0 ? TOP_SELECT_ARG1 : TOP_DISABLE;
    m_stage[s][TSS_ALPHA_ARG1] = TA_TEXTURE;
    m_stage[s][TSS_ALPHA_ARG2] = TA_CURRENT;
    m_stage[s][TSS_TEXCOORD_INDEX] = s;
    m_sampler[s].fill(0);
    m_sampler[s][SAMP_ADDRESS_U] = ADDRESS_WRAP;
    m_sampler[s][SAMP_ADDRESS_V] = ADDRESS_WRAP;
    m_sampler[s][SAMP_MAG_FILTER] = TEXF_POINT;
    m_sampler[s][SAMP_MIN_FILTER] = TEXF_POINT;
    m_textures[s] = nullptr;
  }
  // An empty map means identity for every transform, because get_transform() falls back to it.
  m_transforms.clear();
  m_fvf = 0;
  m_declaration = nullptr;
  m_stream = nullptr;
  m_stream_offset = m_stream_stride = 0;
  m_indices = nullptr;
}

void t_device_impl::note(const std::string& line) {
  // At 65536 lines the oldest 32768 are dropped in one go, so the cost of moving the rest is paid
  // rarely rather than on every new line.
  if (m_log.size() >= LOG_LIMIT) m_log.erase(m_log.begin(), m_log.begin() + static_cast<std::ptrdiff_t>(LOG_LIMIT / 2));
  m_log.push_back(line);
}

// Logs the reason and passes the result through, so a caller can refuse in one return statement.
// The setters do this before they change any state.
int32_t t_device_impl::refuse(const std::string& call, const char* reason, int32_t result) {
  note(call + " refused: " + reason);
  return result;
}

// The bindings are plain pointers on which the setters take no reference. A resource that goes
// away must therefore be removed from the set and from each place it is bound, or a later draw
// would follow a dangling pointer.
void t_device_impl::forget(t_resource* resource) {
  m_resources.erase(resource);
  for (auto*& t : m_textures)
    if (static_cast<t_resource*>(t) == resource) t = nullptr;
  if (m_declaration && static_cast<t_resource*>(m_declaration) == resource) m_declaration = nullptr;
  if (m_stream && static_cast<t_resource*>(m_stream) == resource) m_stream = nullptr;
  if (m_indices && static_cast<t_resource*>(m_indices) == resource) m_indices = nullptr;
}

// ---- resources ----------------------------------------------------------------------------
int32_t t_device_impl::create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                            t_vertex_buffer** out) {
  const std::string call = "create_vertex_buffer(" + std::to_string(length) + ", " + std::to_string(usage) + ", " +
                           hex(fvf) + ", " + std::to_string(pool) + ")";
  // With a null out there is nowhere to store a result, so this check precedes the write. The
  // length limit is 256 MiB.
  if (!out || length == 0 || length > (256u << 20)) return refuse(call, "bad arguments");
  *out = nullptr;
  // Asked only after the arguments have passed, so a call refused for bad arguments does not reach
  // the forced failure.
  if (take_create_failure()) return refuse(call, "made to fail", GFX_ERR_OUT_OF_VIDEO_MEMORY);
  auto* b = new t_vertex_buffer_impl(this, next_name("vb"), length, usage, fvf, pool, false);
  note(call + " = " + b->name());
  *out = b;
  return GFX_OK;
}

int32_t t_device_impl::create_index_buffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                           t_index_buffer** out) {
  const std::string call = "create_index_buffer(" + std::to_string(length) + ", " + std::to_string(usage) + ", " +
                           std::to_string(format) + ", " + std::to_string(pool) + ")";
  if (!out || length == 0 || length > (256u << 20)) return refuse(call, "bad arguments");
  *out = nullptr;
  // draw_indexed_primitive() reads two bytes per index, so a buffer of any other format would be
  // misread there.
  if (format != FMT_INDEX16) return refuse(call, "16-bit indices only");
  if (take_create_failure()) return refuse(call, "made to fail", GFX_ERR_OUT_OF_VIDEO_MEMORY);
  auto* b = new t_index_buffer_impl(this, next_name("ib"), length, usage, format, pool, true);
  note(call + " = " + b->name());
  *out = b;
  return GFX_OK;
}

int32_t t_device_impl::create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                      uint32_t pool, t_texture** out) {
  const std::string call = "create_texture(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
                           std::to_string(levels) + ", " + std::to_string(usage) + ", " + std::to_string(format) +
                           ", " + std::to_string(pool) + ")";
  if (!out || width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) return refuse(call, "bad arguments");
  *out = nullptr;
  // A texel size of 0 means the texture class has no storage for the format.
  if (t_texture_impl::texel_bytes(format) == 0) return refuse(call, "format not kept");
  if (take_create_failure()) return refuse(call, "made to fail", GFX_ERR_OUT_OF_VIDEO_MEMORY);
  auto* t = new t_texture_impl(this, next_name("tex"), width, height, levels, usage, format, pool);
  note(call + " = " + t->name());
  *out = t;
  return GFX_OK;
}

int32_t t_device_impl::create_vertex_declaration(const t_vertex_element* elements, t_vertex_declaration** out) {
  const std::string call = "create_vertex_declaration";
  if (!out || !elements) return refuse(call, "bad arguments");
  *out = nullptr;
  std::vector<t_vertex_element> list;
  // The caller's array ends with an element whose stream is 0xFF. The limit of 64 elements stops
  // the walk when that end mark is absent.
  for (const t_vertex_element* e = elements; e->stream != 0xFF; ++e) {
    if (list.size() >= 64 || decl_type_size(e->type) == 0) return refuse(call, "bad element");
    list.push_back(*e);
  }
  if (take_create_failure()) return refuse(call, "made to fail", GFX_ERR_OUT_OF_MEMORY);
  auto* d = new t_declaration_impl(this, next_name("decl"), std::move(list));
  note(call + " = " + d->name());
  *out = d;
  return GFX_OK;
}

// ---- states -------------------------------------------------------------------------------
int32_t t_device_impl::set_vertex_declaration(t_vertex_declaration* declaration) {
  auto* d = dynamic_cast<t_declaration_impl*>(declaration);
  const std::string call = "set_vertex_declaration(" + (d ? d->name() : std::string("null")) + ")";
  // A non-null pointer is accepted only if it has this implementation's type and is in the
  // device's own set. Null is allowed and unbinds.
  if (declaration && (!d || !m_resources.count(d))) return refuse(call, "not of this device");
  note(call);
  m_declaration = d;
  // A declaration and an FVF code exclude each other: binding a declaration clears the code, and
  // set_fvf() clears the declaration. Unbinding with null leaves the code as it is.
  if (d) m_fvf = 0;
  return GFX_OK;
}

int32_t t_device_impl::set_fvf(uint32_t fvf) {
  note("set_fvf(" + hex(fvf) + ")");
  m_fvf = fvf;
  m_declaration = nullptr;
  return GFX_OK;
}

int32_t t_device_impl::get_fvf(uint32_t* out) {
  if (!out) return GFX_ERR_INVALID_CALL;
  *out = m_fvf;
  return GFX_OK;
}

// Offset and stride are stored unchecked, since the vertex layout may still change. The draw calls
// compare them with the buffer and the layout in force at that time.
int32_t t_device_impl::set_stream_source(uint32_t stream, t_vertex_buffer* buffer, uint32_t offset, uint32_t stride) {
  auto* b = dynamic_cast<t_vertex_buffer_impl*>(buffer);
  const std::string call = "set_stream_source(" + std::to_string(stream) + ", " + (b ? b->name() : "null") + ", " +
                           std::to_string(offset) + ", " + std::to_string(stride) + ")";
  if (stream != 0) return refuse(call, "stream 0 only");
  if (buffer && (!b || !m_resources.count(b))) return refuse(call, "not of this device");
  note(call);
  m_stream = b;
  m_stream_offset = offset;
  m_stream_stride = stride;
  return GFX_OK;
}

int32_t t_device_impl::set_indices(t_index_buffer* buffer) {
  auto* b = dynamic_cast<t_index_buffer_impl*>(buffer);
  const std::string call = "set_indices(" + (b ? b->name() : std::string("null")) + ")";
  if (buffer && (!b || !m_resources.count(b))) return refuse(call, "not of this device");
  note(call);
  m_indices = b;
  return GFX_OK;
}

// Null is the only accepted value, because vertices are always transformed by the fixed path in
// run_draw().
int32_t t_device_impl::set_vertex_shader(void* shader) {
  if (shader) return refuse("set_vertex_shader(shader)", "fixed function only");
  note("set_vertex_shader(null)");
  return GFX_OK;
}

int32_t t_device_impl::set_transform(uint32_t state, const float* matrix16) {
  const std::string call = "set_transform(" + std::to_string(state) + ")";
  if (!matrix16 || !known_transform(state)) return refuse(call, "unknown transform");
  note(call);
  // Copies the sixteen floats, so the caller's matrix need not outlive the call. The log records
  // only which transform was set.
  std::copy(matrix16, matrix16 + 16, m_transforms[state].begin());
  return GFX_OK;
}

int32_t t_device_impl::get_transform(uint32_t state, float* matrix16) {
  if (!matrix16 || !known_transform(state)) return GFX_ERR_INVALID_CALL;
  auto it = m_transforms.find(state);
  // A transform that was never set reads as identity. run_draw() depends on this and ignores the
  // result code, as it asks only for known states.
  std::copy(it == m_transforms.end() ? IDENTITY : it->second.data(),
            (it == m_transforms.end() ? IDENTITY : it->second.data()) + 16, matrix16);
  return GFX_OK;
}

int32_t t_device_impl::set_render_state(uint32_t state, uint32_t value) {
  const std::string call = "set_render_state(" + std::to_string(state) + ", " +
                           (state == RS_TEXTURE_FACTOR ? hex(value) : std::to_string(value)) + ")";
  // Only the state number is checked. Values are stored as given, and states that no draw uses can
  // still be read back.
  if (state >= m_render.size()) return refuse(call, "unknown state");
  note(call);
  m_render[state] = value;
  return GFX_OK;
}

int32_t t_device_impl::get_render_state(uint32_t state, uint32_t* value) {
  if (!value || state >= m_render.size()) return GFX_ERR_INVALID_CALL;
  *value = m_render[state];
  return GFX_OK;
}

int32_t t_device_impl::set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value) {
  const std::string call = "set_texture_stage_state(" + std::to_string(stage) + ", " + std::to_string(type) + ", " +
                           std::to_string(value) + ")";
  // Type 0 is refused as well as numbers past the end, and the getter applies the same test, so
  // what can be set can be read.
  if (stage >= GFX_STAGES || type == 0 || type >= m_stage[0].size()) return refuse(call, "unknown stage state");
  note(call);
  m_stage[stage][type] = value;
  return GFX_OK;
}

int32_t t_device_impl::get_texture_stage_state(uint32_t stage, uint32_t type, uint32_t* value) {
  if (!value || stage >= GFX_STAGES || type == 0 || type >= m_stage[0].size()) return GFX_ERR_INVALID_CALL;
  *value = m_stage[stage][type];
  return GFX_OK;
}

int32_t t_device_impl::set_sampler_state(uint32_t sampler, uint32_t type, uint32_t value) {
  const std::string call =
      "set_sampler_state(" + std::to_string(sampler) + ", " + std::to_string(type) + ", " + std::to_string(value) + ")";
  if (sampler >= GFX_STAGES || type == 0 || type >= m_sampler[0].size()) return refuse(call, "unknown sampler state");
  note(call);
  m_sampler[sampler][type] = value;
  return GFX_OK;
}

int32_t t_device_impl::get_sampler_state(uint32_t sampler, uint32_t type, uint32_t* value) {
  if (!value || sampler >= GFX_STAGES || type == 0 || type >= m_sampler[0].size()) return GFX_ERR_INVALID_CALL;
  *value = m_sampler[sampler][type];
  return GFX_OK;
}

int32_t t_device_impl::set_texture(uint32_t stage, t_texture* texture) {
  auto* t = dynamic_cast<t_texture_impl*>(texture);
  const std::string call = "set_texture(" + std::to_string(stage) + ", " + (t ? t->name() : "null") + ")";
  if (stage >= GFX_STAGES) return refuse(call, "unknown stage");
  if (texture && (!t || !m_resources.count(t))) return refuse(call, "not of this device");
  note(call);
  m_textures[stage] = t;
  return GFX_OK;
}

// ---- drawing ------------------------------------------------------------------------------
int32_t t_device_impl::clear(uint32_t count, const t_gfx_rect* rects, uint32_t flags, uint32_t color, float z,
                             uint32_t stencil) {
  const std::string call = "clear(" + std::to_string(count) + ", " + std::to_string(flags) + ", " + hex(color) + ", " +
                           std::to_string(z) + ", " + std::to_string(stencil) + ")";
  if (m_lost) return refuse(call, "device lost", GFX_ERR_DEVICE_LOST);
  if (count && !rects) return refuse(call, "no rectangles");
  note(call);
  const t_gfx_rect whole{0, 0, m_target.width, m_target.height};
  // A count of 0 still makes one pass, using the whole target as its rectangle.
  for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
    const t_gfx_rect r = count ? rects[i] : whole;
    // Each rectangle is clipped to the target. On a 640 wide target, left -10 and right 20 give x0
    // = 0 and x1 = 20.
    const int32_t x0 = std::max(0, r.left), y0 = std::max(0, r.top);
    const int32_t x1 = std::min(m_target.width, r.right), y1 = std::min(m_target.height, r.bottom);
    // A rectangle that is empty or outside sideways must stop here, because a negative width would
    // become a huge fill count when cast to size_t. An empty range of rows needs no test, as the
    // loop below does not run.
    if (x0 >= x1) continue;
    for (int32_t y = y0; y < y1; ++y) {
      // The same position serves both buffers, as depth is stored row by row like the pixels. On a
      // 640 wide target, row 2 and x0 = 5 start at 1285.
      const size_t at = static_cast<size_t>(y) * m_target.width + x0, n = static_cast<size_t>(x1 - x0);
      if (flags & CLEAR_TARGET) std::fill_n(m_target.pixels.begin() + static_cast<std::ptrdiff_t>(at), n, color);
      if ((flags & CLEAR_ZBUFFER) && !m_depth.empty())
        std::fill_n(m_depth.begin() + static_cast<std::ptrdiff_t>(at), n, std::clamp(z, 0.0f, 1.0f));
    }
  }
  return GFX_OK;
}

// Works out where each field lies in a vertex, from the bound declaration or else from the FVF
// code. run_draw() calls it for each draw, so it follows the latest setter.
t_layout t_device_impl::layout() const {
  t_layout l;
  if (m_declaration) {
    for (const t_vertex_element& e : m_declaration->elements()) {
      if (e.stream != 0) continue;
      // The size reaches to the furthest end of any element in stream 0, whatever their order.
      // Elements of a usage or type not read below still count, so the bounds check covers them.
      l.size = std::max(l.size, e.offset + decl_type_size(e.type));
      if (e.usage == DECLUSAGE_POSITION && e.usage_index == 0 && e.type == DECLTYPE_FLOAT3) {
        l.position = e.offset;
      } else if (e.usage == DECLUSAGE_POSITIONT && e.type == DECLTYPE_FLOAT4) {
        l.position = e.offset;
        l.transformed = true;
      } else if (e.usage == DECLUSAGE_COLOR && e.usage_index == 0 && e.type == DECLTYPE_COLOR) {
        l.diffuse = e.offset;
      } else if (e.usage == DECLUSAGE_TEXCOORD && e.usage_index < 8 && e.type == DECLTYPE_FLOAT2) {
        l.tex[e.usage_index] = e.offset;
      }
    }
  } else {
    // FVF fields follow a fixed order, and this running offset steps over those not used.
    // Transformed position, diffuse and one texture set give diffuse at 16, coordinates at 20 and
    // a size of 28.
    uint32_t at = 0;
    if (m_fvf & FVF_XYZRHW) {
      l.position = 0;
      l.transformed = true;
      at = 16;
    } else if (m_fvf & FVF_XYZ) {
      l.position = 0;
      at = 12;
    }
    if (m_fvf & FVF_NORMAL) at += 12;
    if (m_fvf & FVF_DIFFUSE) {
      l.diffuse = static_cast<int32_t>(at);
      at += 4;
    }
    if (m_fvf & FVF_SPECULAR) at += 4;
    // Each set is taken as two floats, and the number of sets is capped at the eight entries that
    // the layout holds.
    const uint32_t sets = std::min(8u, (m_fvf & FVF_TEX_COUNT_MASK) >> 8);
    for (uint32_t i = 0; i < sets; ++i, at += 8) l.tex[i] = static_cast<int32_t>(at);
    l.size = at;
  }
  // Without a usable position a vertex cannot be placed, and run_draw() refuses the draw.
  l.valid = l.position >= 0;
  return l;
}

// Takes a snapshot of the states in the rasteriser's own terms. Texture texels are passed by
// pointer, so the textures must stay alive until the draw is finished.
raster::t_state t_device_impl::raster_state() const {
  raster::t_state s;
  for (uint32_t i = 0; i < GFX_STAGES; ++i) {
    raster::t_stage& st = s.stages[i];
    st.color_op = m_stage[i][TSS_COLOR_OP];
    st.color_arg1 = m_stage[i][TSS_COLOR_ARG1];
    st.color_arg2 = m_stage[i][TSS_COLOR_ARG2];
    st.alpha_op = m_stage[i][TSS_ALPHA_OP];
    st.alpha_arg1 = m_stage[i][TSS_ALPHA_ARG1];
    st.alpha_arg2 = m_stage[i][TSS_ALPHA_ARG2];
    st.texture = m_textures[i] ? m_textures[i]->texels() : nullptr;
    // Either filter being linear makes the stage linear; magnifying and minifying are not told
    // apart.
    st.linear = m_sampler[i][SAMP_MAG_FILTER] == TEXF_LINEAR || m_sampler[i][SAMP_MIN_FILTER] == TEXF_LINEAR;
  }
  s.texture_factor = m_render[RS_TEXTURE_FACTOR];
  s.alpha_test = m_render[RS_ALPHA_TEST] != 0;
  s.alpha_func = m_render[RS_ALPHA_FUNC];
  s.alpha_ref = m_render[RS_ALPHA_REF];
  s.z_enable = m_render[RS_Z_ENABLE] != 0;
  s.z_write = m_render[RS_Z_WRITE] != 0;
  s.z_func = m_render[RS_Z_FUNC];
  s.blend = m_render[RS_ALPHA_BLEND] != 0;
  s.src_blend = m_render[RS_SRC_BLEND];
  s.dest_blend = m_render[RS_DEST_BLEND];
  s.cull = m_render[RS_CULL_MODE];
  s.fill = m_render[RS_FILL_MODE];
  return s;
}

namespace {

// What transforming a draw's vertices takes of the device's states.
struct t_vertex_maker {
  t_layout l;
  const uint8_t* data = nullptr;
  uint32_t stride = 0;
  float world_view_proj[16];
  float tex_matrix[GFX_STAGES][16];
  bool tex_transform[GFX_STAGES] = {};
  int32_t tex_at[GFX_STAGES] = {};
  bool vertex_color = false;
  float width = 0, height = 0;

  // The vertex of the data numbered v, transformed.
  void make(uint64_t source, raster::t_vertex& v) const { make_as<true, true>(source, v); }

  // make() for the vertices of one draw: with TRANSFORMED false the layout's positions are known
  // not to be transformed ones, with MATRICES false no stage transforms its coordinates
  // (the usual draw), which leaves those questions out of each vertex.
  template <bool TRANSFORMED, bool MATRICES>
  void make_as(uint64_t source, raster::t_vertex& v) const {
    const uint8_t* p = data + source * stride;
    const float x = read_float(p + l.position), y = read_float(p + l.position + 4), z = read_float(p + l.position + 8);
    if (TRANSFORMED && l.transformed) {
      const float rhw = read_float(p + l.position + 12);
      // A stored reciprocal of 0 would divide by zero, so w becomes 1 in that case.
      const float w = rhw != 0 ? 1.0f / rhw : 1.0f;
      // Screen positions are turned back into clip space, so both kinds of vertex reach the
      // rasteriser in the same form. At width 640, x = 640 and rhw = 0.5 give w = 2 and v.x = 2,
      // which divided by w is the right edge, 1. The y axis is flipped because screen rows grow
      // downwards.
      v.x = (2.0f * x / width - 1.0f) * w;
      v.y = (1.0f - 2.0f * y / height) * w;
      v.z = z * w;
      v.w = w;
    } else {
      float c[4];
      transform(world_view_proj, x, y, z, c);
      v.x = c[0], v.y = c[1], v.z = c[2], v.w = c[3];
    }
    // Opaque white stands in when the vertex colour is absent or switched off, so modulating by it
    // changes nothing.
    v.diffuse = vertex_color ? read_u32(p + l.diffuse) : 0xFFFFFFFFu;
    for (uint32_t s = 0; s < GFX_STAGES; ++s) {
      const int32_t at = tex_at[s];
      // A negative offset means that the layout lacks the chosen set, and the coordinates are then
      // 0, 0.
      float u = at >= 0 ? read_float(p + at) : 0.0f, t = at >= 0 ? read_float(p + at + 4) : 0.0f;
      if (MATRICES && tex_transform[s]) {
        const float* m = tex_matrix[s];
        // The pair is treated as the row (u, t, 1), so the third matrix row moves it. With m[0] =
        // 2, m[4] = 0 and m[8] = 0.5, u = 0.25 becomes 1.
        const float u2 = u * m[0] + t * m[4] + m[8], t2 = u * m[1] + t * m[5] + m[9];
        u = u2;
        t = t2;
      }
      v.uv[s][0] = u;
      v.uv[s][1] = t;
    }
  }
};

// A triangle list's vertices transformed a part at a time as the rasteriser reads them.
class t_list_maker final : public raster::t_vertex_source {
 public:
  t_list_maker(const t_vertex_maker& maker, const uint16_t* indices, int64_t base_vertex, uint32_t first,
               std::vector<raster::t_vertex>& part)
      : m_maker(maker), m_indices(indices), m_base_vertex(base_vertex), m_first(first), m_part(part) {}

  const raster::t_vertex* vertices(size_t first, size_t n) override {
    // The storage only grows, and each call writes from its start. A returned pointer is therefore
    // good only until the next call.
    if (m_part.size() < n) m_part.resize(n);
    const bool matrices = m_maker.tex_transform[0] || m_maker.tex_transform[1];
    // The line above names stages 0 and 1 one by one, so it has to be extended if the number of
    // stages changes.
    static_assert(GFX_STAGES == 2);
    // The choice is made once per part rather than per vertex. Transformed layouts take the fully
    // general version, which also tests for texture matrices.
    if (m_maker.l.transformed)
      make<true, true>(first, n);
    else if (matrices)
      make<false, true>(first, n);
    else
      make<false, false>(first, n);
    return m_part.data();
  }

 private:
  template <bool TRANSFORMED, bool MATRICES>
  void make(size_t first, size_t n) {
    raster::t_vertex* const out = m_part.data();
    if (m_indices) {
      // The sum with the base vertex is signed, as the base may be negative. run_draw() has
      // already refused any index whose sum falls below zero, so the cast keeps its value.
      for (size_t i = 0; i < n; ++i)
        m_maker.make_as<TRANSFORMED, MATRICES>(static_cast<uint64_t>(m_base_vertex + m_indices[first + i]), out[i]);
    } else {
      for (size_t i = 0; i < n; ++i) m_maker.make_as<TRANSFORMED, MATRICES>(m_first + first + i, out[i]);
    }
  }

  const t_vertex_maker& m_maker;
  const uint16_t* m_indices;
  int64_t m_base_vertex;
  uint64_t m_first;
  std::vector<raster::t_vertex>& m_part;
};

}  // namespace

// The common end of the three draw calls. All refusals come before note(call), so a draw is logged
// once, either as made or as refused, and a refused draw touches no pixel. Data and indices are
// borrowed for the length of the call.
int32_t t_device_impl::run_draw(const std::string& call, uint32_t type, uint32_t count, const uint8_t* data,
                                uint64_t data_size, uint32_t stride, const uint16_t* indices, int64_t base_vertex,
                                uint32_t first) {
  const t_layout l = layout();
  if (!l.valid) return refuse(call, "no vertex format");
  // Together with the bounds check this keeps each field read within its own vertex, and it also
  // refuses a stride of 0 for a layout with a position.
  if (stride < l.size) return refuse(call, "stride below the vertex size");
  const uint64_t n = vertices_for(type, count);
  // Every vertex the draw names must lie inside the data before any is read.
  auto inside = [&](int64_t v) { return v >= 0 && static_cast<uint64_t>(v) * stride + l.size <= data_size; };
  // Indices may point anywhere, so each one is tested. Without them the vertices are consecutive,
  // and testing the last is enough. With stride and size 24 and 96 bytes of data, vertex 3 ends at
  // 96 and passes, while vertex 4 ends at 120 and is refused.
  if (indices) {
    for (uint64_t i = 0; i < n; ++i)
      if (!inside(base_vertex + indices[i])) return refuse(call, "beyond the buffer");
  } else if (n > 0 && !inside(static_cast<int64_t>(first) + static_cast<int64_t>(n) - 1)) {
    return refuse(call, "beyond the buffer");
  }
  note(call);

  t_vertex_maker maker;
  maker.l = l;
  maker.data = data;
  maker.stride = stride;
  float scratch[16];
  // Vectors are rows, so the product is built in the order world, view, projection. It is made
  // once here rather than for each vertex.
  get_transform(TS_WORLD, maker.world_view_proj);
  get_transform(TS_VIEW, scratch);
  multiply(maker.world_view_proj, scratch, maker.world_view_proj);
  get_transform(TS_PROJECTION, scratch);
  multiply(maker.world_view_proj, scratch, maker.world_view_proj);
  for (uint32_t s = 0; s < GFX_STAGES; ++s) {
    get_transform(TS_TEXTURE0 + s, maker.tex_matrix[s]);
    maker.tex_transform[s] = m_stage[s][TSS_TEXTURE_TRANSFORM] != TTF_DISABLE;
    // The mask keeps any stored index within the eight texture entries of the layout.
    maker.tex_at[s] = l.tex[m_stage[s][TSS_TEXCOORD_INDEX] & 7];
  }
  // The offset test matters most here: make_as() reads the colour at l.diffuse without testing it
  // again.
  maker.vertex_color =
      l.diffuse >= 0 && m_render[RS_COLOR_VERTEX] != 0 && m_render[RS_DIFFUSE_SOURCE] == COLOR_SOURCE_VERTEX;
  maker.width = static_cast<float>(m_target.width);
  maker.height = static_cast<float>(m_target.height);
  const raster::t_state state = raster_state();

  if (type == PT_TRIANGLE_LIST) {
    // Made as they are drawn: a draw of very many triangles keeps no list of its vertices.
    t_list_maker list(maker, indices, base_vertex, first, m_draw_vertices);
    raster::draw(raster_target(), state, type, list, n);
    return GFX_OK;
  }
  // Both work lists are members, so their storage is reused from draw to draw.
  std::vector<raster::t_vertex>& out = m_draw_vertices;
  out.resize(n);
  for (uint64_t i = 0; i < n; ++i)
    maker.make(indices ? static_cast<uint64_t>(base_vertex + indices[i]) : static_cast<uint64_t>(first) + i, out[i]);

  // Strips and fans become lists; odd strip triangles keep the winding of the first.
  std::vector<raster::t_vertex>& list = m_draw_list;
  list.clear();
  uint32_t list_type = type;
  if (type == PT_LINE_STRIP) {
    list_type = PT_LINE_LIST;
    for (uint64_t i = 0; i + 1 < n; ++i) list.insert(list.end(), {out[i], out[i + 1]});
  } else if (type == PT_TRIANGLE_STRIP) {
    list_type = PT_TRIANGLE_LIST;
    for (uint64_t i = 0; i + 2 < n; ++i) {
      // Vertices 0 to 3 give the triangles 0, 1, 2 and 2, 1, 3. Without the swap, culling would
      // drop every other triangle of a flat strip.
      if (i % 2 == 0)
        list.insert(list.end(), {out[i], out[i + 1], out[i + 2]});
      else
        list.insert(list.end(), {out[i + 1], out[i], out[i + 2]});
    }
  } else if (type == PT_TRIANGLE_FAN) {
    list_type = PT_TRIANGLE_LIST;
    // Every triangle starts from the first vertex: five vertices give 0, 1, 2, then 0, 2, 3, then
    // 0, 3, 4.
    for (uint64_t i = 1; i + 1 < n; ++i) list.insert(list.end(), {out[0], out[i], out[i + 1]});
  }
  // Point and line lists need no conversion and are drawn straight from the transformed vertices.
  const std::vector<raster::t_vertex>& drawn = list_type == type ? out : list;
  raster::draw(raster_target(), state, list_type, drawn.data(), drawn.size());
  return GFX_OK;
}

int32_t t_device_impl::draw_primitive(uint32_t type, uint32_t start_vertex, uint32_t count) {
  const std::string call = "draw_primitive(" + std::to_string(type) + ", " + std::to_string(start_vertex) + ", " +
                           std::to_string(count) + ")";
  if (m_lost) return refuse(call, "device lost", GFX_ERR_DEVICE_LOST);
  if (vertices_for(type, count) == 0 || count > MAX_PRIMITIVES) return refuse(call, "bad primitive count");
  if (!m_stream) return refuse(call, "no stream source");
  // A bound buffer may have lost its memory with the device, so its bytes are tested as well as
  // the binding.
  if (!m_stream->bytes()) return refuse(call, "stream source lost with the device");
  // Must come before the subtraction below, where an offset beyond the length would wrap to a huge
  // unsigned size.
  if (m_stream_offset > m_stream->length()) return refuse(call, "beyond the buffer");
  return run_draw(call, type, count, m_stream->bytes() + m_stream_offset, m_stream->length() - m_stream_offset,
                  m_stream_stride, nullptr, 0, start_vertex);
}

int32_t t_device_impl::draw_primitive_up(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) {
  const std::string call =
      "draw_primitive_up(" + std::to_string(type) + ", " + std::to_string(count) + ", " + std::to_string(stride) + ")";
  if (m_lost) return refuse(call, "device lost", GFX_ERR_DEVICE_LOST);
  const uint64_t n = vertices_for(type, count);
  if (n == 0 || count > MAX_PRIMITIVES || !vertices || stride == 0) return refuse(call, "bad arguments");
  // The watcher runs before the layout is checked, so it also sees draws that run_draw() then
  // refuses. It gets the caller's own vertex pointer, not a copy.
  if (g_draw_watcher) g_draw_watcher(g_draw_watch_context, this, type, count, vertices, stride);
  // The caller's memory holds the vertices the count names.
  return run_draw(call, type, count, static_cast<const uint8_t*>(vertices), n * stride, stride, nullptr, 0, 0);
}

int32_t t_device_impl::draw_indexed_primitive(uint32_t type, int32_t base_vertex, uint32_t min_index,
                                              uint32_t vertex_count, uint32_t start_index, uint32_t count) {
  const std::string call = "draw_indexed_primitive(" + std::to_string(type) + ", " + std::to_string(base_vertex) +
                           ", " + std::to_string(min_index) + ", " + std::to_string(vertex_count) + ", " +
                           std::to_string(start_index) + ", " + std::to_string(count) + ")";
  if (m_lost) return refuse(call, "device lost", GFX_ERR_DEVICE_LOST);
  const uint64_t n = vertices_for(type, count);
  if (n == 0 || count > MAX_PRIMITIVES) return refuse(call, "bad primitive count");
  if (!m_stream || !m_indices) return refuse(call, "no stream source or indices");
  if (!m_stream->bytes() || !m_indices->bytes()) return refuse(call, "buffer lost with the device");
  // Two bytes per index, summed in 64 bits so that a large start cannot wrap. Start 6 with 3
  // indices needs 18 bytes.
  if ((static_cast<uint64_t>(start_index) + n) * 2 > m_indices->length()) return refuse(call, "beyond the indices");
  if (m_stream_offset > m_stream->length()) return refuse(call, "beyond the buffer");
  // The copy gives run_draw() properly aligned 16-bit values and stays alive until it returns. The
  // caller's min_index and vertex_count are only logged; bounds are judged by the indices
  // themselves.
  std::vector<uint16_t> indices(n);
  std::memcpy(indices.data(), m_indices->bytes() + static_cast<size_t>(start_index) * 2, n * 2);
  return run_draw(call, type, count, m_stream->bytes() + m_stream_offset, m_stream->length() - m_stream_offset,
                  m_stream_stride, indices.data(), base_vertex, 0);
}

// ---- the device's life --------------------------------------------------------------------
int32_t t_device_impl::present(t_window window) {
  if (m_lost) return GFX_ERR_DEVICE_NOT_RESET;
  // A null window means the one named in the device's parameters.
  const t_window shown = window ? window : m_params.window;
  const double start = frame_cost_clock();
  // The game window's screen shows the frame; else the desktop's window of it, if any.
  if (!present_screen(shown, m_target) && m_target.pixels.size() >= size_t(m_target.width) * size_t(m_target.height))
    present_desktop(shown, m_target.pixels.data(), m_target.width, m_target.height);
  add_frame_cost(t_frame_cost::PRESENT, frame_cost_clock() - start);
  return GFX_OK;
}

// Between lose() and reset() this and present() report that a reset is needed, whereas clear() and
// the draw calls report a lost device.
int32_t t_device_impl::test_cooperative_level() { return m_lost ? GFX_ERR_DEVICE_NOT_RESET : GFX_OK; }

// Resources stay bound but are each told of the loss, which is why the draw calls test bytes()
// even after a reset.
void t_device_impl::lose() {
  note("lose()");
  m_lost = true;
  for (t_resource* r : m_resources) r->device_lost();
}

// Null parameters are refused with nothing changed. Otherwise target and depth are rebuilt at the
// clamped size, and earlier pixels are lost.
int32_t t_device_impl::reset(const t_present_params* params) {
  if (!params) return refuse("reset", "no parameters");
  note("reset(" + std::to_string(params->width) + ", " + std::to_string(params->height) + ")");
  m_params = *params;
  m_params.width = std::clamp(m_params.width, 1u, MAX_SIDE);
  m_params.height = std::clamp(m_params.height, 1u, MAX_SIDE);
  m_target = t_image(static_cast<int32_t>(m_params.width), static_cast<int32_t>(m_params.height));
  m_target.pixels.assign(m_target.pixels.size(), 0xFF000000u);
  // A size of 0 empties the buffer, which clear() takes to mean that there is no depth to fill.
  m_depth.assign(m_params.auto_depth_stencil ? m_target.pixels.size() : 0, 1.0f);
  m_lost = false;
  // Has to follow the new parameters, as the depth default depends on them. It also drops all
  // bindings, so the caller must bind buffers and textures again before drawing.
  defaults();
  return GFX_OK;
}

}  // namespace plat::gfx_detail

namespace plat {

// There is one watcher for the whole process: a new one replaces the old, and null stops the
// calls. Only draw_primitive_up() reports to it, and the context must stay valid for as long as
// the watcher uses it.
void gfx_watch_draws(t_draw_watcher watcher, void* context) {
  gfx_detail::g_draw_watcher = watcher;
  gfx_detail::g_draw_watch_context = context;
}

}  // namespace plat
