// The movie player over FFmpeg's libraries (movie.h).
#include "movie.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <utility>

#include "sound_library.h"
#include "sound_sink.h"
#include "ui_screen.h"
#include "ui_window.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

// An empty function here means the steady clock. As a local static it is built on first use, so it
// is ready even for code that runs during static start-up.
t_movie_clock& MovieClock() {
  static t_movie_clock clock;
  return clock;
}
bool g_system_available = true;
bool g_renderer_available = true;
bool g_mpeg4_decoder_hidden = false;

double Now() {
  if (MovieClock()) return MovieClock()();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// How often the notify window's timer polls a running movie.
constexpr uint32_t POLL_MILLISECONDS = 10;
// Slack of the end time against the clock (the sum of frame durations is not exact).
constexpr double END_SLACK = 1e-6;

// FFmpeg's decoding state of one file: the demuxer, the decoders of the best video and audio
// streams, and the converters to 32-bit pixels and to the sink's samples.
struct t_decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int video_stream = -1, audio_stream = -1;
  SwsContext* scale = nullptr;
  SwrContext* resample = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  bool eof = false;

  // FFmpeg's free functions accept null, so a decoder whose open stopped partway is cleaned up by
  // the same calls.
  ~t_decoder() {
    sws_freeContext(scale);
    swr_free(&resample);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
  }

  // Opens the file and the decoders; "" or the reason. Only local files are opened: a name such
  // as "http://..." (the name comes from a program cache) is refused, never fetched, and so is
  // anything a file would make FFmpeg open by another protocol.
  std::string open(const std::string& path) {
    av_log_set_level(AV_LOG_QUIET);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int rc = avformat_open_input(&format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return AvError(rc);
    if (format->nb_streams > MOVIE_MAX_STREAMS)
      return std::to_string(format->nb_streams) + " streams, more than " + std::to_string(MOVIE_MAX_STREAMS);
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) return AvError(rc);
    // Counted again because some containers reveal further streams while they are being probed;
    // four streams pass, five are refused.
    if (format->nb_streams > MOVIE_MAX_STREAMS)
      return std::to_string(format->nb_streams) + " streams, more than " + std::to_string(MOVIE_MAX_STREAMS);
    video_stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audio_stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video_stream < 0) video_stream = -1;
    if (audio_stream < 0) audio_stream = -1;
    if (video_stream < 0 && audio_stream < 0) return "no picture and no sound";
    if (video_stream >= 0) {
      const AVCodecParameters* p = format->streams[video_stream]->codecpar;
      if (p->width <= 0 || p->height <= 0 || static_cast<uint32_t>(p->width) > MOVIE_MAX_SIDE ||
          static_cast<uint32_t>(p->height) > MOVIE_MAX_SIDE)
        return "frame size " + std::to_string(p->width) + " x " + std::to_string(p->height) + " out of range";
      std::string e = OpenDecoder(video_stream, &video);
      if (!e.empty()) return e;
    }
    if (audio_stream >= 0) {
      std::string e = OpenDecoder(audio_stream, &audio);
      if (!e.empty()) return e;
    }
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return AvError(AVERROR(ENOMEM));
    return std::string();
  }

  // The context is stored through out before the later steps, so if one of them fails the
  // destructor still frees it.
  std::string OpenDecoder(int stream, AVCodecContext** out) {
    const AVCodecParameters* p = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    if (!codec) return std::string("no decoder for ") + avcodec_get_name(p->codec_id);
    *out = avcodec_alloc_context3(codec);
    if (!*out) return AvError(AVERROR(ENOMEM));
    int rc = avcodec_parameters_to_context(*out, p);
    if (rc < 0) return AvError(rc);
    // Damaged data is an error, not something to conceal.
    (*out)->err_recognition |= AV_EF_EXPLODE;
    (*out)->thread_count = 1;
    rc = avcodec_open2(*out, codec, nullptr);
    return rc < 0 ? AvError(rc) : std::string();
  }

  // Timestamps count units of the stream's time base: 3 at a base of 1/25 gives 0.12 seconds. A
  // frame without a timestamp counts as due at 0.
  double seconds(int stream, int64_t ts) const {
    if (ts == AV_NOPTS_VALUE) return 0.0;
    return static_cast<double>(ts) * av_q2d(format->streams[stream]->time_base);
  }

  // The duration of one video frame in seconds (a tenth when the file does not say).
  double frame_seconds() const {
    if (video_stream < 0) return 0.0;
    const AVStream* s = format->streams[video_stream];
    // The average rate is preferred and r_frame_rate fills in for it; 25/1 is inverted to 1/25,
    // giving 0.04 seconds.
    AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.1;
  }

  // Reads the next packet and hands every frame it decodes to the callback (stream, frame);
  // "" and eof set at the end, or the reason of a failure.
  template <class F>
  std::string step(F&& on_frame) {
    int rc = av_read_frame(format, packet);
    if (rc == AVERROR_EOF) {
      eof = true;
      // A null packet tells a decoder to drain: frames it was holding back for reordering come out
      // now, or the last pictures would be lost.
      std::string e = Send(video, video_stream, nullptr, on_frame);
      if (e.empty()) e = Send(audio, audio_stream, nullptr, on_frame);
      return e;
    }
    if (rc < 0) return AvError(rc);
    std::string e;
    if (packet->stream_index == video_stream)
      e = Send(video, video_stream, packet, on_frame);
    else if (packet->stream_index == audio_stream)
      e = Send(audio, audio_stream, packet, on_frame);
    // The packet object is reused by the next read, so its data is released even when decoding
    // failed.
    av_packet_unref(packet);
    return e;
  }

  // Feeds one packet, then receives until the decoder asks for more, because one packet may yield
  // no frame or several. Emptying it this way also keeps the next send from being turned away with
  // EAGAIN. A null codec, for a stream the file lacks, is a quiet success.
  template <class F>
  std::string Send(AVCodecContext* codec, int stream, AVPacket* p, F& on_frame) {
    if (!codec) return std::string();
    int rc = avcodec_send_packet(codec, p);
    if (rc < 0 && rc != AVERROR_EOF) return AvError(rc);
    for (;;) {
      rc = avcodec_receive_frame(codec, frame);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return std::string();
      if (rc < 0) return AvError(rc);
      if (frame->decode_error_flags != 0) return "damaged frame";
      // The frame's buffers are released right after the callback, so the callback has to copy or
      // convert what it wants to keep.
      std::string e = on_frame(stream, frame);
      av_frame_unref(frame);
      if (!e.empty()) return e;
    }
  }

  // The frame as 0xAARRGGBB pixels.
  std::string picture(const AVFrame* f, t_image& out) {
    if (f->width <= 0 || f->height <= 0 || static_cast<uint32_t>(f->width) > MOVIE_MAX_SIDE ||
        static_cast<uint32_t>(f->height) > MOVIE_MAX_SIDE)
      return "frame size " + std::to_string(f->width) + " x " + std::to_string(f->height) + " out of range";
    // The cached context is reused while size and pixel format stay the same and rebuilt when a
    // frame changes them. Source and destination have the same size, so plain point sampling is
    // enough. BGRA bytes read as a little-endian 32-bit value give 0xAARRGGBB.
    scale = sws_getCachedContext(scale, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                 AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scale) return "cannot convert the frame's pixels";
    out.width = f->width;
    out.height = f->height;
    out.pixels.assign(static_cast<size_t>(f->width) * static_cast<size_t>(f->height), 0);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
    int strides[4] = {f->width * 4, 0, 0, 0};
    if (sws_scale(scale, f->data, f->linesize, 0, f->height, planes, strides) != f->height)
      return "cannot convert the frame's pixels";
    return std::string();
  }

  // The frame's sound as 16-bit stereo samples of the mix rate, written to the sink.
  std::string sound(const AVFrame* f, t_sound_sink& sink) {
    // A sink that takes no samples still gets their number, converted to the mix rate: 1024
    // samples at half the mix rate count as 2048.
    if (!sink.wants_samples()) {
      sink.write(nullptr, static_cast<uint32_t>(av_rescale(f->nb_samples, SOUND_MIX_RATE, audio->sample_rate)));
      return std::string();
    }
    // Built with the first frame that needs it and then kept, since the resampler carries samples
    // over between calls.
    if (!resample) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      int rc = swr_alloc_set_opts2(&resample, &stereo, AV_SAMPLE_FMT_S16, SOUND_MIX_RATE, &audio->ch_layout,
                                   audio->sample_fmt, audio->sample_rate, 0, nullptr);
      if (rc < 0 || (rc = swr_init(resample)) < 0) return AvError(rc);
    }
    // An upper bound, including samples the resampler still holds from earlier frames. The vector
    // needs two values per stereo sample, while room and got count samples per channel.
    const int room = swr_get_out_samples(resample, f->nb_samples);
    if (room < 0) return AvError(room);
    std::vector<int16_t> samples(static_cast<size_t>(room) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
    const int got = swr_convert(resample, out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got < 0) return AvError(got);
    sink.write(samples.data(), static_cast<uint32_t>(got));
    return std::string();
  }
};

}  // namespace

