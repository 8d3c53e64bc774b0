// A GL texture, on the rectangle target by default (texel coordinates).
// Releases itself; copies are not allowed, moves are.
// Module gl (textures, FBOs, shaders, VBOs): uses graphics, types, utils;
// OpenGL and GLEW (in its headers). Used by image, text, video, app.
#pragma once
#include <GL/glew.h>

struct ofTextureData {
  GLuint textureID = 0;
  GLenum textureTarget = GL_TEXTURE_RECTANGLE_ARB;
  GLint glInternalFormat = GL_RGBA8;
  int width = 0, height = 0;
  bool allocated = false;
};

// Textures made after this call use GL_TEXTURE_2D with normalised
// coordinates instead of the rectangle target.
void ofEnableArbTex();
void ofDisableArbTex();
bool ofGetUsingArbTex();

class ofTexture {
 public:
  ofTexture() = default;
  ~ofTexture();
  ofTexture(const ofTexture&) = delete;
  ofTexture& operator=(const ofTexture&) = delete;
  ofTexture(ofTexture&& other) noexcept;
  ofTexture& operator=(ofTexture&& other) noexcept;

  void allocate(int width, int height, GLint internalFormat);
  // Uploads packed rows (top row first) in glFormat (GL_RGB, GL_RGBA,
  // GL_LUMINANCE, ...); (re)allocates when the size or format differs.
  void loadData(const unsigned char* pixels, int width, int height, GLenum glFormat);
  void clear();
  bool isAllocated() const { return data_.allocated; }

  // Draws the whole texture, its top-left texel at (x, y), modulated by the
  // current colour.
  void draw(float x, float y) const;
  void draw(float x, float y, float w, float h) const;
  // Draws the texel rectangle (sx, sy, sw, sh) into (x, y, w, h).
  void drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw,
                      float sh) const;

  void bind() const;
  void unbind() const;
  float getWidth() const { return static_cast<float>(data_.width); }
  float getHeight() const { return static_cast<float>(data_.height); }
  const ofTextureData& getTextureData() const { return data_; }
  ofTextureData& getTextureData() { return data_; }

 private:
  ofTextureData data_;
};
