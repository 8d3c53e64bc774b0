// A recording outlives whatever happens to its process or its disk: the
// movie file reads as a movie after every single write into it, a killed
// recorder leaves every frame up to its last index (at most half a second
// old), a full disk loses only the frames that did not fit, and a process
// that ends through exit() finishes its movie.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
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
