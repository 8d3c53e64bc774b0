// Pixels in memory: 8-bit channels, packed rows, top row first.
#pragma once
#include <string>
#include <vector>

#include "ofColor.h"

enum ofImageType { OF_IMAGE_GRAYSCALE, OF_IMAGE_COLOR, OF_IMAGE_COLOR_ALPHA, OF_IMAGE_UNDEFINED };

class ofPixels {
 public:
  void allocate(int width, int height, int channels);
  void setFromPixels(const unsigned char* pixels, int width, int height, int channels);
  void clear();
  bool isAllocated() const { return !data_.empty(); }

  unsigned char* getPixels() { return data_.empty() ? nullptr : data_.data(); }
  const unsigned char* getPixels() const { return data_.empty() ? nullptr : data_.data(); }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  int getNumChannels() const { return channels_; }
  ofImageType getImageType() const;
  // Colour at (x, y); grey pictures give grey colours, RGB ones alpha 255.
  ofColor getColor(int x, int y) const;
  void setColor(int x, int y, const ofColor& color);

 private:
  std::vector<unsigned char> data_;
  int width_ = 0, height_ = 0, channels_ = 0;
};

// Loads a picture file (path relative to the data folder) into pixels;
// false, and empty pixels, when it cannot be read.
bool ofLoadImage(ofPixels& pixels, const std::string& fileName);
