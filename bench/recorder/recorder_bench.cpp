// The recorder's cost per frame, on one core: appendFrame against bare
// TurboJPEG compression of the same frames and against the ffmpeg command
// line's mjpeg encoder on the same raw frames; grab plus appendFrame of a
// real window; a recording of several minutes' frames with and without the
// movie's index written while it records; and one write of the index of an
// hour of frames. Prints frames per second and the ratios with the targets.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <algorithm>
#include <vector>

#include "ofAppTestRunner.h"
#include "ofMain.h"
#include "QtInternal.h"
#include "QtMovieFile.h"
#include "ofQtSaver.h"
#include "ofRecordingControls.h"
#include "testApp.h"

namespace {
constexpr int kFrames = 8;  // distinct frames cycled through

// Two kinds of frames: pointer_rays' own window, rendered through the test
// runner with the pointer moving (large flat areas, what most programs
// show), and a photograph-like picture panned across (the picture programs;
// ImageMagick's fractal plasma), which is far harder to compress.
enum Content { kWindow = 0, kPicture = 1 };
const char* contentName(int content) { return content == kWindow ? "window" : "picture"; }

std::vector<std::vector<unsigned char>> pictureFrames(int w, int h) {
  const int pan = 10;
  int wide = w + pan * kFrames;
  std::string command = "convert -seed 7 -size " + std::to_string(wide) + "x" +
                        std::to_string(h) + " plasma:fractal -depth 8 rgb:-";
  std::vector<unsigned char> picture(static_cast<size_t>(wide) * h * 3);
  FILE* pipe = popen(command.c_str(), "r");
  size_t got = pipe ? std::fread(picture.data(), 1, picture.size(), pipe) : 0;
  if (pipe) pclose(pipe);
  if (got != picture.size()) std::fprintf(stderr, "ImageMagick gave no picture\n");
  std::vector<std::vector<unsigned char>> frames;
  for (int f = 0; f < kFrames; f++) {
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; y++)
      std::copy_n(&picture[(static_cast<size_t>(y) * wide + f * pan) * 3], w * 3,
                  &rgb[static_cast<size_t>(y) * w * 3]);
    frames.push_back(std::move(rgb));
  }
  return frames;
}

std::vector<std::vector<unsigned char>> windowFrames(int w, int h) {
  std::vector<std::vector<unsigned char>> frames;
  ofAppTestRunner runner(new testApp(), w, h);
  runner.frame(2);
  for (int f = 0; f < kFrames; f++) {
    runner.mouseMove(w / 3 + f * 40, h / 3 + f * 25);
    runner.frame();
    frames.push_back(runner.pixels());
  }
  return frames;
}

const std::vector<std::vector<unsigned char>>& framesOf(int w, int h, int content) {
  static std::map<std::tuple<int, int, int>, std::vector<std::vector<unsigned char>>> cache;
  auto key = std::make_tuple(w, h, content);
  if (!cache.count(key)) cache[key] = content == kWindow ? windowFrames(w, h) : pictureFrames(w, h);
  return cache[key];
}

std::string benchFolder() {
  static std::string folder = [] {
    char name[] = "/tmp/recorder-bench.XXXXXX";
    return std::string(mkdtemp(name)) + "/";
  }();
  return folder;
}

void AppendFrame(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  int quality = static_cast<int>(state.range(2));
  const auto& frames = framesOf(w, h, static_cast<int>(state.range(3)));
  ofQtSaver saver;
  saver.setQuality(quality);
  saver.openMovie(w, h, benchFolder() + "bench.mov");
  size_t i = 0;
  for (auto _ : state) {
    saver.appendFrame(const_cast<unsigned char*>(frames[i++ % kFrames].data()), 1.0f / 30.0f);
  }
  saver.closeMovie();
  state.SetItemsProcessed(state.iterations());
}

