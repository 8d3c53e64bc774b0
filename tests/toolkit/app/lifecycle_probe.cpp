// A minimal program for watching the frame's lifecycle from outside: it
// prints when it is set up, draws, and is destroyed.
#include <cstdio>

#include "ofMain.h"

class probeApp : public ofBaseApp {
 public:
  ~probeApp() override { std::printf("destroyed\n"); std::fflush(stdout); }
  void setup() override {
    ofSetWindowTitle("lifecycle_probe");
    std::printf("setup\n");
    std::fflush(stdout);
  }
  void draw() override {
    if (!drawn) std::printf("drawing\n"), std::fflush(stdout);
    drawn = true;
  }
  void keyPressed(int key) override { std::printf("key %d\n", key), std::fflush(stdout); }
  bool drawn = false;
};

int main() {
  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 320, 240, OF_WINDOW);
  ofRunApp(new probeApp());
  std::printf("main returns\n");
  return 0;
}
