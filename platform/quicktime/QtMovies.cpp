// The movie toolbox over libavformat's QuickTime muxer: a movie file is an
// output context whose header goes out with the first sample, whose samples
// are written as they come, and whose movie header (the muxer's trailer) is
// written by AddMovieResource. Until then the file holds no movie header and
// no reader can open it.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "QtInternal.h"
#include "QuickTimeCompat.h"

struct QtMedia {
  QtTrack* track;
  TimeScale timeScale;
  TimeValue duration = 0;
  bool described = false;  // the first sample fixed the stream's format
  ImageDescription description = {};
};

struct QtTrack {
  QtMovie* movie;
  int width, height;
  AVStream* stream;
  std::unique_ptr<QtMedia> media;
};

struct QtMovie {
  AVFormatContext* format = nullptr;
  short fileRef = 0;  // 0 once the file is closed
  bool headerWritten = false;
  bool finished = false;
  std::vector<std::unique_ptr<QtTrack>> tracks;
};

namespace {
constexpr TimeScale kMovieTimeScale = 600;
constexpr CodecType kJpeg = FOUR_CHAR_CODE("jpeg");

bool started = false;
OSErr lastMoviesError = noErr;

struct MovieFile {
  AVIOContext* io = nullptr;
  QtMovie* movie = nullptr;  // the movie whose data goes into this file
};
std::map<short, MovieFile>& files() {
  static std::map<short, MovieFile> open;
  return open;
}
short nextFileRef = 1;

std::unordered_set<QtMovie*>& liveMovies() {
  static std::unordered_set<QtMovie*> movies;
  return movies;
}
std::unordered_set<QtTrack*>& liveTracks() {
  static std::unordered_set<QtTrack*> tracks;
  return tracks;
}
std::unordered_set<QtMedia*>& liveMedia() {
  static std::unordered_set<QtMedia*> media;
  return media;
}

OSErr setError(OSErr err) {
  lastMoviesError = err;
  return err;
}

// File-system errors in the toolbox's terms.
OSErr errnoToOSErr(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return dirNFErr;
    case EACCES:
    case EPERM:
    case EROFS:
      return permErr;
    case ENOSPC:
    case EDQUOT:
      return dskFulErr;
    case ENAMETOOLONG:
      return bdNamErr;
    case ENOMEM:
      return memFullErr;
    default:
      return ioErr;
  }
}

OSErr avToOSErr(int averr) {
  if (averr >= 0) return noErr;
  if (averr == AVERROR(ENOMEM)) return memFullErr;
  for (int e : {ENOENT, ENOTDIR, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, ENAMETOOLONG})
    if (averr == AVERROR(e)) return errnoToOSErr(e);
  return ioErr;
}

void describeStream(QtTrack& track) {
  AVCodecParameters* par = track.stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = AV_CODEC_ID_MJPEG;
  par->codec_tag = MKTAG('j', 'p', 'e', 'g');  // libav keeps tags little-endian
  par->format = AV_PIX_FMT_YUVJ420P;
  par->bits_per_coded_sample = 24;
  const ImageDescription* d =
      track.media && track.media->described ? &track.media->description : nullptr;
  par->width = d ? d->width : track.width;
  par->height = d ? d->height : track.height;
  if (track.media) track.stream->time_base = AVRational{1, track.media->timeScale};
}

// The muxer needs every stream's format before the first byte of data.
OSErr writeHeader(QtMovie& movie) {
  if (movie.headerWritten) return noErr;
  auto file = files().find(movie.fileRef);
  if (movie.fileRef == 0 || file == files().end()) return fnOpnErr;
  TimeScale trackScale = kMovieTimeScale;
  for (auto& track : movie.tracks) {
    if (!track->media) return invalidMedia;
    if (track->width <= 0 || track->height <= 0) return paramErr;
    describeStream(*track);
    trackScale = track->media->timeScale;
  }
  movie.format->pb = file->second.io;
  AVDictionary* options = nullptr;
  // Without these the muxer picks its own time scales; the stream time base
  // alone is not kept.
  av_dict_set_int(&options, "movie_timescale", kMovieTimeScale, 0);
  av_dict_set_int(&options, "video_track_timescale", trackScale, 0);
  int ret = avformat_write_header(movie.format, &options);
  av_dict_free(&options);
  if (ret < 0) return avToOSErr(ret);
  movie.headerWritten = true;
  return noErr;
}

QtMovie* liveMovie(Movie m) { return m && liveMovies().count(m) ? m : nullptr; }
QtTrack* liveTrack(Track t) { return t && liveTracks().count(t) ? t : nullptr; }
QtMedia* liveMediaOf(Media m) { return m && liveMedia().count(m) ? m : nullptr; }

