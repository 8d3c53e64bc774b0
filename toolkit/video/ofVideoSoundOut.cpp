// A movie's sound track through the toolkit's sound queue.
#include "ofVideoSoundOut.h"

#include <cmath>

#include "ofSoundEngine.h"
#include "ofVideoDecoder.h"

namespace {
// 1024 sample frames (23 ms at 44.1 kHz) per piece, kept 0.2 s ahead: enough
// to ride out a slow frame, short enough that a player left alone goes
// quiet at once. A start waits for 70 ms, so it does not run dry in its
// first frames.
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
  rate_ = rate;
  chunk_.resize(size_t(kPieceFrames) * channels_);
  started_ = false;
  pushed_ = 0;
  return true;
}

void ofVideoSoundOut::close() {
  queue_.reset();
  started_ = false;
  pushed_ = 0;
}

void ofVideoSoundOut::reset() {
  if (queue_) queue_->stop();
  started_ = false;
  pushed_ = 0;
}

void ofVideoSoundOut::service(ofVideoDecoder& decoder, double movieTime) {
  if (!queue_) return;
  // Ran dry before the end (the decoder fell behind): what should have
  // sounded meanwhile is skipped, and the sound starts again at the
  // movie's time, so that it does not lag the picture from then on.
  if (started_ && !queue_->isPlaying() && !decoder.soundDrained()) reset();
  if (pushed_ == 0) next_ = first_ = std::llround(movieTime * rate_);
  while (queue_->queuedSeconds() < kAheadSeconds) {
    size_t got = decoder.readSound(chunk_.data(), kPieceFrames, next_);
    if (got == 0) break;
    queue_->push(chunk_.data(), int(got));
    pushed_ += int64_t(got);
  }
  if (!started_ && pushed_ > 0 && (queue_->queuedSeconds() >= kStartSeconds || decoder.soundDrained())) {
    queue_->play();
    started_ = true;
  }
}

bool ofVideoSoundOut::clock(Clock& out) {
  if (!queue_ || !started_ || !queue_->isPlaying()) return false;
  ofInternal::SoundQueue::Position played = queue_->position();
  out.movieTime = double(first_) / rate_ + played.seconds;
  out.outputClockNs = played.outputClockNs;
  return true;
}

bool ofVideoSoundOut::idle() { return !queue_ || !queue_->isPlaying(); }
