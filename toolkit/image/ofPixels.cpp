// Pixels in memory and picture loading into them.
#include "ofPixels.h"

#include <algorithm>

#include "ofImageIO.h"

void ofPixels::allocate(int width, int height, int channels) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  channels_ = channels;
  data_.assign(static_cast<size_t>(width_) * height_ * channels_, 0);
}

void ofPixels::setFromPixels(const unsigned char* pixels, int width, int height, int channels) {
  allocate(width, height, channels);
  if (pixels) std::copy_n(pixels, data_.size(), data_.begin());
}

void ofPixels::clear() {
  data_.clear();
  data_.shrink_to_fit();
  width_ = height_ = channels_ = 0;
}

ofImageType ofPixels::getImageType() const {
  switch (channels_) {
    case 1: return OF_IMAGE_GRAYSCALE;
    case 3: return OF_IMAGE_COLOR;
    case 4: return OF_IMAGE_COLOR_ALPHA;
    default: return OF_IMAGE_UNDEFINED;
  }
}

ofColor ofPixels::getColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || data_.empty()) return ofColor(0, 0, 0, 0);
  const unsigned char* p = &data_[(static_cast<size_t>(y) * width_ + x) * channels_];
  switch (channels_) {
    case 1: return ofColor(p[0], p[0], p[0], 255);
    case 2: return ofColor(p[0], p[0], p[0], p[1]);
    case 3: return ofColor(p[0], p[1], p[2], 255);
    default: return ofColor(p[0], p[1], p[2], p[3]);
  }
}

void ofPixels::setColor(int x, int y, const ofColor& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || data_.empty()) return;
  unsigned char* p = &data_[(static_cast<size_t>(y) * width_ + x) * channels_];
  const unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
  if (channels_ == 1) {
    p[0] = c.r;
  } else {
    std::copy_n(rgba, std::min(channels_, 4), p);
  }
}

bool ofLoadImage(ofPixels& pixels, const std::string& fileName) {
  return ofInternal::readImageFile(ofToDataPath(fileName), pixels, fileName);
}
