// Pictures: loading, saving, window grabs and drawing.
#include "ofImage.h"

#include <GL/glew.h>

#include <algorithm>

#include "ofGraphicsInternal.h"
#include "ofImageIO.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {
// Only JPEG files use this number: writeImageFile ignores it for other formats, and 100 is the one
// level at which it keeps colour at full resolution.
int jpegQualityFor(ofImageQualityType quality) {
  switch (quality) {
    case OF_IMAGE_QUALITY_BEST: return 100;
    case OF_IMAGE_QUALITY_HIGH: return 75;
    case OF_IMAGE_QUALITY_MEDIUM: return 50;
    case OF_IMAGE_QUALITY_LOW: return 25;
    case OF_IMAGE_QUALITY_WORST: return 10;
  }
  // Reached only by a value outside the enum, which is then saved at the best level.
  return 100;
}

GLenum glFormatFor(int channels) {
  switch (channels) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 4: return GL_RGBA;
    default: return GL_RGB;
  }
}
}  // namespace

// The texture is left out on purpose: textureDirty_ keeps its default of true, so the copy uploads
// from its own pixels when first drawn.
ofImage::ofImage(const ofImage& other)
    : width(other.width), height(other.height), type(other.type), pixels_(other.pixels_),
      useTexture_(other.useTexture_) {}

ofImage& ofImage::operator=(const ofImage& other) {
  if (this != &other) {
    width = other.width;
    height = other.height;
    type = other.type;
    pixels_ = other.pixels_;
    // The old texture still shows the previous picture, so it is dropped and the flag set; the
    // next draw uploads the new pixels.
    texture_.clear();
    textureDirty_ = true;
    useTexture_ = other.useTexture_;
  }
  return *this;
}

bool ofImage::loadImage(const std::string& fileName) {
  // Emptied before reading, so a failed load leaves size 0 and an undefined type, not the previous
  // picture.
  clear();
  std::string reason;
  bool ok = ofInternal::readImageFile(ofToDataPath(fileName), pixels_, fileName, &reason);
  if (!ok) {
    // readImageFile can fail without a reason when the file was decoded but the conversion to
    // 8-bit pixels failed.
    if (reason.empty()) reason = "its pixels cannot be converted";
    ofLog(OF_LOG_ERROR, "ofImage: couldn't load image from \"%s\": %s", fileName.c_str(), reason.c_str());
    return false;
  }
  // The public width, height and type only mirror pixels_, so each method that replaces the pixels
  // must set them again.
  width = pixels_.getWidth();
  height = pixels_.getHeight();
  type = pixels_.getImageType();
  textureDirty_ = true;
  return true;
}

bool ofImage::saveImage(const std::string& fileName, ofImageQualityType quality) const {
  if (!pixels_.isAllocated()) {
    ofLog(OF_LOG_ERROR, "ofImage: couldn't save \"%s\": image is empty", fileName.c_str());
    return false;
  }
  std::string path = ofToDataPath(fileName);
  int jpegQuality = jpegQualityFor(quality);
  // writeImageFile takes the bytes as top-down RGB without looking at the order, so a WindowOrder
  // grab is converted into a temporary first.
  bool ok = pixels_.getOrder() == ofPixelOrder::Packed
                ? ofInternal::writeImageFile(path, pixels_, jpegQuality)
                : ofInternal::writeImageFile(path, pixels_.packed(), jpegQuality);
  if (!ok) ofLog(OF_LOG_ERROR, "ofImage: couldn't save image to \"%s\"", fileName.c_str());
  return ok;
}

