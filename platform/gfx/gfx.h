// Graphics area of the platform layer: the adapter and its display modes, the device with its
// buffers, declarations, states and draw calls, textures made from pictures, sprites, meshes
// with ray tests.
//
// There is no GPU and no screen. The adapter is a description held in memory: by default the
// headless adapter (headless_adapter()); a test may inject another one, or take graphics away
// altogether. The device is headless too: it records every call as a line of text (tests
// compare the record) and draws with a fixed-function rasteriser into an image in memory
// (t_image), so tests compare pictures. The rasteriser samples pixel centres at +0.5 with the
// top-left rule, interpolates perspective-correct, tests depth against a float z-buffer, clips
// at the near and far planes, samples texture level 0 (point or bilinear, wrapping), and has no
// lighting: vertex colours (white when a vertex has none) go through two texture stages. A
// stage without a texture reads white.
//
// The area lives in the user-interface library, so a process has one adapter whichever module
// asks. Matrices cross as 16 floats in row-major order (row vectors, translation in the fourth
// row). Enumerator values are Direct3D 9's, because some reach configuration files and all are
// what the system's code passes; the names are our own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "handles.h"
#include "ui_gdi.h"

namespace plat {

// ---- values -------------------------------------------------------------------------------
// Surface formats.
enum : uint32_t {
  FMT_UNKNOWN = 0,
  FMT_A8R8G8B8 = 21,
  FMT_X8R8G8B8 = 22,
  FMT_R5G6B5 = 23,
  FMT_X1R5G5B5 = 24,
  FMT_A1R5G5B5 = 25,
  FMT_A4R4G4B4 = 26,
  FMT_R3G3B2 = 27,
  FMT_A8R3G3B2 = 29,
  FMT_X4R4G4B4 = 30,
  FMT_A2R10G10B10 = 35,
  FMT_L8 = 50,
  FMT_V8U8 = 60,
  FMT_L6V5U5 = 61,
  FMT_X8L8V8U8 = 62,
  FMT_Q8W8V8U8 = 63,
  FMT_D32 = 71,
  FMT_D15S1 = 73,
  FMT_D24S8 = 75,
  FMT_D24X8 = 77,
  FMT_D24X4S4 = 79,
  FMT_D16 = 80,
  FMT_INDEX16 = 101,
  FMT_INDEX32 = 102,
  // The block-compressed formats are their four-character codes read as little-endian words.
  FMT_DXT1 = 0x31545844,
  FMT_DXT2 = 0x32545844,
  FMT_DXT3 = 0x33545844,
  FMT_DXT4 = 0x34545844,
  FMT_DXT5 = 0x35545844,
};

// Device kinds.
enum : uint32_t { DEVICE_HARDWARE = 1, DEVICE_REFERENCE = 2 };

// Multisample types.
enum : uint32_t { MULTISAMPLE_NONE = 0, MULTISAMPLE_NONMASKABLE = 1, MULTISAMPLE_2_SAMPLES = 2 };

// Results: 0 for success, negative codes for failures.
constexpr int32_t GFX_OK = 0;
constexpr int32_t GFX_ERR_NOT_AVAILABLE = static_cast<int32_t>(0x8876086Au);
constexpr int32_t GFX_ERR_INVALID_CALL = static_cast<int32_t>(0x8876086Cu);
constexpr int32_t GFX_ERR_DEVICE_LOST = static_cast<int32_t>(0x88760868u);
constexpr int32_t GFX_ERR_DEVICE_NOT_RESET = static_cast<int32_t>(0x88760869u);
constexpr int32_t GFX_ERR_OUT_OF_VIDEO_MEMORY = static_cast<int32_t>(0x8876017Cu);
constexpr int32_t GFX_ERR_FILE_NOT_FOUND = static_cast<int32_t>(0x88760B58u);
constexpr int32_t GFX_ERR_INVALID_DATA = static_cast<int32_t>(0x88760B59u);
constexpr int32_t GFX_ERR_OUT_OF_MEMORY = static_cast<int32_t>(0x8007000Eu);

// Capability bit of the texture caps: cube textures.
constexpr uint32_t TEXTURE_CAPS_CUBEMAP = 0x800;
// Shader versions in the device's encoding: major in bits 8-15, minor in bits 0-7 of the low
// word; the high word tells pixel (0xFFFF) from vertex (0xFFFE) shaders.
constexpr uint32_t pixel_shader_version(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }
constexpr uint32_t vertex_shader_version(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }

// ---- the adapter --------------------------------------------------------------------------
// One display mode as the adapter enumerates it.
struct t_adapter_mode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;  // Hz
  uint32_t format = 0;
};

