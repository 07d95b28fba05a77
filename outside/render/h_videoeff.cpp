// The video capture effect, headless: a recording counts the frames it is handed and logs its
// length when it stops (and when the world ends during one). No file is written.
#include <string>
#include <vector>

#include "h_factory.h"
#include "i_videoeff.h"

namespace {

class h_videoeff final : public i_videoeff {
 public:
  explicit h_videoeff(t_create_ctx* ctx) : i_videoeff(ctx->objman, "i_videoeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  ~h_videoeff() override {
    if (m_running) Report("ended with the world");
  }

  int32_t start(uint32_t, uint32_t frame_rate) override {
    if (m_running) return 1;
    m_running = true;
    m_rate = frame_rate;
    m_frames.push_back(0);
    std::string line = "video: recording ";
    line.append(std::to_string(m_frames.size())).append(" started at ").append(std::to_string(frame_rate));
    Log(line.append(" frames/s"));
    return 0;
  }

  int32_t stop() override {
    if (!m_running) return 1;
    m_running = false;
    Report("stopped");
    return 0;
  }

  int32_t take_frame() override {
    if (!m_running) return 1;
    ++m_frames.back();
    return 0;
  }

  std::vector<uint32_t> recordings() override { return m_frames; }

 private:
  void Report(const char* how) {
    std::string line = "video: recording ";
    line.append(std::to_string(m_frames.size()));
    line.append(" ").append(how).append(": ").append(std::to_string(m_frames.back()));
    Log(line.append(" frames at ").append(std::to_string(m_rate)).append(" frames/s"));
  }

  bool m_running = false;
  uint32_t m_rate = 0;
  std::vector<uint32_t> m_frames;  // frames of each recording
};

h_object* CreateVideoeff(t_create_ctx* ctx) { return new h_videoeff(ctx); }

}  // namespace

REGISTER_CLASS("i_videoeff", CreateVideoeff);
