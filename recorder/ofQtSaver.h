// The movie recorder every program owns: writes a QuickTime movie of one
// JPEG video track, one sample per appended frame. Frames are compressed and
// written beside the caller, in order, a few at most in flight; the movie
// file reads as a movie of the frames written so far at every moment.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QuickTimeCompat.h"
#include "ofPixels.h"

class ofQtSaverWorker;

class ofQtSaver {
 public:
  ofQtSaver();
  ~ofQtSaver();  // finishes a movie still open, so the recording is kept
  ofQtSaver(const ofQtSaver&) = delete;
  ofQtSaver& operator=(const ofQtSaver&) = delete;

  // Finishes every movie still open in the process, as closeMovie does:
  // every frame appended is written first. Runs by itself when the process
  // calls exit(); for other ways out that skip the recorders' destructors
  // (an X connection lost, say) call it before the process ends, on the
  // thread that records or once that thread has stopped. Not for an
  // asynchronous signal handler: there, leave the file as it is; it reads
  // as a movie of all but the last half second or so of frames.
  static void finishOpenMovies();

  void setQuality(int level);  // 0..1024
  void openMovie(int width, int height, std::string fileName);
  void appendFrame(unsigned char* rgbPixels, float frameDuration);
  // The same from pixels in the given order: a WindowOrder grab is turned
  // over and converted in the one copy the frame needs anyway.
  void appendFrame(const unsigned char* pixels, ofPixelOrder order, float frameDuration);
  // A window grab (WindowOrder, the frame's size) appended without a copy
  // on the caller's thread: the worker reads it where it lies. Leave it as
  // it is until waitForGrab returns (closeMovie and waitForFrames wait too).
  void appendWindowGrab(const unsigned char* grab, float frameDuration);
  void waitForGrab();
  void closeMovie();
  // Waits until every frame appended so far is compressed and written (or
  // skipped); the movie stays open. For tests and benchmarks.
  void waitForFrames();
  void chooseCodec(int index);
  void printCodecs();
  void putPixel(GWorldPtr world, unsigned char r, unsigned char g, unsigned char b, short x,
                short y);

  bool isOpen;
  int frameWidth;
  int frameHeight;
  int quality;
  OSErr lastError;
  short movieResId;
  short fileRefNum;
  FSSpec movieFileSpec;
  Movie movieRef;
  Track trackRef;
  Media mediaRef;
  std::string filePath;
  Rect frameRect;
  OSType compressorType;
  GWorldPtr frameWorld;
  PixMapHandle framePixMap;
  Ptr compressedBuffer;
  CGrafPtr previousPort;
  GDHandle previousDevice;
  Handle compressedHandle;
  long compressedCapacity;
  ImageDescriptionHandle frameDescription;

 private:
  // The frame pictures besides frameWorld, for the frames in flight.
  std::vector<GWorldPtr> extraWorlds;
  // The compressed buffers and descriptions of the compressors besides
  // the one that uses compressedHandle and frameDescription.
  std::vector<std::pair<Handle, ImageDescriptionHandle>> extraOutputs;
  void append(const unsigned char* pixels, ofPixelOrder order, float frameDuration,
              bool readInPlace);
  void releaseFrameObjects();
  void releaseMovie();
  void bail();
  // Prints what the worker has to say about the frames it has done.
  void reportWorker();
  // Compresses and writes the frames beside the caller while a movie is
  // open (null otherwise, and after a compression failure).
  std::unique_ptr<ofQtSaverWorker> worker;
};
