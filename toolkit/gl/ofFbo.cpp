// Off-screen colour buffers over framebuffer objects.
#include "ofFbo.h"

#include <algorithm>
#include <utility>

#include "ofGLContext.h"
#include "ofLog.h"

namespace {

// Renderbuffers want a sized format; textures take either.
GLenum sizedFormat(int internalFormat) {
  switch (internalFormat) {
    case GL_RGBA: return GL_RGBA8;
    case GL_RGB: return GL_RGB8;
    // A single red channel stands in for luminance in the multisampled buffer.
    case GL_LUMINANCE: return GL_R8;
    // Formats that are already sized, such as GL_RGBA8, pass through unchanged.
    default: return static_cast<GLenum>(internalFormat);
  }
}

const char* statusName(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "missing attachment";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "unsupported format";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "incomplete multisample";
    // Also covers 0, which glCheckFramebufferStatus returns when the check itself fails.
    default: return "incomplete";
  }
}

}  // namespace

ofFbo::~ofFbo() { release(); }

// The members start at their zero defaults, so the release() inside the assignment finds nothing
// to delete.
ofFbo::ofFbo(ofFbo&& other) noexcept { *this = std::move(other); }

// Takes over the GL names and zeroes them in the source, whose destructor then deletes nothing. A
// buffer moved between begin() and end() stays open in its new object, together with the saved
// state, so end() must be called on that one.
ofFbo& ofFbo::operator=(ofFbo&& other) noexcept {
  if (this != &other) {
    release();
    texture_ = std::move(other.texture_);
    fbo_ = std::exchange(other.fbo_, 0);
    msaaFbo_ = std::exchange(other.msaaFbo_, 0);
    msaaColor_ = std::exchange(other.msaaColor_, 0);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    inside_ = std::exchange(other.inside_, false);
    screenSetUp_ = other.screenSetUp_;
    previousFbo_ = other.previousFbo_;
    std::copy(other.previousViewport_, other.previousViewport_ + 4, previousViewport_);
  }
  return *this;
}

void ofFbo::release() {
  // Closes an open begin() while the names still exist, so the surrounding framebuffer, viewport
  // and matrices come back before the deletion.
  if (inside_) end();
  if (ofInternal::glContextCurrent()) {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
  }
  // The names are forgotten even without a context, which makes a second release() harmless and
  // isAllocated() false.
  fbo_ = msaaFbo_ = msaaColor_ = 0;
  width_ = height_ = 0;
  texture_.clear();
}

void ofFbo::allocate(int width, int height, int internalFormat, int numSamples) {
  // Comes before the binding is read: if this buffer was open, its end() restores the outer
  // framebuffer, and that is what gets saved as previous.
  release();
  if (width <= 0 || height <= 0) {
    ofLog(OF_LOG_ERROR, "ofFbo: cannot allocate a %d x %d buffer", width, height);
    return;
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

  texture_.allocate(width, height, internalFormat);
  const ofTextureData& data = texture_.getTextureData();
  glBindTexture(data.textureTarget, data.textureID);
  // GL's default minifying filter for 2D textures needs mipmaps, while only level 0 is attached
  // and drawn into here.
  glTexParameteri(data.textureTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(data.textureTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(data.textureTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(data.textureTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(data.textureTarget, 0);

  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, data.textureTarget,
                         data.textureID, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);

  // Multisampling adds a second framebuffer with its own renderbuffer; the texture's framebuffer
  // stays as the target that end() resolves into. With 8 samples asked and 4 available, 4 are used
  // and a warning is logged. If none are available, msaaFbo_ stays 0 and drawing goes straight
  // into the texture.
  if (status == GL_FRAMEBUFFER_COMPLETE && numSamples > 0) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    int samples = std::min(numSamples, static_cast<int>(maxSamples));
    if (samples < numSamples)
      ofLog(OF_LOG_WARNING, "ofFbo: %d samples asked, %d available", numSamples, samples);
    if (samples > 0) {
      glGenRenderbuffers(1, &msaaColor_);
      glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, sizedFormat(internalFormat),
                                       width, height);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glGenFramebuffers(1, &msaaFbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                msaaColor_);
      status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
  }
  // Status is from the last framebuffer checked, so a failure of either one gives up the whole
  // buffer. The earlier binding is restored before release() deletes the names.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    ofLog(OF_LOG_ERROR, "ofFbo: %d x %d buffer not usable (%s)", width, height,
          statusName(status));
    release();
    return;
  }
  // Set only on success, so a failed allocation leaves the size at 0 x 0.
  width_ = width;
  height_ = height;

  // A new buffer starts transparent black rather than with whatever the
  // driver left in the memory.
  glClearColor(0, 0, 0, 0);
  // Clears whichever framebuffer was bound last: the multisampled one if it exists, otherwise the
  // texture's. The former case needs the second clear below for the texture.
  glClear(GL_COLOR_BUFFER_BIT);
  if (msaaFbo_) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void ofFbo::begin(bool setupScreen) {
  if (!fbo_) {
    ofLog(OF_LOG_WARNING, "ofFbo: begin on a buffer that is not allocated");
    return;
  }
  // A repeated begin() on the same buffer changes nothing, and the first end() closes it.
  // Different buffers can nest because each saves the framebuffer it found.
  if (inside_) return;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo_);
  glGetIntegerv(GL_VIEWPORT, previousViewport_);
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_ ? msaaFbo_ : fbo_);
  inside_ = true;
  // Remembered so that end() pops matrices only if they were pushed here.
  screenSetUp_ = setupScreen;
  if (!setupScreen) return;
  glViewport(0, 0, width_, height_);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // y grows with the texture's rows: what is drawn at (x, y) is texel
  // (x, y), which the texture draws at (x, y) from its top-left corner.
  glOrtho(0, width_, 0, height_, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void ofFbo::end() {
  if (!inside_) return;
  inside_ = false;
  if (msaaFbo_) {
    // Resolves the samples into the texture; until this runs, the texture lacks what was drawn
    // since begin(). Both rectangles have the same size, as GL requires for a multisample resolve.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  // Binding GL_FRAMEBUFFER sets the read and draw targets together, undoing the split made for the
  // resolve.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo_));
  if (!screenSetUp_) return;
  glViewport(previousViewport_[0], previousViewport_[1], previousViewport_[2],
             previousViewport_[3]);
  // Pops what begin() pushed, so the caller's own pushes in between must be balanced. The
  // modelview matrix is left as the current mode.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void ofFbo::draw(float x, float y) { draw(x, y, getWidth(), getHeight()); }

void ofFbo::draw(float x, float y, float w, float h) {
  if (!fbo_) return;
  texture_.draw(x, y, w, h);
}

// Reads the resolved framebuffer, so multisampled drawing shows up here only after end(). Only the
// read binding is changed and put back; the draw binding chooses the destination.
void ofFbo::copyToDrawBuffer() {
  if (!fbo_) return;
  GLint readBuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBuffer));
}
