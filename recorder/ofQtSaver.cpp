// The movie recorder: each appended frame is copied into an offscreen
// picture, compressed as one JPEG picture and added as one sample; the
// movie becomes playable when it is closed.
#include "ofQtSaver.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ofUtils.h"

// Every message goes out at once: a researcher watches the console while
// the program runs.
#define QT_SAY(...)           \
  do {                        \
    std::printf(__VA_ARGS__); \
    std::fflush(stdout);      \
  } while (0)

namespace {
// The path buffer handed to NativePathNameToFSSpec.
constexpr size_t kPathBufferSize = 255;

void releaseFrameObjects(ofQtSaver& s) {
  if (s.frameDescription) {
    DisposeHandle(reinterpret_cast<Handle>(s.frameDescription));
    s.frameDescription = nullptr;
  }
  if (s.compressedHandle) {
    DisposeHandle(s.compressedHandle);
    s.compressedHandle = nullptr;
    s.compressedBuffer = nullptr;
  }
  if (s.frameWorld) {
    DisposeGWorld(s.frameWorld);
    // A saved world that was this one is gone with it.
    if (s.previousPort == s.frameWorld) {
      s.previousPort = nullptr;
      s.previousDevice = nullptr;
    }
    s.frameWorld = nullptr;
    s.framePixMap = nullptr;
  }
}

void releaseMovie(ofQtSaver& s) {
  if (s.fileRefNum) {
    CloseMovieFile(s.fileRefNum);
    s.fileRefNum = 0;
  }
  if (s.movieRef) {
    DisposeMovie(s.movieRef);
    s.movieRef = nullptr;
    // The track and the media went with their movie.
    s.trackRef = nullptr;
    s.mediaRef = nullptr;
  }
}

// After a failed opening: the file and the movie go, and so does what the
// opening had made for frames, so a later opening starts clean.
void bail(ofQtSaver& s) {
  QT_SAY("got to bail somehows \n");
  releaseMovie(s);
  releaseFrameObjects(s);
}
}  // namespace

ofQtSaver::ofQtSaver()
    : isOpen(false),
      quality(768),
      fileRefNum(0),
      movieRef(nullptr),
      trackRef(nullptr),
      mediaRef(nullptr),
      compressorType(FOUR_CHAR_CODE("jpeg")),
      frameWorld(nullptr),
      framePixMap(nullptr),
      compressedBuffer(nullptr),
      previousPort(nullptr),
      previousDevice(nullptr),
      compressedHandle(nullptr),
      compressedCapacity(0),
      frameDescription(nullptr) {}

ofQtSaver::~ofQtSaver() {
  // A movie still open when the program ends is finished, not lost.
  closeMovie();
  releaseMovie(*this);
  releaseFrameObjects(*this);
}

void ofQtSaver::setQuality(int level) {
  if (static_cast<unsigned>(level) > 1024u) {
    QT_SAY("please see the defines in ofQtSaver \n");
    return;
  }
  quality = level;
}

void ofQtSaver::openMovie(int width, int height, std::string fileName) {
  // A movie still open is finished first, so no recording is abandoned.
  closeMovie();

  frameWidth = width;
  frameHeight = height;
  filePath = ofToDataPath(fileName, false);
  initializeQuicktime();

  bool pathFits = filePath.size() < kPathBufferSize;
  // The file exists and is empty from here on; failures show in the steps
  // below. A path the next step refuses is left alone.
  if (pathFits) {
    if (FILE* f = std::fopen(filePath.c_str(), "wb")) std::fclose(f);
  }

  char pathBuffer[kPathBufferSize];
  if (pathFits) {
    std::memcpy(pathBuffer, filePath.c_str(), filePath.size() + 1);
    lastError = NativePathNameToFSSpec(pathBuffer, &movieFileSpec, 0);
  } else {
    lastError = bdNamErr;
  }
  if (lastError != noErr && lastError != fnfErr) {
    QT_SAY("getting FSS spec failed %d\n", lastError);
    return bail(*this);
  }

  lastError = CreateMovieFile(&movieFileSpec, FOUR_CHAR_CODE("TVOD"), smCurrentScript,
                              createMovieFileDeleteCurFile | createMovieFileDontCreateResFile,
                              &fileRefNum, &movieRef);
  if (lastError != noErr) {
    QT_SAY("CreateMovieFile failed %d\n", lastError);
    return bail(*this);
  }

  Fixed trackWidth = static_cast<Fixed>(static_cast<uint32_t>(frameWidth) << 16);
  trackRef = NewMovieTrack(movieRef, trackWidth, FixRatio((short)frameHeight, 1), 0);
  lastError = GetMoviesError();
  if (lastError != noErr) {
    QT_SAY("NewMovieTrack failed %d\n", lastError);
    return bail(*this);
  }

  mediaRef = NewTrackMedia(trackRef, VideoMediaType, 600, nullptr, 0);
  lastError = GetMoviesError();
  if (lastError != noErr) {
    QT_SAY("NewTrackMedia failed %d\n", lastError);
    return bail(*this);
  }

  BeginMediaEdits(mediaRef);

  MacSetRect(&frameRect, 0, 0, (short)frameWidth, (short)frameHeight);

  lastError = NewGWorld(&frameWorld, 24, &frameRect, nullptr, nullptr, 0);
  if (lastError != noErr) {
    QT_SAY("NewGWorld 1 failed %d\n", lastError);
    return bail(*this);
  }

  framePixMap = GetGWorldPixMap(frameWorld);
  if (!framePixMap) {
    QT_SAY("GetGWorldPixMap failed\n");
    return bail(*this);
  }

  LockPixels(framePixMap);

  lastError = GetMaxCompressionSize(framePixMap, &frameRect, 0, codecHighQuality,
                                    FOUR_CHAR_CODE("raw "), anyCodec, &compressedCapacity);
  if (lastError != noErr) {
    QT_SAY("GetMaxCompressionSize failed %d\n", lastError);
    return bail(*this);
  }

  compressedHandle = NewHandle(compressedCapacity);
  if (!compressedHandle) {
    QT_SAY("NewHandle(%ld) failed\n", compressedCapacity);
    return bail(*this);
  }

  HLock(compressedHandle);
  compressedBuffer = *compressedHandle;

  frameDescription = reinterpret_cast<ImageDescriptionHandle>(NewHandle(4));
  if (!frameDescription) {
    QT_SAY("NewHandle(4) failed\n");
    return bail(*this);
  }

  isOpen = true;
}

