// The sound of a movie: the toolkit's sound queue fed from the decoder's
// sound FIFO by the player, a fifth of a second ahead, so a player that is
// no longer idled falls silent instead of playing on unseen. The sound is
// read by its place on the movie's timeline, so that what is heard tells
// the movie's time: silence where the track starts late or has a hole.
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
  // starts it again at the movie time it is given.
  void reset();
  // Hands the decoder's next sound to the queue and keeps it playing. Sound
  // that starts (or starts again after running dry) starts at movieTime,
  // the movie's time now.
  void service(ofVideoDecoder& decoder, double movieTime);

  // The movie time of the sound heard now, and the output's clock at the
  // same instant (nanoseconds since it opened, -1 if it has none).
  struct Clock {
    double movieTime = 0;
    int64_t outputClockNs = -1;
  };
  // False while nothing sounds (not started yet, ran dry, or played to its
  // end).
  bool clock(Clock& out);
  bool started() const { return started_; }
  bool idle();

 private:
  std::unique_ptr<ofInternal::SoundQueue> queue_;
  std::vector<int16_t> chunk_;
  int channels_ = 0, rate_ = 0;
  bool started_ = false;
  int64_t next_ = 0;    // timeline position of the next sample to read
  int64_t first_ = 0;   // timeline position of the queue's first sample
  int64_t pushed_ = 0;  // frames pushed since the queue last stopped
};

// Whether the toolkit has a sound output (a device, or its null output).
bool ofVideoSoundContext();
