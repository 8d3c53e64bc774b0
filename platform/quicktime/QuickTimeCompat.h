// The part of the QuickTime movie toolbox, image compression, offscreen
// pictures and memory handles that the movie recorder calls, under the
// QuickTime names and result codes. Underneath, movie files are written by a
// writer of our own that keeps them readable while they grow (QtMovieFile.h)
// and pictures are compressed by libjpeg-turbo.
//
// Any thread may call these, as long as each movie, world and handle is used
// by one thread at a time. The last movies error is per thread; there is one
// current graphics world per process.
#pragma once
#include <cstdint>

// Basic types.
typedef int16_t OSErr;
typedef uint32_t OSType;  // four ASCII characters read as one big-endian number
typedef OSType CodecType;
typedef int32_t Fixed;    // 16.16 fixed point
typedef uint32_t CodecQ;  // 0..1024
typedef int32_t TimeValue;
typedef int32_t TimeScale;
typedef int16_t ScriptCode;
typedef unsigned char Boolean;
typedef char* Ptr;
typedef Ptr* Handle;
typedef unsigned char Str31[32];  // length-prefixed strings
typedef unsigned char Str255[256];
typedef const unsigned char* ConstStr255Param;

constexpr OSType FOUR_CHAR_CODE(const char (&c)[5]) {
  return (static_cast<OSType>(static_cast<unsigned char>(c[0])) << 24) |
         (static_cast<OSType>(static_cast<unsigned char>(c[1])) << 16) |
         (static_cast<OSType>(static_cast<unsigned char>(c[2])) << 8) |
         static_cast<OSType>(static_cast<unsigned char>(c[3]));
}

struct Rect {
  short top;
  short left;
  short bottom;
  short right;
};

// A file named by its native path. The path need not exist yet; its folder
// must (see NativePathNameToFSSpec).
struct FSSpec {
  char path[1024];
};

// Result codes.
enum : OSErr {
  noErr = 0,
  dskFulErr = -34,
  ioErr = -36,
  bdNamErr = -37,
  fnOpnErr = -38,
  fnfErr = -43,
  fBsyErr = -47,
  dupFNErr = -48,
  paramErr = -50,
  rfNumErr = -51,
  permErr = -54,
  memFullErr = -108,
  nilHandleErr = -109,
  memLockedErr = -117,
  dirNFErr = -120,
  cDepthErr = -157,
  couldNotResolveDataRef = -2000,
  badImageDescription = -2001,
  noMediaHandler = -2006,
  invalidMedia = -2008,
  invalidTrack = -2009,
  invalidMovie = -2010,
  invalidDuration = -2014,
  badEditList = -2017,
  movieToolboxUninitialized = -2020,
  codecErr = -8960,
  noCodecErr = -8961,
};

// Memory: relocatable blocks. A handle stays valid until DisposeHandle; its
// data moves only when resized, never while locked.
Handle NewHandle(long byteCount);
void DisposeHandle(Handle h);
void HLock(Handle h);
void HUnlock(Handle h);
long GetHandleSize(Handle h);  // 0 for a handle that is not live
OSErr SetHandleSize(Handle h, long newSize);

// Strings and geometry.
void p2cstrcpy(char* dst, ConstStr255Param src);
void MacSetRect(Rect* r, short left, short top, short right, short bottom);
Fixed FixRatio(short numer, short denom);
constexpr Fixed fixed1 = 0x10000;

// Offscreen pictures. Only 24-bit RGB worlds are made: bytes R, G, B per
// pixel, rows of (rowBytes & 0x3FFF) bytes, top row first.
struct PixMap {
  Ptr baseAddr;
  short rowBytes;  // top two bits flag a pixel map; mask with 0x3FFF
  Rect bounds;
  short pixelType;
  short pixelSize;
  short cmpCount;
  short cmpSize;
  OSType pixelFormat;
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;
struct CGrafPort;
typedef CGrafPort* CGrafPtr;
typedef CGrafPtr GWorldPtr;
struct GDevice;
typedef GDevice** GDHandle;
struct ColorTable;
typedef ColorTable** CTabHandle;
typedef unsigned long GWorldFlags;
constexpr OSType k24RGBPixelFormat = 0x00000018;

OSErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
                CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenGWorld);  // also stops it being current
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);  // null for an unknown world
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
Ptr GetPixBaseAddr(PixMapHandle pm);
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
// A world that is no longer live is not made current; no world is then.
void SetGWorld(CGrafPtr port, GDHandle gdh);

// Image compression.
struct ComponentRecord;
typedef ComponentRecord* CodecComponent;
typedef CodecComponent CompressorComponent;
constexpr CodecComponent anyCodec = nullptr;

enum : CodecQ {
  codecMinQuality = 0x000,
  codecLowQuality = 0x100,
  codecNormalQuality = 0x200,
  codecHighQuality = 0x300,
  codecMaxQuality = 0x3FF,
  codecLosslessQuality = 0x400,
};

