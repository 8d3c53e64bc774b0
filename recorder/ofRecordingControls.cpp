// The operator's recording keys, the grab step and the pointer marker.
#include "ofRecordingControls.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <vector>

#include "ofAppRunner.h"
#include "ofGraphics.h"

namespace {
// The movie's frames are 1/30 s, whatever the program's frame rate.
const float kFrameDuration = 1.0f / 30.0f;

AVPixelFormat formatOf(const ofPixels& pixels) {
  if (pixels.getOrder() == ofPixelOrder::WindowOrder) return AV_PIX_FMT_BGRA;
  switch (pixels.getNumChannels()) {
    case 1:
      return AV_PIX_FMT_GRAY8;
    case 4:
      return AV_PIX_FMT_RGBA;
    default:
      return AV_PIX_FMT_RGB24;
  }
}

// The scaler and its output, kept while the sizes stay the same: a window
// switched to full screen keeps one size for many frames.
struct FrameFitter {
  SwsContext* context = nullptr;
  std::vector<unsigned char> frame;
  ~FrameFitter() { sws_freeContext(context); }

  unsigned char* fit(const ofPixels& pixels, int width, int height) {
    AVPixelFormat format = formatOf(pixels);
    context = sws_getCachedContext(context, pixels.getWidth(), pixels.getHeight(), format, width,
                                   height, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
    if (!context) return nullptr;
    frame.resize(static_cast<size_t>(width) * height * 3);
    const uint8_t* src[4] = {pixels.getPixels(), nullptr, nullptr, nullptr};
    int srcStride[4] = {pixels.getWidth() * pixels.getNumChannels(), 0, 0, 0};
    if (pixels.getOrder() == ofPixelOrder::WindowOrder) {
      // Bottom row first: read from the last row up.
      src[0] += static_cast<size_t>(srcStride[0]) * (pixels.getHeight() - 1);
      srcStride[0] = -srcStride[0];
    }
    uint8_t* dst[4] = {frame.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {width * 3, 0, 0, 0};
    sws_scale(context, src, srcStride, 0, pixels.getHeight(), dst, dstStride);
    return frame.data();
  }
};
}  // namespace

void ofRecordingKey(int key, bool& recording, ofQtSaver& movieSaver, int quality) {
  if (key == 'x') {
    recording = true;
    movieSaver.setQuality(quality);
    movieSaver.openMovie(ofGetWidth(), ofGetHeight(), "test.mov");
  } else if (key == 'c') {
    if (recording) movieSaver.closeMovie();
  }
}

void ofAppendGrab(ofQtSaver& movieSaver, ofImage& grab, float frameDuration) {
  // A closed recorder ignores frames; nothing to fit for it.
  if (!movieSaver.isOpen) return;
  ofPixels& pixels = grab.getPixelsRef();
  if (!pixels.isAllocated()) return;
  if (pixels.getWidth() == movieSaver.frameWidth &&
      pixels.getHeight() == movieSaver.frameHeight) {
    if (pixels.getOrder() == ofPixelOrder::WindowOrder) {
      movieSaver.appendWindowGrab(pixels.getPixels(), frameDuration);
      return;
    }
    if (pixels.getNumChannels() == 3) {
      movieSaver.appendFrame(pixels.getPixels(), frameDuration);
      return;
    }
  }
  static FrameFitter fitter;
  if (unsigned char* frame = fitter.fit(pixels, movieSaver.frameWidth, movieSaver.frameHeight))
    movieSaver.appendFrame(frame, frameDuration);
}

void ofGrabStep(bool recording, ofImage& screenGrab, ofQtSaver& movieSaver) {
  if (!recording) return;
  int height = ofGetHeight();
  int width = ofGetWidth();
  // Left in the order the window reads back fastest: the recorder's worker
  // turns and converts the rows from where they lie, once the last frame's
  // grab has been read.
  movieSaver.waitForGrab();
  screenGrab.grabScreen(0, 0, width, height, ofPixelOrder::WindowOrder);
  ofAppendGrab(movieSaver, screenGrab, kFrameDuration);
}

void ofDrawPointerMarker(int x, int y, ofMarkerStyle style) {
  ofFill();
  if (style == ofMarkerStyle::OpaqueDisc)
    ofSetColor(175, 200, 200);
  else
    ofSetColor(255, 255, 255, 100);
  ofCircle(static_cast<float>(x), static_cast<float>(y), 25);
  ofSetLineWidth(style == ofMarkerStyle::ThinLines ? 1.0f : 2.0f);
  ofSetColor(0, 255, 255, 255);
  ofLine(x, 0, x, ofGetHeight());
  ofLine(0, y, ofGetWidth(), y);
}
