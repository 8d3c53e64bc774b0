// video_viewing's frame in the test runner at 1024 x 768, three ways: a
// video playing with no movie open (after Backspace: the area is still
// grabbed), playing while its movie records at quality 512, and, for the
// breakdown, the parts of a recording frame on their own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "ofAppTestRunner.h"
#include "testApp.h"

#include <GL/freeglut.h>

namespace {
const std::string kData = std::string(SUITE_SOURCE_DIR) + "/apps/video_viewing/bin/data/";
const std::string kSession = "bench_session";

struct Session {
  std::istringstream answers{"bench\n" + kSession + "\n1\n"};
  std::streambuf* savedIn = std::cin.rdbuf(answers.rdbuf());
  std::ostringstream console;
  std::streambuf* savedOut = std::cout.rdbuf(console.rdbuf());
  Session() { ofSetDataPathRoot(kData); }
  ~Session() {
    std::cin.rdbuf(savedIn);
    std::cout.rdbuf(savedOut);
    std::filesystem::remove_all(kData + "records/" + kSession);
  }
};

void viewingFrames(benchmark::State& state) {
  Session session;
  ofAppTestRunner runner(new testApp(), 1024, 768);
  runner.start();
  runner.frame(3);
  runner.key(13);
  if (state.range(0) == 0) runner.key(8);  // movie closed: grab without compression
  int iterations = 0;
  for (auto _ : state) {
    // The movie lasts 6 s; start it over so it plays throughout.
    if (runner.app<testApp>().videos[1].getIsMovieDone()) runner.app<testApp>().videos[1].play();
    runner.frame();
    iterations++;
  }
  runner.key(8);
  state.counters["fps"] = benchmark::Counter(double(iterations), benchmark::Counter::kIsRate);
}

// The steps of one recording frame, each on its own, for the breakdown.
void recordingParts(benchmark::State& state) {
  Session session;
  ofAppTestRunner runner(new testApp(), 1024, 768);
  runner.start();
  runner.frame(3);
  runner.key(13);
  runner.frame(3);
  testApp& app = runner.app<testApp>();
  ofImage grab;
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:  // window clear and the video's texture drawn over the area
        ofClear(0, 0, 0, 255);
        ofSetHexColor(0xFFFFFF);
        app.videos[1].draw(0, 81, 1024, 607);
        glFinish();
        break;
      case 1:  // the area read back from the window
        grab.grabScreen(0, 81, 1024, 607);
        break;
      case 2:  // appendFrame back to back: the pace of the recorder's worker, which
               // compresses and adds each frame beside the frame loop
        app.movieSaver.appendFrame(app.screenGrab.getPixels(), 1.0f / 30.0f);
        break;
      case 3:  // buffer swap
        glutSwapBuffers();
        glFinish();
        break;
    }
  }
  runner.key(8);
}
}  // namespace

BENCHMARK(viewingFrames)->Arg(0)->ArgName("recording")->Arg(1)->UseRealTime()->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK(recordingParts)->DenseRange(0, 3)->ArgName("clear_draw/grab/append/swap")->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
