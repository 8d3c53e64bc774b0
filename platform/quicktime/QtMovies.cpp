// The movie toolbox over a movie file of our own (QtMovieFile): samples are
// written as they come, and the movie's index is written into the file when
// the movie is made, when its track gets its media, at least every half
// second while samples written are missing from it (by the samples that
// follow, or by keepIndexCurrent when none come), and by AddMovieResource.
// The file is a readable movie of the samples indexed so far at every
// moment, so a recording survives the death of its process. A sample is
// written only where the index that names it has room.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <new>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "QtInternal.h"
#include "QtMovieAtoms.h"
#include "QtMovieFile.h"
#include "QuickTimeCompat.h"

using Clock = std::chrono::steady_clock;

struct QtMedia {
  QtTrack* track;
  TimeScale timeScale;
  TimeValue duration = 0;
  bool described = false;  // the first sample fixed the sample description
  ImageDescription description = {};
  std::vector<uint32_t> sizes;
  std::vector<qt::DurationRun> durations;
  std::vector<qt::SampleChunk> chunks;
  int64_t chunkEnd = 0;  // where the last chunk ends in the file
  // Sample numbers (from 1) of the sync samples, kept once a sample is not
  // one; until then every sample is.
  bool allSync = true;
  std::vector<uint32_t> syncSamples;
  // Counted as they change, for the index's size (see qt::TableCounts).
  bool sizesDiffer = false;
  uint64_t chunkRuns = 0;
  bool wideOffsets = false;
};

struct QtTrack {
  QtMovie* movie;
  int width, height;
  std::unique_ptr<QtMedia> media;
};

struct QtMovie {
  short fileRef = 0;  // 0 once the file is closed
  bool finished = false;
  bool sampled = false;  // a sample was written: the tracks are fixed
  std::vector<std::unique_ptr<QtTrack>> tracks;
  Clock::time_point lastIndex;  // when the index was last written
  bool unindexed = false;       // samples written since then
  // The size of the index last built, and of its growing part then: the
  // index's size now follows from the tables' counts.
  int64_t builtSize = 0;
  int64_t builtGrowing = 0;
};

