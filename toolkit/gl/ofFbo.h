// An off-screen colour buffer (framebuffer object) whose contents are a
// texture that can be drawn or read by a shader. Releases itself.
#pragma once
#include <GL/glew.h>

#include "ofTexture.h"

class ofFbo {
 public:
  ofFbo() = default;
  ~ofFbo();
  ofFbo(const ofFbo&) = delete;
  ofFbo& operator=(const ofFbo&) = delete;
  ofFbo(ofFbo&& other) noexcept;
  ofFbo& operator=(ofFbo&& other) noexcept;

  // A width x height colour buffer of the given internal format (GL_RGBA,
  // GL_RGBA8, GL_RGB, ...) on the default texture target. With samples > 0
  // drawing is multisampled and resolved into the texture at end().
  void allocate(int width, int height, int internalFormat = GL_RGBA, int numSamples = 0);
  bool isAllocated() const { return fbo_ != 0; }

  // Drawing goes into the buffer until end(). With setupScreen (the
  // default) the viewport and the pixel projection are set for the buffer's
  // size, so that what is drawn at (x, y) shows at (x, y) of the window when
  // the buffer is drawn at (0, 0); texel (x, y) of the texture is that same
  // spot. Begin/end pairs nest.
  void begin(bool setupScreen = true);
  void end();

  // Draws the buffer's texture, its top-left corner at (x, y).
  void draw(float x, float y);
  void draw(float x, float y, float w, float h);
  // Copies the buffer pixel for pixel into the framebuffer being drawn
  // into, its bottom-left corner at that framebuffer's: no blending, no
  // filtering, whatever the drawing state.
  void copyToDrawBuffer();

  ofTexture& getTextureReference() { return texture_; }
  const ofTexture& getTextureReference() const { return texture_; }
  float getWidth() const { return static_cast<float>(width_); }
  float getHeight() const { return static_cast<float>(height_); }
  GLuint getFbo() const { return fbo_; }

 private:
  void release();
  ofTexture texture_;
  GLuint fbo_ = 0;           // the framebuffer the texture is attached to
  GLuint msaaFbo_ = 0;       // multisampled framebuffer drawn into, if any
  GLuint msaaColor_ = 0;     // its colour renderbuffer
  int width_ = 0, height_ = 0;
  // What begin() replaced, for end() to put back.
  GLint previousFbo_ = 0;
  GLint previousViewport_[4] = {0, 0, 0, 0};
  bool screenSetUp_ = false;
  bool inside_ = false;
};
