// GL textures; rectangle target by default so shaders address texels.
#include "ofTexture.h"

#include <utility>

#include "ofGLContext.h"
#include "ofGraphicsInternal.h"

namespace {
bool useArbTex = true;

GLint internalFormatFor(GLenum glFormat) {
  switch (glFormat) {
    case GL_RGB: return GL_RGB8;
    case GL_RGBA: return GL_RGBA8;
    case GL_LUMINANCE: return GL_LUMINANCE8;
    case GL_LUMINANCE_ALPHA: return GL_LUMINANCE8_ALPHA8;
    default: return GL_RGBA8;
  }
}

GLenum pixelFormatFor(GLint internalFormat) {
  switch (internalFormat) {
    case GL_RGB: case GL_RGB8: return GL_RGB;
    case GL_LUMINANCE: case GL_LUMINANCE8: return GL_LUMINANCE;
    case GL_LUMINANCE_ALPHA: case GL_LUMINANCE8_ALPHA8: return GL_LUMINANCE_ALPHA;
    default: return GL_RGBA;
  }
}
}  // namespace

void ofEnableArbTex() { useArbTex = true; }
void ofDisableArbTex() { useArbTex = false; }
bool ofGetUsingArbTex() { return useArbTex; }

ofTexture::~ofTexture() { clear(); }

ofTexture::ofTexture(ofTexture&& other) noexcept : data_(other.data_) {
  other.data_ = ofTextureData();
}

ofTexture& ofTexture::operator=(ofTexture&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = other.data_;
    other.data_ = ofTextureData();
  }
  return *this;
}

void ofTexture::clear() {
  if (data_.textureID != 0 && ofInternal::glContextCurrent())
    glDeleteTextures(1, &data_.textureID);
  data_ = ofTextureData();
}

void ofTexture::allocate(int width, int height, GLint internalFormat) {
  clear();
  data_.textureTarget = useArbTex ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D;
  data_.glInternalFormat = internalFormat;
  data_.width = width;
  data_.height = height;
  glGenTextures(1, &data_.textureID);
  glBindTexture(data_.textureTarget, data_.textureID);
  glTexParameteri(data_.textureTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(data_.textureTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(data_.textureTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(data_.textureTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(data_.textureTarget, 0, internalFormat, width, height, 0,
               pixelFormatFor(internalFormat), GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(data_.textureTarget, 0);
  data_.allocated = true;
}

void ofTexture::loadData(const unsigned char* pixels, int width, int height, GLenum glFormat) {
  GLint internalFormat = internalFormatFor(glFormat);
  if (!data_.allocated || data_.width != width || data_.height != height ||
      data_.glInternalFormat != internalFormat)
    allocate(width, height, internalFormat);
  glBindTexture(data_.textureTarget, data_.textureID);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(data_.textureTarget, 0, 0, 0, width, height, glFormat, GL_UNSIGNED_BYTE,
                  pixels);
  glBindTexture(data_.textureTarget, 0);
}

void ofTexture::bind() const {
  glEnable(data_.textureTarget);
  glBindTexture(data_.textureTarget, data_.textureID);
}

void ofTexture::unbind() const {
  glBindTexture(data_.textureTarget, 0);
  glDisable(data_.textureTarget);
}

void ofTexture::draw(float x, float y) const { draw(x, y, getWidth(), getHeight()); }

void ofTexture::draw(float x, float y, float w, float h) const {
  drawSubsection(x, y, w, h, 0, 0, getWidth(), getHeight());
}

void ofTexture::drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw,
                               float sh) const {
  if (!data_.allocated) return;
  float s0 = sx, t0 = sy, s1 = sx + sw, t1 = sy + sh;
  if (data_.textureTarget == GL_TEXTURE_2D) {
    s0 /= data_.width;
    s1 /= data_.width;
    t0 /= data_.height;
    t1 /= data_.height;
  }
  ofInternal::applyCurrentColor();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  bind();
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2f(x, y);
  glTexCoord2f(s1, t0);
  glVertex2f(x + w, y);
  glTexCoord2f(s1, t1);
  glVertex2f(x + w, y + h);
  glTexCoord2f(s0, t1);
  glVertex2f(x, y + h);
  glEnd();
  unbind();
}
