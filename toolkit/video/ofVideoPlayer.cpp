// Playback logic of ofVideoPlayer on the program's thread: the playing
// clock, frame selection, the texture and the sound feed.
#include "ofVideoPlayer.h"

#include <cmath>

#include "ofLog.h"
#include "ofUtils.h"

namespace {
// The picture follows the sound clock when they drift further apart than
// this; smaller gaps are the sound clock's own granularity (one mixing
// period of OpenAL).
constexpr double kResyncSeconds = 0.06;
// How long play() waits for the first frame after starting over.
constexpr int kFirstFrameWaitMs = 300;
}  // namespace

ofVideoPlayer::ofVideoPlayer() = default;

ofVideoPlayer::~ofVideoPlayer() { close(); }

bool ofVideoPlayer::loadMovie(const std::string& fileName) {
  close();
  path_ = ofToDataPath(fileName);
  std::string error;
  // The sound device is asked for first, so a machine without one decodes
  // no sound that nothing would play.
  bool soundOut = ofVideoSoundContext();
  if (!decoder_.open(path_, soundOut, error)) {
    ofLog(OF_LOG_ERROR, "ofVideoPlayer: could not load movie \"%s\": %s", path_.c_str(),
          error.c_str());
    decoder_.close();
    return false;
  }
  if (decoder_.hasSound() && !sound_.open(decoder_.soundRate(), decoder_.soundChannels())) {
    // Without a source the sound stays undecoded: reopen for the picture only.
    if (!decoder_.open(path_, false, error)) {
      ofLog(OF_LOG_ERROR, "ofVideoPlayer: could not load movie \"%s\": %s", path_.c_str(),
            error.c_str());
      return false;
    }
  }
  loaded_ = true;
  return true;
}

void ofVideoPlayer::close() {
  decoder_.close();
  sound_.close();
  texture_.clear();
  current_ = ofVideoFrame();
  loaded_ = playing_ = done_ = played_ = false;
  hasFrame_ = frameNew_ = textureDirty_ = false;
}

void ofVideoPlayer::play() {
  if (!loaded_) return;
  if (played_) {
    decoder_.rewind();
    sound_.reset();
    // The frame of the earlier run must not be shown (or recorded) once the
    // movie has started over.
    if (decoder_.waitForFrame(kFirstFrameWaitMs) && decoder_.takeNextFrame(current_)) {
      hasFrame_ = textureDirty_ = true;
    }
  }
  played_ = playing_ = true;
  done_ = false;
  start_ = std::chrono::steady_clock::now();
  clockOffset_ = 0;
  if (sound_.isOpen()) sound_.service(decoder_);
}

void ofVideoPlayer::stop() {
  if (!playing_) return;
  playing_ = false;
  sound_.reset();
}

double ofVideoPlayer::getPlayingTime() {
  if (!playing_) return hasFrame_ ? current_.time : 0;
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() +
             clockOffset_;
  // Follow the sound only while it actually plays: after its end, or
  // before it starts, the picture keeps the wall clock.
  if (sound_.started() && !sound_.idle()) {
    double heard = sound_.position();
    if (std::fabs(heard - t) > kResyncSeconds) {
      clockOffset_ += heard - t;
      t = heard;
    }
  }
  return t;
}

void ofVideoPlayer::idleMovie() {
  frameNew_ = false;
  if (!loaded_) return;
  if (playing_) {
    if (sound_.isOpen()) sound_.service(decoder_);
    double t = getPlayingTime();
    if (decoder_.takeFrameDue(t, current_)) hasFrame_ = textureDirty_ = frameNew_ = true;
    double frameLength = decoder_.frameRate() > 0 ? 1.0 / decoder_.frameRate() : 0;
    bool soundDone = !sound_.isOpen() || (decoder_.soundDrained() && sound_.idle());
    if (decoder_.videoDrained() && soundDone && t >= current_.time + frameLength) {
      playing_ = false;
      done_ = true;
    }
  } else if (!hasFrame_ && decoder_.takeNextFrame(current_)) {
    hasFrame_ = textureDirty_ = frameNew_ = true;  // the first frame, to show before play
  }
  if (textureDirty_) uploadFrame();
}

void ofVideoPlayer::uploadFrame() {
  textureDirty_ = false;
  if (hasFrame_) texture_.loadData(current_.rgba.data(), decoder_.width(), decoder_.height(), GL_RGBA);
}

void ofVideoPlayer::draw(float x, float y, float w, float h) {
  if (!hasFrame_) return;
  if (textureDirty_) uploadFrame();
  texture_.draw(x, y, w, h);
}

void ofVideoPlayer::draw(float x, float y) { draw(x, y, getWidth(), getHeight()); }

float ofVideoPlayer::getWidth() const { return float(decoder_.width()); }
float ofVideoPlayer::getHeight() const { return float(decoder_.height()); }
float ofVideoPlayer::getDuration() const { return float(decoder_.duration()); }
int ofVideoPlayer::getTotalNumFrames() const { return int(decoder_.frameCount()); }