// The capabilities the system asks about.
struct t_device_caps {
  uint32_t pixel_shader_version = 0;
  uint32_t vertex_shader_version = 0;
  uint32_t texture_caps = 0;
  uint32_t max_texture_blend_stages = 0;
  uint32_t max_simultaneous_textures = 0;
  uint32_t num_simultaneous_rts = 0;
};

struct t_adapter_identifier {
  std::string driver;
  std::string description;
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
};

// Everything the layer reports about the one adapter.
struct t_adapter {
  std::string description;
  std::vector<t_adapter_mode> modes;  // in enumeration order, any formats
  // The (display format, depth format) pairs whose depth-stencil match succeeds.
  std::vector<std::pair<uint32_t, uint32_t>> depth_matches;
  // The (display format, multisample type) pairs that full-screen devices support.
  std::vector<std::pair<uint32_t, uint32_t>> multisample;
  t_device_caps caps;
};

// The adapter of a headless machine: X8R8G8B8 and R5G6B5 modes from 640 x 480 to 1600 x 1200
// at 60 Hz, depth formats D24S8, D24X8 and D16, no multisampling beyond the non-maskable kind,
// shader model 2 caps.
const t_adapter& headless_adapter();
// Replaces the adapter that later enumerations see (tests).
void set_adapter(const t_adapter& adapter);
// Back to the headless adapter, with graphics available.
void reset_adapter();
// false: no graphics at all, create_graphics() fails (a machine without the 3-D runtime).
void set_graphics_available(bool available);

