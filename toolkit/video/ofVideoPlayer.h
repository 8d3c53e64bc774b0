// Movie playback: a file of the data folder decoded ahead on a thread of
// its own (ofVideoDecoder), the frame due at the playing time brought in by
// idleMovie and drawn through a texture, the sound track played in step
// through OpenAL. A movie plays once; play() starts it again from the start.
// The playing time follows the sound heard while there is sound, the
// steady clock otherwise.
//
// For checking sound against picture: with OF_VIDEO_CLOCK_LOG naming a
// file, every player appends a line to it at each play() and each frame it
// takes (see logFrame).
// Module video: uses gl, sound, utils; FFmpeg. Used by no module.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "ofTexture.h"
#include "ofVideoDecoder.h"
#include "ofVideoSoundOut.h"

class ofVideoPlayer {
 public:
  ofVideoPlayer();
  ~ofVideoPlayer();
  ofVideoPlayer(const ofVideoPlayer&) = delete;
  ofVideoPlayer& operator=(const ofVideoPlayer&) = delete;

  // A path relative to the data folder. A file that is missing or cannot be
  // decoded is logged and leaves the player without a movie.
  bool loadMovie(const std::string& fileName);
  void close();

  // Starts the movie from its beginning (also when it is playing or has
  // finished); the first frame is ready when play returns.
  void play();
  void stop();

  // Brings in the frame due at the playing time and keeps the sound fed;
  // call once per frame (the player only advances while it is idled).
  void idleMovie();
  void update() { idleMovie(); }

  // Draws the current frame stretched to (x, y, w, h), modulated by the
  // current colour; nothing before the first frame is decoded.
  void draw(float x, float y, float w, float h);
  void draw(float x, float y);

  bool isLoaded() const { return loaded_; }
  bool isPlaying() const { return playing_; }
  bool getIsMovieDone() const { return done_; }
  bool isFrameNew() const { return frameNew_; }
  bool hasSound() const { return sound_.isOpen(); }
  float getWidth() const;
  float getHeight() const;
  float getDuration() const;
  int getTotalNumFrames() const;
  // Index (from 0) of the frame shown, -1 before the first one.
  int getCurrentFrame() const { return hasFrame_ ? int(current_.index) : -1; }
  // Seconds of the movie at the current playing time.
  double getPlayingTime();
  // RGBA pixels (4 bytes each) of the frame shown, top row first; null
  // before the first frame. At the movie's size; for a movie beyond the
  // graphics card's texture limit, at the size its frames are scaled down
  // to (its load's warning gives it).
  unsigned char* getPixels() { return hasFrame_ ? current_.rgba.data() : nullptr; }

 private:
  void uploadFrame();
  // The playing time, and the sound clock it was read from (outputClockNs
  // -2 when no sound was heard).
  double playingTime(ofVideoSoundOut::Clock& sound);
  void logFrame(double t, const ofVideoSoundOut::Clock& sound);

  ofVideoDecoder decoder_;
  ofVideoSoundOut sound_;
  ofVideoFrame current_;
  std::string path_;
  bool loaded_ = false, playing_ = false, done_ = false, played_ = false;
  bool hasFrame_ = false, frameNew_ = false, textureDirty_ = false;
  std::chrono::steady_clock::time_point start_;
  double clockOffset_ = 0;
  // The sound clock moves in steps (one mixing period of the output); the
  // playing time goes on from its last step by the steady clock.
  double heard_ = -1;
  std::chrono::steady_clock::time_point heardAt_;
  ofTexture texture_;
};