struct ImageDescription {
  int32_t idSize;  // bytes of this description
  CodecType cType;
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;
  int16_t version;
  int16_t revisionLevel;
  int32_t vendor;
  CodecQ temporalQuality;
  CodecQ spatialQuality;
  int16_t width;
  int16_t height;
  Fixed hRes;
  Fixed vRes;
  int32_t dataSize;  // bytes of the compressed picture
  int16_t frameCount;
  Str31 name;
  int16_t depth;
  int16_t clutID;
};
typedef ImageDescription* ImageDescriptionPtr;
typedef ImageDescriptionPtr* ImageDescriptionHandle;
struct SampleDescription;
typedef SampleDescription** SampleDescriptionHandle;

struct CodecNameSpec {
  CodecComponent codec;
  CodecType cType;
  Str31 typeName;
  Handle name;
};
struct CodecNameSpecList {
  short count;
  CodecNameSpec list[1];  // count entries
};
typedef CodecNameSpecList* CodecNameSpecListPtr;

// Worst-case byte size of one picture of srcRect compressed by cType.
OSErr GetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, short colorDepth,
                            CodecQ quality, CodecType cType, CompressorComponent codec,
                            long* size);
// Compresses srcRect of src into data, which must be the data of a live
// handle; fills desc (resized as needed), whose dataSize is then the
// compressed byte count. A picture that does not fit the handle fails.
OSErr CompressImage(PixMapHandle src, const Rect* srcRect, CodecQ quality, CodecType cType,
                    ImageDescriptionHandle desc, Ptr data);
OSErr GetCodecNameList(CodecNameSpecListPtr* list, short showAll);
OSErr DisposeCodecNameList(CodecNameSpecListPtr list);
// JPEG quality (1..100) of a 0..1024 codec quality.
int jpegQualityOf(CodecQ quality);

// Movies.
struct QtMovie;
struct QtTrack;
struct QtMedia;
typedef QtMovie* Movie;
typedef QtTrack* Track;
typedef QtMedia* Media;

enum : long {
  createMovieFileDeleteCurFile = 1L << 31,
  createMovieFileDontCreateResFile = 1L << 28,
};
constexpr ScriptCode smCurrentScript = -2;
constexpr short movieInDataForkResID = -1;
constexpr short mediaSampleNotSync = 0x0001;
constexpr OSType VideoMediaType = FOUR_CHAR_CODE("vide");

// Starts and ends the movie toolbox for the process; movie files can be
// created only while it is started.
void initializeQuicktime();
void closeQuicktime();

// Fills outFile from a native path. fnfErr when the file does not exist
// (outFile is still filled), dirNFErr when its folder does not, bdNamErr
// for an empty path or one too long for an FSSpec.
OSErr NativePathNameToFSSpec(char* inName, FSSpec* outFile, long flags);
// The file is the movie's alone until CloseMovieFile: fBsyErr, and the file
// left as it is, while another movie, of this process or another, is
// written into it.
OSErr CreateMovieFile(const FSSpec* fileSpec, OSType creator, ScriptCode scriptTag,
                      long createMovieFileFlags, short* resRefNum, Movie* newmovie);
// Tracks are added before the movie's first sample. Their result is told
// by GetMoviesError.
Track NewMovieTrack(Movie theMovie, Fixed width, Fixed height, short trackVolume);
// Only video media whose data lives in the movie file (dataRef null).
Media NewTrackMedia(Track theTrack, OSType mediaType, TimeScale timeScale, Handle dataRef,
                    OSType dataRefType);
OSErr BeginMediaEdits(Media theMedia);
OSErr EndMediaEdits(Media theMedia);
// One JPEG sample per call, of the format described by its description
// handle (an ImageDescriptionHandle), written to the movie file at once. A
// sample that cannot be written (dskFulErr on a full disk, also when the
// disk has no room left for the index that would name it) is lost alone;
// the next one is tried normally. While samples come, the movie's index is
// written into the file at least every half second, so the file reads as a
// movie of the samples so far even if the process dies.
OSErr AddMediaSample(Media theMedia, Handle dataIn, long inOffset, unsigned long size,
                     TimeValue durationPerSample, SampleDescriptionHandle sampleDescriptionH,
                     long numberOfSamples, short sampleFlags, TimeValue* sampleTime);
TimeValue GetMediaDuration(Media theMedia);
// The one edit the movie file can hold: the whole media once, from time 0,
// at rate 1.
OSErr InsertMediaIntoTrack(Track theTrack, TimeValue trackStart, TimeValue mediaTime,
                           TimeValue mediaDuration, Fixed mediaRate);
// Writes the movie's final index into the file's data fork and gives the
// media data its exact size: an ordinary finished movie. No sample can be
// added afterwards.
OSErr AddMovieResource(Movie theMovie, short resRefNum, short* resId, ConstStr255Param resName);
// A movie file closed without AddMovieResource reads as its last index.
OSErr CloseMovieFile(short resRefNum);
void DisposeMovie(Movie theMovie);
OSErr GetMoviesError();
