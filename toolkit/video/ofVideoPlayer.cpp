// Playback logic of ofVideoPlayer on the program's thread: the playing
// clock, frame selection, the texture and the sound feed.
#include "ofVideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ofGLContext.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {
// Between two steps of the sound clock the playing time runs on by the
// steady clock, but no further than this: a sound clock that stands still
// longer has stalled, and the picture waits for it.
constexpr double kSoundStepSeconds = 0.05;
// How long play() waits for the first frame.
constexpr int kFirstFrameWaitMs = 300;

// The clock log (OF_VIDEO_CLOCK_LOG), opened at its first use; null when
// it is not asked for.
FILE* clockLog() {
  static FILE* log = [] {
    const char* path = std::getenv("OF_VIDEO_CLOCK_LOG");
    FILE* file = path && *path ? std::fopen(path, "a") : nullptr;
    if (path && *path && !file) ofLog(OF_LOG_ERROR, "ofVideoPlayer: cannot write the clock log \"%s\"", path);
    if (file) setvbuf(file, nullptr, _IOLBF, 0);
    return file;
  }();
  return log;
}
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
  // Frames beyond the card's texture limit are scaled down by the decoder's
  // own colour conversion, off this thread.
  decoder_.setPictureLimit(ofInternal::textureSizeLimit());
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
  if (decoder_.pictureWidth() != decoder_.width() || decoder_.pictureHeight() != decoder_.height())
    ofLog(OF_LOG_WARNING,
          "ofVideoPlayer: \"%s\" is %d x %d pixels, beyond the graphics card's texture limit of %d; "
          "its frames are scaled down to %d x %d",
          path_.c_str(), decoder_.width(), decoder_.height(), ofInternal::textureSizeLimit(),
          decoder_.pictureWidth(), decoder_.pictureHeight());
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
  } else if (!hasFrame_ && decoder_.waitForFrame(kFirstFrameWaitMs) && decoder_.takeNextFrame(current_)) {
    // Played before any idle brought the first frame in (or while the
    // decoder was still starting): it is there when play returns, too.
    hasFrame_ = textureDirty_ = true;
  }
  played_ = playing_ = true;
  done_ = false;
  start_ = std::chrono::steady_clock::now();
  clockOffset_ = 0;
  heard_ = -1;
  if (FILE* log = clockLog()) std::fprintf(log, "%s play\n", path_.c_str());
  if (sound_.isOpen()) sound_.service(decoder_, 0);
}

void ofVideoPlayer::stop() {
  if (!playing_) return;
  playing_ = false;
  sound_.reset();
}

double ofVideoPlayer::getPlayingTime() {
  ofVideoSoundOut::Clock sound;
  return playingTime(sound);
}

double ofVideoPlayer::playingTime(ofVideoSoundOut::Clock& sound) {
  sound.outputClockNs = -2;  // not heard
  if (!playing_) return hasFrame_ ? current_.time : 0;
  auto now = std::chrono::steady_clock::now();
  double t = std::chrono::duration<double>(now - start_).count() + clockOffset_;
  // While the sound plays the time is the sound's: what is heard now.
  if (sound_.clock(sound)) {
    if (sound.movieTime != heard_) {
      heard_ = sound.movieTime;
      heardAt_ = now;
    }
    t = heard_ + std::min(std::chrono::duration<double>(now - heardAt_).count(), kSoundStepSeconds);
    // Where the sound stops (its end, or running dry), the steady clock
    // goes on from here.
    clockOffset_ = t - std::chrono::duration<double>(now - start_).count();
  }
  return t;
}

void ofVideoPlayer::idleMovie() {
  frameNew_ = false;
  if (!loaded_) return;
  if (playing_) {
    if (sound_.isOpen()) sound_.service(decoder_, getPlayingTime());
    ofVideoSoundOut::Clock sound;
    double t = playingTime(sound);
    // A picture that starts later than the sound shows its first frame
    // from the start, until its time.
    if (decoder_.takeFrameDue(t, current_) || (!hasFrame_ && decoder_.takeNextFrame(current_))) {
      hasFrame_ = textureDirty_ = frameNew_ = true;
      if (clockLog()) logFrame(t, sound);
    }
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

// One line per frame taken: the file, the frame's index and its own time,
// the playing time that took it and, while the sound plays, the movie time
// of the sound heard with the sound output's clock at that same instant
// (nanoseconds of sound mixed since the output opened: with OpenAL Soft's
// wave writer, the sample in its file), the very readings the frame was
// chosen by. All times in seconds.
//   <file> frame <index> <frame time> clock <playing time> sound <movie time> <output ns>
void ofVideoPlayer::logFrame(double t, const ofVideoSoundOut::Clock& sound) {
  bool heard = sound.outputClockNs != -2;
  std::fprintf(clockLog(), "%s frame %lld %.6f clock %.6f", path_.c_str(), static_cast<long long>(current_.index),
               current_.time, t);
  if (heard)
    std::fprintf(clockLog(), " sound %.6f %lld\n", sound.movieTime, static_cast<long long>(sound.outputClockNs));
  else
    std::fprintf(clockLog(), " sound - -\n");
}

void ofVideoPlayer::uploadFrame() {
  textureDirty_ = false;
  if (hasFrame_)
    texture_.loadData(current_.rgba.data(), decoder_.pictureWidth(), decoder_.pictureHeight(), GL_RGBA);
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
