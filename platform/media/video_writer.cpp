/*
 * Encodes a run of images as MPEG-4 pictures in an AVI file. open sets up the container, the
 * encoder and one reusable YUV frame, and writes the file header. add_frame scales an image into
 * that frame and passes it to Send, which moves finished packets from the encoder to the file.
 * close drains the encoder, writes the trailer and frees everything. The format pointer doubles as
 * the open mark, and since every failure goes through Fail, which frees it, a failed writer is a
 * closed one.
 */
#include "video_writer.h"

#include "movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

std::string AvError(const char* what, int rc) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, text, sizeof text);
  return std::string(what) + ": " + text;
}

}  // namespace

// Owns the FFmpeg objects through raw pointers, except stream, which belongs to format. The error
// text and the frame count are not touched by Free, so they can still be read after closing.
struct t_video_writer::t_impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  int32_t width = 0, height = 0;
  uint32_t frames = 0;
  std::string error;

  ~t_impl() { Free(); }

  // May run on a half-built writer or twice, since every pointer is null or valid. The file is
  // closed before its format context because freeing the context does not close it. No trailer is
  // written here, so a file that is to be complete must go through close.
  void Free() {
    sws_freeContext(scale);
    scale = nullptr;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
      format = nullptr;
    }
    stream = nullptr;
  }

  // Returns false so that callers can end with one statement. After it codec, frame and packet are
  // gone, so a caller must return at once.
  bool Fail(std::string why) {
    error = std::move(why);
    Free();
    return false;
  }

  // Sends the frame (null: the end) and writes every packet the encoder gives back.
  bool Send(const AVFrame* f) {
    int rc = avcodec_send_frame(codec, f);
    if (rc < 0) return Fail(AvError("the encoder refused a frame", rc));
    // One frame in may give no packet or several. EAGAIN means the encoder wants more input, and
    // EOF comes once it is drained after the null frame.
    for (;;) {
      rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return Fail(AvError("the encoder failed", rc));
      // The encoder counts time in frames, but writing the header may have given the stream
      // another time base. At 25 frames/s, time 50 is 2 seconds, which would be 2000 in a base of
      // 1/1000.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // This call takes over the packet's data and leaves the packet blank, ready for the next
      // round.
      rc = av_interleaved_write_frame(format, packet);
      if (rc < 0) return Fail(AvError("cannot write the file", rc));
    }
  }
};

t_video_writer::t_video_writer() : m_impl(std::make_unique<t_impl>()) {}

t_video_writer::~t_video_writer() { close(); }