void BareTurboJpeg(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  int quality = jpegQualityOf(static_cast<CodecQ>(state.range(2)));
  const auto& frames = framesOf(w, h, static_cast<int>(state.range(3)));
  tjhandle tj = tjInitCompress();
  unsigned long capacity = tjBufSize(w, h, TJSAMP_420);
  unsigned char* out = tjAlloc(static_cast<int>(capacity));
  size_t i = 0;
  for (auto _ : state) {
    unsigned long size = capacity;
    tjCompress2(tj, frames[i++ % kFrames].data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420,
                quality, TJFLAG_NOREALLOC);
    benchmark::DoNotOptimize(size);
  }
  tjFree(out);
  tjDestroy(tj);
  state.SetItemsProcessed(state.iterations());
}

// The ffmpeg command line on the same raw frames, one thread, timed from
// outside: each iteration encodes `count` frames. `pixelFormat` empty leaves
// the command line its own choice for RGB input (full-resolution colour).
void ffmpegMjpeg(benchmark::State& state, const std::string& pixelFormat) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  int quality = static_cast<int>(state.range(2));
  const int count = 120;
  int content = static_cast<int>(state.range(3));
  std::string raw = benchFolder() + "frames-" + std::to_string(w) + "x" + std::to_string(h) + "-" +
                    contentName(content) + ".rgb";
  if (access(raw.c_str(), R_OK) != 0) {
    FILE* f = std::fopen(raw.c_str(), "wb");
    for (int i = 0; i < count; i++) {
      const auto& frame = framesOf(w, h, content)[i % kFrames];
      std::fwrite(frame.data(), 1, frame.size(), f);
    }
    std::fclose(f);
  }
  // JPEG quality 75 and 25 are near mjpeg's scales 4 and 12.
  int qscale = quality >= 768 ? 4 : 12;
  std::string command = "ffmpeg -v error -threads 1 -f rawvideo -pix_fmt rgb24 -s " +
                        std::to_string(w) + "x" + std::to_string(h) + " -i " + raw +
                        " -c:v mjpeg -threads 1 -q:v " + std::to_string(qscale) +
                        (pixelFormat.empty() ? "" : " -pix_fmt " + pixelFormat) + " -f mov -y " +
                        benchFolder() + "ffmpeg.mov";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / count);
  }
  state.SetItemsProcessed(state.iterations());
}

// As the command line runs it when asked for mjpeg and nothing more.
void FfmpegMjpeg(benchmark::State& state) { ffmpegMjpeg(state, ""); }
// With the colour halving appendFrame uses (4:2:0), for comparison.
void FfmpegMjpeg420(benchmark::State& state) { ffmpegMjpeg(state, "yuvj420p"); }

// One grab step (whole-window copy plus appendFrame) of pointer_rays' window
// at 1024 x 768, as the program runs it in every update.
void GrabAndAppend(benchmark::State& state) {
  ofAppTestRunner runner(new testApp(), 1024, 768);
  runner.frame(2);
  runner.mouseMove(400, 300);
  runner.frame();
  ofImage grab;
  ofQtSaver saver;
  saver.setQuality(768);
  saver.openMovie(1024, 768, benchFolder() + "grab.mov");
  for (auto _ : state) ofGrabStep(true, grab, saver);
  saver.closeMovie();
  state.SetItemsProcessed(state.iterations());
}

// A program at 60 frames a second writes the movie's index every half second
// of recording: every 30 frames. The recorder runs faster than that here, so
// the index is written every 30 frames' worth of its own time, measured once
// on a short recording without any.
double indexIntervalOfThirtyFrames() {
  static double interval = [] {
    const auto& frames = framesOf(1024, 768, kWindow);
    qt::setIndexInterval(0);
    ofQtSaver saver;
    saver.setQuality(768);
    saver.openMovie(1024, 768, benchFolder() + "calibrate.mov");
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 600; i++)
      saver.appendFrame(const_cast<unsigned char*>(frames[i % kFrames].data()), 1.0f / 30.0f);
    saver.closeMovie();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    qt::setIndexInterval(0.5);
    return took.count() / 600 * 30;
  }();
  return interval;
}