namespace {
// The window rectangle (x, y, w, h), origin top left, into `out` in
// WindowOrder. GL_BGRA is what the renderer hands over fastest: under
// llvmpipe it reads 1920 x 1200 in less than half the time of GL_RGB or
// GL_RGBA (which it names as its preferred read format all the same).
void readWindow(ofPixels& out, int x, int y, int w, int h) {
  // Repeated grabs of one size reuse the buffer, which therefore still holds the previous grab.
  if (out.getWidth() != w || out.getHeight() != h || out.getOrder() != ofPixelOrder::WindowOrder)
    out.allocateWindowOrder(w, h);
  unsigned char* data = out.getPixels();
  // Only the part inside the window is read (GL must not read or write
  // past it); the rest of the picture stays black at the asked size.
  int windowW = ofInternal::windowWidth(), windowH = ofInternal::windowHeight();
  // Clips the rectangle to the window. With x = -10 and w = 100, left is 0 and right is 90, so 90
  // columns are read.
  int left = std::max(x, 0), top = std::max(y, 0);
  int right = std::min(x + w, windowW), bottom = std::min(y + h, windowH);
  if (left > x || top > y || right < x + w || bottom < y + h)
    std::fill(data, data + static_cast<size_t>(w) * h * 4, 0);
  if (left < right && top < bottom) {
    // GL counts rows from the bottom, as WindowOrder does.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows keep the full width w in memory even when fewer columns are read; the skips then place
    // the clipped part where it belongs in the picture.
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    glPixelStorei(GL_PACK_SKIP_PIXELS, left - x);
    // Rows below the window come first in memory. With y = 1150, h = 100 and a window 1200 high,
    // 50 rows are skipped and the read starts at GL row 0 for 50 rows.
    glPixelStorei(GL_PACK_SKIP_ROWS, (y + h) - bottom);
    glReadBuffer(GL_BACK);
    glReadPixels(left, windowH - bottom, right - left, bottom - top, GL_BGRA, GL_UNSIGNED_BYTE,
                 data);
    // Pack settings belong to the GL context, so they go back to their defaults; otherwise later
    // reads would be shifted too.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  }
}
}  // namespace

void ofImage::grabScreen(int x, int y, int w, int h) {
  grabScreen(x, y, w, h, ofPixelOrder::Packed);
}

void ofImage::grabScreen(int x, int y, int w, int h, ofPixelOrder order) {
  // An empty rectangle leaves the previous picture and its texture as they were.
  if (w <= 0 || h <= 0) return;
  if (order == ofPixelOrder::WindowOrder) {
    readWindow(pixels_, x, y, w, h);
  } else {
    // Read in the fast order, then turned over and converted row by row.
    static ofPixels window;
    // This buffer is shared by all images and kept between calls, so that steady grabbing does not
    // allocate each time; two grabs must not overlap.
    readWindow(window, x, y, w, h);
    if (pixels_.getWidth() != w || pixels_.getHeight() != h || pixels_.getNumChannels() != 3 ||
        pixels_.getOrder() != ofPixelOrder::Packed)
      pixels_.allocate(w, h, 3);
    ofWindowToRgb(window.getPixels(), w, h, pixels_.getPixels(), 3 * static_cast<size_t>(w));
  }
  width = w;
  height = h;
  // Set for both orders, although a WindowOrder buffer holds four channels.
  type = OF_IMAGE_COLOR;
  textureDirty_ = true;
}

void ofImage::setFromPixels(const unsigned char* pixels, int w, int h, ofImageType imageType) {
  // Any type other than grey or colour with alpha is read as three channels; the caller's buffer
  // must hold w * h * channels bytes.
  int channels = imageType == OF_IMAGE_GRAYSCALE ? 1 : imageType == OF_IMAGE_COLOR_ALPHA ? 4 : 3;
  pixels_.setFromPixels(pixels, w, h, channels);
  width = w;
  height = h;
  type = pixels_.getImageType();
  textureDirty_ = true;
}

// Uploads only when the pixels were replaced since the last upload, so drawing an unchanged
// picture repeatedly costs one upload. Empty pixels leave the flag set.
void ofImage::syncTexture() {
  if (!textureDirty_ || !pixels_.isAllocated()) return;
  if (pixels_.getOrder() == ofPixelOrder::WindowOrder) {
    ofPixels rgb = pixels_.packed();
    texture_.loadData(rgb.getPixels(), rgb.getWidth(), rgb.getHeight(), GL_RGB);
  } else {
    texture_.loadData(pixels_.getPixels(), pixels_.getWidth(), pixels_.getHeight(),
                      glFormatFor(pixels_.getNumChannels()));
  }
  textureDirty_ = false;
}

ofTexture& ofImage::getTextureReference() {
  // With texture use off, the texture is returned as it stands, without an upload.
  if (useTexture_) syncTexture();
  return texture_;
}

void ofImage::draw(float x, float y) { draw(x, y, getWidth(), getHeight()); }

void ofImage::draw(float x, float y, float w, float h) {
  if (!pixels_.isAllocated() || !useTexture_) {
    ofLog(OF_LOG_WARNING, "ofTexture::draw(): texture not allocated");
    return;
  }
  syncTexture();
  texture_.draw(x, y, w, h);
}

void ofImage::clear() {
  pixels_.clear();
  texture_.clear();
  width = height = 0;
  type = OF_IMAGE_UNDEFINED;
  textureDirty_ = true;
}
