// The movie recorder: each appended frame is copied into an offscreen
// picture, compressed as one JPEG picture and added as one sample. The copy
// is made on the caller's thread, except for the grab step's window grab,
// which the worker turns over and converts into the picture from where it
// lies; compression runs on the recorder's compressor threads, two frames
// side by side, and the frames go into the movie in their order, with at
// most kFramesInFlight of them copied and not yet written. Closing waits for
// every frame. The movie file is readable all along: the QuickTime layer
// keeps its index current while frames come, and the worker has it written
// when they stop (a modal box, a stalled frame loop) with frames missing
// from it. It becomes an ordinary finished movie when it is closed. While it
// is open, no other recorder of this or another process can open it.
#include "ofQtSaver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "QtInternal.h"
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
// Frame pictures: one being filled by the caller, one converted from the
// window grab, the others waiting for or going through compression. A
// caller that gets this far ahead waits.
constexpr int kFramesInFlight = 4;
// Frames compressed side by side. One JPEG of a full screen takes about as
// long as a frame of the fastest programs; where there are few cores, one
// compressor leaves them to the program and the renderer.
int compressorCount() { return std::thread::hardware_concurrency() >= 4 ? 2 : 1; }

// The recorders with a movie open, for finishOpenMovies.
std::mutex& openLock() {
  static std::mutex lock;
  return lock;
}
std::set<ofQtSaver*>& openRecorders() {
  static std::set<ofQtSaver*> recorders;
  return recorders;
}

// Makes the movie file exist and be empty, unless another recorder is
// writing it: that movie is left as it is, and the file step that follows
// tells why. Failures show in the steps that follow.
void emptyMovieFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // (Where locks are not to be had, emptied as before.)
  bool mine = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR);
  // A failure to empty it shows in the steps that follow.
  if (mine && ::ftruncate(fd, 0) != 0) errno = 0;
  ::close(fd);  // and the lock with it
}

void noteOpen(ofQtSaver* saver, bool open) {
  static std::once_flag atExit;
  std::lock_guard<std::mutex> lock(openLock());
  if (open) {
    openRecorders().insert(saver);
    // A process that ends through exit() finishes its movies on the way.
    std::call_once(atExit, [] { std::atexit([] { ofQtSaver::finishOpenMovies(); }); });
  } else {
    openRecorders().erase(saver);
  }
}
}  // namespace

// Compression and writing beside the caller. The caller fills a free frame
// picture and submits it, or submits a window grab that a converter thread
// turns over and converts into the picture. Compressor threads, each with
// its own compressed buffer, take the frames in submission order and
// compress them side by side; each adds its frame to the media once every
// earlier frame is in, so frames go in in submission order. Failure messages
// are kept, in frame order, for the caller to print on its own thread, so
// that they never fall inside a line the program is printing. Between
// frames the index is kept current: frames written are in it within the
// index interval, whether more frames come or not. One thread at a time
// uses the movie.
class ofQtSaverWorker {
 public:
  using Clock = std::chrono::steady_clock;
  // A compressor's compressed buffer and the description of what is in it.
  struct Output {
    Handle compressed;
    ImageDescriptionHandle description;
  };

  ofQtSaverWorker(const Rect& rect, std::vector<Output> outputs, Movie movie, Media media,
                  std::vector<GWorldPtr> worlds)
      : rect_(rect), outputs_(std::move(outputs)), movie_(movie), media_(media),
        worlds_(std::move(worlds)) {
    for (int i = 0; i < static_cast<int>(worlds_.size()); i++) free_.push_back(i);
    // Without threads of its own (none to be had) every frame is done on
    // the caller's thread as it is submitted, into the first buffer.
    try {
      for (int i = 0; i < static_cast<int>(outputs_.size()); i++)
        compressors_.emplace_back([this, i] {
          ofBecomeFrameLoopHelper();
          run(i);
        });
      converter_ = std::thread([this] {
        ofBecomeFrameLoopHelper();
        convert();
      });
    } catch (const std::exception&) {
    }
  }

  ~ofQtSaverWorker() {
    waitForGrab();  // its frame is queued first
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (converter_.joinable()) converter_.join();
    for (std::thread& compressor : compressors_) compressor.join();
  }

