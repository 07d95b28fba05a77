// The renderer "i_renderman:renderman": it owns the device (an image in memory of its parameters'
// size) and draws the render groups on every frame of the window, and the group
// named after it (what AddToOwnerGroup joins: cameras, notes, overlays, screens), members with a
// higher MSG_GET_PRIORITY first; among equals, the members of the world's own groups in the
// groups' order, then by name. Each member of a group receives MSG_DEVICE_RESET before its first MSG_FRAME; a test can
// lose and reset the device. The last frame is kept, and written as a bitmap to "Snapshot" when the renderer goes;
// where the game window is on the desktop, each finished frame is presented there. An editor's
// window on the desktop is drawn at the size of its client area, which follows the person's
// resizing through a device loss and reset.
//
// The world's own render groups (terrain, models, effects) are drawn first and in that order
// (among members of equal priority), then the others.
//
// The device has the record's size, or the display mode of the player's configuration file in the
// data folder of the world's environment (world/game_config.h); the record keeps its own.
//
// Fields: the window's link name; "Width", "Height" (pixels, 1 to 8192; others take 640 x 480),
// "Picture format" (the format get_display_mode reports for textures made from pictures; 0
// leaves the caller's), "Snapshot" (a bitmap path inside the game folder, empty for none; an
// absolute one or one that climbs out is refused with a notice, as is a snapshot that cannot be
// written), "Frame pictures" (a folder inside the game folder, empty for none; refused as the
// snapshot is) and "Frame period" (every that many frames, the frame is written there as
// frame_NNNNN.bmp, numbered by the frame; 0 for none).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "gfx.h"
#include "gfx_picture.h"
#include "h_factory.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "i_window.h"
#include "notice.h"
#include "path_rule.h"
#include "t_field_list.h"
#include "ui_desktop.h"
#include "ui_screen.h"
#include "ui_window.h"
#include "world/game_config.h"
#include "world/world_groups.h"

namespace {

// The window frame group the renderer joins to be driven.
constexpr const char* FRAME_GROUP = "renderer";
// The device's sides: the default and the largest.
constexpr uint32_t DEFAULT_WIDTH = 640, DEFAULT_HEIGHT = 480, MAX_SIDE = 8192;

// Where a group is drawn: the world's own groups first, in their order, then the rest.
int GroupRank(const std::string& group) {
  static const char* const first[] = {RENDER_GROUP_LAND, RENDER_GROUP_MODELS, RENDER_GROUP_EFFECTS};
  for (int i = 0; i < 3; ++i)
    if (group == first[i]) return i;
  return 3;
}

class h_renderman final : public i_renderman {
 public:
  explicit h_renderman(t_create_ctx* ctx) : i_renderman(ctx->objman, "i_renderman:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    static const t_handler_entry table[] = {
        {MSG_LINK, Handler(&h_renderman::OnLink), 0},
        {MSG_FRAME, Handler(&h_renderman::OnFrame), 0},
    };
    AddHandlers(table, std::size(table));
    t_link links[] = {Link(m_window_name, &m_window)};
    AddLinks(links, std::size(links));
  }

  ~h_renderman() override {
    if (!m_snapshot.empty()) SaveSnapshot();
    if (m_device) m_device->release();
    if (m_graphics) m_graphics->release();
  }

