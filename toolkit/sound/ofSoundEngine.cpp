// The OpenAL device and context shared by every sound, with a null output
// for machines without a sound card, and the queue of pushed sound.
#include "ofSoundEngine.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ofLog.h"

namespace ofInternal {

namespace {

class AlEngine : public SoundEngine {
 public:
  ~AlEngine() override {
    running_ = false;
    if (renderer_.joinable()) renderer_.join();
    if (!owned_) return;
    alcMakeContextCurrent(nullptr);
    if (context_) alcDestroyContext(context_);
    // Closing the device lets a file output (OpenAL Soft's wave writer)
    // complete its header.
    if (device_) alcCloseDevice(device_);
  }

  bool hasDevice() const override { return real_; }

  // Another part of the toolkit already made a context current: sounds go
  // to the same output instead of a second device taking over.
  bool adoptCurrent() {
    context_ = alcGetCurrentContext();
    if (!context_) return false;
    device_ = alcGetContextsDevice(context_);
    owned_ = false;
    real_ = true;
    return true;
  }

  bool openDefault() {
    device_ = alcOpenDevice(nullptr);
    if (!device_) return false;
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) return false;
    real_ = true;
    return true;
  }

  // A loopback device that nobody listens to, mixed in real time by a
  // thread of ours: sources advance and end exactly as on a sound card.
  bool openNull() {
    if (context_) alcDestroyContext(context_);
    if (device_) alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !render_) return false;
    device_ = openLoopback(nullptr);
    if (!device_) return false;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,     ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,            kRate,
                                 0};
    context_ = alcCreateContext(device_, attributes);
    if (!context_ || !alcMakeContextCurrent(context_)) return false;
    running_ = true;
    renderer_ = std::thread([this] { renderLoop(); });
    return true;
  }

 private:
  static constexpr int kRate = 44100;

  void renderLoop() {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    int64_t rendered = 0;
    constexpr int kBlock = 1024;
    std::vector<int16_t> scratch(2 * kBlock);
    while (running_) {
      auto elapsed =
          std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start).count();
      int64_t due = elapsed * kRate / 1000000;
      while (rendered < due) {
        int count = static_cast<int>(std::min<int64_t>(kBlock, due - rendered));
        render_(device_, scratch.data(), count);
        rendered += count;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool real_ = false;
  bool owned_ = true;
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  std::atomic<bool> running_{false};
  std::thread renderer_;
};

}  // namespace

std::shared_ptr<SoundEngine> soundEngine() {
  static std::mutex guard;
  static std::shared_ptr<AlEngine> engine;
  static bool tried = false;
  std::lock_guard<std::mutex> lock(guard);
  if (!tried) {
    tried = true;
    auto candidate = std::make_shared<AlEngine>();
    if (candidate->adoptCurrent() || candidate->openDefault()) {
      engine = candidate;
    } else if (candidate->openNull()) {
      ofLog(OF_LOG_WARNING, "ofSoundPlayer: no sound device could be opened; sounds play silently");
      engine = candidate;
    } else {
      ofLog(OF_LOG_ERROR, "ofSoundPlayer: no sound output could be made; sounds will not play");
    }
  }
  return engine;
}

// ---- SoundQueue

namespace {
ALenum formatFor(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }
}  // namespace

SoundQueue::SoundQueue(int channels, int sampleRate)
    : engine_(soundEngine()), channels_(channels == 2 ? 2 : 1), sampleRate_(sampleRate) {
  if (!engine_ || sampleRate_ <= 0) return;
  alGetError();
  alGenSources(1, &source_);
  if (alGetError() != AL_NO_ERROR) source_ = 0;
}

SoundQueue::~SoundQueue() {
  if (!source_) return;
  stop();
  alDeleteSources(1, &source_);
}

void SoundQueue::reclaim() {
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    ALint bytes = 0;
    alGetBufferi(buffer, AL_SIZE, &bytes);
    int64_t frames = bytes / (2 * channels_);
    playedFrames_ += frames;
    queuedFrames_ -= frames;
    alDeleteBuffers(1, &buffer);
  }
}

bool SoundQueue::push(const int16_t* samples, int frames) {
  if (!source_) return false;
  if (frames <= 0) return true;
  reclaim();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, formatFor(channels_), samples,
               static_cast<ALsizei>(frames) * channels_ * 2, sampleRate_);
  alSourceQueueBuffers(source_, 1, &buffer);
  queuedFrames_ += frames;
  // A source that ran dry has stopped; more sound resumes it.
  if (wantPlaying_ && !isPlaying()) alSourcePlay(source_);
  return true;
}

void SoundQueue::play() {
  if (!source_) return;
  wantPlaying_ = true;
  reclaim();
  if (!isPlaying() && queuedFrames_ > 0) alSourcePlay(source_);
}

void SoundQueue::pause() {
  if (!source_) return;
  wantPlaying_ = false;
  alSourcePause(source_);
}

void SoundQueue::stop() {
  if (!source_) return;
  wantPlaying_ = false;
  alSourceStop(source_);  // marks every queued buffer processed
  reclaim();
  // A stopped source would report every buffer queued later as processed
  // at once, so the next play would be silent: back to its initial state.
  alSourceRewind(source_);
  playedFrames_ = 0;
  queuedFrames_ = 0;
}

double SoundQueue::playedSeconds() {
  if (!source_) return 0;
  reclaim();
  ALint offset = 0;
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  return static_cast<double>(playedFrames_ + offset) / sampleRate_;
}

double SoundQueue::queuedSeconds() {
  if (!source_) return 0;
  reclaim();
  ALint offset = 0;
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  return static_cast<double>(std::max<int64_t>(0, queuedFrames_ - offset)) / sampleRate_;
}

SoundQueue::Position SoundQueue::position() {
  Position now;
  if (!source_) return now;
  reclaim();
  // The source's offset and the output's clock at one instant, where OpenAL
  // Soft offers it; otherwise the offset alone.
  static const auto getInt64 = alIsExtensionPresent("AL_SOFT_source_latency")
      ? reinterpret_cast<LPALGETSOURCEI64VSOFT>(alGetProcAddress("alGetSourcei64vSOFT"))
      : nullptr;
  if (getInt64) {
    ALint64SOFT values[2] = {0, -1};
    getInt64(source_, AL_SAMPLE_OFFSET_CLOCK_SOFT, values);
    now.seconds = static_cast<double>(playedFrames_ + (values[0] >> 32)) / sampleRate_;
    now.outputClockNs = values[1];
  } else {
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    now.seconds = static_cast<double>(playedFrames_ + offset) / sampleRate_;
  }
  return now;
}

bool SoundQueue::isPlaying() {
  if (!source_) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

}  // namespace ofInternal