// Three minutes of frames at 60 a second, pointer_rays' window at 1024 x 768
// and quality 768, from the first appendFrame to the end of closeMovie; with
// the index written as a recording writes it (range 1) or only at the close.
// With a first slot of 4 KiB (range 2) instead of the usual one, the index
// moves to larger rooms three times within the recording, as an hour-long
// one's does.
void LongRecording(benchmark::State& state) {
  const int count = 3 * 60 * 60;
  const auto& frames = framesOf(1024, 768, kWindow);
  double interval = state.range(0) ? indexIntervalOfThirtyFrames() : 0;
  qt::MovieFile::setFirstSlot(state.range(1));
  for (auto _ : state) {
    qt::setIndexInterval(interval);
    ofQtSaver saver;
    saver.setQuality(768);
    auto start = std::chrono::steady_clock::now();
    saver.openMovie(1024, 768, benchFolder() + "long.mov");
    for (int i = 0; i < count; i++)
      saver.appendFrame(const_cast<unsigned char*>(frames[i % kFrames].data()), 1.0f / 30.0f);
    saver.closeMovie();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / count);
  }
  qt::setIndexInterval(0.5);
  qt::MovieFile::setFirstSlot(0);
  state.counters["index_every_s"] = interval;
  state.SetItemsProcessed(state.iterations());
}

// One write of the index of an hour of frames (60 or 120 a second): the
// movie atom built from the sample tables and written into its slot.
void IndexOfAnHour(benchmark::State& state) {
  const int count = 3600 * static_cast<int>(state.range(0));
  qt::setIndexInterval(0);
  initializeQuicktime();
  std::string path = benchFolder() + "hour.mov";
  FSSpec spec;
  NativePathNameToFSSpec(path.data(), &spec, 0);
  short ref = 0;
  Movie movie = nullptr;
  CreateMovieFile(&spec, FOUR_CHAR_CODE("TVOD"), smCurrentScript, createMovieFileDeleteCurFile,
                  &ref, &movie);
  Track track = NewMovieTrack(movie, 1024 << 16, 768 << 16, 0);
  Media media = NewTrackMedia(track, VideoMediaType, 600, nullptr, 0);
  // Samples of a few hundred bytes: the index's size depends on their
  // number, not on theirs; sizes that vary, as JPEG pictures' do.
  Handle data = NewHandle(512);
  std::memset(*data, 0x55, 512);
  Handle description = NewHandle(sizeof(ImageDescription));
  ImageDescription d = {};
  d.idSize = sizeof d;
  d.cType = FOUR_CHAR_CODE("jpeg");
  d.width = 1024;
  d.height = 768;
  d.depth = 24;
  std::memcpy(*description, &d, sizeof d);
  for (int i = 0; i < count; i++)
    AddMediaSample(media, data, 0, 300 + i % 200, 20,
                   reinterpret_cast<SampleDescriptionHandle>(description), 1, 0, nullptr);
  qt::writeMovieIndex(movie);  // the room it needs, made once
  for (auto _ : state) {
    if (qt::writeMovieIndex(movie) != 0) state.SkipWithError("the index was not written");
  }
  state.counters["samples"] = count;
  state.SetItemsProcessed(state.iterations());
  CloseMovieFile(ref);
  DisposeMovie(movie);
  DisposeHandle(data);
  DisposeHandle(description);
  qt::setIndexInterval(0.5);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int content : {kWindow, kPicture})
    for (int q : {768, 256}) {
      b->Args({1024, 768, q, content});
      b->Args({1600, 1200, q, content});
    }
}