namespace {
constexpr TimeScale kMovieTimeScale = 600;
constexpr CodecType kJpeg = FOUR_CHAR_CODE("jpeg");

bool started = false;
// Per thread, like errno: a recorder's worker and the main thread each see
// the result of their own last call.
thread_local OSErr lastMoviesError = noErr;
std::atomic<double> indexInterval{0.5};

struct MovieFileEntry {
  std::unique_ptr<qt::MovieFile> file;
  QtMovie* movie = nullptr;  // the movie whose data goes into this file
};

// The objects live at once. A movie, its file and its media are used by one
// thread at a time; the tables themselves may be read and changed from
// several.
std::mutex tablesLock;
std::map<short, MovieFileEntry> files;
short nextFileRef = 1;
std::unordered_set<QtMovie*> liveMovies;
std::unordered_set<QtTrack*> liveTracks;
std::unordered_set<QtMedia*> liveMedia;

OSErr setError(OSErr err) {
  lastMoviesError = err;
  return err;
}

// File-system errors in the toolbox's terms.
OSErr errnoToOSErr(int err) {
  switch (err) {
    case 0:
      return noErr;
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
    case EBUSY:
      return fBsyErr;
    case ENAMETOOLONG:
      return bdNamErr;
    case ENOMEM:
      return memFullErr;
    default:
      return ioErr;
  }
}

QtMovie* liveMovie(Movie m) {
  std::lock_guard<std::mutex> lock(tablesLock);
  return m && liveMovies.count(m) ? m : nullptr;
}
QtTrack* liveTrack(Track t) {
  std::lock_guard<std::mutex> lock(tablesLock);
  return t && liveTracks.count(t) ? t : nullptr;
}
QtMedia* liveMediaOf(Media m) {
  std::lock_guard<std::mutex> lock(tablesLock);
  return m && liveMedia.count(m) ? m : nullptr;
}
qt::MovieFile* fileOf(const QtMovie& movie) {
  std::lock_guard<std::mutex> lock(tablesLock);
  auto it = files.find(movie.fileRef);
  return movie.fileRef != 0 && it != files.end() ? it->second.file.get() : nullptr;
}

// The movie atom of everything written so far; tracks without media have
// nothing to index yet.
std::vector<uint8_t> indexOf(const QtMovie& movie) {
  std::vector<qt::TrackTables> tables;
  for (const auto& track : movie.tracks) {
    const QtMedia* media = track->media.get();
    if (!media) continue;
    qt::TrackTables t;
    t.width = track->width;
    t.height = track->height;
    t.timeScale = media->timeScale;
    t.description = media->described ? &media->description : nullptr;
    t.sizes = &media->sizes;
    t.durations = &media->durations;
    t.chunks = &media->chunks;
    t.syncSamples = media->allSync ? nullptr : &media->syncSamples;
    tables.push_back(t);
  }
  return qt::movieAtom(kMovieTimeScale, tables);
}

qt::TableCounts countsOf(const QtMedia& media) {
  qt::TableCounts c;
  c.samples = media.sizes.size();
  c.sizesDiffer = media.sizesDiffer;
  c.allSync = media.allSync;
  c.syncSamples = media.syncSamples.size();
  c.chunks = media.chunks.size();
  c.chunkRuns = media.chunkRuns;
  c.durationRuns = media.durations.size();
  c.wideOffsets = media.wideOffsets;
  c.timed = media.duration > 0;
  return c;
}

int64_t growingBytesOf(const QtMovie& movie) {
  int64_t bytes = 0;
  for (const auto& track : movie.tracks)
    if (track->media) bytes += qt::growingBytes(countsOf(*track->media));
  return bytes;
}

// The size the index has now, without building it.
int64_t indexSizeNow(const QtMovie& movie) {
  return movie.builtSize + growingBytesOf(movie) - movie.builtGrowing;
}

// The most one more sample of `media` can add to the index: its own
// entries, the tables it turns on (a size per sample, the sync list), and
// a chunk of its own with 64-bit offsets, wherever the file puts it.
int64_t sampleIndexBytes(const QtMedia& media, uint32_t size, TimeValue duration, bool sync) {
  qt::TableCounts before = countsOf(media), after = before;
  after.samples++;
  if (!media.sizes.empty() && size != media.sizes[0]) after.sizesDiffer = true;
  if (!sync && media.allSync) {
    after.allSync = false;
    after.syncSamples = before.samples;
  } else if (sync && !media.allSync) {
    after.syncSamples++;
  }
  if (media.durations.empty() || media.durations.back().duration != static_cast<uint32_t>(duration))
    after.durationRuns++;
  after.chunks++;
  after.chunkRuns++;
  after.wideOffsets = true;
  after.timed = true;
  return qt::growingBytes(after) - qt::growingBytes(before);
}

// The index as it stands, into the file. A failure keeps the last one in
// force; the next sample, or keepIndexCurrent, tries again.
int writeIndex(QtMovie& movie) {
  qt::MovieFile* file = fileOf(movie);
  if (!file) return EBADF;
  int err;
  try {
    std::vector<uint8_t> moov = indexOf(movie);
    movie.builtSize = static_cast<int64_t>(moov.size());
    movie.builtGrowing = growingBytesOf(movie);
    err = file->writeIndex(moov);
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  if (err == 0) {
    movie.lastIndex = Clock::now();
    movie.unindexed = false;
  }
  return err;
}

// Room for one more entry, so that the additions below cannot fail halfway.
template <class T>
void roomForOne(std::vector<T>& v) {
  if (v.size() == v.capacity()) v.reserve(v.capacity() * 2 + 64);
}

void addSampleToTables(QtMedia& media, int64_t offset, uint32_t size, TimeValue duration,
                       bool sync) {
  roomForOne(media.sizes);
  roomForOne(media.durations);
  roomForOne(media.chunks);
  roomForOne(media.syncSamples);
  if (!sync && media.allSync) media.syncSamples.reserve(media.sizes.size() + 64);
  uint32_t number = static_cast<uint32_t>(media.sizes.size() + 1);
  media.sizes.push_back(size);
  uint32_t units = static_cast<uint32_t>(duration);
  if (!media.durations.empty() && media.durations.back().duration == units)
    media.durations.back().samples++;
  else
    media.durations.push_back({1, units});
  if (!media.sizes.empty() && size != media.sizes[0]) media.sizesDiffer = true;
  // A sample right after the previous one continues its chunk. The
  // sample-to-chunk table has an entry for each chunk whose count differs
  // from the one before it.
  size_t chunks = media.chunks.size();
  if (chunks > 0 && media.chunkEnd == offset) {
    uint32_t& last = media.chunks.back().samples;
    if (chunks >= 2) {
      uint32_t before = media.chunks[chunks - 2].samples;
      bool hadEntry = last != before, hasEntry = last + 1 != before;
      if (hasEntry && !hadEntry) media.chunkRuns++;
      if (hadEntry && !hasEntry) media.chunkRuns--;
    }
    last++;
  } else {
    if (chunks == 0 || media.chunks.back().samples != 1) media.chunkRuns++;
    media.chunks.push_back({offset, 1});
    if (offset > 0xFFFFFFFFLL) media.wideOffsets = true;
  }
  media.chunkEnd = offset + size;
  if (!sync && media.allSync) {
    media.allSync = false;
    for (uint32_t n = 1; n < number; n++) media.syncSamples.push_back(n);
  }
  if (sync && !media.allSync) media.syncSamples.push_back(number);
}
}  // namespace

namespace qt {
void setIndexInterval(double seconds) { indexInterval = seconds; }

int writeMovieIndex(Movie theMovie) {
  QtMovie* movie = liveMovie(theMovie);
  return movie ? writeIndex(*movie) : EBADF;
}

int64_t movieIndexSize(Movie theMovie) {
  QtMovie* movie = liveMovie(theMovie);
  return movie ? indexSizeNow(*movie) : -1;
}

double keepIndexCurrent(Movie theMovie) {
  QtMovie* movie = liveMovie(theMovie);
  double interval = indexInterval;
  if (!movie || movie->finished || !movie->unindexed || interval <= 0) return -1;
  std::chrono::duration<double> since = Clock::now() - movie->lastIndex;
  if (since.count() < interval) return interval - since.count();
  // A failed write (the disk) is tried again an interval later.
  writeIndex(*movie);
  return movie->unindexed ? interval : -1;
}
}  // namespace qt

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

