// A recording outlives whatever happens to its process or its disk: the
// movie file reads as a movie after every single write into it, a killed
// recorder leaves every frame up to its last index (at most half a second
// old), a full disk loses only the frames that did not fit, and a process
// that ends through exit() finishes its movie.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "QtInternal.h"
#include "QtMovieFile.h"
#include "QuickTimeCompat.h"
#include "movie_layout.h"
#include "movie_probe.h"
#include "ofQtSaver.h"
#include "recorder_frames.h"

namespace {
using Clock = std::chrono::steady_clock;

// The three readers agree with the structure on the frame count.
void expectReadersSee(const std::string& path, size_t frames, const std::string& moment) {
  auto stream = probeStream(path);
  EXPECT_EQ(stream["codec_tag_string"], "jpeg") << moment;
  EXPECT_EQ(stream["time_base"], "1/600") << moment;
  EXPECT_EQ(stream["nb_frames"], std::to_string(frames)) << moment;
  EXPECT_EQ(stream["duration_ts"], std::to_string(20 * frames)) << moment;
  EXPECT_EQ(gstreamerFrames(path), static_cast<int>(frames)) << moment;
  std::string info = mediainfoVideo(path);
  EXPECT_EQ(info.substr(0, 5), "JPEG|") << moment;
  EXPECT_EQ(info.substr(info.rfind('|') + 1), std::to_string(frames)) << moment;
}

// Watches a movie file being written: after every write it must read as a
// movie, once it has been one, and never hold fewer frames than before.
struct WriteWatch {
  std::string path;
  std::mutex lock;
  int writes = 0;
  bool becameMovie = false;
  std::string problem;
  size_t frames = 0;
  int mostMdats = 0, twoIndexes = 0;
  std::vector<std::pair<std::string, size_t>> snapshots;  // bytes, frames