bool t_video_writer::open(const std::string& path, int32_t width, int32_t height, uint32_t frames_per_second) {
  close();
  t_impl& w = *m_impl;
  // Reset after close, so that an error from ending the earlier file is not shown as this one's.
  w.frames = 0;
  w.error.clear();
  const auto max_side = static_cast<int32_t>(MOVIE_MAX_SIDE);
  if (width < 2 || height < 2 || width > max_side || height > max_side)
    return w.Fail("a picture of " + std::to_string(width) + " x " + std::to_string(height) + " cannot be recorded");
  if (frames_per_second < 1 || frames_per_second > 1000)
    return w.Fail("a frame rate of " + std::to_string(frames_per_second) + " frames/s cannot be recorded");
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return w.Fail("FFmpeg has no MPEG-4 encoder");
  int rc = avformat_alloc_output_context2(&w.format, nullptr, "avi", path.c_str());
  if (rc < 0 || !w.format) return w.Fail(AvError("no AVI writer", rc));
  w.stream = avformat_new_stream(w.format, nullptr);
  w.codec = avcodec_alloc_context3(encoder);
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (!w.stream || !w.codec || !w.frame || !w.packet) return w.Fail("out of memory");
  const int fps = static_cast<int>(frames_per_second);
  w.codec->width = width;
  w.codec->height = height;
  // With a time base of 1/fps, a frame's time stamp is simply its index.
  w.codec->time_base = AVRational{1, fps};
  w.codec->framerate = AVRational{fps, 1};
  w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // A key frame comes at least once per second of video.
  w.codec->gop_size = fps;
  w.codec->bit_rate = 2000000;
  w.codec->thread_count = 1;
  // Such containers keep the codec's headers once for the whole file; the flag has an effect only
  // if set before the encoder is opened.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  rc = avcodec_open2(w.codec, encoder, nullptr);
  if (rc < 0) return w.Fail(AvError("the MPEG-4 encoder refused the picture", rc));
  // Copied after opening, because opening fills in the encoder's extra data, which the file header
  // needs.
  rc = avcodec_parameters_from_context(w.stream->codecpar, w.codec);
  if (rc < 0) return w.Fail(AvError("the MPEG-4 encoder refused the picture", rc));
  w.stream->time_base = w.codec->time_base;
  // The path is a local file's name whatever it looks like: "file:" before it makes a name such
  // as "tcp://host:port/x" or "file:/x" a file of that name below the current folder, and the
  // whitelist lets FFmpeg open nothing but local files.
  const std::string local = "file:" + path;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  rc = avio_open2(&w.format->pb, local.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
  // Freed before the result is looked at, so that neither path leaks the options.
  av_dict_free(&options);
  if (rc < 0) return w.Fail(AvError("cannot make the file", rc));
  rc = avformat_write_header(w.format, nullptr);
  if (rc < 0) return w.Fail(AvError("cannot write the file", rc));
  // The format and size must be set before av_frame_get_buffer, which works out the planes from
  // them.
  w.frame->format = AV_PIX_FMT_YUV420P;
  w.frame->width = width;
  w.frame->height = height;
  rc = av_frame_get_buffer(w.frame, 0);
  if (rc < 0) return w.Fail(AvError("out of memory", rc));
  w.width = width;
  w.height = height;
  return true;
}

bool t_video_writer::is_open() const { return m_impl->format != nullptr; }

bool t_video_writer::add_frame(const t_image& image) {
  t_impl& w = *m_impl;
  if (!is_open()) return false;
  const auto max_side = static_cast<int32_t>(MOVIE_MAX_SIDE);
  // The scaler reads height rows straight from the pixel pointer, so the pixel count must match
  // the size exactly. A bad image also closes the writer.
  if (image.width < 1 || image.height < 1 || image.width > max_side || image.height > max_side ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return w.Fail("a frame of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                  " pixels is not a picture");
  // 0xAARRGGBB words lie in memory as B, G, R, A bytes.
  w.scale = sws_getCachedContext(w.scale, image.width, image.height, AV_PIX_FMT_BGRA, w.width, w.height,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  // The scaler is kept between frames and rebuilt only when the image size changes.
  if (!w.scale) return w.Fail("cannot convert the frame's pixels");
  // The encoder may still hold a reference to the last frame's buffer; this gives the frame a
  // buffer of its own before it is overwritten.
  int rc = av_frame_make_writable(w.frame);
  if (rc < 0) return w.Fail(AvError("out of memory", rc));
  const auto* source = reinterpret_cast<const uint8_t*>(image.pixels.data());
  // Rows follow each other without padding at 4 bytes a pixel: 640 pixels give 2560.
  const int stride = image.width * 4;
  sws_scale(w.scale, &source, &stride, 0, image.height, w.frame->data, w.frame->linesize);
  // The first frame gets 0. The count goes up only after Send succeeds, so frames() counts
  // accepted frames.
  w.frame->pts = w.frames;
  if (!w.Send(w.frame)) return false;
  ++w.frames;
  return true;
}

bool t_video_writer::close() {
  t_impl& w = *m_impl;
  if (!is_open()) return false;
  // The encoder's remaining packets must be in the file before the trailer. When Send fails it has
  // already freed everything, so nothing more may be called.
  if (!w.Send(nullptr)) return false;
  const int rc = av_write_trailer(w.format);
  if (rc < 0) return w.Fail(AvError("cannot write the file's index", rc));
  w.Free();
  return true;
}

const std::string& t_video_writer::error() const { return m_impl->error; }

uint32_t t_video_writer::frames() const { return m_impl->frames; }

}  // namespace plat