// ---- device values ------------------------------------------------------------------------
enum : uint32_t {  // primitive types
  PT_POINT_LIST = 1,
  PT_LINE_LIST = 2,
  PT_LINE_STRIP = 3,
  PT_TRIANGLE_LIST = 4,
  PT_TRIANGLE_STRIP = 5,
  PT_TRIANGLE_FAN = 6,
};
enum : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEM_MEMORY = 2 };
enum : uint32_t { USAGE_WRITE_ONLY = 0x8, USAGE_DYNAMIC = 0x200 };
enum : uint32_t { LOCK_READ_ONLY = 0x10, LOCK_NO_OVERWRITE = 0x1000, LOCK_DISCARD = 0x2000 };
enum : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };
enum : uint32_t {  // flexible vertex format bits
  FVF_XYZ = 0x002,
  FVF_XYZRHW = 0x004,
  FVF_NORMAL = 0x010,
  FVF_DIFFUSE = 0x040,
  FVF_SPECULAR = 0x080,
  FVF_TEX1 = 0x100,
  FVF_TEX2 = 0x200,
  FVF_TEX_COUNT_MASK = 0xF00,
};
enum : uint32_t { TS_VIEW = 2, TS_PROJECTION = 3, TS_TEXTURE0 = 16, TS_TEXTURE1 = 17, TS_WORLD = 256 };
enum : uint32_t {  // render states
  RS_Z_ENABLE = 7,
  RS_FILL_MODE = 8,
  RS_SHADE_MODE = 9,
  RS_Z_WRITE = 14,
  RS_ALPHA_TEST = 15,
  RS_SRC_BLEND = 19,
  RS_DEST_BLEND = 20,
  RS_CULL_MODE = 22,
  RS_Z_FUNC = 23,
  RS_ALPHA_REF = 24,
  RS_ALPHA_FUNC = 25,
  RS_ALPHA_BLEND = 27,
  RS_TEXTURE_FACTOR = 60,
  RS_LIGHTING = 137,
  RS_COLOR_VERTEX = 141,
  RS_DIFFUSE_SOURCE = 145,
};
enum : uint32_t {  // blend factors
  BLEND_ZERO = 1,
  BLEND_ONE = 2,
  BLEND_SRC_COLOR = 3,
  BLEND_INV_SRC_COLOR = 4,
  BLEND_SRC_ALPHA = 5,
  BLEND_INV_SRC_ALPHA = 6,
  BLEND_DEST_ALPHA = 7,
  BLEND_INV_DEST_ALPHA = 8,
  BLEND_DEST_COLOR = 9,
  BLEND_INV_DEST_COLOR = 10,
};
enum : uint32_t {  // comparisons of the depth and alpha tests
  CMP_NEVER = 1,
  CMP_LESS = 2,
  CMP_EQUAL = 3,
  CMP_LESS_EQUAL = 4,
  CMP_GREATER = 5,
  CMP_NOT_EQUAL = 6,
  CMP_GREATER_EQUAL = 7,
  CMP_ALWAYS = 8,
};
enum : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum : uint32_t { COLOR_SOURCE_MATERIAL = 0, COLOR_SOURCE_VERTEX = 1 };
enum : uint32_t {  // texture stage states
  TSS_COLOR_OP = 1,
  TSS_COLOR_ARG1 = 2,
  TSS_COLOR_ARG2 = 3,
  TSS_ALPHA_OP = 4,
  TSS_ALPHA_ARG1 = 5,
  TSS_ALPHA_ARG2 = 6,
  TSS_TEXCOORD_INDEX = 11,
  TSS_TEXTURE_TRANSFORM = 24,
};
enum : uint32_t {  // stage operations
  TOP_DISABLE = 1,
  TOP_SELECT_ARG1 = 2,
  TOP_SELECT_ARG2 = 3,
  TOP_MODULATE = 4,
  TOP_MODULATE_2X = 5,
  TOP_MODULATE_4X = 6,
  TOP_ADD = 7,
  TOP_ADD_SIGNED = 8,
  TOP_SUBTRACT = 10,
};
enum : uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3 };
// Texture transform flags: off, or two transformed coordinates ((u, v, 1, 0) times the matrix).
enum : uint32_t { TTF_DISABLE = 0, TTF_COUNT2 = 2 };
enum : uint32_t {
  SAMP_ADDRESS_U = 1,
  SAMP_ADDRESS_V = 2,
  SAMP_MAG_FILTER = 5,
  SAMP_MIN_FILTER = 6,
  SAMP_MIP_FILTER = 7
};
enum : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };
enum : uint32_t { ADDRESS_WRAP = 1 };
// Stages and samplers the device serves.
constexpr uint32_t GFX_STAGES = 2;