  // The window grab, bottom row first in the window's BGRA, into a frame
  // picture: top row first, RGB.
  static void fromWindow(const unsigned char* window, PixMapHandle pixMap, int width, int height) {
    ofWindowToRgb(window, width, height, reinterpret_cast<unsigned char*>(GetPixBaseAddr(pixMap)),
                  static_cast<size_t>((**pixMap).rowBytes & 0x3FFF));
  }

  // A frame picture to fill, once one is free.
  GWorldPtr takeWorld(int* slot) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    *slot = free_.front();
    free_.pop_front();
    return worlds_[*slot];
  }

  // The slot's frame picture is the frame.
  void submit(int slot, CodecQ quality, OSType compressor, long duration) {
    waitForGrab();  // the frame before this one is queued first
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({slot, quality, compressor, duration, nextSequence_++});
    }
    changed_.notify_all();
    if (compressors_.empty()) {
      std::unique_lock<std::mutex> lock(mutex_);
      doNext(lock, 0);
    }
  }

  // A window grab of the frame's size, bottom row first in the window's
  // BGRA, read where it lies: turned over and converted into the slot's
  // frame picture beside the caller, then done as submit does. The caller
  // leaves the grab as it is until waitForGrab returns.
  void submitGrab(int slot, const unsigned char* grab, CodecQ quality, OSType compressor,
                  long duration) {
    if (!converter_.joinable()) {
      fromWindow(grab, GetGWorldPixMap(worlds_[slot]), width(), height());
      submit(slot, quality, compressor, duration);
      return;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !grab_; });
      grab_ = grab;
      grabJob_ = Job{slot, quality, compressor, duration, 0};
    }
    changed_.notify_all();
  }

  // Waits until the last grab submitted has been read.
  void waitForGrab() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !grab_; });
  }

  // Waits until every submitted frame is written (or skipped).
  void drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !grab_ && queue_.empty(); });
  }

  // The messages of the frames done since the last call, and the result of
  // the last frame done.
  std::string takeMessages(OSErr* lastResult) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string messages;
    messages.swap(messages_);
    if (lastResult && hasResult_) *lastResult = lastResult_;
    return messages;
  }

  bool compressionFailed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return compressionFailed_;
  }

 private:
  struct Job {
    int slot;
    CodecQ quality;
    OSType compressor;
    long duration;
    long sequence;  // submission order
  };

  int width() const { return rect_.right - rect_.left; }
  int height() const { return rect_.bottom - rect_.top; }

  // The converter's loop: each grab into its frame picture, then into the
  // queue, in the order they come.
  void convert() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return grab_ || stopping_; });
      if (!grab_) return;
      const unsigned char* grab = grab_;
      Job job = grabJob_;
      lock.unlock();
      fromWindow(grab, GetGWorldPixMap(worlds_[job.slot]), width(), height());
      lock.lock();
      job.sequence = nextSequence_++;
      queue_.push_back(job);
      grab_ = nullptr;
      changed_.notify_all();
    }
  }

  // A compressor's loop: the next frame nobody has taken, or the index
  // when it is due and nobody is using the movie.
  void run(int output) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return taken_ < queue_.size() || stopping_; };
    for (;;) {
      if (!indexDue_ || writing_) {
        changed_.wait(lock, [&] { return ready() || (indexDue_ && !writing_); });
      } else if (!changed_.wait_until(lock, indexAt_, ready)) {
        if (indexDue_ && !writing_ && Clock::now() >= indexAt_) {
          writing_ = true;
          keepIndex(lock);
          writing_ = false;
          changed_.notify_all();
        }
        continue;
      }
      if (taken_ < queue_.size())
        doNext(lock, output);
      else if (stopping_)
        return;
    }
  }

  // Has the index written if it is due, and notes when it is due next;
  // done with the lock released.
  void keepIndex(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    double due = qt::keepIndexCurrent(movie_);
    auto now = Clock::now();
    lock.lock();
    indexDue_ = due >= 0;
    if (indexDue_)
      indexAt_ =
          now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due));
  }

  // The first frame nobody has taken: compressed into the output's buffer
  // with the lock released, then, once every earlier frame is in, added to
  // the media. After a compression failure the frames that follow it are
  // dropped: the movie keeps what it had.
  void doNext(std::unique_lock<std::mutex>& lock, int output) {
    Job job = queue_[taken_++];
    bool wanted = !compressionFailed_;
    lock.unlock();
    std::string message;
    OSErr compressed = noErr;
    if (wanted) compressed = compress(job, outputs_[output], &message);
    lock.lock();
    changed_.wait(lock, [&] { return queue_.front().sequence == job.sequence && !writing_; });
    if (wanted && !compressionFailed_) {
      writing_ = true;
      OSErr result = compressed;
      if (compressed != noErr) {
        compressionFailed_ = true;
      } else {
        lock.unlock();
        result = add(job, outputs_[output], &message);
        lock.lock();
      }
      lastResult_ = result;
      hasResult_ = true;
      messages_ += message;
      keepIndex(lock);
      writing_ = false;
    }
    queue_.pop_front();
    taken_--;
    free_.push_back(job.slot);
    changed_.notify_all();
  }

  OSErr compress(const Job& job, const Output& output, std::string* message) {
    PixMapHandle pixMap = GetGWorldPixMap(worlds_[job.slot]);
    OSErr err = CompressImage(pixMap, &rect_, job.quality, job.compressor, output.description,
                              *output.compressed);
    if (err != noErr) {
      char line[64];
      std::snprintf(line, sizeof line, "CompressImage failed %d\n", err);
      *message = line;
    }
    return err;
  }

  OSErr add(const Job& job, const Output& output, std::string* message) {
    OSErr err = AddMediaSample(media_, output.compressed, 0, (**output.description).dataSize,
                               job.duration,
                               reinterpret_cast<SampleDescriptionHandle>(output.description), 1,
                               0, nullptr);
    if (err != noErr) {
      char line[64];
      std::snprintf(line, sizeof line, "AddMediaSample failed %d\n", err);
      *message = line;
    }
    return err;
  }

  const Rect rect_;
  const std::vector<Output> outputs_;
  const Movie movie_;
  const Media media_;
  const std::vector<GWorldPtr> worlds_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<int> free_;
  std::deque<Job> queue_;  // submitted, not yet written; the front is the next to go in
  size_t taken_ = 0;       // the frames at the front of the queue that a compressor has
  long nextSequence_ = 0;
  bool writing_ = false;  // a thread is using the movie
  bool stopping_ = false;
  bool compressionFailed_ = false;
  std::string messages_;
  OSErr lastResult_ = noErr;
  bool hasResult_ = false;
  bool indexDue_ = false;  // frames written are missing from the index
  Clock::time_point indexAt_;
  const unsigned char* grab_ = nullptr;  // a grab waiting for the converter, or in its hands
  Job grabJob_ = {};
  std::vector<std::thread> compressors_;
  std::thread converter_;  // started only beside the compressors
};

