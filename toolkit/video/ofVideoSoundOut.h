// The sound of a movie: an OpenAL streaming source fed from the decoder's
// sound FIFO by the player, a few short buffers ahead, so a player that is
// no longer idled falls silent instead of playing on unseen.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

class ofVideoDecoder;

class ofVideoSoundOut {
 public:
  ofVideoSoundOut() = default;
  ~ofVideoSoundOut() { close(); }
  ofVideoSoundOut(const ofVideoSoundOut&) = delete;
  ofVideoSoundOut& operator=(const ofVideoSoundOut&) = delete;

  // False (and a warning, once per process) when no sound output exists.
  bool open(int rate, int channels);
  void close();
  bool isOpen() const { return source_ != 0; }

  // Silences the source and forgets what was played: the next service()
  // starts the sound from the decoder's current position.
  void reset();
  // Takes back played buffers, refills them from the decoder and keeps the
  // source playing (also after an underrun).
  void service(ofVideoDecoder& decoder);
  // Seconds of sound played since reset(); valid while started().
  double position() const;
  bool started() const { return started_; }
  // Every queued sample has been played.
  bool idle() const;

 private:
  unsigned source_ = 0;
  std::vector<unsigned> freeBuffers_;
  std::vector<unsigned> allBuffers_;
  std::deque<int> queuedFrames_;  // sample frames of each queued buffer, oldest first
  std::vector<int16_t> chunk_;
  int rate_ = 0, channels_ = 0;
  int format_ = 0;
  int64_t playedFrames_ = 0;  // sample frames of buffers already taken back
  bool started_ = false;
};

// The process's OpenAL context, shared with the sound players: made current
// on first use; false when no device can be opened.
bool ofVideoSoundContext();
