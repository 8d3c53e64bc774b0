// GL textures; rectangle target by default so shaders address texels.
#include "ofTexture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ofGLContext.h"
#include "ofGraphicsInternal.h"
#include "ofLog.h"

namespace {
// Read when storage is allocated or a size limit is asked for. A texture keeps the target recorded
// in its own data_, so changing this flag leaves it alone until it is allocated again.
bool useArbTex = true;

// Gives sized formats, which loadData compares with the recorded one. A texture allocated with
// plain GL_RGB is therefore allocated anew by its first GL_RGB upload, because GL_RGB8 differs
// from GL_RGB.
GLint internalFormatFor(GLenum glFormat) {
  switch (glFormat) {
    case GL_RGB: return GL_RGB8;
    case GL_RGBA: return GL_RGBA8;
    case GL_LUMINANCE: return GL_LUMINANCE8;
    case GL_LUMINANCE_ALPHA: return GL_LUMINANCE8_ALPHA8;
    default: return GL_RGBA8;
  }
}

// Accepts sized and unsized names, since allocate takes either from its caller. The result
// accompanies a null pixel pointer, so it describes no real data, but GL still checks that it is a
// legal format.
GLenum pixelFormatFor(GLint internalFormat) {
  switch (internalFormat) {
    case GL_RGB: case GL_RGB8: return GL_RGB;
    case GL_LUMINANCE: case GL_LUMINANCE8: return GL_LUMINANCE;
    case GL_LUMINANCE_ALPHA: case GL_LUMINANCE8_ALPHA8: return GL_LUMINANCE_ALPHA;
    default: return GL_RGBA;
  }
}
// With GL_UNSIGNED_BYTE data this is also the bytes per pixel, from which shrink computes its row
// stride. Formats not listed count as four.
int channelsOf(GLenum glFormat) {
  switch (glFormat) {
    case GL_LUMINANCE: case GL_ALPHA: case GL_RED: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: case GL_BGR: return 3;
    default: return 4;
  }
}

// Needs a current context. The limit starts at 0, which loadData takes as unknown and then skips
// the scaling.
GLint sizeLimitOf(GLenum target) {
  GLint limit = 0;
  glGetIntegerv(target == GL_TEXTURE_RECTANGLE_ARB ? GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB
                                                   : GL_MAX_TEXTURE_SIZE,
                &limit);
  return limit;
}

// Source samples of each of m output samples when n samples are averaged
// down to m (m <= n): each output covers n / m of the source.
struct Span {
  // weights[k] belongs to source sample first + k; the weights of one span add up to 1, apart from
  // rounding.
  int first;
  std::vector<float> weights;
};
// Samples cut by a span's edge count in proportion to the part inside. For n = 5 and m = 2 the
// scale is 2.5: output 0 takes samples 0, 1, 2 with weights 0.4, 0.4, 0.2, and output 1 takes
// samples 2, 3, 4 with 0.2, 0.4, 0.4.
std::vector<Span> areaSpans(int n, int m) {
  std::vector<Span> spans(m);
  double scale = static_cast<double>(n) / m;
  for (int i = 0; i < m; i++) {
    // The cap at n stops a rounding error in the last product from adding a sample past the end of
    // the source.
    double from = i * scale, to = std::min<double>(n, (i + 1) * scale);
    Span& span = spans[i];
    span.first = static_cast<int>(from);
    for (int j = span.first; j < to; j++)
      span.weights.push_back(static_cast<float>((std::min<double>(to, j + 1) - std::max<double>(from, j)) / scale));
  }
  return spans;
}

// Packed rows of w x h averaged down to w2 x h2, row by row, so that the
// working memory is one source row.
std::vector<unsigned char> shrink(const unsigned char* pixels, int w, int h, int channels, int w2,
                                  int h2) {
  // The axes are independent. One that already fits has n equal to m, so its spans hold a single
  // sample of weight 1 and pass through unchanged.
  std::vector<Span> columns = areaSpans(w, w2), rows = areaSpans(h, h2);
  std::vector<unsigned char> out(static_cast<size_t>(w2) * h2 * channels);
  std::vector<float> row(static_cast<size_t>(w) * channels);
  for (int y = 0; y < h2; y++) {
    // The row buffer is reused for the next output row, so the previous sums must go first.
    std::fill(row.begin(), row.end(), 0.f);
    for (size_t k = 0; k < rows[y].weights.size(); k++) {
      const unsigned char* src = pixels + static_cast<size_t>(rows[y].first + k) * w * channels;
      float weight = rows[y].weights[k];
      // Vertical pass: the source rows under this output row are summed by weight at full width.
      // The loop over x below then averages that one row horizontally.
      for (size_t i = 0; i < row.size(); i++) row[i] += weight * src[i];
    }
    unsigned char* dst = &out[static_cast<size_t>(y) * w2 * channels];
    for (int x = 0; x < w2; x++)
      for (int c = 0; c < channels; c++) {
        float sum = 0;
        for (size_t k = 0; k < columns[x].weights.size(); k++)
          sum += columns[x].weights[k] * row[(columns[x].first + k) * channels + c];
        // Weights are rounded floats, so a sum can land slightly outside the byte range; the clamp
        // keeps it from wrapping when narrowed.
        dst[x * channels + c] = static_cast<unsigned char>(std::clamp(std::lround(sum), 0L, 255L));
      }
  }
  return out;
}
}  // namespace