// Vertex declarations: one element per attribute, ended by VERTEX_ELEMENT_END.
enum : uint8_t {
  DECLTYPE_FLOAT1 = 0,
  DECLTYPE_FLOAT2 = 1,
  DECLTYPE_FLOAT3 = 2,
  DECLTYPE_FLOAT4 = 3,
  DECLTYPE_COLOR = 4,
  DECLTYPE_UNUSED = 17
};
enum : uint8_t {
  DECLUSAGE_POSITION = 0,
  DECLUSAGE_NORMAL = 3,
  DECLUSAGE_TEXCOORD = 5,
  DECLUSAGE_POSITIONT = 9,
  DECLUSAGE_COLOR = 10
};
struct t_vertex_element {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint8_t type = 0;
  uint8_t method = 0;
  uint8_t usage = 0;
  uint8_t usage_index = 0;
};
static_assert(sizeof(t_vertex_element) == 8);
constexpr t_vertex_element VERTEX_ELEMENT_END{0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

struct t_gfx_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A surface or texture level, laid out as the system reads it.
struct t_surface_desc {
  uint32_t format = 0;
  uint32_t type = 0;
  uint32_t usage = 0;
  uint32_t pool = 0;
  uint32_t multisample = 0;
  uint32_t multisample_quality = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct t_buffer_desc {
  uint32_t format = 0;  // FMT_INDEX16 for index buffers, else 0
  uint32_t usage = 0;
  uint32_t pool = 0;
  uint32_t size = 0;  // bytes
  uint32_t fvf = 0;
};

struct t_locked_rect {
  int32_t pitch = 0;
  void* bits = nullptr;
};

// What the device is created or reset with.
struct t_present_params {
  uint32_t width = 640;
  uint32_t height = 480;
  uint32_t format = FMT_X8R8G8B8;
  uint32_t back_buffer_count = 1;
  uint32_t multisample = MULTISAMPLE_NONE;
  t_window window = nullptr;
  int32_t windowed = 1;
  int32_t auto_depth_stencil = 1;
  uint32_t depth_format = FMT_D24S8;
  uint32_t refresh = 0;
};

class t_device;

// Every device object counts its references; the last release deletes it.
class t_gfx_object {
 public:
  virtual ~t_gfx_object() = default;
  uint32_t add_ref() { return ++m_refs; }
  uint32_t release() {
    const uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  uint32_t m_refs = 1;
};

// A vertex or index buffer. A lock gives the bytes from the offset on (size 0: to the end);
// one beyond the buffer, a second lock, or a lock of a buffer the device dropped when it was
// lost is refused with GFX_ERR_INVALID_CALL.
class t_buffer : public t_gfx_object {
 public:
  virtual int32_t lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual int32_t unlock() = 0;
  virtual int32_t get_desc(t_buffer_desc* out) = 0;
};
class t_vertex_buffer : public t_buffer {};
class t_index_buffer : public t_buffer {};

class t_vertex_declaration : public t_gfx_object {
 public:
  // The elements, the end marker included.
  virtual int32_t get_elements(t_vertex_element* out, uint32_t* count) = 0;
};

// A texture: A8R8G8B8, X8R8G8B8 and L8 texels as given; the block-compressed formats keep
// 32-bit texels (A8R8G8B8) and report the format they were made with. Every level can be
// locked; drawing samples level 0.
class t_texture : public t_gfx_object {
 public:
  virtual uint32_t get_level_count() = 0;
  virtual int32_t get_level_desc(uint32_t level, t_surface_desc* out) = 0;
  virtual int32_t lock_rect(uint32_t level, t_locked_rect* out, const t_gfx_rect* rect, uint32_t flags) = 0;
  virtual int32_t unlock_rect(uint32_t level) = 0;
};

// The device. Every call adds a line to its record; calls it refuses (beyond a buffer, on a
// lost buffer, unknown states) say so in their line and return a failure.
class t_device : public t_gfx_object {
 public:
  virtual int32_t create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       t_vertex_buffer** out) = 0;
  // 16-bit indices only.
  virtual int32_t create_index_buffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                      t_index_buffer** out) = 0;
  // levels 0: the whole chain down to 1 x 1.
  virtual int32_t create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                 uint32_t pool, t_texture** out) = 0;
  virtual int32_t create_vertex_declaration(const t_vertex_element* elements, t_vertex_declaration** out) = 0;

  // A declaration replaces the vertex format and the other way round.
  virtual int32_t set_vertex_declaration(t_vertex_declaration* declaration) = 0;
  virtual int32_t set_fvf(uint32_t fvf) = 0;
  virtual int32_t get_fvf(uint32_t* out) = 0;
  // Stream 0 only.
  virtual int32_t set_stream_source(uint32_t stream, t_vertex_buffer* buffer, uint32_t offset, uint32_t stride) = 0;
  virtual int32_t set_indices(t_index_buffer* buffer) = 0;
  // Only null: the fixed-function pipeline.
  virtual int32_t set_vertex_shader(void* shader) = 0;

  virtual int32_t set_transform(uint32_t state, const float* matrix16) = 0;
  virtual int32_t get_transform(uint32_t state, float* matrix16) = 0;
  virtual int32_t set_render_state(uint32_t state, uint32_t value) = 0;
  virtual int32_t get_render_state(uint32_t state, uint32_t* value) = 0;
  virtual int32_t set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual int32_t get_texture_stage_state(uint32_t stage, uint32_t type, uint32_t* value) = 0;
  virtual int32_t set_sampler_state(uint32_t sampler, uint32_t type, uint32_t value) = 0;
  virtual int32_t get_sampler_state(uint32_t sampler, uint32_t type, uint32_t* value) = 0;
  virtual int32_t set_texture(uint32_t stage, t_texture* texture) = 0;

  // Clears the whole target, or the given rectangles of it.
  virtual int32_t clear(uint32_t count, const t_gfx_rect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) = 0;
  virtual int32_t draw_primitive(uint32_t type, uint32_t start_vertex, uint32_t count) = 0;
  // Vertices from the caller's memory, in the current declaration or vertex format.
  virtual int32_t draw_primitive_up(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) = 0;
  virtual int32_t draw_indexed_primitive(uint32_t type, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count,
                                         uint32_t start_index, uint32_t count) = 0;

  // GFX_OK, or GFX_ERR_DEVICE_NOT_RESET while the device is lost.
  virtual int32_t test_cooperative_level() = 0;
  // Makes a lost device usable again with new parameters: a target of the new size, the states
  // at their defaults. Resources of the default pool dropped by the loss stay dropped.
  virtual int32_t reset(const t_present_params* params) = 0;
  virtual const t_present_params& params() = 0;
  // Shows the target in the window (null: the parameters' window) where that window is on the
  // desktop (ui_screen.h); headless there is nothing to show and nothing is recorded. GFX_OK,
  // or GFX_ERR_DEVICE_NOT_RESET while the device is lost.
  virtual int32_t present(t_window window) = 0;

  // ---- what tests use ----
  // The image drawn so far (0xAARRGGBB).
  virtual const t_image& target() = 0;
  // Loses the device as a lost screen would: the default-pool resources drop their contents.
  virtual void lose() = 0;
  virtual const std::vector<std::string>& log() = 0;
  virtual void clear_log() = 0;
  // Adds a line of the caller's own to the record (sprites and meshes say what they did).
  virtual void note(const std::string& line) = 0;
};