void set_movie_clock(t_movie_clock clock) { MovieClock() = std::move(clock); }

bool movie_system_start() { return g_system_available; }
void movie_system_stop() {}
bool movie_renderer_available() { return g_renderer_available; }
bool mpeg4_decoder_available() { return !g_mpeg4_decoder_hidden && avcodec_find_decoder(AV_CODEC_ID_MPEG4) != nullptr; }
void set_mpeg4_decoder_hidden(bool hidden) { g_mpeg4_decoder_hidden = hidden; }
void set_movie_system_available(bool system, bool renderer) {
  g_system_available = system;
  g_renderer_available = renderer;
}

// Holds the playback state. open fills it, run fixes the start time, and poll moves frames from
// the decoder through pending into image; shown goes up with every frame that reaches image.
struct t_movie_player::t_impl {
  std::string path, error;
  std::unique_ptr<t_decoder> decoder;
  bool video = false, sound = false;
  int32_t width = 0, height = 0;
  t_window clipping = nullptr;
  uint32_t border = 0;
  t_rect position;
  t_window notify = nullptr;
  uint32_t notify_message = 0;
  bool running = false, timer = false, complete = false;
  double start = 0.0, end = 0.0;
  std::deque<std::pair<double, t_image>> pending;  // decoded frames not shown yet
  t_image image;
  uint32_t shown = 0, painted = 0;
  std::unique_ptr<t_sound_sink> sink;
  std::deque<t_movie_event> events;