namespace ofInternal {
int textureSizeLimit() {
  // GL cannot be queried without a context, so 0 here means that the limit is not known yet.
  if (!glContextCurrent()) return 0;
  return sizeLimitOf(useArbTex ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D);
}
}  // namespace ofInternal

void ofEnableArbTex() { useArbTex = true; }
void ofDisableArbTex() { useArbTex = false; }
bool ofGetUsingArbTex() { return useArbTex; }

ofTexture::~ofTexture() { clear(); }

ofTexture::ofTexture(ofTexture&& other) noexcept : data_(other.data_) {
  // The GL name now belongs to this object; resetting the source keeps its destructor from
  // deleting the same texture.
  other.data_ = ofTextureData();
}

ofTexture& ofTexture::operator=(ofTexture&& other) noexcept {
  // Without this test a self-move would delete the texture in clear and then copy the emptied
  // record.
  if (this != &other) {
    clear();
    data_ = other.data_;
    other.data_ = ofTextureData();
  }
  return *this;
}

void ofTexture::clear() {
  // With no current context the name is just forgotten, not deleted. The record is reset either
  // way, so a second clear does nothing.
  if (data_.textureID != 0 && ofInternal::glContextCurrent())
    glDeleteTextures(1, &data_.textureID);
  data_ = ofTextureData();
}

void ofTexture::allocate(int width, int height, GLint internalFormat) {
  // Must come first: it frees the old texture and resets the whole record, which the lines below
  // fill in again.
  clear();
  data_.textureTarget = useArbTex ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D;
  data_.glInternalFormat = internalFormat;
  data_.width = width;
  data_.height = height;
  glGenTextures(1, &data_.textureID);
  glBindTexture(data_.textureTarget, data_.textureID);
  // There is just level 0, and the default minifying filter of GL_TEXTURE_2D expects mipmaps,
  // which would leave the texture incomplete.
  glTexParameteri(data_.textureTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(data_.textureTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Rectangle textures do not allow repeating wrap modes; clamping to the edge is valid for both
  // targets.
  glTexParameteri(data_.textureTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(data_.textureTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A null pointer reserves storage with undefined contents, to be filled by loadData.
  glTexImage2D(data_.textureTarget, 0, internalFormat, width, height, 0,
               pixelFormatFor(internalFormat), GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(data_.textureTarget, 0);
  data_.allocated = true;
}

void ofTexture::loadData(const unsigned char* pixels, int width, int height, GLenum glFormat) {
  // Beyond the card's limit the texture cannot be made at all (and would
  // draw as a blank rectangle): it gets a copy scaled down to fit, which is
  // drawn over the same place.
  GLint limit = sizeLimitOf(data_.allocated ? data_.textureTarget
                            : useArbTex     ? GL_TEXTURE_RECTANGLE_ARB
                                            : GL_TEXTURE_2D);
  // Declared outside the block because pixels may point into it until the upload below has read
  // it.
  std::vector<unsigned char> fitted;
  if (limit > 0 && pixels && (width > limit || height > limit)) {
    // Each side is capped separately: with a limit of 4096, 8000 x 3000 becomes 4096 x 3000.
    int fitWidth = std::min(width, static_cast<int>(limit));
    int fitHeight = std::min(height, static_cast<int>(limit));
    ofLog(OF_LOG_WARNING,
          "ofTexture: %d x %d pixels exceed the graphics card's texture limit of %d; drawn from a "
          "copy scaled down to %d x %d",
          width, height, static_cast<int>(limit), fitWidth, fitHeight);
    fitted = shrink(pixels, width, height, channelsOf(glFormat), fitWidth, fitHeight);
    pixels = fitted.data();
    width = fitWidth;
    height = fitHeight;
  }
  GLint internalFormat = internalFormatFor(glFormat);
  // Repeated uploads of the same size and format reuse the storage and keep the texture name;
  // anything else gets a new texture.
  if (!data_.allocated || data_.width != width || data_.height != height ||
      data_.glInternalFormat != internalFormat)
    allocate(width, height, internalFormat);
  glBindTexture(data_.textureTarget, data_.textureID);
  // Rows are packed, while GL's default alignment of 4 would expect padding: a row of 5 RGB pixels
  // has 15 bytes but would be stepped over as 16, skewing the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Zero means rows are exactly width pixels long, overriding a value set by earlier code.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(data_.textureTarget, 0, 0, 0, width, height, glFormat, GL_UNSIGNED_BYTE,
                  pixels);
  glBindTexture(data_.textureTarget, 0);
}

void ofTexture::bind() const {
  // The fixed-function pipeline samples a target only while it is enabled; unbind switches it off
  // again so that later shapes are drawn untextured.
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
  // Rectangle textures take texel coordinates as they are, but GL_TEXTURE_2D wants fractions. With
  // a width of 200, sx = 50 and sw = 100 give s0 = 0.25 and s1 = 0.75.
  if (data_.textureTarget == GL_TEXTURE_2D) {
    s0 /= data_.width;
    s1 /= data_.width;
    t0 /= data_.height;
    t1 /= data_.height;
  }
  ofInternal::applyCurrentColor();
  // Texels are multiplied by the current colour, so opaque white shows the image unaltered.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  bind();
  glBegin(GL_QUADS);
  // t0 goes with y, so the first uploaded row ends up at the top under the toolkit's top-left
  // projection.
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
