// Toolkit-internal: the one OpenAL device and context behind every sound of
// a program, and a queue of decoded sound for players that feed it
// themselves (the video player's sound track).
#pragma once
#ifndef OF_INTERNAL_sound
#error "ofSoundEngine.h is internal to the toolkit: a program uses the public headers (ofMain.h)"
#endif
#include <AL/al.h>

#include <cstdint>
#include <memory>

namespace ofInternal {

class SoundEngine;

// The engine, opened on first use: the default output device, or, when no
// device opens (no sound card), a null output that plays in real time and
// discards the sound, so that sounds still play for their length. Returns
// nullptr only when not even the null output could be made. Holders keep
// the engine alive, so sounds may outlive the program's statics.
std::shared_ptr<SoundEngine> soundEngine();

class SoundEngine {
 public:
  virtual ~SoundEngine() = default;
  // Whether sound reaches a real output device (false: the null output).
  virtual bool hasDevice() const = 0;
};

// A stream of 16-bit interleaved sound fed in pieces; plays what was pushed
// in order, and tells how much of it has sounded, for keeping a picture in
// step with it. Main thread only.
class SoundQueue {
 public:
  SoundQueue(int channels, int sampleRate);  // 1 or 2 channels
  ~SoundQueue();
  SoundQueue(const SoundQueue&) = delete;
  SoundQueue& operator=(const SoundQueue&) = delete;

  bool valid() const { return source_ != 0; }
  // Appends frames (channels samples each). Returns false when the queue
  // is not valid.
  bool push(const int16_t* samples, int frames);
  void play();   // starts or resumes; restarts a queue that ran dry
  void pause();
  void stop();   // drops everything pushed; the clock returns to 0
  // Seconds of pushed sound that have been played since the last stop.
  double playedSeconds();
  // Seconds pushed and not yet played.
  double queuedSeconds();
  // The played seconds together with the output's own clock at that
  // sample (nanoseconds of sound mixed since the output opened; -1 when
  // the output does not tell), read at one instant. (The output's latency
  // is not taken off: OpenAL Soft 1.19 reports an estimate of two mixing
  // periods for outputs that do not measure it, the wave writer among them,
  // which has none.)
  struct Position {
    double seconds = 0;
    int64_t outputClockNs = -1;
  };
  Position position();
  bool isPlaying();

 private:
  void reclaim();  // releases buffers already played
  std::shared_ptr<SoundEngine> engine_;
  ALuint source_ = 0;
  int channels_, sampleRate_;
  bool wantPlaying_ = false;
  int64_t playedFrames_ = 0;   // in buffers already released
  int64_t queuedFrames_ = 0;   // in buffers still on the source
};

}  // namespace ofInternal