  // The timer's id is the player's address, which is how a static callback finds its object; the
  // timer therefore has to be killed before the player goes away.
  static void Tick(t_window, uint32_t, uintptr_t id, uint32_t) { reinterpret_cast<t_movie_player*>(id)->poll(); }

  // Decodes the whole file once: a file that cannot be read to its end, whose frames break the
  // limits, or that holds fewer frames than its header says is refused.
  std::string Check() {
    // A separate decoder is read to the end here, so the one used for playback begins at the start
    // of the file without seeking.
    t_decoder d;
    std::string e = d.open(path);
    if (!e.empty()) return e;
    uint64_t frames = 0;
    t_image scratch;
    auto count = [&](int stream, const AVFrame* f) -> std::string {
      if (stream != d.video_stream) return std::string();
      ++frames;
      // Converting into scratch brings out size and pixel-format failures now instead of during
      // playback.
      return d.picture(f, scratch);
    };
    while (!d.eof) {
      e = d.step(count);
      if (!e.empty()) return e;
    }
    if (d.video_stream >= 0) {
      // A declared count of 0 means the header gives none. 99 decoded of 100 declared is refused,
      // while more than declared passes.
      const int64_t declared = d.format->streams[d.video_stream]->nb_frames;
      if (frames == 0) return "no frame could be decoded";
      if (declared > 0 && frames < static_cast<uint64_t>(declared))
        return "truncated: " + std::to_string(frames) + " of " + std::to_string(declared) + " frames";
    }
    return std::string();
  }

