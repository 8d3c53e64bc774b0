// A picture: pixels in memory (loaded with FreeImage, or grabbed from the
// window) and, for drawing, a texture uploaded on first draw.
// Module image: uses gl, graphics, types, utils; FreeImage. Used by app.
#pragma once
#include <string>

#include "ofPixels.h"
#include "ofTexture.h"

enum ofImageQualityType {
  OF_IMAGE_QUALITY_BEST,
  OF_IMAGE_QUALITY_HIGH,
  OF_IMAGE_QUALITY_MEDIUM,
  OF_IMAGE_QUALITY_LOW,
  OF_IMAGE_QUALITY_WORST
};

class ofImage {
 public:
  ofImage() = default;
  // Copies take the pixels; each copy uploads its own texture when drawn.
  ofImage(const ofImage& other);
  ofImage& operator=(const ofImage& other);
  ofImage(ofImage&&) = default;
  ofImage& operator=(ofImage&&) = default;

  // A path relative to the data folder. A file that cannot be read logs an
  // error and leaves the image empty.
  bool loadImage(const std::string& fileName);
  // JPEG (by extension; PNG and others too) at the given quality level.
  bool saveImage(const std::string& fileName,
                 ofImageQualityType quality = OF_IMAGE_QUALITY_BEST) const;
  // Copies the window rectangle (x, y, w, h), origin top left, into the
  // pixels as RGB. No texture work: a grab that is drawn uploads then.
  void grabScreen(int x, int y, int w, int h);
  // The same with the pixels left in the given order: WindowOrder saves the
  // conversion for a consumer that converts as it copies (the recorder).
  void grabScreen(int x, int y, int w, int h, ofPixelOrder order);
  void setFromPixels(const unsigned char* pixels, int w, int h, ofImageType type);

  unsigned char* getPixels() { return pixels_.getPixels(); }
  ofPixels& getPixelsRef() { return pixels_; }
  ofColor getColor(int x, int y) const { return pixels_.getColor(x, y); }

  // Draws at (x, y), at the picture's size or stretched to (w, h). An empty
  // image draws nothing and logs a warning.
  void draw(float x, float y);
  void draw(float x, float y, float w, float h);
  ofTexture& getTextureReference();
  void setUseTexture(bool use) { useTexture_ = use; }

  float getWidth() const { return static_cast<float>(pixels_.getWidth()); }
  float getHeight() const { return static_cast<float>(pixels_.getHeight()); }
  bool isAllocated() const { return pixels_.isAllocated(); }
  void clear();

  int width = 0, height = 0;
  ofImageType type = OF_IMAGE_UNDEFINED;

 private:
  void syncTexture();
  ofPixels pixels_;
  ofTexture texture_;
  bool textureDirty_ = true;
  bool useTexture_ = true;
};