  std::unique_ptr<qt::MovieFile> file;
  std::unique_ptr<QtMovie> movie;
  try {
    file = std::make_unique<qt::MovieFile>();
    movie = std::make_unique<QtMovie>();
  } catch (const std::bad_alloc&) {
    return setError(memFullErr);
  }
  if (int err = file->create(fileSpec->path)) return setError(errnoToOSErr(err));
  try {
    std::lock_guard<std::mutex> lock(tablesLock);
    short ref = nextFileRef;
    while (ref == 0 || files.count(ref)) ref++;
    liveMovies.insert(movie.get());
    files[ref] = MovieFileEntry{std::move(file), movie.get()};
    nextFileRef = static_cast<short>(ref + 1);
    movie->fileRef = ref;
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(tablesLock);
    liveMovies.erase(movie.get());
    return setError(memFullErr);
  }
  // From here on the file is a movie, with nothing in it yet.
  writeIndex(*movie);
  *resRefNum = movie->fileRef;
  *newmovie = movie.release();
  return setError(noErr);
}

Track NewMovieTrack(Movie theMovie, Fixed width, Fixed height, short) {
  QtMovie* movie = liveMovie(theMovie);
  if (!movie) return setError(invalidMovie), nullptr;
  if (movie->sampled || movie->finished) return setError(paramErr), nullptr;
  Track t = nullptr;
  try {
    auto track = std::make_unique<QtTrack>();
    track->movie = movie;
    track->width = width >> 16;
    track->height = height >> 16;
    t = track.get();
    std::lock_guard<std::mutex> lock(tablesLock);
    liveTracks.insert(t);
    movie->tracks.push_back(std::move(track));
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(tablesLock);
    liveTracks.erase(t);
    return setError(memFullErr), nullptr;
  }
  setError(noErr);
  return t;
}

