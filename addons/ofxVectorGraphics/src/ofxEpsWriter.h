// The EPS file that the vector-graphics addon records into: plain PostScript
// text, with the bounding box the caller asks for (not the ink's), and a
// coordinate set-up under which window coordinates are written as they are.
#pragma once
#include <cstdio>
#include <string>

#include "ofFileUtils.h"

class ofxEpsWriter {
 public:
  ofxEpsWriter() = default;
  ~ofxEpsWriter() { close(); }
  ofxEpsWriter(const ofxEpsWriter&) = delete;
  ofxEpsWriter& operator=(const ofxEpsWriter&) = delete;

  // Starts the file and writes the header with the bounding box (x, y) to
  // (x + w, y + h). Window point (wx, wy), origin top left and y downwards,
  // lands at (wx, 2y + h - wy) on the page, so the window rectangle
  // (x, y, w, h) fills the box. The file is written under a temporary name
  // beside its own and takes its name (replacing one that exists) only when
  // it is closed whole. false when it cannot be created.
  bool open(const std::string& path, int x, int y, int w, int h);
  // Writes the trailer and gives the file its name; a file that could not
  // be written whole is removed. Nothing when none is open.
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // Path building, in window coordinates. Colour components are 0..255
  // (clamped), written only when they change.
  void setColor(float r, float g, float b);
  void moveTo(float x, float y);
  void lineTo(float x, float y);
  void curveTo(float x1, float y1, float x2, float y2, float x3, float y3);
  void closePath();
  void fill();  // even-odd, like the toolkit's filled shapes

 private:
  void number(float value);
  void op(const char* name);

  ofWholeFile whole_;
  std::FILE* file_ = nullptr;  // whole_'s, while open
  std::string path_;
  float color_[3] = {-1, -1, -1};
};
