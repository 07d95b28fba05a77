/*
 * Takes the mixed sound to one of two ends: the screen's audio device or a .wav file. For the
 * file, make_wav_sink creates a temporary file beside the target, gives it its permissions and has
 * Start write a header of length zero. Each write then appends samples, and finish puts the real
 * length into the header and commits the file to its path. A file sink destroyed before finish
 * removes its temporary file. Both sinks count frames even when no samples are handed over.
 */
#include "sound_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "byte_order.h"
#include "kernel.h"
#include "ui_screen.h"
#include "wav_file.h"

namespace plat {

namespace {

// Without a game window on the desktop the samples are not even computed.
class t_screen_sink final : public t_sound_sink {
 public:
  bool wants_samples() const override { return screen_open(); }
  void write(const int16_t* samples, uint32_t frames) override {
    m_frames += frames;
    if (samples) screen_audio_play(samples, frames, SOUND_MIX_RATE);
  }
  uint64_t frames_written() const override { return m_frames; }
  bool finish() override { return true; }

 private:
  uint64_t m_frames = 0;
};

// A RIFF file holds at most 4 GB: past that the sink counts frames but writes no more.
constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFull - 36;

// Owns the descriptor and the temporary file from construction on. m_fd is -1 once finish has run,
// and that tells the destructor and write that there is nothing left to do.
class t_wav_sink final : public t_sound_sink {
 public:
  t_wav_sink(int fd, std::string temp, std::string path) : m_fd(fd), m_temp(std::move(temp)), m_path(std::move(path)) {}
  ~t_wav_sink() override {
    if (m_fd >= 0) {
      ::close(m_fd);
      ::unlink(m_temp.c_str());
    }
  }

  bool wants_samples() const override { return true; }

  void write(const int16_t* samples, uint32_t frames) override {
    m_frames += frames;
    if (m_fd < 0 || !samples) return;
    // A frame is two channels of 2 bytes, so 441 frames make 1764 bytes.
    uint64_t bytes = uint64_t(frames) * 4;
    if (m_data_bytes + bytes > MAX_DATA_BYTES) bytes = MAX_DATA_BYTES - m_data_bytes;
    m_buffer.resize(static_cast<size_t>(bytes));
    // Little-endian samples, whatever the machine.
    for (size_t i = 0; i < bytes / 2; ++i) StoreLe16(&m_buffer[2 * i], static_cast<uint16_t>(samples[i]));
    // A failed write is only remembered here, because write has no result; finish then refuses to
    // commit the file.
    if (!WriteAll(m_buffer.data(), m_buffer.size())) m_failed = true;
    m_data_bytes += bytes;
  }

  uint64_t frames_written() const override { return m_frames; }

  bool finish() override {
    if (m_fd < 0) return !m_failed;
    const std::string header = wav_header(SOUND_MIX_RATE, 2, 16, static_cast<uint32_t>(m_data_bytes));
    // The order matters: the header goes over the 44 bytes that Start wrote, and the commit is
    // reached only when every sample write and the header succeeded.
    bool ok = !m_failed && ::pwrite(m_fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
              commit_temp(m_fd, m_temp, m_path);
    ::close(m_fd);
    m_fd = -1;
    if (!ok) ::unlink(m_temp.c_str());
    return ok;
  }

  bool Start() {
    const std::string header = wav_header(SOUND_MIX_RATE, 2, 16, 0);
    return WriteAll(header.data(), header.size());
  }

 private:
  // The system may take fewer bytes than asked, so the rest is offered again until all are
  // written; a result of 0 or less counts as failure.
  bool WriteAll(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t w = ::write(m_fd, p, n);
      if (w <= 0) return false;
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }

  int m_fd;
  std::string m_temp, m_path;
  uint64_t m_frames = 0;
  uint64_t m_data_bytes = 0;
  bool m_failed = false;
  std::vector<uint8_t> m_buffer;
};

}  // namespace

std::unique_ptr<t_sound_sink> make_screen_sink() { return std::make_unique<t_screen_sink>(); }

std::unique_ptr<t_sound_sink> make_wav_sink(const std::string& path, std::string& error) {
  const std::string native = native_path(path);
  std::string temp;
  const int fd = create_temp_beside(native, temp);
  if (fd < 0) {
    error = "cannot create the sound sink " + native;
    return nullptr;
  }
  // The temporary file is made 0600; the sink replaces the file at its path as every other
  // output does: with that file's permissions, or readable by all when it is new.
  struct stat st;
  // The mask drops the file type and keeps the permission bits: a mode of 0100664 gives 0664.
  const mode_t mode = ::stat(native.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    error = "cannot set the permissions of the sound sink " + native;
    return nullptr;
  }
  // From here the sink owns the descriptor and the temporary file, so a failed Start needs no
  // cleanup: its destructor closes and unlinks.
  auto sink = std::make_unique<t_wav_sink>(fd, temp, native);
  if (!sink->Start()) {
    error = "cannot write the sound sink " + native;
    return nullptr;
  }
  return sink;
}

}  // namespace plat
