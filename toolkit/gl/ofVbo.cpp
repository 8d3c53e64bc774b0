// Vertex buffer objects of 2-D positions.
#include "ofVbo.h"

#include <algorithm>
#include <utility>

#include "ofGLContext.h"
#include "ofGraphicsInternal.h"
#include "ofLog.h"

ofVbo::~ofVbo() { clear(); }

ofVbo::ofVbo(ofVbo&& other) noexcept { *this = std::move(other); }

ofVbo& ofVbo::operator=(ofVbo&& other) noexcept {
  if (this != &other) {
    clear();
    buffer_ = std::exchange(other.buffer_, 0);
    count_ = std::exchange(other.count_, 0);
    uploadFailed_ = std::exchange(other.uploadFailed_, false);
  }
  return *this;
}

void ofVbo::clear() {
  if (buffer_ && ofInternal::glContextCurrent()) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  count_ = 0;
}

void ofVbo::setVertexData(const ofVec2f* vertices, int count, int usage) {
  if (count < 0 || (count > 0 && !vertices)) {
    ofLog(OF_LOG_WARNING, "ofVbo: no vertex data to set (%d vertices)", count);
    return;
  }
  if (!buffer_) glGenBuffers(1, &buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  // A fresh store every time: the driver need not wait for the previous
  // frame's draw to finish with the old one.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * sizeof(ofVec2f), vertices,
               static_cast<GLenum>(usage));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  bool failed = glGetError() == GL_OUT_OF_MEMORY;
  count_ = failed ? 0 : count;
  // Said when uploads start failing, not again at every frame after.
  if (failed && !uploadFailed_) ofLog(OF_LOG_ERROR, "ofVbo: out of memory for %d vertices", count);
  uploadFailed_ = failed;
}

void ofVbo::draw(int primitive, int first, int count) const {
  if (!buffer_ || count <= 0) return;
  int start = std::max(first, 0);
  int end = std::min(first + count, count_);
  // After a failed upload (already logged) only what is there is drawn.
  if ((start != first || end != first + count) && !uploadFailed_)
    ofLog(OF_LOG_WARNING, "ofVbo: draw of vertices %d..%d cut to the %d uploaded", first,
          first + count - 1, count_);
  if (end <= start) return;
  ofInternal::applyCurrentColor();
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(ofVec2f), nullptr);
  glDrawArrays(static_cast<GLenum>(primitive), start, end - start);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}
