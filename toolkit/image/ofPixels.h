// Pixels in memory: 8-bit channels, packed rows, top row first.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "ofColor.h"

enum ofImageType { OF_IMAGE_GRAYSCALE, OF_IMAGE_COLOR, OF_IMAGE_COLOR_ALPHA, OF_IMAGE_UNDEFINED };

// The order of a picture's bytes. Pictures are Packed: grey, RGB or RGBA
// per pixel, top row first. A window grab for a consumer that copies the
// rows anyway (the movie recorder) can stay in WindowOrder, as the renderer
// reads the window back fastest: B, G, R, A per pixel, bottom row first;
// the consumer turns and converts the rows as it copies them.
enum class ofPixelOrder { Packed, WindowOrder };

// One row of `count` WindowOrder pixels into `count` RGB pixels.
void ofWindowRowToRgb(const unsigned char* bgra, unsigned char* rgb, int count);
// A width x height WindowOrder picture, turned over, into RGB rows, top row
// first, `rgbStride` bytes apart.
void ofWindowToRgb(const unsigned char* bgra, int width, int height, unsigned char* rgb,
                   size_t rgbStride);

class ofPixels {
 public:
  void allocate(int width, int height, int channels);  // Packed
  // Four channels in WindowOrder.
  void allocateWindowOrder(int width, int height);
  void setFromPixels(const unsigned char* pixels, int width, int height, int channels);
  void clear();
  bool isAllocated() const { return !data_.empty(); }

  unsigned char* getPixels() { return data_.empty() ? nullptr : data_.data(); }
  const unsigned char* getPixels() const { return data_.empty() ? nullptr : data_.data(); }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  int getNumChannels() const { return channels_; }
  ofPixelOrder getOrder() const { return order_; }
  // The picture Packed: itself if it is, else a converted copy.
  ofPixels packed() const;
  ofImageType getImageType() const;
  // Colour at (x, y); grey pictures give grey colours, RGB ones alpha 255.
  ofColor getColor(int x, int y) const;
  void setColor(int x, int y, const ofColor& color);

 private:
  std::vector<unsigned char> data_;
  int width_ = 0, height_ = 0, channels_ = 0;
  ofPixelOrder order_ = ofPixelOrder::Packed;
};

// Loads a picture file (path relative to the data folder) into pixels;
// false, and empty pixels, when it cannot be read.
bool ofLoadImage(ofPixels& pixels, const std::string& fileName);