void detachFile(QtMovie& movie) {
  movie.fileRef = 0;
  if (movie.format) movie.format->pb = nullptr;
}
}  // namespace

void initializeQuicktime() { started = true; }

void closeQuicktime() { started = false; }

OSErr GetMoviesError() { return lastMoviesError; }

OSErr NativePathNameToFSSpec(char* inName, FSSpec* outFile, long) {
  if (!inName || !outFile) return paramErr;
  size_t length = std::strlen(inName);
  if (length == 0 || length >= sizeof outFile->path) return bdNamErr;
  std::string path(inName);
  std::string folder = ".";
  size_t slash = path.find_last_of('/');
  if (slash == 0)
    folder = "/";
  else if (slash != std::string::npos)
    folder = path.substr(0, slash);
  if (slash == length - 1) return bdNamErr;  // names a folder, not a file
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return dirNFErr;
  std::memcpy(outFile->path, inName, length + 1);
  if (stat(inName, &info) != 0) return fnfErr;
  return noErr;
}

OSErr CreateMovieFile(const FSSpec* fileSpec, OSType, ScriptCode, long createMovieFileFlags,
                      short* resRefNum, Movie* newmovie) {
  if (!started) return setError(movieToolboxUninitialized);
  if (!fileSpec || !resRefNum || !newmovie) return setError(paramErr);
  struct stat info;
  bool exists = stat(fileSpec->path, &info) == 0;
  if (exists && !(createMovieFileFlags & createMovieFileDeleteCurFile)) return setError(dupFNErr);

  auto movie = std::make_unique<QtMovie>();
  if (avformat_alloc_output_context2(&movie->format, nullptr, "mov", nullptr) < 0)
    return setError(memFullErr);
  AVIOContext* io = nullptr;
  // The "file:" prefix keeps a ':' in the name from being read as a protocol.
  std::string url = std::string("file:") + fileSpec->path;
  int ret = avio_open(&io, url.c_str(), AVIO_FLAG_WRITE);
  if (ret < 0) {
    avformat_free_context(movie->format);
    return setError(avToOSErr(ret));
  }
  short ref = nextFileRef;
  while (ref == 0 || files().count(ref)) ref++;
  nextFileRef = static_cast<short>(ref + 1);
  movie->fileRef = ref;
  files()[ref] = MovieFile{io, movie.get()};
  *resRefNum = ref;
  *newmovie = movie.get();
  liveMovies().insert(movie.release());
  return setError(noErr);
}

Track NewMovieTrack(Movie theMovie, Fixed width, Fixed height, short) {
  QtMovie* movie = liveMovie(theMovie);
  if (!movie) return setError(invalidMovie), nullptr;
  if (movie->headerWritten) return setError(paramErr), nullptr;
  AVStream* stream = avformat_new_stream(movie->format, nullptr);
  if (!stream) return setError(memFullErr), nullptr;
  auto track = std::make_unique<QtTrack>();
  track->movie = movie;
  track->width = width >> 16;
  track->height = height >> 16;
  track->stream = stream;
  Track t = track.get();
  movie->tracks.push_back(std::move(track));
  liveTracks().insert(t);
  setError(noErr);
  return t;
}

Media NewTrackMedia(Track theTrack, OSType mediaType, TimeScale timeScale, Handle dataRef,
                    OSType) {
  QtTrack* track = liveTrack(theTrack);
  if (!track) return setError(invalidTrack), nullptr;
  if (mediaType != VideoMediaType) return setError(noMediaHandler), nullptr;
  if (dataRef) return setError(couldNotResolveDataRef), nullptr;
  if (timeScale <= 0 || track->media || track->movie->headerWritten)
    return setError(paramErr), nullptr;
  track->media = std::make_unique<QtMedia>();
  track->media->track = track;
  track->media->timeScale = timeScale;
  liveMedia().insert(track->media.get());
  setError(noErr);
  return track->media.get();
}

OSErr BeginMediaEdits(Media theMedia) {
  return setError(liveMediaOf(theMedia) ? noErr : invalidMedia);
}

OSErr EndMediaEdits(Media theMedia) {
  return setError(liveMediaOf(theMedia) ? noErr : invalidMedia);
}

