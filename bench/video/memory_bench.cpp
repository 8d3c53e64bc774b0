// Memory of the video players with 4K sources, as video_viewing holds them:
// three players loaded at once (each decodes ahead before it is played),
// then played one after another, each left alone when the next starts.
// Prints the resident size after loading and the peak over the whole run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "ofAppTestRunner.h"
#include "ofMain.h"

namespace {
// VmRSS or VmHWM of this process, in MiB.
double statusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) / 1024;
  return 0;
}

struct EmptyApp : ofBaseApp {};
}  // namespace

int main() {
  const std::string dir = "/tmp/bench_video_memory_4k/";
  std::filesystem::create_directories(dir);
  const int tones[] = {440, 660, 330};
  for (int k = 1; k <= 3; k++) {
    std::string out = dir + "movie" + std::to_string(k) + ".mp4";
    if (std::filesystem::exists(out)) continue;
    std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=3840x2160:rate=30:duration=4 "
        "-f lavfi -i sine=frequency=" + std::to_string(tones[k - 1]) +
        ":sample_rate=44100:duration=4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "
        "-shortest '" + out + ".part.mp4' && mv '" + out + ".part.mp4' '" + out + "'";
    if (std::system(command.c_str()) != 0) {
      std::cerr << "cannot make the 4K sources\n";
      return 1;
    }
  }

  ofSetDataPathRoot(dir);
  ofAppTestRunner runner(new EmptyApp(), 1024, 768);
  runner.start();
  double before = statusMiB("VmRSS");
  {
    ofVideoPlayer players[4];
    for (int k = 1; k <= 3; k++) players[k].loadMovie("movie" + std::to_string(k) + ".mp4");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // read-ahead settles
    double loaded = statusMiB("VmRSS");
    for (int k = 1; k <= 3; k++) {
      players[k].play();
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      while (std::chrono::steady_clock::now() < end) {
        players[k].idleMovie();
        ofSetHexColor(0xFFFFFF);
        players[k].draw(0, 81, 1024, 607);
        std::this_thread::sleep_for(std::chrono::microseconds(8333));
      }
    }
    std::printf("video players, three 3840x2160 H.264 sources: %.0f MiB resident before loading, "
                "%.0f MiB after loading (%.0f MiB a player), peak %.0f MiB while playing them in turn\n",
                before, loaded, (loaded - before) / 3, statusMiB("VmHWM"));
  }
  return 0;
}