  plat::t_device* add_group(const std::string* group, const std::string* second) override {
    for (const std::string* g : {group, second})
      if (g && std::find(m_groups.begin(), m_groups.end(), *g) == m_groups.end()) m_groups.push_back(*g);
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const std::string& a, const std::string& b) { return GroupRank(a) < GroupRank(b); });
    return Device();
  }

  int32_t clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override {
    plat::t_device* d = Device();
    return d && d->clear(0, nullptr, flags, color, z, stencil) == plat::GFX_OK ? 0 : 1;
  }

  uint64_t get_frames() override { return m_frames; }

  int32_t get_display_mode(t_render_mode* out) override {
    if (!out) return 1;
    if (m_picture_format) out->format = m_picture_format;
    out->width = Width();
    out->height = Height();
    out->refresh = 60;
    return 0;
  }

  void lose_device() override {
    if (!m_device || m_lost) return;
    m_device->lose();
    m_lost = true;
    // Those that were told of the device learn that it is gone.
    for (const outside::t_member& m : outside::GroupMembers(m_owner, DrawnGroups())) {
      if (!m_reset.count(m.name) || !outside::StillThere(m_owner, m)) continue;
      m.object->Message(MSG_DEVICE_LOST, nullptr);
    }
    m_reset.clear();
    m_told.reset();
  }

  int32_t reset_device() override {
    if (!m_device || !m_lost) return 1;
    if (m_device->reset(&Params()) != plat::GFX_OK) return 1;
    m_lost = false;
    return 0;
  }

  const plat::t_image* get_frame() override { return m_frames ? &m_frame : nullptr; }

  int32_t get_target_desc(plat::t_surface_desc* out) override {
    if (!out) return 1;
    *out = plat::t_surface_desc{};
    out->format = plat::FMT_X8R8G8B8;
    out->type = 1;   // a surface
    out->usage = 1;  // a render target
    out->width = m_device ? m_device->params().width : Width();
    out->height = m_device ? m_device->params().height : Height();
    return 0;
  }

  // The snapshot's path comes from the program cache: it is taken inside the game folder only.
  void SaveSnapshot() {
    if (!field_stays_inside(m_snapshot)) {
      core::Notice("renderman: the \"Snapshot\" path " + printable(m_snapshot) +
                   " is absolute or leaves the game folder: no snapshot is written");
      return;
    }
    // A renderer that drew no frame has nothing to write.
    if (m_frames && save_frame(m_snapshot) != 0)
      core::Notice("renderman: the snapshot " + printable(m_snapshot) + " cannot be written (" + std::strerror(errno) +
                   ")");
  }

  int32_t save_frame(const std::string& path) override {
    return m_frames && plat::write_bmp_file(path, m_frame) ? 0 : 1;
  }

  std::vector<std::string> get_groups() override { return m_groups; }

  int32_t draw_primitive(uint32_t type, uint32_t first, uint32_t count, h_object*) override {
    plat::t_device* d = Device();
    ++m_draws;
    return d && d->draw_primitive(type, first, count) == plat::GFX_OK ? 0 : 1;
  }

  int32_t draw_primitive_up(uint32_t type, uint32_t count, const void* vertices, uint32_t stride, h_object*) override {
    plat::t_device* d = Device();
    ++m_draws;
    return d && d->draw_primitive_up(type, count, vertices, stride) == plat::GFX_OK ? 0 : 1;
  }

  uint32_t get_color() override { return m_color; }
  int32_t get_loading_text() override { return m_loading_text; }
  int32_t show_loading_text(int32_t text) override {
    m_loading_text = text;
    return 0;
  }
  bool is_device_ready() override { return m_device && !m_lost; }
  uint64_t get_draw_count() override { return m_draws; }
  std::vector<std::string> get_device_log() override { return m_device ? m_device->log() : std::vector<std::string>{}; }

  int32_t set_render_state(uint32_t state, uint32_t value) override {
    plat::t_device* d = Device();
    return d && d->set_render_state(state, value) == plat::GFX_OK ? 0 : 1;
  }

  int32_t set_color(uint32_t, uint32_t color) override {
    m_color = color;
    return 0;
  }

 private:
  const plat::t_present_params& Params() {
    m_params.width = Width();
    m_params.height = Height();
    return m_params;
  }

  // The size drawn at: the player's configured display mode where there is one (looked up once,
  // when the size is first needed), else the record's own.
  uint32_t Width() {
    TakeDisplayMode();
    return m_shown_width;
  }
  uint32_t Height() {
    TakeDisplayMode();
    return m_shown_height;
  }
  void TakeDisplayMode() {
    if (m_display_taken) return;
    m_display_taken = true;
    m_shown_width = m_width;
    m_shown_height = m_height;
    outside::ConfiguredDisplay(m_owner, &m_shown_width, &m_shown_height);
  }

  // The device, made on first use; null when the machine has no graphics.
  plat::t_device* Device() {
    if (m_device) return m_device;
    if (!m_graphics) m_graphics = plat::create_graphics(plat::GFX_SDK_VERSION);
    if (!m_graphics) return nullptr;
    if (m_graphics->create_device(0, plat::DEVICE_HARDWARE, nullptr, 0, &Params(), &m_device) != plat::GFX_OK)
      m_device = nullptr;
    return m_device;
  }

  // The groups handed over and the one named after the renderer.
  std::vector<std::string> DrawnGroups() const {
    std::vector<std::string> groups = m_groups;
    if (std::find(groups.begin(), groups.end(), GetName()) == groups.end()) groups.push_back(GetName());
    return groups;
  }

  int32_t OnLink(t_msg*) {
    if (m_window) {
      const std::string group = FRAME_GROUP;
      m_window->add_frame_group(&group);
      m_owner->AddToGroup(this, FRAME_GROUP);
    }
    return 0;
  }

  // One frame: the members not yet told of the device are reset first, then every member
  // draws; the picture is kept. The member list is kept between frames (made again when a
  // group's members change), and the members are checked against those told of the device only
  // when the list is new or the device was reset since.
  int32_t OnFrame(t_msg*) {
    plat::t_device* d = Device();
    if (!d || m_lost) return 0;
    FollowWindow();
    d->clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER | plat::CLEAR_STENCIL, m_color, 1.0f, 0);
    if (!m_owner) return 0;
    // The frame keeps its own reference: a member may draw a nested frame.
    const std::vector<std::string> groups = DrawnGroups();
    m_members.set_ordered_groups(static_cast<size_t>(
        std::count_if(groups.begin(), groups.end(), [](const std::string& g) { return GroupRank(g) < 3; })));
    const std::shared_ptr<const std::vector<outside::t_member>> members = m_members.Current(m_owner, groups);
    const bool kept = m_members.Kept();
    const uint64_t removals = m_owner->RemovalCount();
    // A member removed earlier in this frame is skipped; checked once something left the world.
    auto gone = [&](const outside::t_member& m) {
      return (!kept || m_owner->RemovalCount() != removals) && !outside::StillThere(m_owner, m);
    };
    if (members != m_told) {
      for (const outside::t_member& m : *members) {
        if (m_reset.count(m.name) || gone(m)) continue;
        m_reset.insert(m.name);
        m.object->Message(MSG_DEVICE_RESET, nullptr);
      }
      // Only a list the manager keeps is known to be told whole next frame.
      if (kept && !m_lost) m_told = members;
    }
    for (const outside::t_member& m : *members) {
      if (m_lost || gone(m)) continue;
      m.object->Message(MSG_FRAME, nullptr);
    }
    if (m_lost) return 0;
    m_frame = d->target();
    ++m_frames;
    if (m_frame_period && !m_frame_folder.empty() && m_frames % m_frame_period == 0) WriteFramePicture();
    // Where the game window is on the desktop (the game's screen, or an editor's window that the
    // desktop presenter shows), the finished frame is shown there.
    if (m_window && (plat::screen_open() || plat::desktop_running())) d->present(m_window->add_group(nullptr, nullptr));
    return 0;
  }

  // An editor's window that the desktop presenter shows is drawn at the size of its client area:
  // once the person has resized it, the device is lost and reset at the new size (the members
  // learn it as a device loss and, on this frame, a device reset), so the frame fits the window
  // pixel for pixel instead of being scaled. The game's own screen keeps the configured mode.
  void FollowWindow() {
    if (!m_window || m_lost || plat::screen_open() || !plat::desktop_running()) return;
    plat::t_rect client;
    if (!plat::get_client_rect(m_window->add_group(nullptr, nullptr), client)) return;
    const int32_t width = client.width(), height = client.height();
    if (width < 1 || height < 1 || width > int32_t(MAX_SIDE) || height > int32_t(MAX_SIDE)) return;
    if (uint32_t(width) == Width() && uint32_t(height) == Height()) return;
    lose_device();
    m_shown_width = uint32_t(width);
    m_shown_height = uint32_t(height);
    reset_device();
  }

  // The frame as frame_NNNNN.bmp in the folder of the frame pictures; a picture that cannot be
  // written is logged and the world goes on.
  void WriteFramePicture() {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05llu.bmp", static_cast<unsigned long long>(m_frames));
    if (!field_stays_inside(m_frame_folder)) {
      if (!m_frame_folder_refused)
        core::Notice("renderman: the \"Frame pictures\" folder " + printable(m_frame_folder) +
                     " is absolute or leaves the game folder: no frame picture is written");
      m_frame_folder_refused = true;
      return;
    }
    const std::string path = m_frame_folder + "/" + name;
    if (!plat::write_bmp_file(path, m_frame)) Log("cannot write the frame picture " + path);
  }

  // A side outside [1, MAX_SIDE] takes the default.
  void DescribeFields(t_field_list& f) override {
    f.links({&m_window_name})
        .u32("width", m_width)
        .range(1, MAX_SIDE, DEFAULT_WIDTH)
        .u32("height", m_height)
        .range(1, MAX_SIDE, DEFAULT_HEIGHT)
        .u32("picture format", m_picture_format)
        .str("snapshot", m_snapshot)
        .str("frame pictures", m_frame_folder)
        .u32("frame period", m_frame_period);
  }

  std::string m_window_name = "i_window:window";
  i_window* m_window = nullptr;
  uint32_t m_width = DEFAULT_WIDTH;    // "Width"
  uint32_t m_height = DEFAULT_HEIGHT;  // "Height"
  uint32_t m_picture_format = 0;       // "Picture format"
  bool m_display_taken = false;        // the size drawn at is settled
  uint32_t m_shown_width = DEFAULT_WIDTH, m_shown_height = DEFAULT_HEIGHT;
  std::string m_snapshot;               // "Snapshot"
  std::string m_frame_folder;           // "Frame pictures"
  bool m_frame_folder_refused = false;  // the refusal is said once
  uint32_t m_frame_period = 0;          // "Frame period"

  plat::t_graphics* m_graphics = nullptr;
  plat::t_device* m_device = nullptr;
  plat::t_present_params m_params;
  bool m_lost = false;
  std::vector<std::string> m_groups;
  std::set<std::string> m_reset;                 // members told of the device since it was last reset
  outside::t_member_list m_members{true, true};  // the members drawn, kept between frames
  // The list whose every member was told of the device (checked again when the list changes).
  std::shared_ptr<const std::vector<outside::t_member>> m_told;
  plat::t_image m_frame;
  uint64_t m_frames = 0;
  uint64_t m_draws = 0;
  uint32_t m_color = 0xFF000000;
  int32_t m_loading_text = 0;
};

h_object* CreateRenderman(t_create_ctx* ctx) { return new h_renderman(ctx); }

}  // namespace

REGISTER_CLASS("i_renderman", CreateRenderman);