  static void observe(void* context) {
    auto* w = static_cast<WriteWatch*>(context);
    std::lock_guard<std::mutex> guard(w->lock);
    w->writes++;
    std::string bytes = readFile(w->path);
    MovieLayout layout = readMovieLayout(bytes);
    if (!layout.readable) {
      if (w->becameMovie && w->problem.empty())
        w->problem = "write " + std::to_string(w->writes) + ": " + layout.problem;
      return;
    }
    w->becameMovie = true;
    if (layout.sampleSizes.size() < w->frames && w->problem.empty())
      w->problem = "write " + std::to_string(w->writes) + ": fewer frames than before";
    w->frames = layout.sampleSizes.size();
    // Moments for the readers: the two indexes while the index moves to a
    // larger room, the first write into a new room, and now and then.
    bool keep = (layout.moovCount == 2 && w->twoIndexes++ == 0) ||
                layout.mdatCount > w->mostMdats || w->writes % 151 == 0;
    w->mostMdats = std::max(w->mostMdats, layout.mdatCount);
    if (keep && w->frames > 0 && w->snapshots.size() < 12) w->snapshots.push_back({bytes, w->frames});
  }
};

// A child process that tells the test what it does, one value of type T at
// a time, through a pipe: what it leaves behind is then checked by the test.
template <class T>
class ReportingChild {
 public:
  template <class Body>
  explicit ReportingChild(Body body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      body([&](const T& value) {
        if (write(fds[1], &value, sizeof value) != sizeof value) _exit(3);
      });
      _exit(0);
    }
    close(fds[1]);
    fd_ = fds[0];
  }
  bool started() const { return pid_ > 0; }
  bool next(T* value) { return read(fd_, value, sizeof *value) == sizeof *value; }
  std::vector<T> all() {
    std::vector<T> values;
    T value;
    while (next(&value)) values.push_back(value);
    return values;
  }
  // Sends `signal` first if one is given; the child's wait status.
  int end(int signal = 0) {
    if (signal) kill(pid_, signal);
    close(fd_);
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

// CPU time of the calling thread, in seconds.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}
}  // namespace

TEST(RecordingSurvival, MovieFileReadsAsAMovieAfterEveryWrite) {
  TempFolder dir;
  WriteWatch watch;
  watch.path = dir / "watched.mov";
  // A small first room and an index after every frame: the index moves to a
  // larger room twice within a thousand frames.
  qt::MovieFile::setFirstSlot(768);
  qt::setIndexInterval(1e-9);
  qt::MovieFile::setWriteObserver(&WriteWatch::observe, &watch);
  const int kFrames = 1000;
  {
    ofQtSaver saver;
    saver.openMovie(48, 32, watch.path);
    for (int i = 0; i < kFrames; i++) saver.appendFrame(makeFrame(48, 32, i).data(), kThirtieth);
    saver.closeMovie();
  }
  qt::MovieFile::setWriteObserver(nullptr, nullptr);
  qt::setIndexInterval(0.5);
  qt::MovieFile::setFirstSlot(0);

  EXPECT_TRUE(watch.becameMovie);
  EXPECT_EQ(watch.problem, "");
  EXPECT_GE(watch.mostMdats, 3) << "the index did not move twice";
  EXPECT_GE(watch.twoIndexes, 1);
  EXPECT_GT(watch.writes, 2 * kFrames);

  // The finished movie: one index, every frame, no open media data.
  MovieLayout done = readMovieLayout(readFile(watch.path));
  ASSERT_TRUE(done.readable) << done.problem;
  EXPECT_EQ(done.moovCount, 1);
  EXPECT_FALSE(done.openMdat);
  EXPECT_EQ(done.sampleSizes.size(), static_cast<size_t>(kFrames));
  expectReadersSee(watch.path, kFrames, "finished");

  // The moments kept along the way read the same with every reader.
  ASSERT_GE(watch.snapshots.size(), 3u);
  for (size_t i = 0; i < watch.snapshots.size(); i++) {
    std::string copy = dir / ("moment" + std::to_string(i) + ".mov");
    writeFile(copy, watch.snapshots[i].first);
    expectReadersSee(copy, watch.snapshots[i].second, "moment " + std::to_string(i));
  }
}

TEST(RecordingSurvival, KilledRecorderLeavesEveryFrameUpToASecondBefore) {
  TempFolder dir;
  std::string path = dir / "killed.mov";
  const int w = 160, h = 120;
  std::vector<std::vector<unsigned char>> frames;
  for (int i = 0; i < 40; i++) frames.push_back(makeFrame(w, h, i));

  struct Report {
    int appended;
    double seconds;
  };
  // A program recording at 60 frames a second until it is killed.
  ReportingChild<Report> child([&](auto report) {
    ofQtSaver saver;
    saver.openMovie(w, h, path);
    auto start = Clock::now();
    for (int i = 0;; i++) {
      saver.appendFrame(frames[i % frames.size()].data(), kThirtieth);
      report({i + 1, std::chrono::duration<double>(Clock::now() - start).count()});
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (i + 1));
    }
  });
  ASSERT_TRUE(child.started());
  std::vector<Report> reports;
  Report r;
  while (child.next(&r)) {
    reports.push_back(r);
    if (r.seconds >= 2.6) break;
  }
  int status = child.end(SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_FALSE(reports.empty());

  double killedAt = reports.back().seconds;
  int owed = 0;
  for (const Report& each : reports)
    if (each.seconds <= killedAt - 1.0) owed = each.appended;
  MovieLayout layout = readMovieLayout(readFile(path));
  ASSERT_TRUE(layout.readable) << layout.problem;
  size_t kept = layout.sampleSizes.size();
  EXPECT_GE(kept, static_cast<size_t>(owed));
  EXPECT_LE(kept, static_cast<size_t>(reports.back().appended));
  EXPECT_EQ(layout.width, w);
  EXPECT_EQ(layout.timeScale, 600u);
  for (uint32_t d : layout.sampleDurations) EXPECT_EQ(d, 20u);
  expectReadersSee(path, kept, "killed");

  // The frames are the ones appended, in order.
  auto decoded = decodeFrames(path, w, h);
  ASSERT_EQ(decoded.size(), kept);
  for (size_t i = 0; i < kept; i += 7)
    EXPECT_GT(psnr(decoded[i], frames[i % frames.size()]), 30) << "frame " << i;
}

TEST(RecordingSurvival, ExitFinishesTheOpenMovie) {
  TempFolder dir;
  std::string path = dir / "exited.mov";
  ReportingChild<int> child([&](auto) {
    // Never destroyed: only the way out through exit() can finish it.
    auto* saver = new ofQtSaver();
    saver->openMovie(96, 64, path);
    for (int i = 0; i < 25; i++) saver->appendFrame(makeFrame(96, 64, i).data(), kThirtieth);
    std::exit(0);
  });
  ASSERT_TRUE(child.started());
  int status = child.end();
  ASSERT_TRUE(WIFEXITED(status));
  MovieLayout layout = readMovieLayout(readFile(path));
  ASSERT_TRUE(layout.readable) << layout.problem;
  EXPECT_FALSE(layout.openMdat) << "not finished";
  EXPECT_EQ(layout.moovCount, 1);
  EXPECT_EQ(layout.sampleSizes.size(), 25u);
}

TEST(RecordingSurvival, FinishOpenMoviesFinishesEveryOpenRecorder) {
  TempFolder dir;
  ofQtSaver a, b;
  a.openMovie(64, 48, dir / "a.mov");
  b.openMovie(80, 48, dir / "b.mov");
  for (int i = 0; i < 4; i++) a.appendFrame(makeFrame(64, 48, i).data(), kThirtieth);
  for (int i = 0; i < 6; i++) b.appendFrame(makeFrame(80, 48, i).data(), kThirtieth);
  ofQtSaver::finishOpenMovies();
  EXPECT_FALSE(a.isOpen);
  EXPECT_FALSE(b.isOpen);
  EXPECT_EQ(probeStream(dir / "a.mov")["nb_frames"], "4");
  EXPECT_EQ(probeStream(dir / "b.mov")["nb_frames"], "6");
  EXPECT_FALSE(readMovieLayout(readFile(dir / "b.mov")).openMdat);
}

namespace {
// One frame compressed through the QuickTime layer, ready to add.
struct CompressedFrame {
  Handle data = nullptr;
  ImageDescriptionHandle description = nullptr;
  long size = 0;
};

CompressedFrame compress(const std::vector<unsigned char>& rgb, int w, int h) {
  CompressedFrame f;
  Rect rect;
  MacSetRect(&rect, 0, 0, static_cast<short>(w), static_cast<short>(h));
  GWorldPtr world = nullptr;
  NewGWorld(&world, 24, &rect, nullptr, nullptr, 0);
  PixMapHandle pm = GetGWorldPixMap(world);
  int stride = (**pm).rowBytes & 0x3FFF;
  for (int y = 0; y < h; y++) std::memcpy(GetPixBaseAddr(pm) + y * stride, &rgb[y * w * 3], w * 3);
  long capacity = 0;
  GetMaxCompressionSize(pm, &rect, 0, codecHighQuality, FOUR_CHAR_CODE("raw "), anyCodec,
                        &capacity);
  f.data = NewHandle(capacity);
  f.description = reinterpret_cast<ImageDescriptionHandle>(NewHandle(4));
  CompressImage(pm, &rect, codecHighQuality, FOUR_CHAR_CODE("jpeg"), f.description, *f.data);
  f.size = (**f.description).dataSize;
  DisposeGWorld(world);
  return f;
}

// Fills the file system of `folder` up; true when it is full.
bool fillUp(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  std::vector<char> block(64 * 1024, 'f');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fclose(f);
  // What the last partial block left.
  for (;;) {
    f = std::fopen(file.c_str(), "ab");
    bool more = f && std::fwrite(block.data(), 1, 1, f) == 1 && std::fflush(f) == 0;
    if (f) std::fclose(f);
    if (!more) return true;
  }
}
}  // namespace

// The disk fills up while a movie records, then has room again: the samples
// that did not fit are lost alone, and the finished movie holds the others.
TEST(RecordingSurvival, FullDiskLosesOnlyTheSamplesThatDidNotFit) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to mount a small file system in a mount namespace of its own "
                    "(CI runs as root)";
  TempFolder dir;
  std::string small = dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  // Frames of a few pages each.
  const int w = 320, h = 240;
  std::vector<std::vector<unsigned char>> frames;
  for (int i = 0; i < 15; i++) frames.push_back(makeFrame(w, h, i));

