// A video file written frame by frame with FFmpeg's libraries: MPEG-4 part 2 pictures (FFmpeg's
// own "mpeg4" encoder, which the movie player decodes) in an AVI container, at a fixed frame
// rate. Frames are images of the window system; one of another size than the video is scaled to
// it. Every failure (a file that cannot be made, an encoder that is missing or refuses) leaves
// the writer closed with the reason in error(); nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui_gdi.h"

namespace plat {

class t_video_writer {
 public:
  t_video_writer();
  ~t_video_writer();  // closes the file as close() does
  t_video_writer(const t_video_writer&) = delete;
  t_video_writer& operator=(const t_video_writer&) = delete;

  // Makes the file (replacing one there) for pictures of width x height (each 2 to
  // MOVIE_MAX_SIDE) at frames_per_second (1 to 1000). The path is always a local file's name,
  // never a URL: "tcp://..." or "file:/x" name files below the current folder. false with the
  // reason in error(); a writer already open is closed first.
  bool open(const std::string& path, int32_t width, int32_t height, uint32_t frames_per_second);
  bool is_open() const;
  // Encodes the image as the next frame. false (and the writer closed) when encoding fails.
  bool add_frame(const t_image& image);
  // Writes what the encoder still holds and the file's index, and closes the file. false when
  // any of it failed (or nothing was open).
  bool close();
  const std::string& error() const;
  // Frames added since open.
  uint32_t frames() const;

 private:
  struct t_impl;
  std::unique_ptr<t_impl> m_impl;
};

}  // namespace plat
