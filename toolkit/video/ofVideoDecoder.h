// Reads a movie file with FFmpeg on a thread of its own, ahead of playback:
// video frames converted to RGBA wait in a short queue with their
// presentation times, and the sound, converted to 16-bit samples, waits in
// a FIFO of pieces placed on the same timeline. The player's thread only
// takes what is due, so decoding never runs inside a frame.
//
// The timeline is the streams' own timestamps, from the earlier of the two
// streams' starts: a picture or a sound that starts late keeps its delay, a
// hole in the sound stays a hole (read as silence), and a jump in the
// timestamps (pieces joined with their clocks starting over) is closed up so
// that playback goes on across it.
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
  // pictureWidth() * pictureHeight() * 4, RGBA (alpha 255), top row first:
  // the layout a GL texture takes without conversion, so uploads stay a
  // plain copy.
  std::vector<unsigned char> rgba;
  double time = 0;                 // seconds on the movie's timeline
  int64_t index = 0;               // order of the frame in the movie, from 0
};

class ofVideoDecoder {
 public:
  ofVideoDecoder();
  ~ofVideoDecoder();
  ofVideoDecoder(const ofVideoDecoder&) = delete;
  ofVideoDecoder& operator=(const ofVideoDecoder&) = delete;

  // Frames come out no larger than this on either side (0: no limit), scaled
  // down by the colour conversion; set before open. The player gives the
  // graphics card's texture limit.
  void setPictureLimit(int maxSide) { pictureLimit_ = maxSide; }

  // Opens the file and starts decoding from its start. decodeSound false
  // skips the sound track (nothing would play it). On failure returns false
  // with a reason in error, and nothing is left running. A sound track that
  // cannot be played is logged once, naming the file, and the picture plays
  // alone; so are damaged data, a read that stops early and timestamp jumps
  // found while decoding.
  bool open(const std::string& path, bool decodeSound, std::string& error);
  void close();
  bool isOpen() const { return thread_.joinable(); }

  int width() const { return width_; }      // the movie's picture size
  int height() const { return height_; }
  int pictureWidth() const { return outWidth_; }  // the frames' size
  int pictureHeight() const { return outHeight_; }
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
  // Copies up to count sample frames (interleaved channels) of the sound
  // from sample position `position` of the timeline (seconds * rate) on:
  // sound before it is dropped, a hole before the next decoded piece comes
  // out as silence. Advances position by the frames copied; 0 when nothing
  // decoded lies ahead yet.
  size_t readSound(int16_t* out, size_t count, int64_t& position);
  // Every packet was read and every frame handed out.
  bool videoDrained() const;
  bool soundDrained() const;
  // Bytes of the decoded pictures waiting or kept for reuse: at most 32
  // frames and 96 MiB (2 frames where one is larger than 48 MiB).
  size_t heldPictureBytes() const;

 // FFmpeg's side, in the source file (its log routing reaches it too).
  struct Impl;

 private:
  struct SoundPiece {
    int64_t start = 0;             // sample position of samples[0]
    std::vector<int16_t> samples;  // interleaved
    size_t used = 0;               // frames already read
  };
  void run();
  bool wantsMoreLocked() const;
  size_t soundFramesLocked() const;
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
  std::deque<SoundPiece> sound_;

  int pictureLimit_ = 0;
  int width_ = 0, height_ = 0, outWidth_ = 0, outHeight_ = 0;
  double duration_ = 0, frameRate_ = 0;
  int64_t frameCount_ = 0;
  int soundRate_ = 0, soundChannels_ = 0;
};