// Makes the next count resource creations (buffers, textures, declarations, sprites, meshes)
// or locks of any device fail, for tests of failure paths.
void gfx_fail_creates(uint32_t count);
void gfx_fail_locks(uint32_t count);

// Hands every draw from the caller's memory that a device accepts to the watcher before it is
// drawn: the device (whose states and transforms the draw takes) and the draw's arguments. Null,
// the default, hands nothing. A benchmark records a frame's draws with it to replay them
// elsewhere.
using t_draw_watcher = void (*)(void* context, t_device* device, uint32_t type, uint32_t count, const void* vertices,
                                uint32_t stride);
void gfx_watch_draws(t_draw_watcher watcher, void* context);

// The root object of the graphics layer: adapter enumeration and capability checks. Adapter
// numbers other than 0 are refused.
class t_graphics {
 public:
  virtual ~t_graphics() = default;
  virtual uint32_t add_ref() = 0;
  // Drops a reference; the object is deleted with the last one. The references left.
  virtual uint32_t release() = 0;

  virtual uint32_t get_adapter_count() = 0;
  virtual int32_t get_adapter_identifier(uint32_t adapter, uint32_t flags, t_adapter_identifier* out) = 0;
  // The number of modes of the adapter in that display format.
  virtual uint32_t get_adapter_mode_count(uint32_t adapter, uint32_t format) = 0;
  // The index-th mode of that format; GFX_ERR_INVALID_CALL past the last one.
  virtual int32_t enum_adapter_modes(uint32_t adapter, uint32_t format, uint32_t index, t_adapter_mode* out) = 0;
  // GFX_OK when the depth format goes with the display and render-target formats, else
  // GFX_ERR_NOT_AVAILABLE.
  virtual int32_t check_depth_stencil_match(uint32_t adapter, uint32_t device_kind, uint32_t adapter_format,
                                            uint32_t target_format, uint32_t depth_format) = 0;
  // GFX_OK when the format supports the multisample type (quality levels in *qualities when
  // given), else GFX_ERR_NOT_AVAILABLE. Type 0 is always supported.
  virtual int32_t check_device_multisample_type(uint32_t adapter, uint32_t device_kind, uint32_t format,
                                                int32_t windowed, uint32_t type, uint32_t* qualities) = 0;
  virtual int32_t get_device_caps(uint32_t adapter, uint32_t device_kind, t_device_caps* out) = 0;
  // A device drawing into an image of the parameters' size (at least 1 x 1, at most 8192 on a
  // side).
  virtual int32_t create_device(uint32_t adapter, uint32_t device_kind, t_window window, uint32_t flags,
                                const t_present_params* params, t_device** out) = 0;
};

