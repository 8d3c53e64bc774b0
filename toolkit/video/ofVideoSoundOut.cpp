// OpenAL streaming of a movie's sound track.
#include "ofVideoSoundOut.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "ofLog.h"
#include "ofVideoDecoder.h"

namespace {
constexpr int kBuffers = 4;
// 2048 sample frames at 44.1 kHz is 46 ms: four of them carry the sound
// across a slow frame, and a player left alone goes quiet within 0.2 s.
constexpr int kBufferFrames = 2048;
}  // namespace

bool ofVideoSoundContext() {
  if (alcGetCurrentContext()) return true;
  static bool failed = false;
  if (failed) return false;
  ALCdevice* device = alcOpenDevice(nullptr);
  ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
    failed = true;
    ofLog(OF_LOG_WARNING, "ofVideoPlayer: no sound device, videos play without sound");
    return false;
  }
  return true;
}

bool ofVideoSoundOut::open(int rate, int channels) {
  close();
  if (rate <= 0 || !ofVideoSoundContext()) return false;
  alGetError();
  alGenSources(1, &source_);
  if (alGetError() != AL_NO_ERROR) {
    source_ = 0;
    return false;
  }
  allBuffers_.resize(kBuffers);
  alGenBuffers(kBuffers, allBuffers_.data());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &source_);
    source_ = 0;
    allBuffers_.clear();
    return false;
  }
  alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source_, AL_POSITION, 0, 0, 0);
  rate_ = rate;
  channels_ = channels;
  format_ = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  chunk_.resize(size_t(kBufferFrames) * channels);
  reset();
  return true;
}

void ofVideoSoundOut::close() {
  if (!source_) return;
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  alDeleteSources(1, &source_);
  alDeleteBuffers(ALsizei(allBuffers_.size()), allBuffers_.data());
  source_ = 0;
  allBuffers_.clear();
  freeBuffers_.clear();
  queuedFrames_.clear();
  started_ = false;
}

void ofVideoSoundOut::reset() {
  if (!source_) return;
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);  // unqueues everything of a stopped source
  freeBuffers_ = allBuffers_;
  queuedFrames_.clear();
  playedFrames_ = 0;
  started_ = false;
}

void ofVideoSoundOut::service(ofVideoDecoder& decoder) {
  if (!source_) return;
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && !queuedFrames_.empty()) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    playedFrames_ += queuedFrames_.front();
    queuedFrames_.pop_front();
    freeBuffers_.push_back(buffer);
  }
  while (!freeBuffers_.empty()) {
    size_t got = decoder.readSound(chunk_.data(), kBufferFrames);
    if (got == 0) break;
    ALuint buffer = freeBuffers_.back();
    freeBuffers_.pop_back();
    alBufferData(buffer, format_, chunk_.data(), ALsizei(got * channels_ * sizeof(int16_t)), rate_);
    alSourceQueueBuffers(source_, 1, &buffer);
    queuedFrames_.push_back(int(got));
  }
  ALint state = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // The first start waits for two buffers (or the track's end); after an
  // underrun whatever arrived plays at once.
  if (state != AL_PLAYING && !queuedFrames_.empty() &&
      (started_ || queuedFrames_.size() >= 2 || decoder.soundDrained())) {
    alSourcePlay(source_);
    started_ = true;
  }
}

double ofVideoSoundOut::position() const {
  if (!source_ || rate_ <= 0) return 0;
  ALint state = 0, offset = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  int64_t frames = playedFrames_;
  if (state == AL_PLAYING || state == AL_PAUSED) {
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    frames += offset;
  } else if (started_) {
    for (int queued : queuedFrames_) frames += queued;  // all of it was played
  }
  return double(frames) / rate_;
}

bool ofVideoSoundOut::idle() const {
  if (!source_) return true;
  ALint state = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state != AL_PLAYING;
}
