// The sound of a movie: the toolkit's sound queue fed from the decoder's
// sound FIFO by the player, a fifth of a second ahead, so a player that is
// no longer idled falls silent instead of playing on unseen.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class ofVideoDecoder;
namespace ofInternal {
class SoundQueue;
}

class ofVideoSoundOut {
 public:
  ofVideoSoundOut();
  ~ofVideoSoundOut();
  ofVideoSoundOut(const ofVideoSoundOut&) = delete;
  ofVideoSoundOut& operator=(const ofVideoSoundOut&) = delete;

  // False when the toolkit has no sound output at all.
  bool open(int rate, int channels);
  void close();
  bool isOpen() const { return queue_ != nullptr; }

  // Silences the sound and forgets what was played: the next service()
  // starts it from the decoder's current position.
  void reset();
  // Hands the decoder's next sound to the queue and keeps it playing (also
  // after an underrun).
  void service(ofVideoDecoder& decoder);
  // Seconds of sound played since reset(); meaningful once started().
  double position();
  bool started() const { return started_; }
  // Nothing is sounding (not started yet, ran dry, or played to its end).
  bool idle();

 private:
  std::unique_ptr<ofInternal::SoundQueue> queue_;
  std::vector<int16_t> chunk_;
  int channels_ = 0;
  bool started_ = false;
};

// Whether the toolkit has a sound output (a device, or its null output).
bool ofVideoSoundContext();
