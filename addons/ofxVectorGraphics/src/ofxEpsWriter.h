// The EPS file that the vector-graphics addon records into: plain PostScript
// text, with the bounding box the caller asks for (not the ink's), and a
// coordinate set-up under which window coordinates are written as they are.
#pragma once
#include <cstdio>
#include <string>

class ofxEpsWriter {
 public:
  ofxEpsWriter() = default;
  ~ofxEpsWriter() { close(); }
  ofxEpsWriter(const ofxEpsWriter&) = delete;
  ofxEpsWriter& operator=(const ofxEpsWriter&) = delete;

  // Creates the file (replacing one that exists) and writes the header with
  // the bounding box (x, y) to (x + w, y + h). Window point (wx, wy), origin
  // top left and y downwards, lands at (wx, 2y + h - wy) on the page, so the
  // window rectangle (x, y, w, h) fills the box. false when the file cannot
  // be created.
  bool open(const std::string& path, int x, int y, int w, int h);
  // Writes the trailer and closes the file; nothing when none is open.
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

  std::FILE* file_ = nullptr;
  float color_[3] = {-1, -1, -1};
};