  // Moves due frames into image and decodes further until a frame lies in the future or the file
  // ends. With frames at 0, 0.04 and 0.08 and now at 0.05, image ends up as the 0.04 frame, shown
  // is 2 and the 0.08 frame waits in pending. Frames passed over in one call count as shown too.
  // Without a picture stream pending stays empty, so the first call decodes the whole file.
  std::string Decode(double now) {
    for (;;) {
      while (!pending.empty() && pending.front().first <= now + END_SLACK) {
        image = std::move(pending.front().second);
        pending.pop_front();
        ++shown;
      }
      if (!pending.empty() || decoder->eof) return std::string();
      auto take = [&](int stream, const AVFrame* f) -> std::string {
        // Sound is handed on as soon as it is decoded, not held for the clock; without a sink it
        // is dropped.
        if (stream == decoder->audio_stream) return sink ? decoder->sound(f, *sink) : std::string();
        const double at = decoder->seconds(stream, f->best_effort_timestamp);
        t_image picture;
        std::string e = decoder->picture(f, picture);
        if (!e.empty()) return e;
        // The movie ends when its last frame has had its time: a frame at 0.96 lasting 0.04 puts
        // the end at 1.0. The maximum keeps an out-of-order timestamp from pulling it back.
        end = std::max(end, at + decoder->frame_seconds());
        pending.emplace_back(at, std::move(picture));
        return std::string();
      };
      std::string e = decoder->step(take);
      if (!e.empty()) return e;
    }
  }
};

t_movie_player::t_movie_player() : m_impl(std::make_unique<t_impl>()) {}

// stop kills the timer that carries this object's address and finishes the sink, both before
// m_impl is destroyed.
t_movie_player::~t_movie_player() { stop(); }

// The file is opened twice: once in Check for a full trial decode, and again by the decoder kept
// for playback. On failure no decoder is kept, so run returns MOVIE_FAIL and poll does nothing.
bool t_movie_player::open(const std::string& path) {
  m_impl->path = path;
  m_impl->decoder.reset();
  std::string e = m_impl->Check();
  if (e.empty()) {
    m_impl->decoder = std::make_unique<t_decoder>();
    e = m_impl->decoder->open(path);
  }
  if (!e.empty()) {
    m_impl->error = e;
    m_impl->decoder.reset();
    return false;
  }
  t_decoder& d = *m_impl->decoder;
  m_impl->video = d.video_stream >= 0;
  m_impl->sound = d.audio_stream >= 0;
  if (m_impl->video) {
    m_impl->width = d.video->width;
    m_impl->height = d.video->height;
  }
  // Without pictures no frame moves the end, so the container's duration sets it: AV_TIME_BASE is
  // a million, and 2500000 becomes 2.5 seconds.
  if (!m_impl->video && d.format->duration > 0) m_impl->end = static_cast<double>(d.format->duration) / AV_TIME_BASE;
  if (m_impl->sound) {
    const std::string sink_path = sound_sink_setting();
    std::string why;
    if (!sink_path.empty()) m_impl->sink = make_wav_sink(sink_path, why);
    if (!m_impl->sink) m_impl->sink = make_screen_sink();
  }
  return true;
}

const std::string& t_movie_player::error() const { return m_impl->error; }
bool t_movie_player::has_video() const { return m_impl->video; }
bool t_movie_player::has_sound_renderer() const { return m_impl->sound; }

int32_t t_movie_player::native_size(int32_t* width, int32_t* height) const {
  if (width) *width = m_impl->video ? m_impl->width : 0;
  if (height) *height = m_impl->video ? m_impl->height : 0;
  return m_impl->decoder && !m_impl->video ? MOVIE_NO_INTERFACE : m_impl->decoder ? MOVIE_OK : MOVIE_FAIL;
}

void t_movie_player::set_clipping_window(t_window window) { m_impl->clipping = window; }
void t_movie_player::set_border_color(uint32_t color) { m_impl->border = color; }
void t_movie_player::set_position(const t_rect& destination) { m_impl->position = destination; }
const t_rect& t_movie_player::position() const { return m_impl->position; }

