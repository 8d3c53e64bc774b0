// Pixels in memory and picture loading into them.
#include "ofPixels.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Says only that the compiler can build the shuffled version; whether the processor can run it is
// checked in ofWindowRowToRgb.
#define OF_PIXELS_SSSE3 1
#endif

#include "ofImageIO.h"

namespace {
// Alpha is dropped. This also finishes the pixels that the shuffled version leaves over.
void rowToRgbPlain(const unsigned char* bgra, unsigned char* rgb, int count) {
  for (int i = 0; i < count; i++, bgra += 4, rgb += 3) {
    rgb[0] = bgra[2];
    rgb[1] = bgra[1];
    rgb[2] = bgra[0];
  }
}

#ifdef OF_PIXELS_SSSE3
// Four pixels per byte shuffle: as fast as a plain copy of the rows, where
// the byte loop takes three times as long at full screen.
__attribute__((target("ssse3"))) void rowToRgbShuffled(const unsigned char* bgra,
                                                       unsigned char* rgb, int count) {
  // Each entry names the source byte for that output byte: 2, 1, 0 turns the first B, G, R, A into
  // R, G, B. Entries of -1 give zero.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  // Six pixels must remain, since 16 bytes fit in 6 * 3 = 18 but not in 5 * 3 = 15. With count 10,
  // the loop runs at i = 0 and 4 and leaves two pixels.
  int i = 0;
  // Each store writes 16 bytes of which 12 are the four pixels: stop while
  // the 4 spare ones still fall inside the row.
  for (; i + 6 <= count; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * i), _mm_shuffle_epi8(v, order));
  }
  rowToRgbPlain(bgra + 4 * i, rgb + 3 * i, count - i);
}
#endif
}  // namespace

void ofWindowRowToRgb(const unsigned char* bgra, unsigned char* rgb, int count) {
#ifdef OF_PIXELS_SSSE3
  // The processor is asked once, on the first call, not for each row.
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) return rowToRgbShuffled(bgra, rgb, count);
#endif
  rowToRgbPlain(bgra, rgb, count);
}

// Negative sizes become 0, and the bytes start at zero even when the size is unchanged. A size of
// 0 leaves the picture unallocated.
void ofPixels::allocate(int width, int height, int channels) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  channels_ = channels;
  order_ = ofPixelOrder::Packed;
  data_.assign(static_cast<size_t>(width_) * height_ * channels_, 0);
}

void ofPixels::allocateWindowOrder(int width, int height) {
  allocate(width, height, 4);
  // Must follow allocate, which resets the order to Packed.
  order_ = ofPixelOrder::WindowOrder;
}

void ofWindowToRgb(const unsigned char* bgra, int width, int height, unsigned char* rgb,
                   size_t rgbStride) {
  size_t sourceRow = 4 * static_cast<size_t>(width);
  // Starts at the last row in memory, which is the top of the picture, and walks back: with height
  // 3, rows 2, 1, 0 become 0, 1, 2.
  const unsigned char* source = bgra + sourceRow * (height - 1);
  for (int row = 0; row < height; row++) {
    ofWindowRowToRgb(source, rgb, width);
    source -= sourceRow;
    rgb += rgbStride;
  }
}

ofPixels ofPixels::packed() const {
  // Returned by value, so even a picture already Packed is copied in full.
  if (order_ == ofPixelOrder::Packed) return *this;
  ofPixels rgb;
  rgb.allocate(width_, height_, 3);
  ofWindowToRgb(data_.data(), width_, height_, rgb.data_.data(), 3 * static_cast<size_t>(width_));
  return rgb;
}

void ofPixels::setFromPixels(const unsigned char* pixels, int width, int height, int channels) {
  allocate(width, height, channels);
  // A null pointer leaves a zeroed picture of the asked size.
  if (pixels) std::copy_n(pixels, data_.size(), data_.begin());
}

void ofPixels::clear() {
  data_.clear();
  // Clearing alone keeps the vector's capacity; this asks for the memory to be given back.
  data_.shrink_to_fit();
  width_ = height_ = channels_ = 0;
  order_ = ofPixelOrder::Packed;
}

// Two channels (grey with alpha) have no type of their own and give OF_IMAGE_UNDEFINED, as an
// empty picture does.
ofImageType ofPixels::getImageType() const {
  switch (channels_) {
    case 1: return OF_IMAGE_GRAYSCALE;
    case 3: return OF_IMAGE_COLOR;
    case 4: return OF_IMAGE_COLOR_ALPHA;
    default: return OF_IMAGE_UNDEFINED;
  }
}

ofColor ofPixels::getColor(int x, int y) const {
  // Outside the picture the answer is transparent black, not an error.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || data_.empty()) return ofColor(0, 0, 0, 0);
  if (order_ == ofPixelOrder::WindowOrder) {
    // Rows are counted from the top by callers but stored from the bottom: with height 3, y = 0 is
    // row 2 in memory.
    const unsigned char* p = &data_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
    return ofColor(p[2], p[1], p[0], p[3]);
  }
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
  if (order_ == ofPixelOrder::WindowOrder) {
    unsigned char* p = &data_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    p[3] = c.a;
    return;
  }
  unsigned char* p = &data_[(static_cast<size_t>(y) * width_ + x) * channels_];
  const unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
  if (channels_ == 1) {
    // Grey takes the red value alone, with no weighting of green and blue.
    p[0] = c.r;
  } else {
    std::copy_n(rgba, std::min(channels_, 4), p);
  }
}

bool ofLoadImage(ofPixels& pixels, const std::string& fileName) {
  // The reason for a failure is not requested, so the caller learns only that it failed.
  return ofInternal::readImageFile(ofToDataPath(fileName), pixels, fileName);
}
