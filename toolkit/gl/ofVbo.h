// A vertex buffer object holding 2-D positions, drawn as one primitive run.
// Releases its buffer itself.
#pragma once
#include <GL/glew.h>

#include "ofVectors.h"

class ofVbo {
 public:
  ofVbo() = default;
  ~ofVbo();
  ofVbo(const ofVbo&) = delete;
  ofVbo& operator=(const ofVbo&) = delete;
  ofVbo(ofVbo&& other) noexcept;
  ofVbo& operator=(ofVbo&& other) noexcept;

  // Copies count positions into the buffer (usage GL_STATIC_DRAW,
  // GL_DYNAMIC_DRAW, GL_STREAM_DRAW), replacing what it held.
  void setVertexData(const ofVec2f* vertices, int count, int usage);
  // Draws vertices first .. first + count - 1 as the given primitive
  // (GL_POINTS, GL_LINES, ...) in the current colour. A range beyond what
  // was uploaded is cut to it, with a warning unless the upload failed for
  // want of memory (said once by setVertexData).
  void draw(int primitive, int first, int count) const;
  void clear();

  bool getIsAllocated() const { return buffer_ != 0; }
  int getNumVertices() const { return count_; }

 private:
  GLuint buffer_ = 0;
  int count_ = 0;
  bool uploadFailed_ = false;
};
