// A program whose key events are watched from outside: it prints every
// keyPressed and keyReleased. Each frame takes 150 ms, as in a program busy
// with a large drawing, so that its input piles up between frames.
#include <chrono>
#include <cstdio>
#include <thread>

#include "ofMain.h"

class keyProbeApp : public ofBaseApp {
 public:
  void draw() override { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }
  void keyPressed(int key) override { std::printf("press %d\n", key), std::fflush(stdout); }
  void keyReleased(int key) override { std::printf("release %d\n", key), std::fflush(stdout); }
};

int main() {
  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 320, 240, OF_WINDOW);
  ofRunApp(new keyProbeApp());
  return 0;
}
