// An application whose draw runs whatever the test hands it, for toolkit
// tests that draw through the real frame under the test runner.
#pragma once
#include <functional>

#include "ofMain.h"

struct DrawApp : ofBaseApp {
  std::function<void()> onDraw;
  void draw() override {
    if (onDraw) onDraw();
  }
};
