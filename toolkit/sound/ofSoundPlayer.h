// Sound samples played from files of the data folder: decoded whole into
// memory and played on the toolkit's sound output (see ofSoundEngine.h).
// Module sound: uses utils; OpenAL Soft, libsndfile. Used by video.
#pragma once
#include <memory>
#include <string>

namespace ofInternal {
class SoundEngine;
}

class ofSoundPlayer {
 public:
  ofSoundPlayer() = default;
  ~ofSoundPlayer();
  ofSoundPlayer(const ofSoundPlayer&) = delete;
  ofSoundPlayer& operator=(const ofSoundPlayer&) = delete;

  // A path relative to the data folder. A file that cannot be read logs
  // "ofFmodSoundPlayer: Could not load sound file <path>" and leaves the
  // player empty: it never plays and never reports playing. The stream flag
  // is accepted for compatibility; files are always decoded whole.
  bool loadSound(std::string fileName, bool stream = false);
  void unloadSound();

  // From the start; a player that is playing starts over.
  void play();
  void stop();
  bool getIsPlaying();
  bool isLoaded() const { return buffer_ != 0; }

 private:
  std::shared_ptr<ofInternal::SoundEngine> engine_;
  unsigned int buffer_ = 0;  // OpenAL names
  unsigned int source_ = 0;
};

// Kept for the programs' frame step; OpenAL mixes on its own thread, so
// there is nothing to pump.
void ofSoundUpdate();