void ofQtSaver::reportWorker() {
  if (!worker) return;
  std::string messages = worker->takeMessages(&lastError);
  if (!messages.empty()) QT_SAY("%s", messages.c_str());
}

void ofQtSaver::releaseFrameObjects() {
  // The worker goes first: it uses everything below. Whatever it still had
  // to say is said.
  if (worker) {
    worker->drain();
    reportWorker();
    worker.reset();
  }
  for (GWorldPtr& world : extraWorlds) {
    DisposeGWorld(world);
    world = nullptr;
  }
  extraWorlds.clear();
  for (auto& output : extraOutputs) {
    if (output.second) DisposeHandle(reinterpret_cast<Handle>(output.second));
    if (output.first) DisposeHandle(output.first);
  }
  extraOutputs.clear();
  if (frameDescription) {
    DisposeHandle(reinterpret_cast<Handle>(frameDescription));
    frameDescription = nullptr;
  }
  if (compressedHandle) {
    DisposeHandle(compressedHandle);
    compressedHandle = nullptr;
    compressedBuffer = nullptr;
  }
  if (frameWorld) {
    DisposeGWorld(frameWorld);
    // A saved world that was this one is gone with it.
    if (previousPort == frameWorld) {
      previousPort = nullptr;
      previousDevice = nullptr;
    }
    frameWorld = nullptr;
    framePixMap = nullptr;
  }
}

void ofQtSaver::releaseMovie() {
  if (fileRefNum) {
    CloseMovieFile(fileRefNum);
    fileRefNum = 0;
  }
  if (movieRef) {
    DisposeMovie(movieRef);
    movieRef = nullptr;
    // The track and the media went with their movie.
    trackRef = nullptr;
    mediaRef = nullptr;
  }
}

// After a failed opening: the file and the movie go, and so does what the
// opening had made for frames, so a later opening starts clean.
void ofQtSaver::bail() {
  QT_SAY("got to bail somehows \n");
  releaseMovie();
  releaseFrameObjects();
}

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
  releaseMovie();
  releaseFrameObjects();
  noteOpen(this, false);
}