// Keeps each run's frames per second for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> fps;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end() && !run.error_occurred)
        fps[run.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

// Each measured five times, the repetitions of all of them shuffled together
// (bench/run asks for random interleaving), and reported by their median: the
// machine is shared, and a busy spell then falls on every side alike.
void repeated(benchmark::internal::Benchmark* b) {
  b->Apply(sizes)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
// Each ffmpeg repetition is one run of the command line, timed from outside.
void commandLineRuns(benchmark::internal::Benchmark* b) {
  repeated(b->UseManualTime()->Iterations(1));
}
// Wall-clock time: the recorder compresses on a thread of its own (on the
// same core here), which the calling thread's CPU time leaves out.
BENCHMARK(AppendFrame)->Apply(repeated)->UseRealTime();
BENCHMARK(BareTurboJpeg)->Apply(repeated)->UseRealTime();
BENCHMARK(FfmpegMjpeg)->Apply(commandLineRuns);
BENCHMARK(FfmpegMjpeg420)->Apply(commandLineRuns);
BENCHMARK(GrabAndAppend)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LongRecording)->Args({0, 0})->Args({1, 0})->Args({1, 4096})
    ->ArgNames({"indexed", "first_slot"})->UseManualTime()->Iterations(1)
    ->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexOfAnHour)->Arg(60)->Arg(120)->ArgName("fps")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // One core for everything, the ffmpeg child included.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);

  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display (bench/run starts one)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  auto& fps = reporter.fps;
  // The median of the repetitions where there are some.
  auto find = [&](const std::string& prefix) {
    double any = 0;
    for (auto& [name, value] : fps) {
      if (name.rfind(prefix, 0) != 0) continue;
      if (name.size() >= 7 && name.compare(name.size() - 7, 7, "_median") == 0) return value;
      bool aggregate = false;
      for (const char* suffix : {"_mean", "_stddev", "_cv"}) {
        size_t n = std::strlen(suffix);
        aggregate |= name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
      }
      if (!aggregate) any = value;
    }
    return any;
  };
  std::printf("\nrecorder, frames per second on one core (targets in brackets)\n");
  for (int content : {kWindow, kPicture})
    for (int q : {768, 256})
      for (auto [w, h] : {std::pair<int, int>{1024, 768}, {1600, 1200}}) {
        std::string args = "/" + std::to_string(w) + "/" + std::to_string(h) + "/" +
                           std::to_string(q) + "/" + std::to_string(content);
        double append = find("AppendFrame" + args);
        double bare = find("BareTurboJpeg" + args);
        double cli = find("FfmpegMjpeg" + args);
        double cli420 = find("FfmpegMjpeg420" + args);
        std::printf("  %-7s %4dx%-4d q%-4d appendFrame %6.1f  TurboJPEG %6.1f  ffmpeg mjpeg %5.1f"
                    " (4:2:0 %5.1f)  appendFrame/TurboJPEG %.2f (>= 0.85)"
                    "  appendFrame/ffmpeg %.1f (>= 4; against 4:2:0 %.1f)\n",
                    contentName(content), w, h, q, append, bare, cli, cli420,
                    bare > 0 ? append / bare : 0, cli > 0 ? append / cli : 0,
                    cli420 > 0 ? append / cli420 : 0);
      }
  std::printf("  grab + appendFrame, pointer_rays 1024x768 q768: %.1f (>= 120)\n",
              find("GrabAndAppend"));
  double plain = find("LongRecording/indexed:0/first_slot:0"),
         indexed = find("LongRecording/indexed:1/first_slot:0"),
         moving = find("LongRecording/indexed:1/first_slot:4096");
  std::printf("  three minutes' frames (10800), pointer_rays 1024x768 q768: %.1f without the index"
              " while recording, %.1f with it every 30 frames: %.1f%% slower (<= 5%%)\n",
              plain, indexed, indexed > 0 ? (plain / indexed - 1) * 100 : 0);
  std::printf("  the same with the index moving to larger rooms three times: %.1f\n", moving);
  for (int fps : {60, 120}) {
    double perSecond = find("IndexOfAnHour/fps:" + std::to_string(fps));
    std::printf("  one write of the index of an hour at %d frames a second (%d samples): %.2f ms"
                " (twice a second of recording: %.2f%% of one core)\n",
                fps, 3600 * fps, perSecond > 0 ? 1000 / perSecond : 0,
                perSecond > 0 ? 2 * 100 / perSecond : 0);
  }
  std::system(("rm -rf " + benchFolder()).c_str());
  return 0;
}
