// Strings, random numbers, time, the data folder and the frame loop's helper threads.
#include "ofUtils.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "ofUtilsInternal.h"

int ofToInt(const std::string& text) {
  int value = 0;
  std::istringstream in(text);
  in >> value;
  return value;
}

float ofToFloat(const std::string& text) {
  float value = 0;
  std::istringstream in(text);
  in >> value;
  return value;
}

std::string ofToLower(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string ofToUpper(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

namespace ofInternal {
std::string executablePath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

float scaleRandom(int draw, float max) {
  float value = static_cast<float>(max * (draw / (RAND_MAX + 1.0)));
  // Near the top of the generator's range the product rounds to max itself
  // in single precision; the range stays half-open.
  if ((max > 0 && value >= max) || (max < 0 && value <= max)) value = std::nextafter(max, 0.f);
  return value;
}
}  // namespace ofInternal

float ofRandom(float max) { return ofInternal::scaleRandom(std::rand(), max); }

float ofRandom(float min, float max) {
  float value = min + ofRandom(max - min);
  if ((max > min && value >= max) || (max < min && value <= max))
    value = std::nextafter(max, min);
  return value;
}

void ofSeedRandom(int seed) { std::srand(static_cast<unsigned>(seed)); }

void ofSeedRandom() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  ofSeedRandom(static_cast<int>(ticks ^ (ticks >> 32)));
}

namespace {
std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
std::string dataRoot;  // empty: not resolved yet

std::string executableFolder() {
  std::string path = ofInternal::executablePath();
  if (path.empty()) return "./";
  return path.substr(0, path.find_last_of('/') + 1);
}
}  // namespace

uint64_t ofGetElapsedTimeMillis() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - startTime)
                                   .count());
}

float ofGetElapsedTimef() {
  return std::chrono::duration<float>(std::chrono::steady_clock::now() - startTime).count();
}

void ofResetElapsedTimeCounter() { startTime = std::chrono::steady_clock::now(); }

void ofSetDataPathRoot(const std::string& root) {
  dataRoot = root;
  if (!dataRoot.empty() && dataRoot.back() != '/') dataRoot += '/';
}

std::string ofGetDataPathRoot() {
  if (dataRoot.empty()) dataRoot = executableFolder() + "data/";
  return dataRoot;
}

std::string ofToDataPath(const std::string& path, bool /*makeAbsolute*/) {
  // The root is already absolute, so both forms give the same path.
  if (!path.empty() && path[0] == '/') return path;
  return ofGetDataPathRoot() + path;
}

void ofBecomeFrameLoopHelper() {
  // A batch thread is never scheduled in ahead of the thread that woke it.
  sched_param none = {};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}
