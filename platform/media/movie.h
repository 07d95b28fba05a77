// Our movie player in place of the system's filter graph, video renderer and sound renderer: it
// opens a movie file with FFmpeg's libraries (every container and codec they decode), shows its
// frames by the clock (in the clipping window, where that window is on the desktop: ui_screen.h)
// and sends its sound to the settings' "SoundSink" (as the sound library
// does) or to the game window's audio device (nowhere while the window is headless).
//
// It is shaped as the graph the callers expect: open, the native video size, whether there is a
// picture and a sound renderer, a clipping window and a position, run and stop, and events
// (MOVIE_EC_COMPLETE when the movie has played to its end) that are posted to a window as its
// registered message and fetched with get_event. There is no thread: while running, a timer of
// the notify window calls poll on the window's thread, which decodes up to the clock's time and
// keeps the current frame as an image (what a paint shows; tests read it).
//
// Movie files are outside input, opened only as local files (a name that is a URL is refused,
// nothing is fetched): a file that cannot be read whole, has a stream count past
// MOVIE_MAX_STREAMS, frames past MOVIE_MAX_SIDE, fewer frames than its header says, or data the
// decoders refuse is not opened; error() gives FFmpeg's reason (or the limit broken).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui_gdi.h"
#include "ui_types.h"

namespace plat {

inline constexpr uint32_t MOVIE_MAX_SIDE = 8192;
inline constexpr uint32_t MOVIE_MAX_STREAMS = 4;
// The event of a movie played to its end.
inline constexpr int32_t MOVIE_EC_COMPLETE = 1;

// Results of the graph's operations.
enum : int32_t {
  MOVIE_OK = 0,
  MOVIE_FAIL = 1,
  MOVIE_NO_INTERFACE = 2,  // native_size of a movie without a picture
};

// Seconds on a clock that never goes back; tests replace the steady clock with their own.
using t_movie_clock = std::function<double()>;
void set_movie_clock(t_movie_clock clock);  // null: the steady clock again

// The movie system's start and end around a use of the player (false when it is unavailable),
// and whether its video renderer can be made. Tests switch either off.
bool movie_system_start();
void movie_system_stop();
bool movie_renderer_available();
void set_movie_system_available(bool system, bool renderer);
// Whether FFmpeg offers a decoder of MPEG-4 part 2 video (the codec of the intro's kind); a
// test may hide it.
bool mpeg4_decoder_available();
void set_mpeg4_decoder_hidden(bool hidden);

struct t_movie_event {
  int32_t code = 0;
  intptr_t param1 = 0, param2 = 0;
};

class t_movie_player {
 public:
  t_movie_player();
  ~t_movie_player();
  t_movie_player(const t_movie_player&) = delete;
  t_movie_player& operator=(const t_movie_player&) = delete;

  // Opens the file, checks it whole and builds the graph: a sound renderer only when the file
  // has sound. false with the reason in error() (the caller names the file).
  bool open(const std::string& path);
  const std::string& error() const;
  bool has_video() const;
  // Whether the sound renderer is in the graph (the file has sound).
  bool has_sound_renderer() const;
  // The frame size; MOVIE_NO_INTERFACE (sizes 0) for a movie without a picture.
  int32_t native_size(int32_t* width, int32_t* height) const;

  void set_clipping_window(t_window window);
  void set_border_color(uint32_t color);
  void set_position(const t_rect& destination);
  const t_rect& position() const;
  // Events are posted to the window as the message (null window: not posted, only queued).
  void set_notify_window(t_window window, uint32_t message);

  int32_t run();
  void stop();
  // Decodes up to the clock's time; at the end queues MOVIE_EC_COMPLETE once and posts the
  // notify message.
  void poll();
  // The next queued event; false when none is left.
  bool get_event(t_movie_event& event);
  // Paints the current frame: the image painted is the frame kept, shown in the window where it
  // is on the desktop.
  int32_t repaint(t_window window);
  const t_image& frame() const;
  // Frames shown so far and paints done.
  uint32_t frames_shown() const;
  uint32_t paints() const;

 private:
  struct t_impl;
  std::unique_ptr<t_impl> m_impl;
};

}  // namespace plat