  ReportingChild<int> child([&](auto report) {
    // The small file system exists in this process's own mount namespace
    // only, and goes with it.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0)
      _exit(2);
    qt::setIndexInterval(1e-9);  // an index after every sample, full disk or not
    std::string path = small + "/test.mov";
    FSSpec spec;
    NativePathNameToFSSpec(path.data(), &spec, 0);
    initializeQuicktime();
    short ref = 0;
    Movie movie = nullptr;
    report(CreateMovieFile(&spec, FOUR_CHAR_CODE("TVOD"), smCurrentScript,
                           createMovieFileDeleteCurFile, &ref, &movie));
    Track track = NewMovieTrack(movie, w << 16, h << 16, 0);
    Media media = NewTrackMedia(track, VideoMediaType, 600, nullptr, 0);
    auto add = [&](int i) {
      CompressedFrame f = compress(frames[i], w, h);
      report(AddMediaSample(media, f.data, 0, f.size, 20,
                            reinterpret_cast<SampleDescriptionHandle>(f.description), 1, 0,
                            nullptr));
      DisposeHandle(f.data);
      DisposeHandle(reinterpret_cast<Handle>(f.description));
    };
    for (int i = 0; i < 5; i++) add(i);
    std::string filler = small + "/filler";
    report(fillUp(filler) ? 1 : 0);
    for (int i = 5; i < 10; i++) add(i);
    // Full as it is, the file reads as a movie of the first five frames.
    MovieLayout whileFull = readMovieLayout(readFile(path));
    report(whileFull.readable ? static_cast<int>(whileFull.sampleSizes.size()) : -1);
    unlink(filler.c_str());
    for (int i = 10; i < 15; i++) add(i);
    report(InsertMediaIntoTrack(track, 0, 0, GetMediaDuration(media), fixed1));
    report(AddMovieResource(movie, ref, nullptr, nullptr));
    report(CloseMovieFile(ref));
    DisposeMovie(movie);
    writeFile(dir / "copied.mov", readFile(path));
  });
  ASSERT_TRUE(child.started());
  std::vector<int> results = child.all();
  int status = child.end();
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "could not mount a small file system";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The file, five frames, the filler, five frames on the full disk (one
  // may still fit in the last page the file has), the frames the file holds
  // meanwhile, five frames with room again, the edit, the finish, the close.
  ASSERT_EQ(results.size(), 21u);
  std::vector<int> kept;
  EXPECT_EQ(results[0], noErr);
  for (int i = 0; i < 5; i++) EXPECT_EQ(results[1 + i], noErr) << "frame " << i;
  for (int i = 0; i < 5; i++) kept.push_back(i);
  EXPECT_EQ(results[6], 1) << "the file system did not fill up";
  int lost = 0;
  for (int i = 5; i < 10; i++) {
    int result = results[2 + i];
    EXPECT_TRUE(result == noErr || result == dskFulErr) << "frame " << i << ": " << result;
    if (result == noErr) kept.push_back(i);
    lost += result == dskFulErr;
  }
  EXPECT_GE(lost, 4);
  EXPECT_EQ(results[12], static_cast<int>(kept.size())) << "frames readable on the full disk";
  for (int i = 10; i < 15; i++) {
    EXPECT_EQ(results[3 + i], noErr) << "frame " << i;
    kept.push_back(i);
  }
  for (int i = 18; i < 21; i++) EXPECT_EQ(results[i], noErr) << "step " << i;

  std::string movie = dir / "copied.mov";
  MovieLayout layout = readMovieLayout(readFile(movie));
  ASSERT_TRUE(layout.readable) << layout.problem;
  EXPECT_FALSE(layout.openMdat);
  expectReadersSee(movie, kept.size(), "after the disk had room again");
  auto decoded = decodeFrames(movie, w, h);
  ASSERT_EQ(decoded.size(), kept.size());
  for (size_t i = 0; i < kept.size(); i++)
    EXPECT_GT(psnr(decoded[i], frames[kept[i]]), 30) << "frame " << i;
}

// The caller's thread copies each frame; the compression runs beside it.
TEST(RecordingSurvival, CallerPaysForTheCopyNotForTheCompression) {
  TempFolder dir;
  const int w = 1280, h = 960, n = 24;
  // Busy pictures, costly to compress as photographs are, so that the copy
  // the caller makes is clearly the smaller part.
  std::vector<std::vector<unsigned char>> frames;
  srand(12);
  for (int i = 0; i < 4; i++) {
    frames.push_back(makeFrame(w, h, i * 11));
    for (unsigned char& c : frames.back()) c = static_cast<unsigned char>(c / 2 + rand() % 128);
  }

  double start = threadSeconds();
  for (int i = 0; i < n; i++) {
    CompressedFrame f = compress(frames[i % 4], w, h);
    DisposeHandle(f.data);
    DisposeHandle(reinterpret_cast<Handle>(f.description));
  }
  double compressing = threadSeconds() - start;

  ofQtSaver saver;
  saver.openMovie(w, h, dir / "beside.mov");
  start = threadSeconds();
  for (int i = 0; i < n; i++) saver.appendFrame(frames[i % 4].data(), kThirtieth);
  double appending = threadSeconds() - start;
  saver.closeMovie();
  EXPECT_EQ(probeStream(dir / "beside.mov")["nb_frames"], std::to_string(n));
  EXPECT_LT(appending, compressing / 2) << "appendFrame " << appending * 1000 / n
                                        << " ms of the caller's time a frame, compression "
                                        << compressing * 1000 / n << " ms";
}

namespace {
// A small file system at `folder`, for this (child) process alone: a tmpfs
// in a mount namespace of its own, gone with the process.
bool mountSmall(const std::string& folder, const char* options) {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
}

// Takes what the file system of `filler` has free, but `leave` bytes.
bool fillLeaving(const std::string& filler, int64_t leave) {
  struct statvfs fs;
  if (statvfs(filler.substr(0, filler.rfind('/')).c_str(), &fs) != 0) return false;
  int64_t take = static_cast<int64_t>(fs.f_bavail) * fs.f_frsize - leave;
  if (take <= 0) return true;
  FILE* f = std::fopen(filler.c_str(), "wb");
  std::vector<char> block(64 * 1024, 'f');
  while (f && take > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(take, block.size()));
    if (std::fwrite(block.data(), 1, n, f) != n) break;
    take -= n;
  }
  return f && std::fclose(f) == 0 && take <= 0;
}

// The recorder's console lines of a child, sent to a file.
void consoleTo(const std::string& file) {
  std::fflush(stdout);
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, 1);
  close(fd);
}

int countLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line + "\n"); at != std::string::npos;
       at = text.find(line + "\n", at + 1))
    n += at == 0 || text[at - 1] == '\n';
  return n;
}

// The frame numbers of a movie of numbered frames, in movie order.
std::vector<int> numbersIn(const std::string& path, int w, int h) {
  std::vector<int> numbers;
  for (const auto& frame : decodeFrames(path, w, h)) numbers.push_back(frameNumberOf(frame, w));
  return numbers;
}

bool increasing(const std::vector<int>& v) {
  for (size_t i = 1; i < v.size(); i++)
    if (v[i] <= v[i - 1]) return false;
  return true;
}

// Waits (polling, up to `seconds`) until the movie file's index lists
// `frames` frames; the seconds it took, or -1.
double waitForIndexed(const std::string& path, size_t frames, double seconds) {
  auto start = Clock::now();
  for (;;) {
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    MovieLayout layout = readMovieLayout(readFile(path));
    if (layout.readable && layout.sampleSizes.size() >= frames) return took;
    if (took > seconds) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

const int kNumberedW = 128, kNumberedH = 32;
// A first slot of 4 KiB: its index fills half of it after some 250 frames,
// and the next room is 32 KiB.
const int64_t kSmallSlot = 4096;

// Frames after which the recorder takes the index's next room, from a
// recording on a disk with room: the first frame in the second media data.
int framesBeforeTheNextRoom(const std::string& path) {
  qt::MovieFile::setFirstSlot(kSmallSlot);
  {
    ofQtSaver saver;
    saver.openMovie(kNumberedW, kNumberedH, path);
    for (int i = 0; i < 600; i++)
      saver.appendFrame(makeNumberedFrame(kNumberedW, kNumberedH, i).data(), kThirtieth);
    saver.closeMovie();
  }
  qt::MovieFile::setFirstSlot(0);
  MovieLayout layout = readMovieLayout(readFile(path));
  for (size_t i = 0; i < layout.sampleMdats.size(); i++)
    if (layout.sampleMdats[i] > 0) return static_cast<int>(i);
  return -1;
}

bool isRoot() { return geteuid() == 0; }
const char* kNeedsRoot =
    "needs root to mount a small file system in a mount namespace of its own (CI runs as root)";
}  // namespace

// The disk fills, leaving room for a few frames but not for the index's
// next room, just as the index is to take that room (when it fills half of
// its slot), or where it would outgrow its slot: the frames that fit are
// written where an index names them, the others are reported, and the movie
// closes with every frame that got no message, in order, on the still full
// disk. Killed in the same state instead, the file holds every frame up to
// half a second before the kill.
TEST(RecordingSurvival, DiskFullAsTheIndexMustGrowLosesOnlyTheFramesReported) {
  if (!isRoot()) GTEST_SKIP() << kNeedsRoot;
  TempFolder dir;
  int roomAt = framesBeforeTheNextRoom(dir / "reference.mov");
  ASSERT_GT(roomAt, 100) << "the index took no second room on a disk with room";
  // The index fills half of its slot at roomAt: it fills the whole slot
  // some 500 frames later (4 bytes a frame).
  int slotFullAt = roomAt + (kSmallSlot / 2) / 4;
  std::string small = dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);

  struct Case {
    const char* name;
    int before;  // frames on disk when it fills
    bool killed;
    bool roomHad;  // the next room was taken before the disk filled
  } cases[] = {
      {"as the next room is to be taken", roomAt - 6, false, false},
      {"killed as the next room is to be taken", roomAt - 6, true, false},
      {"where the index would outgrow its slot", slotFullAt - 6, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = c.before;
    const bool killed = c.killed;
    std::string console = dir / "console.txt", copy = dir / "copy.mov";
    struct Report {
      int appended;   // frames appended so far; below 0, see the names
      double value;   // seconds since the disk filled, or the recorder's pid
    };
    const int kRecorderPid = -1, kFull = -2, kCopied = -3;
    // The child holds the small file system; the recorder is its own child,
    // so that the file can be copied out once the recorder is gone, however
    // it went.
    ReportingChild<Report> child([&](auto report) {
      if (!mountSmall(small, "size=4m")) _exit(2);
      std::string path = small + "/test.mov";
      pid_t recorder = fork();
      if (recorder == 0) {
        consoleTo(console);
        qt::MovieFile::setFirstSlot(kSmallSlot);
        ofQtSaver saver;
        saver.openMovie(kNumberedW, kNumberedH, path);
        int n = 0;
        for (; n < before; n++)
          saver.appendFrame(makeNumberedFrame(kNumberedW, kNumberedH, n).data(), kThirtieth);
        if (waitForIndexed(path, before, 10) < 0) _exit(4);
        // Room for some frames, not for the next room (32 KiB).
        if (!fillLeaving(small + "/filler", 16 * 1024)) _exit(5);
        report({kFull, 0});
        auto start = Clock::now();
        for (int i = 0; i < (killed ? 1000000 : 40); i++, n++) {
          saver.appendFrame(makeNumberedFrame(kNumberedW, kNumberedH, n).data(), kThirtieth);
          report({n + 1, std::chrono::duration<double>(Clock::now() - start).count()});
          std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (i + 1));
        }
        saver.closeMovie();
        std::fflush(stdout);
        _exit(0);
      }
      report({kRecorderPid, static_cast<double>(recorder)});
      int status = 0;
      waitpid(recorder, &status, 0);
      writeFile(copy, readFile(path));
      report({kCopied, static_cast<double>(status)});
    });
    ASSERT_TRUE(child.started());
    std::vector<Report> appends;
    pid_t recorder = -1;
    bool full = false, copied = false;
    int recorderStatus = 0;
    double killedAt = -1;
    Report r;
    while (child.next(&r)) {
      if (r.appended == kRecorderPid) recorder = static_cast<pid_t>(r.value);
      if (r.appended == kFull) full = true;
      if (r.appended == kCopied) {
        copied = true;
        recorderStatus = static_cast<int>(r.value);
      }
      if (r.appended > 0) appends.push_back(r);
      if (killed && r.appended > 0 && r.value >= 2.0 && killedAt < 0) {
        kill(recorder, SIGKILL);
        killedAt = r.value;
      }
    }
    int status = child.end();
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not mount a small file system";
    ASSERT_TRUE(full) << "recorder status " << recorderStatus
                      << " (exit 4: frames not indexed, 5: disk not filled)";
    ASSERT_TRUE(copied);
    ASSERT_FALSE(appends.empty());
    if (killed)
      ASSERT_TRUE(WIFSIGNALED(recorderStatus));
    else
      ASSERT_TRUE(WIFEXITED(recorderStatus) && WEXITSTATUS(recorderStatus) == 0);

    std::string text = readFile(console);
    int lost = countLines(text, "AddMediaSample failed -34");
    MovieLayout layout = readMovieLayout(readFile(copy));
    ASSERT_TRUE(layout.readable) << layout.problem;
    EXPECT_EQ(layout.mdatCount, c.roomHad ? 2 : 1);
    std::vector<int> numbers = numbersIn(copy, kNumberedW, kNumberedH);
    ASSERT_EQ(numbers.size(), layout.sampleSizes.size());
    EXPECT_TRUE(increasing(numbers));
    expectReadersSee(copy, numbers.size(), killed ? "killed" : "closed");
    // Frames past the one that needed the next room are in: they went where
    // the index's own slot names them, or into the room taken ahead.
    EXPECT_GT(static_cast<int>(numbers.size()), c.roomHad ? slotFullAt : roomAt);
    EXPECT_GT(lost, 0) << "the disk never refused a frame";
    int appended = appends.back().appended;
    if (!killed) {
      // Closed on the full disk: every frame without a message is in it.
      EXPECT_EQ(text.size(), lost * std::string("AddMediaSample failed -34\n").size()) << text;
      EXPECT_FALSE(layout.openMdat) << "not finished";
      EXPECT_EQ(static_cast<int>(numbers.size()) + lost, appended);
    } else {
      // Every frame appended up to half a second before the kill is in,
      // or was reported lost.
      int owed = 0;
      for (const Report& each : appends)
        if (each.value <= killedAt - 0.5) owed = each.appended;
      int kept = 0;
      for (int number : numbers) kept += number < owed;
      EXPECT_GE(kept + lost, owed) << kept << " kept and " << lost << " lost of " << owed;
      for (int i = 0; i < before; i++) ASSERT_EQ(numbers[i], i);
    }
  }
}