void ofQtSaver::appendFrame(unsigned char* rgbPixels, float frameDuration) {
  if (!isOpen) return;
  // After a compression failure the frame picture and buffers are gone;
  // later frames are skipped and closing finishes what was recorded.
  if (!frameWorld || !compressedHandle || !frameDescription) return;
  // The pixels of an empty image: there is no frame to add.
  if (!rgbPixels) return;

  GetGWorld(&previousPort, &previousDevice);
  SetGWorld(frameWorld, nullptr);

  unsigned char* destination = reinterpret_cast<unsigned char*>(GetPixBaseAddr(framePixMap));
  long stride = (**framePixMap).rowBytes & 0x3FFF;
  size_t rowLength = 3 * static_cast<size_t>(frameWidth);
  const unsigned char* source = rgbPixels;
  for (int row = 0; row < frameHeight; row++) {
    std::memcpy(destination, source, rowLength);
    source += rowLength;
    destination += stride;
  }

  lastError = CompressImage(framePixMap, &frameRect, quality, compressorType, frameDescription,
                            compressedBuffer);
  if (lastError != noErr) {
    QT_SAY("CompressImage failed %d\n", lastError);
    SetGWorld(previousPort, previousDevice);
    releaseFrameObjects(*this);
    return;
  }

  // A division by the reciprocal in single precision, as the time scale
  // arithmetic has always been done: 1/30 s gives 20 units.
  float units = 600.0f / (1.0f / frameDuration);
  long duration =
      std::isfinite(units) && units > 0 && units < 2.0e9f ? static_cast<long>(units) : 0;

  lastError = AddMediaSample(mediaRef, compressedHandle, 0, (**frameDescription).dataSize,
                             duration, reinterpret_cast<SampleDescriptionHandle>(frameDescription),
                             1, 0, nullptr);
  if (lastError != noErr) QT_SAY("AddMediaSample failed %d\n", lastError);
}

void ofQtSaver::closeMovie() {
  if (!isOpen) return;
  isOpen = false;

  EndMediaEdits(mediaRef);
  InsertMediaIntoTrack(trackRef, 0, 0, GetMediaDuration(mediaRef), fixed1);

  movieResId = movieInDataForkResID;
  unsigned char resourceName[256];
  size_t nameLength = filePath.size() < 255 ? filePath.size() : 255;
  resourceName[0] = static_cast<unsigned char>(nameLength);
  std::memcpy(resourceName + 1, filePath.data(), nameLength);
  lastError = AddMovieResource(movieRef, fileRefNum, &movieResId, resourceName);

  if (lastError == noErr) {
    CloseMovieFile(fileRefNum);
    fileRefNum = 0;
    SetGWorld(previousPort, previousDevice);
    if (movieRef) {
      DisposeMovie(movieRef);
      movieRef = nullptr;
      trackRef = nullptr;
      mediaRef = nullptr;
    }
    releaseFrameObjects(*this);
    closeQuicktime();
  } else {
    QT_SAY("AddMovieResource failed %d\n", lastError);
    releaseMovie(*this);
    // Nothing of this movie is used again; its frame objects go too.
    releaseFrameObjects(*this);
  }
}

void ofQtSaver::chooseCodec(int index) {
  initializeQuicktime();
  CodecNameSpecListPtr list = nullptr;
  if (GetCodecNameList(&list, 0) != noErr) return;
  for (int i = 0; i < list->count; i++) {
    if (i != index) continue;
    char name[256];
    p2cstrcpy(name, list->list[i].typeName);
    QT_SAY("trying to set codec type to (%s) \n", name);
    compressorType = list->list[i].cType;
  }
  DisposeCodecNameList(list);
}

void ofQtSaver::printCodecs() {
  initializeQuicktime();
  CodecNameSpecListPtr list = nullptr;
  if (GetCodecNameList(&list, 0) != noErr) return;
  for (int i = 0; i < list->count; i++) {
    char name[256];
    p2cstrcpy(name, list->list[i].typeName);
    QT_SAY("codec (%i) = %s \n", i, name);
  }
  DisposeCodecNameList(list);
}

void ofQtSaver::putPixel(GWorldPtr world, unsigned char r, unsigned char g, unsigned char b,
                         short x, short y) {
  PixMapHandle pixMap = GetGWorldPixMap(world);
  if (!pixMap) return;
  unsigned char* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pixMap));
  long stride = (**pixMap).rowBytes & 0x3FFF;
  unsigned char* pixel = base + y * stride + 3 * x;
  pixel[0] = r;
  pixel[1] = g;
  pixel[2] = b;
}