Media NewTrackMedia(Track theTrack, OSType mediaType, TimeScale timeScale, Handle dataRef,
                    OSType) {
  QtTrack* track = liveTrack(theTrack);
  if (!track) return setError(invalidTrack), nullptr;
  if (mediaType != VideoMediaType) return setError(noMediaHandler), nullptr;
  if (dataRef) return setError(couldNotResolveDataRef), nullptr;
  if (timeScale <= 0 || track->media || track->movie->sampled || track->movie->finished)
    return setError(paramErr), nullptr;
  try {
    auto media = std::make_unique<QtMedia>();
    media->track = track;
    media->timeScale = timeScale;
    std::lock_guard<std::mutex> lock(tablesLock);
    liveMedia.insert(media.get());
    track->media = std::move(media);
  } catch (const std::bad_alloc&) {
    return setError(memFullErr), nullptr;
  }
  // The track is in the file from now on, without samples until they come.
  writeIndex(*track->movie);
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
  qt::MovieFile* file = fileOf(movie);
  if (!file) return setError(fnOpnErr);
  long available = GetHandleSize(dataIn);
  if (!qt::isLiveHandle(dataIn) || inOffset < 0 || size == 0 || numberOfSamples != 1 ||
      size > 0xFFFFFFFFul || static_cast<unsigned long>(inOffset) > static_cast<unsigned long>(available) ||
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
    if (d.width <= 0 || d.height <= 0) return setError(badImageDescription);
  } else if (d.width != media->description.width || d.height != media->description.height) {
    // The file holds one sample description per track.
    return setError(badImageDescription);
  }

  // The index that names this sample, at most: the file writes it only
  // where that index has room.
  int64_t indexSize = indexSizeNow(movie) +
                      sampleIndexBytes(*media, static_cast<uint32_t>(size), durationPerSample,
                                       !(sampleFlags & mediaSampleNotSync));
  int64_t offset = 0;
  int err = file->appendSample(reinterpret_cast<const uint8_t*>(*dataIn + inOffset), size,
                               indexSize, &offset);
  // A sample that could not be written is lost alone: the movie goes on
  // with the next one.
  if (err) return setError(errnoToOSErr(err));
  if (!media->described) {
    media->description = d;
    media->described = true;
  }
  movie.sampled = true;
  try {
    addSampleToTables(*media, offset, static_cast<uint32_t>(size), durationPerSample,
                      !(sampleFlags & mediaSampleNotSync));
  } catch (const std::bad_alloc&) {
    // Written, but not in the tables: no index will name it.
    return setError(memFullErr);
  }
  if (sampleTime) *sampleTime = media->duration;
  media->duration += durationPerSample;
  movie.unindexed = true;

  std::chrono::duration<double> since = Clock::now() - movie.lastIndex;
  if (indexInterval > 0 && since.count() >= indexInterval) writeIndex(movie);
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
  qt::MovieFile* file = fileOf(*movie);
  if (!file) return setError(fnOpnErr);
  movie->finished = true;
  int err;
  try {
    err = file->finish(indexOf(*movie));
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  if (err) return setError(errnoToOSErr(err));
  if (resId) *resId = movieInDataForkResID;
  return setError(noErr);
}

OSErr CloseMovieFile(short resRefNum) {
  std::unique_ptr<qt::MovieFile> file;
  {
    std::lock_guard<std::mutex> lock(tablesLock);
    auto it = files.find(resRefNum);
    if (it == files.end()) return setError(rfNumErr);
    if (it->second.movie && liveMovies.count(it->second.movie)) it->second.movie->fileRef = 0;
    file = std::move(it->second.file);
    files.erase(it);
  }
  // A movie not finished stays readable through its last index.
  return setError(errnoToOSErr(file->close()));
}

void DisposeMovie(Movie theMovie) {
  QtMovie* movie = liveMovie(theMovie);
  if (!movie) return;
  {
    std::lock_guard<std::mutex> lock(tablesLock);
    auto file = files.find(movie->fileRef);
    if (file != files.end()) file->second.movie = nullptr;
    for (auto& track : movie->tracks) {
      if (track->media) liveMedia.erase(track->media.get());
      liveTracks.erase(track.get());
    }
    liveMovies.erase(movie);
  }
  delete movie;
}
