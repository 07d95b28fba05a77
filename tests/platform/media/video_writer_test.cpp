// The video writer: what it writes FFmpeg's own decoder reads back frame for frame at the size
// written; a file that cannot be made leaves the writer closed with a reason and no file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct t_read_back {
  bool ok = false;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int frames = 0, width = 0, height = 0;
  int first_luma = -1;  // the centre of the first frame's brightness plane
};

// Decodes every frame of the file's first video stream.
t_read_back ReadBack(const std::string& path) {
  t_read_back r;
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return r;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int index = avformat_find_stream_info(in, nullptr) >= 0
                        ? av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                        : -1;
  if (index >= 0) {
    const AVCodecParameters* par = in->streams[index]->codecpar;
    r.codec = par->codec_id;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    bool ok = codec && avcodec_parameters_to_context(codec, par) >= 0 && avcodec_open2(codec, decoder, nullptr) >= 0;
    auto drain = [&] {
      while (avcodec_receive_frame(codec, frame) == 0) {
        if (r.frames++ == 0) r.first_luma = frame->data[0][(frame->height / 2) * frame->linesize[0] + frame->width / 2];
        r.width = frame->width;
        r.height = frame->height;
      }
    };
    while (ok && av_read_frame(in, packet) >= 0) {
      if (packet->stream_index == index) ok = avcodec_send_packet(codec, packet) >= 0;
      av_packet_unref(packet);
      if (ok) drain();
    }
    if (ok) ok = avcodec_send_packet(codec, nullptr) >= 0;
    if (ok) drain();
    r.ok = ok;
  }
  avcodec_free_context(&codec);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&in);
  return r;
}

TEST(VideoWriterTest, WrittenFramesAreReadBackAtTheirSize) {
  struct t_case {
    int32_t width, height;
    uint32_t fps;
    uint32_t frames;
  };
  const t_case cases[] = {{64, 48, 25, 1}, {64, 48, 30, 40}, {320, 240, 25, 7}};
  const std::string folder = test_support::make_temp_dir("video");
  int n = 0;
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.frames);
    const std::string path = folder + "/case_" + std::to_string(n++) + ".avi";
    plat::t_video_writer writer;
    ASSERT_TRUE(writer.open(path, c.width, c.height, c.fps)) << writer.error();
    const plat::t_image grey(c.width, c.height, 0xC8C8C8);  // a light grey
    for (uint32_t i = 0; i < c.frames; ++i) ASSERT_TRUE(writer.add_frame(grey)) << writer.error();
    EXPECT_EQ(writer.frames(), c.frames);
    ASSERT_TRUE(writer.close()) << writer.error();
    EXPECT_FALSE(writer.is_open());
    const t_read_back r = ReadBack(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.codec, AV_CODEC_ID_MPEG4);
    EXPECT_EQ(r.frames, static_cast<int>(c.frames));
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_NEAR(r.first_luma, 188, 8);  // grey 200 in video levels: 16 + 200 * 219 / 255
  }
}

// A frame of another size than the video's is scaled to it; the destruction closes the file.
TEST(VideoWriterTest, AFrameOfAnotherSizeIsScaledAndTheEndClosesTheFile) {
  const std::string path = test_support::make_temp_dir("video") + "/scaled.avi";
  {
    plat::t_video_writer writer;
    ASSERT_TRUE(writer.open(path, 64, 48, 25)) << writer.error();
    EXPECT_TRUE(writer.add_frame(plat::t_image(64, 48, 0)));
    EXPECT_TRUE(writer.add_frame(plat::t_image(128, 30, 0xFFFFFF)));
    plat::t_image broken(8, 8, 0);
    broken.pixels.resize(10);  // fewer pixels than its size says
    EXPECT_TRUE(writer.add_frame(plat::t_image(16, 16, 0)));
    EXPECT_FALSE(writer.add_frame(broken));
    EXPECT_NE(writer.error().find("is not a picture"), std::string::npos) << writer.error();
    EXPECT_FALSE(writer.is_open());
  }
  // Refused midway: the file is closed as far as it was written (and need not be readable).
  const std::string whole = test_support::make_temp_dir("video") + "/whole.avi";
  {
    plat::t_video_writer writer;
    ASSERT_TRUE(writer.open(whole, 64, 48, 25));
    EXPECT_TRUE(writer.add_frame(plat::t_image(64, 48, 0)));
    EXPECT_TRUE(writer.add_frame(plat::t_image(128, 30, 0xFFFFFF)));
  }
  const t_read_back r = ReadBack(whole);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.frames, 2);
  EXPECT_EQ(r.width, 64);
}

TEST(VideoWriterTest, WhatCannotBeWrittenLeavesAReasonAndNoFile) {
  const std::string folder = test_support::make_temp_dir("video");
  struct t_case {
    std::string path;
    int32_t width, height;
    uint32_t fps;
    const char* reason;
  };
  const t_case cases[] = {
      {folder + "/missing/folder/a.avi", 64, 48, 25, "cannot make the file"},
      {folder + "/b.avi", 0, 48, 25, "cannot be recorded"},
      {folder + "/c.avi", 64, 100000, 25, "cannot be recorded"},
      {folder + "/d.avi", 64, 48, 0, "cannot be recorded"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.path);
    plat::t_video_writer writer;
    EXPECT_FALSE(writer.open(c.path, c.width, c.height, c.fps));
    EXPECT_NE(writer.error().find(c.reason), std::string::npos) << writer.error();
    EXPECT_FALSE(writer.is_open());
    EXPECT_FALSE(writer.add_frame(plat::t_image(64, 48, 0)));
    EXPECT_FALSE(writer.close());
    EXPECT_FALSE(std::filesystem::exists(c.path));
  }
}

// The path is a local file's name whatever it looks like: a name that FFmpeg would take for a URL
// ("file:<absolute path>", "tcp://host:port/...") is a file of that name below the current
// folder. Nothing is written at the absolute path and no connection is made to the listener.
TEST(VideoWriterTest, ANameThatLooksLikeAUrlIsALocalFile) {
  const std::string outside = test_support::make_temp_dir("outside");
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const std::string names[] = {"file:" + outside + "/a.avi", "tcp://127.0.0.1:" + port + "/b.avi"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    plat::t_video_writer writer;
    ASSERT_TRUE(writer.open(name, 64, 48, 25)) << writer.error();
    EXPECT_TRUE(writer.add_frame(plat::t_image(64, 48, 0)));
    ASSERT_TRUE(writer.close()) << writer.error();
    // The file lies below the current folder under the whole name.
    EXPECT_EQ(ReadBack(std::filesystem::absolute(name).string()).frames, 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  // A connection the writer made would wait in the listener's queue now.
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
  EXPECT_EQ(errno, EAGAIN);
  ::close(listener);
}

}  // namespace