void ofQtSaver::finishOpenMovies() {
  std::set<ofQtSaver*> recorders;
  {
    std::lock_guard<std::mutex> lock(openLock());
    recorders = openRecorders();
  }
  for (ofQtSaver* saver : recorders) saver->closeMovie();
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
  if (pathFits) emptyMovieFile(filePath);

  char pathBuffer[kPathBufferSize];
  if (pathFits) {
    std::memcpy(pathBuffer, filePath.c_str(), filePath.size() + 1);
    lastError = NativePathNameToFSSpec(pathBuffer, &movieFileSpec, 0);
  } else {
    lastError = bdNamErr;
  }
  if (lastError != noErr && lastError != fnfErr) {
    QT_SAY("getting FSS spec failed %d\n", lastError);
    return bail();
  }

  lastError = CreateMovieFile(&movieFileSpec, FOUR_CHAR_CODE("TVOD"), smCurrentScript,
                              createMovieFileDeleteCurFile | createMovieFileDontCreateResFile,
                              &fileRefNum, &movieRef);
  if (lastError != noErr) {
    QT_SAY("CreateMovieFile failed %d\n", lastError);
    return bail();
  }

  Fixed trackWidth = static_cast<Fixed>(static_cast<uint32_t>(frameWidth) << 16);
  trackRef = NewMovieTrack(movieRef, trackWidth, FixRatio((short)frameHeight, 1), 0);
  lastError = GetMoviesError();
  if (lastError != noErr) {
    QT_SAY("NewMovieTrack failed %d\n", lastError);
    return bail();
  }

  mediaRef = NewTrackMedia(trackRef, VideoMediaType, 600, nullptr, 0);
  lastError = GetMoviesError();
  if (lastError != noErr) {
    QT_SAY("NewTrackMedia failed %d\n", lastError);
    return bail();
  }

  BeginMediaEdits(mediaRef);

  MacSetRect(&frameRect, 0, 0, (short)frameWidth, (short)frameHeight);

  lastError = NewGWorld(&frameWorld, 24, &frameRect, nullptr, nullptr, 0);
  // The other frame pictures of the frames in flight, alike.
  for (int i = 1; i < kFramesInFlight && lastError == noErr; i++) {
    GWorldPtr world = nullptr;
    lastError = NewGWorld(&world, 24, &frameRect, nullptr, nullptr, 0);
    if (world) extraWorlds.push_back(world);
  }
  if (lastError != noErr) {
    QT_SAY("NewGWorld 1 failed %d\n", lastError);
    return bail();
  }

  framePixMap = GetGWorldPixMap(frameWorld);
  if (!framePixMap) {
    QT_SAY("GetGWorldPixMap failed\n");
    return bail();
  }

  LockPixels(framePixMap);
  for (GWorldPtr world : extraWorlds) LockPixels(GetGWorldPixMap(world));

  lastError = GetMaxCompressionSize(framePixMap, &frameRect, 0, codecHighQuality,
                                    FOUR_CHAR_CODE("raw "), anyCodec, &compressedCapacity);
  if (lastError != noErr) {
    QT_SAY("GetMaxCompressionSize failed %d\n", lastError);
    return bail();
  }
  // The uncompressed size is room enough for a JPEG picture of any frame
  // but a tiny one, whose headers alone outgrow it: there the JPEG
  // compressor's own worst case is the room.
  long jpegCapacity = 0;
  if (GetMaxCompressionSize(framePixMap, &frameRect, 0, codecHighQuality, FOUR_CHAR_CODE("jpeg"),
                            anyCodec, &jpegCapacity) == noErr &&
      jpegCapacity > compressedCapacity)
    compressedCapacity = jpegCapacity;

  compressedHandle = NewHandle(compressedCapacity);
  if (!compressedHandle) {
    QT_SAY("NewHandle(%ld) failed\n", compressedCapacity);
    return bail();
  }

  HLock(compressedHandle);
  compressedBuffer = *compressedHandle;

  frameDescription = reinterpret_cast<ImageDescriptionHandle>(NewHandle(4));
  if (!frameDescription) {
    QT_SAY("NewHandle(4) failed\n");
    return bail();
  }

  // The other compressors' buffers, alike; without memory for them, one
  // compressor does.
  std::vector<ofQtSaverWorker::Output> outputs{{compressedHandle, frameDescription}};
  for (int i = 1; i < compressorCount(); i++) {
    Handle compressed = NewHandle(compressedCapacity);
    Handle description = NewHandle(4);
    extraOutputs.emplace_back(compressed, reinterpret_cast<ImageDescriptionHandle>(description));
    if (!compressed || !description) break;
    HLock(compressed);
    outputs.push_back({compressed, reinterpret_cast<ImageDescriptionHandle>(description)});
  }

  std::vector<GWorldPtr> worlds{frameWorld};
  worlds.insert(worlds.end(), extraWorlds.begin(), extraWorlds.end());
  worker = std::make_unique<ofQtSaverWorker>(frameRect, std::move(outputs), movieRef, mediaRef,
                                             worlds);
  isOpen = true;
  noteOpen(this, true);
}