// A recorder whose frames stop (a modal box, a stalled frame loop) has the
// index name every frame it wrote within half a second: 100 frames at 60 a
// second, 4 s without a frame, then SIGKILL, leave all 100 for every reader.
TEST(RecordingSurvival, FramesBeforeAStallAreIndexedWithoutMoreFrames) {
  TempFolder dir;
  std::string path = dir / "stalled.mov";
  const int w = 320, h = 240, count = 100;
  ReportingChild<double> child([&](auto report) {
    ofQtSaver saver;
    saver.openMovie(w, h, path);
    auto start = Clock::now();
    for (int i = 0; i < count; i++) {
      saver.appendFrame(makeNumberedFrame(w, h, i).data(), kThirtieth);
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (i + 1));
    }
    report(0.0);
    pause();  // the frame loop stalls
  });
  ASSERT_TRUE(child.started());
  double done;
  ASSERT_TRUE(child.next(&done));
  auto stalled = Clock::now();
  double indexedAfter = waitForIndexed(path, count, 4.0);
  std::this_thread::sleep_until(stalled + std::chrono::seconds(4));  // the stall, as long as it is
  int status = child.end(SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::printf("all %d frames in the index %.3f s after the last one was appended\n", count,
              indexedAfter);
  expectReadersSee(path, count, "killed after the stall");
  std::vector<int> numbers = numbersIn(path, w, h);
  ASSERT_EQ(numbers.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; i++) EXPECT_EQ(numbers[i], i);
}

