// One run of a session program in the test runner: the console answers on
// standard input, the console output captured, the program in a runner
// window of the given size with its data folder pointed at `dataFolder`.
#pragma once
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "ofAppTestRunner.h"
#include "ofUtils.h"
#include "pixel_helpers.h"

template <class App>
struct ConsoleSession {
  std::istringstream answers;
  std::ostringstream console;
  std::streambuf* savedIn;
  std::streambuf* savedOut;
  std::unique_ptr<ofAppTestRunner> runner;

  ConsoleSession(const std::string& typed, const std::string& dataFolder, int width = 1024,
                 int height = 768)
      : answers(typed) {
    ofSetDataPathRoot(dataFolder);
    savedIn = std::cin.rdbuf(answers.rdbuf());
    savedOut = std::cout.rdbuf(console.rdbuf());
    runner = std::make_unique<ofAppTestRunner>(new App(), width, height);
    runner->start();
  }
  ~ConsoleSession() {
    runner.reset();
    std::cin.rdbuf(savedIn);
    std::cout.rdbuf(savedOut);
    ofSetDataPathRoot("");
  }
  App& app() { return runner->template app<App>(); }
  RgbImage window() {
    RgbImage image;
    image.width = runner->width();
    image.height = runner->height();
    image.data = runner->pixels();
    return image;
  }
};
