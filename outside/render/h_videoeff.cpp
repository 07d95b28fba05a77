// The video capture effect: a recording writes the renderer's last frame, once per frame taken,
// to the first free "capture_NNNN.avi" of its folder ("Folder", by default "out" below the game
// folder, made when missing) as MPEG-4 video at the recording's frame rate. The file is opened
// on the first frame the renderer has drawn (its size is the video's) and closed when the
// recording stops or the world ends during one. The folder comes from the program cache: it is
// taken inside the game folder only, and always as a folder (the writer opens local files only,
// so "file:/x" or "tcp://host:port" are names of folders below the game folder). A folder that
// leaves the game folder, a file that cannot be made or an encoder that fails is logged once per
// recording; the recording then goes on counting its frames without writing them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "h_factory.h"
#include "i_renderman.h"
#include "i_videoeff.h"
#include "kernel.h"
#include "path_rule.h"
#include "t_field_list.h"
#include "video_writer.h"

namespace {

constexpr uint32_t CAPTURE_NUMBERS = 10000;  // capture_0000 .. capture_9999

class h_videoeff final : public i_videoeff {
 public:
  explicit h_videoeff(t_create_ctx* ctx) : i_videoeff(ctx->objman, "i_videoeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
    t_link links[] = {Link(m_renderman_name, &m_renderman)};
    AddLinks(links, std::size(links));
  }

  ~h_videoeff() override {
    if (m_running) Finish("ended with the world");
  }

  int32_t start(uint32_t, uint32_t frame_rate) override {
    if (m_running) return 1;
    m_running = true;
    m_failed = false;
    m_rate = frame_rate;
    m_frames.push_back(0);
    std::string line = "video: recording ";
    line.append(std::to_string(m_frames.size())).append(" started at ").append(std::to_string(frame_rate));
    Log(line.append(" frames/s"));
    return 0;
  }

  int32_t stop() override {
    if (!m_running) return 1;
    Finish("stopped");
    return 0;
  }

  int32_t take_frame() override {
    if (!m_running) return 1;
    ++m_frames.back();
    const plat::t_image* picture = m_renderman ? m_renderman->get_frame() : nullptr;
    if (m_failed || !picture) return 0;
    if (!m_writer.is_open() && !Open(*picture)) return 0;
    if (!m_writer.add_frame(*picture)) Failed(m_path, m_writer.error());
    return 0;
  }

  std::vector<uint32_t> recordings() override { return m_frames; }

  const std::string& last_path() override { return m_last; }

 private:
  void DescribeFields(t_field_list& f) override { f.links({&m_renderman_name}).str("folder", m_folder, 260); }

  // Makes the video file of the running recording for pictures of the frame's size.
  bool Open(const plat::t_image& picture) {
    if (!field_stays_inside(m_folder)) {
      Failed(m_folder, "the folder is absolute or leaves the game folder");
      return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    m_path.clear();
    for (; m_next < CAPTURE_NUMBERS && m_path.empty(); ++m_next) {
      char number[32];
      std::snprintf(number, sizeof number, "/capture_%04u.avi", m_next);
      const std::string name = m_folder + number;
      if (!plat::file_exists(name)) m_path = name;
    }
    if (m_path.empty()) {
      Failed(m_folder, "every capture number is taken");
      return false;
    }
    if (!m_writer.open(m_path, picture.width, picture.height, m_rate)) {
      Failed(m_path, m_writer.error());
      return false;
    }
    m_width = picture.width;
    m_height = picture.height;
    return true;
  }

  // The recording goes on counting frames without writing them.
  void Failed(const std::string& where, const std::string& why) {
    m_failed = true;
    Log("video: cannot record into " + printable(where) + " (" + why + "): the frames are counted, not written");
  }

  void Finish(const char* how) {
    m_running = false;
    std::string line = "video: recording ";
    line.append(std::to_string(m_frames.size()));
    line.append(" ").append(how).append(": ").append(std::to_string(m_frames.back()));
    Log(line.append(" frames at ").append(std::to_string(m_rate)).append(" frames/s"));
    if (!m_writer.is_open()) return;
    const uint32_t written = m_writer.frames();
    if (!m_writer.close()) {
      Failed(m_path, m_writer.error());
      return;
    }
    m_last = m_path;
    Log("video: wrote " + printable(m_path) + ": " + std::to_string(written) + " frames of " + std::to_string(m_width) +
        " x " + std::to_string(m_height));
  }

  std::string m_renderman_name = "i_renderman:renderman";
  i_renderman* m_renderman = nullptr;
  std::string m_folder = "out";  // "Folder"
  bool m_running = false;
  bool m_failed = false;  // the running recording writes nothing more
  uint32_t m_rate = 0;
  std::vector<uint32_t> m_frames;  // frames of each recording
  plat::t_video_writer m_writer;
  std::string m_path;  // the running recording's file
  std::string m_last;  // the last file written whole
  int32_t m_width = 0, m_height = 0;
  uint32_t m_next = 0;  // the capture number tried first
};

h_object* CreateVideoeff(t_create_ctx* ctx) { return new h_videoeff(ctx); }

}  // namespace

REGISTER_CLASS("i_videoeff", CreateVideoeff);
