// A movie's sound track through the toolkit's sound queue.
#include "ofVideoSoundOut.h"

#include "ofSoundEngine.h"
#include "ofVideoDecoder.h"

namespace {
// 1024 sample frames (23 ms at 44.1 kHz) per piece, kept 0.2 s ahead: enough
// to ride out a slow frame, short enough that a player left alone goes
// quiet at once. The first start waits for 70 ms, so it does not run dry
// in its first frames.
constexpr int kPieceFrames = 1024;
constexpr double kAheadSeconds = 0.2;
constexpr double kStartSeconds = 0.07;
}  // namespace

bool ofVideoSoundContext() { return ofInternal::soundEngine() != nullptr; }

ofVideoSoundOut::ofVideoSoundOut() = default;
ofVideoSoundOut::~ofVideoSoundOut() = default;

bool ofVideoSoundOut::open(int rate, int channels) {
  close();
  if (!ofVideoSoundContext()) return false;
  auto queue = std::make_unique<ofInternal::SoundQueue>(channels, rate);
  if (!queue->valid()) return false;
  queue_ = std::move(queue);
  channels_ = channels == 2 ? 2 : 1;
  chunk_.resize(size_t(kPieceFrames) * channels_);
  started_ = false;
  return true;
}

void ofVideoSoundOut::close() {
  queue_.reset();
  started_ = false;
}

void ofVideoSoundOut::reset() {
  if (queue_) queue_->stop();
  started_ = false;
}

void ofVideoSoundOut::service(ofVideoDecoder& decoder) {
  if (!queue_) return;
  while (queue_->queuedSeconds() < kAheadSeconds) {
    size_t got = decoder.readSound(chunk_.data(), kPieceFrames);
    if (got == 0) break;
    queue_->push(chunk_.data(), int(got));  // resumes a queue that ran dry
  }
  if (!started_ && (queue_->queuedSeconds() >= kStartSeconds || decoder.soundDrained())) {
    queue_->play();
    started_ = true;
  }
}

double ofVideoSoundOut::position() { return queue_ ? queue_->playedSeconds() : 0; }

bool ofVideoSoundOut::idle() { return !queue_ || !queue_->isPlaying(); }