// A timer belongs to its window, so the old one is killed while notify still names the old window;
// a running movie then gets a timer on the new window.
void t_movie_player::set_notify_window(t_window window, uint32_t message) {
  if (m_impl->timer && m_impl->notify) kill_timer(m_impl->notify, reinterpret_cast<uintptr_t>(this));
  m_impl->timer = false;
  m_impl->notify = window;
  m_impl->notify_message = message;
  if (m_impl->running && window)
    m_impl->timer = set_timer(window, reinterpret_cast<uintptr_t>(this), POLL_MILLISECONDS, &t_impl::Tick) != 0;
}

int32_t t_movie_player::run() {
  if (!m_impl->decoder) return MOVIE_FAIL;
  if (m_impl->running) return MOVIE_OK;
  m_impl->running = true;
  m_impl->start = Now();
  if (m_impl->notify)
    m_impl->timer = set_timer(m_impl->notify, reinterpret_cast<uintptr_t>(this), POLL_MILLISECONDS, &t_impl::Tick) != 0;
  // Shows what is due at time 0 at once instead of waiting for the first timer tick; without a
  // notify window the caller has to call poll itself.
  poll();
  return MOVIE_OK;
}

// Can be called repeatedly: the timer flag and the null sink leave a further call nothing to do.
void t_movie_player::stop() {
  if (m_impl->timer && m_impl->notify) kill_timer(m_impl->notify, reinterpret_cast<uintptr_t>(this));
  m_impl->timer = false;
  m_impl->running = false;
  if (m_impl->sink) {
    m_impl->sink->finish();
    m_impl->sink.reset();
  }
}

void t_movie_player::poll() {
  if (!m_impl->running || m_impl->complete || !m_impl->decoder) return;
  const double now = Now() - m_impl->start;
  const uint32_t shown = m_impl->shown;
  std::string e = m_impl->Decode(now);
  // A new frame goes to the clipping window where that window is on the screen.
  if (m_impl->shown != shown && m_impl->clipping) present_screen(m_impl->clipping, m_impl->image);
  if (!e.empty()) {
    // Checked whole at open: a failure now ends the movie where it is.
    m_impl->error = e;
    // Marks the decoder as finished and drops waiting frames, so completion now depends on the
    // clock reaching the end time known so far.
    m_impl->decoder->eof = true;
    m_impl->pending.clear();
  }
  // An empty queue is not enough: the last frame leaves pending when it is shown, and its duration
  // still has to pass.
  if (m_impl->decoder->eof && m_impl->pending.empty() && now + END_SLACK >= m_impl->end) {
    m_impl->complete = true;
    // Queued before the message is posted, so a handler that calls get_event finds it. complete
    // keeps later polls from queuing it again.
    m_impl->events.push_back(t_movie_event{MOVIE_EC_COMPLETE, 0, 0});
    if (m_impl->timer && m_impl->notify) kill_timer(m_impl->notify, reinterpret_cast<uintptr_t>(this));
    m_impl->timer = false;
    if (m_impl->notify && m_impl->notify_message) post_message(m_impl->notify, m_impl->notify_message, 0, 0);
  }
}

bool t_movie_player::get_event(t_movie_event& event) {
  if (m_impl->events.empty()) return false;
  event = m_impl->events.front();
  m_impl->events.pop_front();
  return true;
}

int32_t t_movie_player::repaint(t_window window) {
  if (!m_impl->video) return MOVIE_FAIL;
  ++m_impl->painted;
  // Before the first frame is due the image is empty, so nothing is presented, though the paint is
  // still counted.
  if (window && m_impl->shown > 0) present_screen(window, m_impl->image);
  return MOVIE_OK;
}

const t_image& t_movie_player::frame() const { return m_impl->image; }
uint32_t t_movie_player::frames_shown() const { return m_impl->shown; }
uint32_t t_movie_player::paints() const { return m_impl->painted; }

}  // namespace plat
