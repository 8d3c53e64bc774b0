// The movie recorder every program owns: writes a QuickTime movie of one
// JPEG video track, one sample per appended frame.
#pragma once
#include <string>

#include "QuickTimeCompat.h"

class ofQtSaver {
 public:
  ofQtSaver();
  ~ofQtSaver();  // finishes a movie still open, so the recording is kept

  void setQuality(int level);  // 0..1024
  void openMovie(int width, int height, std::string fileName);
  void appendFrame(unsigned char* rgbPixels, float frameDuration);
  void closeMovie();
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
};