OSErr AddMediaSample(Media theMedia, Handle dataIn, long inOffset, unsigned long size,
                     TimeValue durationPerSample, SampleDescriptionHandle sampleDescriptionH,
                     long numberOfSamples, short sampleFlags, TimeValue* sampleTime) {
  QtMedia* media = liveMediaOf(theMedia);
  if (!media) return setError(invalidMedia);
  QtMovie& movie = *media->track->movie;
  if (movie.finished) return setError(paramErr);
  if (movie.fileRef == 0) return setError(fnOpnErr);
  long available = GetHandleSize(dataIn);
  if (!qt::isLiveHandle(dataIn) || inOffset < 0 || size == 0 || numberOfSamples != 1 ||
      static_cast<unsigned long>(inOffset) > static_cast<unsigned long>(available) ||
      size > static_cast<unsigned long>(available - inOffset))
    return setError(paramErr);
  if (durationPerSample <= 0) return setError(invalidDuration);

  Handle descHandle = reinterpret_cast<Handle>(sampleDescriptionH);
  if (GetHandleSize(descHandle) < static_cast<long>(sizeof(ImageDescription)))
    return setError(badImageDescription);
  ImageDescription d;
  std::memcpy(&d, *descHandle, sizeof d);
  if (d.cType != kJpeg) return setError(badImageDescription);
  if (!media->described) {
    if (movie.headerWritten || d.width <= 0 || d.height <= 0)
      return setError(badImageDescription);
    media->description = d;
    media->described = true;
  } else if (d.width != media->description.width || d.height != media->description.height) {
    // The file holds one sample description per track.
    return setError(badImageDescription);
  }
  OSErr err = writeHeader(movie);
  if (err != noErr) return setError(err);

  AVPacket* packet = av_packet_alloc();
  if (!packet) return setError(memFullErr);
  AVRational mediaBase{1, media->timeScale};
  AVStream* stream = media->track->stream;
  packet->data = reinterpret_cast<uint8_t*>(*dataIn + inOffset);
  packet->size = static_cast<int>(size);
  packet->stream_index = stream->index;
  packet->pts = packet->dts = av_rescale_q(media->duration, mediaBase, stream->time_base);
  packet->duration = av_rescale_q(durationPerSample, mediaBase, stream->time_base);
  packet->flags = (sampleFlags & mediaSampleNotSync) ? 0 : AV_PKT_FLAG_KEY;
  int ret = av_write_frame(movie.format, packet);
  av_packet_free(&packet);
  if (ret < 0) return setError(avToOSErr(ret));
  if (sampleTime) *sampleTime = media->duration;
  media->duration += durationPerSample;
  return setError(noErr);
}

TimeValue GetMediaDuration(Media theMedia) {
  QtMedia* media = liveMediaOf(theMedia);
  setError(media ? noErr : invalidMedia);
  return media ? media->duration : 0;
}

OSErr InsertMediaIntoTrack(Track theTrack, TimeValue trackStart, TimeValue mediaTime,
                           TimeValue mediaDuration, Fixed mediaRate) {
  QtTrack* track = liveTrack(theTrack);
  if (!track) return setError(invalidTrack);
  if (!track->media) return setError(invalidMedia);
  if (trackStart != 0 || mediaTime != 0 || mediaRate != fixed1 ||
      mediaDuration != track->media->duration)
    return setError(badEditList);
  return setError(noErr);
}

OSErr AddMovieResource(Movie theMovie, short resRefNum, short* resId, ConstStr255Param) {
  QtMovie* movie = liveMovie(theMovie);
  if (!movie) return setError(invalidMovie);
  if (resRefNum == 0 || resRefNum != movie->fileRef) return setError(rfNumErr);
  if (movie->finished) return setError(paramErr);
  OSErr err = writeHeader(*movie);
  if (err != noErr) return setError(err);
  int ret = av_write_trailer(movie->format);
  movie->finished = true;
  if (ret >= 0) avio_flush(movie->format->pb);
  if (ret >= 0 && movie->format->pb->error < 0) ret = movie->format->pb->error;
  if (ret < 0) return setError(avToOSErr(ret));
  if (resId) *resId = movieInDataForkResID;
  return setError(noErr);
}

OSErr CloseMovieFile(short resRefNum) {
  auto file = files().find(resRefNum);
  if (file == files().end()) return setError(rfNumErr);
  if (file->second.movie && liveMovies().count(file->second.movie))
    detachFile(*file->second.movie);
  int ret = avio_closep(&file->second.io);
  files().erase(file);
  return setError(avToOSErr(ret));
}

void DisposeMovie(Movie theMovie) {
  QtMovie* movie = liveMovie(theMovie);
  if (!movie) return;
  auto file = files().find(movie->fileRef);
  if (file != files().end()) file->second.movie = nullptr;
  for (auto& track : movie->tracks) {
    if (track->media) liveMedia().erase(track->media.get());
    liveTracks().erase(track.get());
  }
  // The file, if still open, belongs to its reference, not to the context.
  movie->format->pb = nullptr;
  avformat_free_context(movie->format);
  liveMovies().erase(movie);
  delete movie;
}