// A sample is written only where the index that names it fits: while a
// full disk refuses the next room, samples whose index fits the slot are
// written, the next is refused without a byte written, and once the disk
// has room again the next room is taken and samples go on.
TEST(RecordingSurvival, SampleIsRefusedWhileTheRoomForItsIndexCannotBeHad) {
  if (!isRoot()) GTEST_SKIP() << kNeedsRoot;
  TempFolder dir;
  std::string small = dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  struct Step {
    int64_t indexSize;
    int result;
    int64_t fileSize;
  };
  ReportingChild<Step> child([&](auto report) {
    if (!mountSmall(small, "size=512k")) _exit(2);
    qt::MovieFile::setFirstSlot(kSmallSlot);
    qt::MovieFile file;
    std::string path = small + "/file.mov";
    if (file.create(path.c_str()) != 0) _exit(3);
    std::vector<uint8_t> moov(200, 0);
    std::memcpy(moov.data() + 4, "moov", 4);
    moov[2] = 0;
    moov[3] = 200;
    if (file.writeIndex(moov) != 0) _exit(3);
    std::string filler = small + "/filler";
    if (!fillLeaving(filler, 8 * 1024)) _exit(4);  // less than the next room, 32 KiB
    std::vector<uint8_t> sample(16, 0xAB);
    auto add = [&](int64_t indexSize) {
      int64_t at = 0;
      int result = file.appendSample(sample.data(), sample.size(), indexSize, &at);
      struct stat info;
      stat(path.c_str(), &info);
      report({indexSize, result, static_cast<int64_t>(info.st_size)});
      return result;
    };
    add(1000);                 // a quarter of the slot
    add(2100);                 // past half: the next room is asked for, refused
    add(kSmallSlot - 8);       // the slot's last byte
    add(kSmallSlot - 7);       // one byte too many: refused
    unlink(filler.c_str());
    auto start = Clock::now();  // the next room is asked for again shortly
    while (add(kSmallSlot - 7) != 0 && Clock::now() - start < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    file.close();
  });
  ASSERT_TRUE(child.started());
  std::vector<Step> steps = child.all();
  int status = child.end();
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "2: no small file system, 3: no file, 4: not filled";
  ASSERT_GE(steps.size(), 5u);
  EXPECT_EQ(steps[0].result, 0);
  EXPECT_EQ(steps[1].result, 0) << "refused though its index fits the slot";
  EXPECT_EQ(steps[2].result, 0);
  EXPECT_EQ(steps[3].result, ENOSPC);
  EXPECT_EQ(steps[3].fileSize, steps[2].fileSize) << "a refused sample left bytes behind";
  EXPECT_EQ(steps[2].fileSize - steps[0].fileSize, 32) << "a failed room left bytes behind";
  EXPECT_EQ(steps.back().result, 0) << "the next room was not taken once the disk had room";
  EXPECT_GT(steps.back().fileSize, steps[2].fileSize + 2 * 4 * kSmallSlot);
}