// Creates the root object, or null when graphics are not available. The version word is the
// one the system passes (32); any other value is refused too.
constexpr uint32_t GFX_SDK_VERSION = 32;
t_graphics* create_graphics(uint32_t sdk_version);

// ---- textures from pictures ---------------------------------------------------------------
// Size and level values that mean "as in the file" and "the default".
constexpr uint32_t GFX_DEFAULT = 0xFFFFFFFFu;
constexpr uint32_t GFX_FROM_FILE = 0xFFFFFFFDu;

struct t_image_info {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 1;
  uint32_t format = 0;  // of the file: FMT_L8, FMT_A8R8G8B8 or FMT_X8R8G8B8
};

// A texture of the picture's size (the file is read with read_picture_file, gfx_picture.h) in the
// picture's format, one level, managed pool.
int32_t create_texture_from_file(t_device* device, const std::string& path, t_texture** out);
// The same with the caller's choices: width and height (GFX_DEFAULT, GFX_FROM_FILE or 0: the
// file's; another value scales the picture by point sampling), levels (GFX_DEFAULT or 0: the
// whole chain), usage, format (FMT_UNKNOWN or GFX_DEFAULT: the file's) and pool. Filters and the
// colour key are taken and not used. Level 0 holds the picture; further levels are halved by
// averaging.
int32_t create_texture_from_file_ex(t_device* device, const std::string& path, uint32_t width, uint32_t height,
                                    uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, uint32_t filter,
                                    uint32_t mip_filter, uint32_t color_key, t_image_info* info, t_texture** out);

// ---- sprites ------------------------------------------------------------------------------
enum : uint32_t { SPRITE_ALPHA_BLEND = 0x10 };

// Draws textures as screen rectangles: a texel of the source rectangle covers one pixel, then
// the sprite transform applies (pixel coordinates, y down). Texels are point-sampled, so a
// sprite drawn at an integer position and scale is exact. The colour modulates the texels;
// with SPRITE_ALPHA_BLEND, source alpha blends over the target. Sprites do not test or write
// depth and change none of the device's states.
class t_sprite : public t_gfx_object {
 public:
  virtual int32_t begin(uint32_t flags) = 0;
  virtual int32_t set_transform(const float* matrix16) = 0;
  // rect null: the whole texture; center null: (0, 0, 0); position null: (0, 0, 0).
  virtual int32_t draw(t_texture* texture, const t_gfx_rect* rect, const float* center3, const float* position3,
                       uint32_t color) = 0;
  virtual int32_t end() = 0;
  virtual int32_t on_lost_device() = 0;
  virtual int32_t on_reset_device() = 0;
};
int32_t create_sprite(t_device* device, t_sprite** out);

// ---- meshes -------------------------------------------------------------------------------
// Mesh vertices are 36 bytes: position (3 floats), normal (3 floats), diffuse colour, one pair
// of texture coordinates; faces are three 16-bit vertex numbers.
constexpr uint32_t MESH_FVF = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t MESH_VERTEX_SIZE = 36;

class t_mesh : public t_gfx_object {
 public:
  virtual uint32_t get_num_faces() = 0;
  virtual uint32_t get_num_vertices() = 0;
  virtual uint32_t get_fvf() = 0;
  virtual int32_t lock_vertex_buffer(uint32_t flags, void** data) = 0;
  virtual int32_t unlock_vertex_buffer() = 0;
  virtual int32_t lock_index_buffer(uint32_t flags, void** data) = 0;
  virtual int32_t unlock_index_buffer() = 0;
};
// A mesh of faces x 3 indices and vertices of MESH_FVF in the managed pool; other formats,
// no faces, or more vertices than 16-bit indices reach are refused.
int32_t create_mesh(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf, t_device* device, t_mesh** out);
// The nearest face that the ray pos + t dir (t >= 0) meets, from either side: *hit 1 with the
// face, the barycentric u and v and the distance t (in units of dir's length), else *hit 0.
// The mesh is read through read-only locks; faces naming vertices beyond the mesh are skipped.
int32_t intersect_mesh(t_mesh* mesh, const float* pos3, const float* dir3, int32_t* hit, uint32_t* face, float* u,
                       float* v, float* distance);

}  // namespace plat