void ofQtSaver::appendFrame(unsigned char* rgbPixels, float frameDuration) {
  appendFrame(rgbPixels, ofPixelOrder::Packed, frameDuration);
}

void ofQtSaver::appendFrame(const unsigned char* pixels, ofPixelOrder order,
                            float frameDuration) {
  append(pixels, order, frameDuration, false);
}

void ofQtSaver::appendWindowGrab(const unsigned char* grab, float frameDuration) {
  append(grab, ofPixelOrder::WindowOrder, frameDuration, true);
}

void ofQtSaver::waitForGrab() {
  if (worker) worker->waitForGrab();
}

void ofQtSaver::append(const unsigned char* pixels, ofPixelOrder order, float frameDuration,
                       bool readInPlace) {
  if (!isOpen) return;
  reportWorker();
  // After a compression failure the frame picture and buffers go; later
  // frames are skipped and closing finishes what was recorded.
  if (worker && worker->compressionFailed()) {
    SetGWorld(previousPort, previousDevice);
    releaseFrameObjects();
    // The worker kept the index current; the frames it wrote last go into
    // it now.
    qt::writeMovieIndex(movieRef);
  }
  if (!worker || !frameWorld || !compressedHandle || !frameDescription) return;
  // The pixels of an empty image: there is no frame to add.
  if (!pixels) return;

  GetGWorld(&previousPort, &previousDevice);
  SetGWorld(frameWorld, nullptr);

  // The next free frame picture; it waits while the worker is a few frames
  // behind.
  int slot = 0;
  PixMapHandle pixMap = GetGWorldPixMap(worker->takeWorld(&slot));
  bool readLater = order == ofPixelOrder::WindowOrder && readInPlace;
  if (readLater) {
    // Nothing copied here: the worker reads the grab where it lies.
  } else if (order == ofPixelOrder::WindowOrder) {
    ofQtSaverWorker::fromWindow(pixels, pixMap, frameWidth, frameHeight);
  } else {
    unsigned char* destination = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pixMap));
    long stride = (**pixMap).rowBytes & 0x3FFF;
    size_t rowLength = 3 * static_cast<size_t>(frameWidth);
    const unsigned char* source = pixels;
    for (int row = 0; row < frameHeight; row++) {
      std::memcpy(destination, source, rowLength);
      source += rowLength;
      destination += stride;
    }
  }

  // A division by the reciprocal in single precision, as the time scale
  // arithmetic has always been done: 1/30 s gives 20 units.
  float units = 600.0f / (1.0f / frameDuration);
  long duration =
      std::isfinite(units) && units > 0 && units < 2.0e9f ? static_cast<long>(units) : 0;

  // Quality and compressor as they are now: a change applies from the next
  // frame on.
  if (readLater)
    worker->submitGrab(slot, pixels, static_cast<CodecQ>(quality), compressorType, duration);
  else
    worker->submit(slot, static_cast<CodecQ>(quality), compressorType, duration);
}

void ofQtSaver::waitForFrames() {
  if (!worker) return;
  worker->drain();
  reportWorker();
}

void ofQtSaver::closeMovie() {
  if (!isOpen) return;
  isOpen = false;
  noteOpen(this, false);

  // Every frame appended is in the movie before it is finished, and the
  // worker is gone before this thread uses the movie.
  if (worker) {
    worker->drain();
    reportWorker();
    worker.reset();
  }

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
    releaseFrameObjects();
    closeQuicktime();
  } else {
    QT_SAY("AddMovieResource failed %d\n", lastError);
    releaseMovie();
    // Nothing of this movie is used again; its frame objects go too.
    releaseFrameObjects();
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
