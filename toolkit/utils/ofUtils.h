// Strings, random numbers, time and the data folder.
// Module utils (also the log, files and folders; bottom of the toolkit):
// uses no other module. Used by every other module.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>

// Strings. Floats use the default stream format (six significant digits).
template <class T>
std::string ofToString(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}
int ofToInt(const std::string& text);
float ofToFloat(const std::string& text);
std::string ofToLower(const std::string& text);
std::string ofToUpper(const std::string& text);

// Random numbers from the C library's generator, seeded once at start.
float ofRandom(float max);              // uniform in [0, max)
float ofRandom(float min, float max);   // uniform in [min, max)
void ofSeedRandom();
void ofSeedRandom(int seed);

// Time since the toolkit started.
// Makes the calling thread a helper of the frame loop (a decoder, the
// recorder's converter and compressors): the frame loop wakes it for every
// frame, and it then runs on a core the frame loop leaves rather than taking
// the frame loop's own (which cost about a millisecond a frame).
void ofBecomeFrameLoopHelper();

uint64_t ofGetElapsedTimeMillis();
float ofGetElapsedTimef();
void ofResetElapsedTimeCounter();

// The data folder: data/ beside the executable, whatever the working folder.
// Relative paths resolve against it; absolute paths are kept as they are.
std::string ofToDataPath(const std::string& path, bool makeAbsolute = false);
void ofSetDataPathRoot(const std::string& root);
std::string ofGetDataPathRoot();
