// Strings, random numbers, time and the data folder.
#include "ofUtils.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "ofAppRunner.h"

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

float ofRandom(float max) {
  return static_cast<float>(max * (std::rand() / (RAND_MAX + 1.0)));
}

float ofRandom(float min, float max) {
  return min + ofRandom(max - min);
}

float ofRandomWidth() { return ofRandom(0.f, static_cast<float>(ofGetWidth())); }
float ofRandomHeight() { return ofRandom(0.f, static_cast<float>(ofGetHeight())); }

void ofSeedRandom(int seed) { std::srand(static_cast<unsigned>(seed)); }

void ofSeedRandom() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  ofSeedRandom(static_cast<int>(ticks ^ (ticks >> 32)));
}

namespace {
std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
std::string dataRoot;  // empty: not resolved yet

std::string executableFolder() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(n));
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
