// Cost of video playback per frame on the sample movies (1024 x 608 H.264
// at 30 fps): decoding with colour conversion on the decoder's thread,
// uploading a frame into a texture, and the program-side work of one frame
// (idleMovie plus drawing onto the 1024 x 607 area) while a movie plays.
// The same decode and upload for a recorded movie: Motion-JPEG in full
// range at 1024 x 607, as the recorder writes them (made by the ffmpeg
// command line at the start).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <thread>
#include <vector>

#include "ofAppTestRunner.h"
#include "ofMain.h"

namespace {
std::string movie() { return std::string(SUITE_SOURCE_DIR) + "/apps/video_viewing/bin/data/mov/movie1.mp4"; }

// A four-second Motion-JPEG movie of the given size in full range, as the
// recorder writes them, made once per run and removed at exit.
std::string motionJpegMovie(const std::string& kind, const std::string& size) {
  std::string file = "/tmp/bench_video_" + kind + "_" + std::to_string(getpid()) + ".mov";
  std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=" + size +
                        ":r=30:d=4 -c:v mjpeg -q:v 4 -pix_fmt yuvj420p '" + file + "'";
  if (std::system(command.c_str()) != 0) return std::string();
  static std::vector<std::string> made;
  if (made.empty()) std::atexit([] { for (const std::string& f : made) std::remove(f.c_str()); });
  made.push_back(file);
  return file;
}

std::string wideMovie() {
  static const std::string path = motionJpegMovie("wide", "16400x32");
  return path;
}

std::string recordedMovie() {
  static const std::string path = motionJpegMovie("recorded", "1024x607");
  return path;
}

// Frames decoded and converted to RGB per second, as fast as the decoder's
// thread can go (the player takes each one as soon as it is queued).
void decodeAndConvert(benchmark::State& state, std::string (*file)()) {
  ofVideoDecoder decoder;
  std::string error;
  if (!decoder.open(file(), false, error)) {
    state.SkipWithError(("cannot open the sample movie: " + error).c_str());
    return;
  }
  ofVideoFrame frame;
  for (auto _ : state) {
    while (!decoder.takeFrameDue(1e9, frame)) {
      if (decoder.videoDrained()) decoder.rewind();
      decoder.waitForFrame(100);
    }
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

struct EmptyApp : ofBaseApp {};

// One frame's texture upload (RGBA, as the decoder hands it) under Xvfb.
void upload(benchmark::State& state, int width, int height) {
  ofAppTestRunner runner(new EmptyApp(), 1024, 768);
  runner.start();
  std::vector<unsigned char> pixels(size_t(width) * height * 4, 90);
  ofTexture texture;
  for (auto _ : state) {
    pixels[state.iterations() % pixels.size()]++;
    texture.loadData(pixels.data(), width, height, GL_RGBA);
    glFinish();
  }
}

// The player's share of a program frame while a movie plays: idleMovie
// (taking the due frame, uploading it when it is new) and drawing it
// stretched onto the video area. Frames are paced at 120 a second, so a
// new video frame arrives every fourth frame as in the program.
void idleAndDrawPlaying(benchmark::State& state, std::string (*file)()) {
  ofAppTestRunner runner(new EmptyApp(), 1024, 768);
  runner.start();
  ofVideoPlayer player;
  if (!player.loadMovie(file())) {
    state.SkipWithError("cannot open the sample movie");
    return;
  }
  player.play();
  int newFrames = 0;
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    state.PauseTiming();
    next += std::chrono::microseconds(8333);
    std::this_thread::sleep_until(next);
    if (player.getIsMovieDone()) player.play();
    state.ResumeTiming();
    player.idleMovie();
    newFrames += player.isFrameNew();
    ofSetHexColor(0xFFFFFF);
    player.draw(0, 81, 1024, 607);
    glFinish();
  }
  state.counters["new_frame_share"] = double(newFrames) / double(state.iterations());
}
}  // namespace

BENCHMARK_CAPTURE(decodeAndConvert, h264, movie)->Name("video_decode_and_rgb_1024x608")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(upload, h264, 1024, 608)->Name("video_texture_upload_1024x608")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeAndConvert, mjpeg, recordedMovie)->Name("video_recorded_mjpeg_decode_and_rgb_1024x607")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(upload, mjpeg, 1024, 607)->Name("video_recorded_texture_upload_1024x607")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleAndDrawPlaying, h264, movie)->Name("video_idle_and_draw_per_program_frame")->Unit(benchmark::kMillisecond)->Iterations(600);
// A video wider than the texture limit (16400 x 32): the scale-down's share
// of the program's frame.
BENCHMARK_CAPTURE(idleAndDrawPlaying, wide, wideMovie)->Name("video_idle_and_draw_16400x32_per_program_frame")->Unit(benchmark::kMillisecond)->Iterations(600);

BENCHMARK_MAIN();
