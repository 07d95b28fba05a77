// The intro movie's recipe: small movies encoded with FFmpeg's libraries (MPEG-4 part 2 pictures
// and 16-bit PCM sound in AVI), bit-exact so that the same recipe always writes the same bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

// Encodes a short test AVI with up to two streams: flat-brightness pictures with colour quadrants,
// and a mono sine tone. WriteRecipeMovie sets up each stream through OpenEncoder, writes the
// header, then alternates one picture with one block of sound per frame number. Drain moves each
// through its encoder into the file. A single ok flag gates the steps, so after a failure the rest
// are skipped and the cleanup still runs.
struct t_movie_recipe {
  int width = 64, height = 48;
  int fps = 10;
  int frames = 10;
  bool picture = true;
  bool sound = true;
  int sample_rate = 22050;
  double tone_hz = 440.0;
};

namespace movie_recipe_detail {

// Sends one frame and writes every packet the encoder has ready. A null frame starts the flush,
// after which the encoder accepts no more frames.
inline bool Drain(AVFormatContext* out, AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* packet) {
  if (avcodec_send_frame(codec, frame) < 0) return false;
  for (;;) {
    const int rc = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants more input and EOF that the flush is complete; both are
    // normal ends.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return false;
    // Encoder timestamps count in frames or samples, but avformat_write_header may have changed
    // the stream's time base, so they are converted here.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The muxer takes over the packet's reference and leaves it blank, so the same packet serves
    // the next turn.
    if (av_interleaved_write_frame(out, packet) < 0) return false;
  }
}

// Only allocates: the caller must set the fields and call avcodec_open2. The stream belongs to
// out, the context to the caller.
inline AVCodecContext* OpenEncoder(AVFormatContext* out, AVCodecID id, AVStream** stream) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return nullptr;
  *stream = avformat_new_stream(out, nullptr);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  return *stream && c ? c : nullptr;
}

}  // namespace movie_recipe_detail

// Writes the movie; false when any step fails.
inline bool WriteRecipeMovie(const std::string& path, const t_movie_recipe& r) {
  using namespace movie_recipe_detail;
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0) return false;
  // Keeps library version text out of the file; it must be set before the header is written.
  out->flags |= AVFMT_FLAG_BITEXACT;
  AVStream *vs = nullptr, *as = nullptr;
  AVCodecContext *video = nullptr, *audio = nullptr;
  bool ok = true;
  if (r.picture) {
    video = OpenEncoder(out, AV_CODEC_ID_MPEG4, &vs);
    ok = video != nullptr;
    if (ok) {
      video->width = r.width;
      video->height = r.height;
      video->time_base = AVRational{1, r.fps};
      video->framerate = AVRational{r.fps, 1};
      video->pix_fmt = AV_PIX_FMT_YUV420P;
      video->gop_size = r.fps;
      video->bit_rate = 400000;
      video->thread_count = 1;
      video->flags |= AV_CODEC_FLAG_BITEXACT;
      if (out->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      // The parameters are copied after opening because opening fills in the codec's extra data.
      ok =
          avcodec_open2(video, video->codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, video) >= 0;
      vs->time_base = video->time_base;
    }
  }
  if (ok && r.sound) {
    audio = OpenEncoder(out, AV_CODEC_ID_PCM_S16LE, &as);
    ok = audio != nullptr;
    if (ok) {
      audio->sample_fmt = AV_SAMPLE_FMT_S16;
      audio->sample_rate = r.sample_rate;
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      av_channel_layout_copy(&audio->ch_layout, &mono);
      audio->time_base = AVRational{1, r.sample_rate};
      audio->flags |= AV_CODEC_FLAG_BITEXACT;
      ok =
          avcodec_open2(audio, audio->codec, nullptr) >= 0 && avcodec_parameters_from_context(as->codecpar, audio) >= 0;
      as->time_base = audio->time_base;
    }
  }
  ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(out, nullptr) >= 0;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // Whole samples per picture: 22050 / 10 = 2205. fps must not be zero.
  const int samples_per_frame = r.sample_rate / r.fps;
  for (int i = 0; ok && i < r.frames; ++i) {
    if (video) {
      // The encoder may still hold the last picture's buffer, so each frame gets a new one. Unref
      // also resets the fields, hence their setting again.
      av_frame_unref(frame);
      frame->format = AV_PIX_FMT_YUV420P;
      frame->width = r.width;
      frame->height = r.height;
      ok = av_frame_get_buffer(frame, 0) >= 0;
      // A brightness that grows with the frame, and colour bands across the picture.
      for (int y = 0; ok && y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
          frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(40 + 18 * i);
      // 4:2:0 colour planes are half size, 32x24 for 64x48, so the splits at column 16 and row 12
      // fall mid-picture.
      for (int y = 0; ok && y < r.height / 2; ++y)
        for (int x = 0; x < r.width / 2; ++x) {
          frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(x < r.width / 4 ? 90 : 170);
          frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(y < r.height / 4 ? 170 : 90);
        }
      frame->pts = i;
      ok = ok && Drain(out, video, vs, frame, packet);
    }
    if (ok && audio) {
      av_frame_unref(frame);
      frame->format = AV_SAMPLE_FMT_S16;
      frame->sample_rate = r.sample_rate;
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      av_channel_layout_copy(&frame->ch_layout, &mono);
      frame->nb_samples = samples_per_frame;
      ok = av_frame_get_buffer(frame, 0) >= 0;
      auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
      for (int k = 0; ok && k < samples_per_frame; ++k) {
        // The sample index runs on across blocks, so the tone has no jump: block 1 starts at 2205
        // / 22050 = 0.1 s.
        const double t = static_cast<double>(i * samples_per_frame + k) / r.sample_rate;
        s[k] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * M_PI * r.tone_hz * t)));
      }
      frame->pts = static_cast<int64_t>(i) * samples_per_frame;
      ok = ok && Drain(out, audio, as, frame, packet);
    }
  }
  // Encoders may hold packets back, so both are flushed before the trailer closes the file.
  if (ok && video) ok = Drain(out, video, vs, nullptr, packet);
  if (ok && audio) ok = Drain(out, audio, as, nullptr, packet);
  if (ok) ok = av_write_trailer(out) >= 0;
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&video);
  avcodec_free_context(&audio);
  // pb is null when the file was never opened; avformat_free_context does not close it.
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  return ok;
}
