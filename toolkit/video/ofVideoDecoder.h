// Reads a movie file with FFmpeg on a thread of its own, ahead of playback:
// video frames converted to RGBA wait in a short queue with their
// presentation times, and the sound, resampled to 16-bit samples, waits in
// a FIFO for the player's sound output. The player's thread only takes what
// is due, so decoding never runs inside a frame.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ofVideoFrame {
  // width * height * 4, RGBA (alpha 255), top row first: the layout a GL
  // texture takes without conversion, so uploads stay a plain copy.
  std::vector<unsigned char> rgba;
  double time = 0;                 // seconds from the movie's start
  int64_t index = 0;               // order of the frame in the movie, from 0
};

class ofVideoDecoder {
 public:
  ofVideoDecoder();
  ~ofVideoDecoder();
  ofVideoDecoder(const ofVideoDecoder&) = delete;
  ofVideoDecoder& operator=(const ofVideoDecoder&) = delete;

  // Opens the file and starts decoding from its start. decodeSound false
  // skips the sound track (nothing would play it). On failure returns false
  // with a reason in error, and nothing is left running.
  bool open(const std::string& path, bool decodeSound, std::string& error);
  void close();
  bool isOpen() const { return thread_.joinable(); }

  int width() const { return width_; }
  int height() const { return height_; }
  double duration() const { return duration_; }     // seconds
  double frameRate() const { return frameRate_; }   // nominal, frames a second
  int64_t frameCount() const { return frameCount_; } // from the container; 0 if unknown
  bool hasSound() const { return soundRate_ > 0; }
  int soundRate() const { return soundRate_; }
  int soundChannels() const { return soundChannels_; }  // 1 or 2

  // Starts over from the beginning of the movie; frames and sound queued
  // before are dropped.
  void rewind();

  // Moves the newest frame whose time is at most t into out, dropping the
  // older ones; false when no frame is due yet.
  bool takeFrameDue(double t, ofVideoFrame& out);
  // Moves the next queued frame into out, whatever its time; false when
  // none is queued.
  bool takeNextFrame(ofVideoFrame& out);
  // Waits up to timeoutMs for a first frame to be queued.
  bool waitForFrame(int timeoutMs);
  // Copies up to count sample frames (interleaved channels) into out;
  // returns how many were available.
  size_t readSound(int16_t* out, size_t count);
  // Every packet was read and every frame handed out.
  bool videoDrained() const;
  bool soundDrained() const;
  // Bytes of the decoded pictures waiting or kept for reuse: at most 32
  // frames and 96 MiB (2 frames where one is larger than 48 MiB).
  size_t heldPictureBytes() const;

 private:
  struct Impl;
  void run();
  bool wantsMoreLocked() const;
  // The frame count allowed by a count and a byte budget at this size.
  size_t framesWithin(size_t frames, size_t bytes) const;
  void recycleLocked(std::unique_ptr<ofVideoFrame> frame);

  std::unique_ptr<Impl> impl_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool rewindRequested_ = false;
  bool endOfFile_ = false;
  uint64_t generation_ = 0;
  std::deque<std::unique_ptr<ofVideoFrame>> frames_;
  std::vector<std::unique_ptr<ofVideoFrame>> spare_;
  std::deque<int16_t> sound_;  // interleaved samples

  int width_ = 0, height_ = 0;
  double duration_ = 0, frameRate_ = 0;
  int64_t frameCount_ = 0;
  int soundRate_ = 0, soundChannels_ = 0;
};
