// The movie recorder on synthetic frames, its movies read back by ffprobe
// and ffmpeg, and its console lines compared byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

#include "movie_layout.h"
#include "movie_probe.h"
#include "recorder_frames.h"
#include "ofQtSaver.h"
#include "ofRecordingControls.h"

namespace {
// Records `count` frames of width x height into path and closes the movie.
void recordMovie(const std::string& path, int width, int height, int count) {
  ofQtSaver saver;
  saver.openMovie(width, height, path);
  for (int i = 0; i < count; i++) saver.appendFrame(makeFrame(width, height, i).data(), kThirtieth);
  saver.closeMovie();
}

class Console {
 public:
  Console() { testing::internal::CaptureStdout(); }
  std::string text() {
    if (!done_) out_ = testing::internal::GetCapturedStdout();
    done_ = true;
    return out_;
  }
  ~Console() { text(); }

 private:
  bool done_ = false;
  std::string out_;
};
}  // namespace

TEST(MovieRecorder, ClosedMovieIsOneJpegTrackOfTwentyUnitFramesAt600) {
  TempFolder dir;
  std::string path = dir / "test.mov";
  recordMovie(path, 160, 120, 9);

  auto stream = probeStream(path);
  EXPECT_EQ(stream["codec_name"], "mjpeg");
  EXPECT_EQ(stream["codec_tag_string"], "jpeg");
  EXPECT_EQ(stream["width"], "160");
  EXPECT_EQ(stream["height"], "120");
  EXPECT_EQ(stream["time_base"], "1/600");
  EXPECT_EQ(stream["nb_frames"], "9");
  EXPECT_EQ(stream["duration_ts"], "180");
  EXPECT_EQ(stream["duration"], "0.300000");
  auto packets = probePackets(path);
  ASSERT_EQ(packets.size(), 9u);
  for (auto& p : packets) EXPECT_EQ(p.duration, 20);

  // The movie is a QuickTime file: 'qt  ' brand, and its movie atom.
  std::string bytes = readFile(path);
  EXPECT_EQ(bytes.substr(0, 20), std::string("\0\0\0\x14" "ftypqt  \0\0\x02\0qt  ", 20));
  EXPECT_NE(bytes.find("moov"), std::string::npos);
}

namespace {
// The leaf atoms of a file's movie atom, by path ("moov/trak/tkhd"), with
// their contents. The chunk offsets are left out (the two writers lay the
// file out differently), and so is a pixel aspect atom in the sample entry.
std::vector<std::pair<std::string, std::string>> movieLeaves(const std::string& bytes) {
  using namespace movie_layout_detail;
  std::vector<std::pair<std::string, std::string>> leaves;
  std::string problem;
  std::vector<Atom> top;
  if (!children(bytes, 0, bytes.size(), &top, true, &problem)) return leaves;
  const std::vector<std::string> containers = {"moov", "trak", "edts", "mdia", "minf",
                                               "dinf", "stbl", "udta"};
  std::function<void(const Atom&, const std::string&)> walk = [&](const Atom& a,
                                                                  const std::string& path) {
    std::string here = path + "/" + a.type;
    if (std::find(containers.begin(), containers.end(), a.type) != containers.end()) {
      std::vector<Atom> kids;
      if (children(bytes, a.body, a.at + a.size, &kids, false, &problem))
        for (const Atom& k : kids) walk(k, here);
      return;
    }
    std::string content = bytes.substr(a.body, a.at + a.size - a.body);
    if (a.type == "stco" || a.type == "co64") content = content.substr(0, 8);  // count only
    // The sample entry without its size and without what follows its
    // 78 bytes of fields.
    if (a.type == "stsd") content = content.substr(0, 8) + content.substr(12, 82);
    leaves.push_back({here, content});
  };
  for (const Atom& a : top)
    if (a.type == "moov") walk(a, "");
  return leaves;
}
}  // namespace

// The finished movie's index is what libavformat's QuickTime muxer writes for
// the same samples, atom for atom: the movie reads as it always did.
TEST(MovieRecorder, FinishedIndexIsTheMuxersForTheSameSamples) {
  TempFolder dir;
  std::string path = dir / "ours.mov";
  ofQtSaver saver;
  saver.openMovie(200, 150, path);
  for (int i = 0; i < 12; i++)
    saver.appendFrame(makeFrame(200, 150, i).data(), i == 5 ? 1.0f / 15.0f : kThirtieth);
  saver.closeMovie();
  std::string remuxed = dir / "muxer.mov";
  runCommand("ffmpeg -v error -y -i " + shellQuote(path) +
             " -c copy -movie_timescale 600 -video_track_timescale 600 -f mov " +
             shellQuote(remuxed));
  auto ours = movieLeaves(readFile(path));
  auto theirs = movieLeaves(readFile(remuxed));
  ASSERT_FALSE(theirs.empty()) << "ffmpeg wrote no movie";
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); i++) {
    EXPECT_EQ(ours[i].first, theirs[i].first);
    EXPECT_EQ(ours[i].second, theirs[i].second) << ours[i].first;
  }
}

TEST(MovieRecorder, DecodedFramesMatchTheAppendedPixelsInOrder) {
  TempFolder dir;
  std::string path = dir / "order.mov";
  // An odd width: the frame picture's rows are padded, the pixels' are not.
  const int w = 201, h = 151;
  recordMovie(path, w, h, 6);
  auto frames = decodeFrames(path, w, h);
  ASSERT_EQ(frames.size(), 6u);
  for (int i = 0; i < 6; i++) {
    EXPECT_GT(psnr(frames[i], makeFrame(w, h, i)), 30) << "frame " << i;
    // Against its neighbour it must be clearly worse, or order was lost.
    if (i > 0) {
      EXPECT_LT(psnr(frames[i], makeFrame(w, h, i - 1)), psnr(frames[i], makeFrame(w, h, i)));
    }
  }
}

TEST(MovieRecorder, TinyFramesAreRecordedLikeAnyOther) {
  // A JPEG picture's headers alone outgrow the pixels of a tiny frame.
  for (auto size : {std::make_pair(1, 1), std::make_pair(7, 5), std::make_pair(17, 3)}) {
    int w = size.first, h = size.second;
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    TempFolder dir;
    std::string path = dir / "tiny.mov";
    Console console;
    ofQtSaver saver;
    saver.openMovie(w, h, path);
    std::vector<unsigned char> grey(static_cast<size_t>(w) * h * 3);
    for (int i = 0; i < 3; i++) {
      std::fill(grey.begin(), grey.end(), static_cast<unsigned char>(60 + 60 * i));
      saver.appendFrame(grey.data(), kThirtieth);
    }
    saver.closeMovie();
    EXPECT_EQ(console.text(), "");
    auto frames = decodeFrames(path, w, h);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(frames[i][0], 60 + 60 * i, 4) << "frame " << i;
  }
}

TEST(MovieRecorder, FramesCompressedSideBySideGoInInSubmissionOrder) {
  // Noise in every even frame makes it slow to compress, the odd frames
  // are plain: a plain frame is done before the noisy one submitted just
  // before it, and must still follow it into the movie.
  TempFolder dir;
  std::string path = dir / "side-by-side.mov";
  const int w = 640, h = 480, count = 30;
  ofQtSaver saver;
  saver.openMovie(w, h, path);
  unsigned state = 1;
  for (int i = 0; i < count; i++) {
    auto frame = makeNumberedFrame(w, h, i);
    if (i % 2 == 0)
      for (size_t p = static_cast<size_t>(w) * 32 * 3; p < frame.size(); p++) {
        state = state * 1103515245u + 12345u;
        frame[p] = static_cast<unsigned char>(state >> 24);
      }
    saver.appendFrame(frame.data(), kThirtieth);
  }
  saver.closeMovie();
  auto decoded = decodeFrames(path, w, h);
  ASSERT_EQ(decoded.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; i++) EXPECT_EQ(frameNumberOf(decoded[i], w), i);
}

TEST(MovieRecorder, DurationIsSixHundredOverTheReciprocalTruncated) {
  TempFolder dir;
  std::string path = dir / "durations.mov";
  struct Case {
    float seconds;
    long units;
  } cases[] = {{1.0f / 30.0f, 20}, {1.0f / 60.0f, 10}, {1.0f / 25.0f, 24},
               {0.5f, 300},        {1.0f / 7.0f, 85},  {0.0009f, 0}};
  ofQtSaver saver;
  saver.openMovie(64, 48, path);
  std::vector<unsigned char> frame = makeFrame(64, 48, 0);
  Console console;
  for (auto& c : cases) saver.appendFrame(frame.data(), c.seconds);
  saver.closeMovie();
  // A frame shorter than one unit cannot be a sample.
  EXPECT_EQ(console.text(), "AddMediaSample failed -2014\n");

  auto packets = probePackets(path);
  ASSERT_EQ(packets.size(), 5u);
  for (size_t i = 0; i < packets.size(); i++) EXPECT_EQ(packets[i].duration, cases[i].units);
}

TEST(MovieRecorder, QualityRangeAndItsMessage) {
  struct Case {
    int level;
    int expected;
    const char* printed;
  } cases[] = {{1024, 1024, ""},
               {0, 0, ""},
               {1025, 512, "please see the defines in ofQtSaver \n"},
               {-1, 512, "please see the defines in ofQtSaver \n"}};
  for (auto& c : cases) {
    ofQtSaver saver;
    saver.setQuality(512);
    Console console;
    saver.setQuality(c.level);
    EXPECT_EQ(console.text(), c.printed) << c.level;
    EXPECT_EQ(saver.quality, c.expected) << c.level;
  }
}

TEST(MovieRecorder, QualityChangedBetweenFramesAppliesFromTheNextFrame) {
  TempFolder dir;
  std::string path = dir / "quality.mov";
  ofQtSaver saver;
  saver.setQuality(1024);
  saver.openMovie(160, 120, path);
  std::vector<unsigned char> frame = makeFrame(160, 120, 3);
  saver.appendFrame(frame.data(), kThirtieth);
  saver.setQuality(0);
  saver.appendFrame(frame.data(), kThirtieth);
  saver.setQuality(768);
  saver.appendFrame(frame.data(), kThirtieth);
  saver.closeMovie();

  auto packets = probePackets(path);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_GT(packets[0].size, 2 * packets[2].size);
  EXPECT_GT(packets[2].size, 3 * packets[1].size / 2);
  auto frames = decodeFrames(path, 160, 120);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_GT(psnr(frames[2], frame), psnr(frames[1], frame) + 5);
}

TEST(MovieRecorder, ClosedRecorderIgnoresFramesAndClosingSilently) {
  TempFolder dir;
  std::vector<unsigned char> frame = makeFrame(64, 48, 0);
  ofQtSaver saver;
  {
    Console console;
    saver.appendFrame(frame.data(), kThirtieth);
    saver.closeMovie();
    EXPECT_EQ(console.text(), "");
  }
  saver.openMovie(64, 48, dir / "a.mov");
  saver.appendFrame(nullptr, kThirtieth);  // an empty image's pixels: skipped
  saver.appendFrame(frame.data(), kThirtieth);
  saver.closeMovie();
  {
    Console console;
    saver.appendFrame(frame.data(), kThirtieth);
    saver.closeMovie();
    EXPECT_EQ(console.text(), "");
  }
  EXPECT_EQ(probeStream(dir / "a.mov")["nb_frames"], "1");
}

TEST(MovieRecorder, FailedOpeningsPrintTheStepThenBailAndStayClosed) {
  TempFolder dir;
  struct Case {
    std::string path;
    const char* printed;
  } cases[] = {
      {dir / "no/such/folder/test.mov", "getting FSS spec failed -120\ngot to bail somehows \n"},
      // Longer than the 254 characters of the path buffer.
      {dir.path() + std::string(260 - dir.path().size(), 'a') + ".mov",
       "getting FSS spec failed -37\ngot to bail somehows \n"},
      // A folder where the file should be.
      {dir.path() + "sub", "CreateMovieFile failed -36\ngot to bail somehows \n"},
  };
  mkdir((dir / "sub").c_str(), 0755);
  for (auto& c : cases) {
    ofQtSaver saver;
    std::vector<unsigned char> frame = makeFrame(64, 48, 0);
    Console console;
    saver.openMovie(64, 48, c.path);
    saver.appendFrame(frame.data(), kThirtieth);
    saver.closeMovie();
    EXPECT_EQ(console.text(), c.printed) << c.path;
    EXPECT_FALSE(saver.isOpen);
    EXPECT_EQ(saver.fileRefNum, 0);
    EXPECT_EQ(saver.movieRef, nullptr);
  }
  EXPECT_FALSE(fileExists(cases[1].path));
}

TEST(MovieRecorder, ExistingFileIsReplaced) {
  TempFolder dir;
  std::string path = dir / "test.mov";
  std::ofstream(path) << std::string(500000, 'z');
  recordMovie(path, 64, 48, 2);
  EXPECT_EQ(probeStream(path)["nb_frames"], "2");
  EXPECT_EQ(readFile(path).find("zzzz"), std::string::npos);
}

TEST(MovieRecorder, OpeningWhileOpenFinishesTheOpenMovieFirst) {
  TempFolder dir;
  ofQtSaver saver;
  saver.openMovie(64, 48, dir / "first.mov");
  for (int i = 0; i < 3; i++) saver.appendFrame(makeFrame(64, 48, i).data(), kThirtieth);
  saver.openMovie(96, 64, dir / "second.mov");
  for (int i = 0; i < 2; i++) saver.appendFrame(makeFrame(96, 64, i).data(), kThirtieth);
  saver.closeMovie();

  auto first = probeStream(dir / "first.mov");
  EXPECT_EQ(first["nb_frames"], "3");
  EXPECT_EQ(first["width"], "64");
  auto second = probeStream(dir / "second.mov");
  EXPECT_EQ(second["nb_frames"], "2");
  EXPECT_EQ(second["width"], "96");

  // The same name again: the running movie is finished, then replaced.
  saver.openMovie(64, 48, dir / "again.mov");
  saver.appendFrame(makeFrame(64, 48, 0).data(), kThirtieth);
  saver.openMovie(64, 48, dir / "again.mov");
  for (int i = 0; i < 4; i++) saver.appendFrame(makeFrame(64, 48, i).data(), kThirtieth);
  saver.closeMovie();
  EXPECT_EQ(probeStream(dir / "again.mov")["nb_frames"], "4");
}

// One recorder writes a movie file at a time: a second one, of this process
// or of another, fails at the opening, records nothing, and the first movie
// goes on and closes with every frame. Once it is closed the file is free.
TEST(MovieRecorder, SecondRecorderOfAFileFailsAtOpeningAndLeavesTheFirstAlone) {
  for (bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess ? "another process" : "this process");
    TempFolder dir;
    std::string path = dir / "test.mov";
    ofQtSaver first;
    first.openMovie(128, 64, path);
    for (int i = 0; i < 10; i++)
      first.appendFrame(makeNumberedFrame(128, 64, i).data(), kThirtieth);

    std::string printed;
    bool stayedClosed = false;
    if (otherProcess) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      pid_t pid = fork();
      if (pid == 0) {
        // The child's console into the pipe.
        dup2(fds[1], 1);
        ofQtSaver second;
        second.openMovie(128, 64, path);
        for (int i = 0; i < 5; i++)
          second.appendFrame(makeNumberedFrame(128, 64, 50 + i).data(), kThirtieth);
        second.closeMovie();
        std::fflush(stdout);
        _exit(second.isOpen || second.fileRefNum != 0 ? 1 : 0);
      }
      close(fds[1]);
      char buffer[256];
      ssize_t n;
      while ((n = read(fds[0], buffer, sizeof buffer)) > 0) printed.append(buffer, n);
      close(fds[0]);
      int status = 0;
      waitpid(pid, &status, 0);
      stayedClosed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
      ofQtSaver second;
      Console console;
      second.openMovie(128, 64, path);
      for (int i = 0; i < 5; i++)
        second.appendFrame(makeNumberedFrame(128, 64, 50 + i).data(), kThirtieth);
      second.closeMovie();
      printed = console.text();
      stayedClosed = !second.isOpen && second.fileRefNum == 0;
    }
    EXPECT_EQ(printed, "CreateMovieFile failed -47\ngot to bail somehows \n");
    EXPECT_TRUE(stayedClosed);

    for (int i = 10; i < 20; i++)
      first.appendFrame(makeNumberedFrame(128, 64, i).data(), kThirtieth);
    first.closeMovie();
    auto decoded = decodeFrames(path, 128, 64);
    ASSERT_EQ(decoded.size(), 20u);
    for (int i = 0; i < 20; i++) EXPECT_EQ(frameNumberOf(decoded[i], 128), i);

    recordMovie(path, 64, 48, 3);
    EXPECT_EQ(probeStream(path)["nb_frames"], "3");
  }
}

TEST(MovieRecorder, DestroyingAnOpenRecorderFinishesItsMovie) {
  TempFolder dir;
  {
    auto saver = std::make_unique<ofQtSaver>();
    saver->openMovie(64, 48, dir / "left-open.mov");
    for (int i = 0; i < 5; i++) saver->appendFrame(makeFrame(64, 48, i).data(), kThirtieth);
  }
  auto stream = probeStream(dir / "left-open.mov");
  EXPECT_EQ(stream["nb_frames"], "5");
  EXPECT_EQ(stream["duration_ts"], "100");
}

TEST(MovieRecorder, CompressionFailureKeepsTheFramesSoFar) {
  TempFolder dir;
  ofQtSaver saver;
  saver.openMovie(64, 48, dir / "broken.mov");
  for (int i = 0; i < 2; i++) saver.appendFrame(makeFrame(64, 48, i).data(), kThirtieth);
  Console console;
  saver.compressorType = FOUR_CHAR_CODE("zzzz");  // no such compressor
  saver.appendFrame(makeFrame(64, 48, 2).data(), kThirtieth);
  saver.compressorType = FOUR_CHAR_CODE("jpeg");
  saver.appendFrame(makeFrame(64, 48, 3).data(), kThirtieth);
  saver.closeMovie();
  EXPECT_EQ(console.text(), "CompressImage failed -8961\n");
  EXPECT_EQ(saver.frameWorld, nullptr);
  EXPECT_EQ(probeStream(dir / "broken.mov")["nb_frames"], "2");
}

// A disk with no room at all: the movie file cannot even be laid out.
TEST(MovieRecorder, FullDiskAtOpeningFailsTheFileStep) {
  ofQtSaver saver;
  Console console;
  saver.openMovie(320, 240, "/dev/full");
  for (int i = 0; i < 3; i++) saver.appendFrame(makeFrame(320, 240, i).data(), kThirtieth);
  saver.closeMovie();
  EXPECT_EQ(console.text(), "CreateMovieFile failed -34\ngot to bail somehows \n");
  EXPECT_FALSE(saver.isOpen);
  EXPECT_EQ(saver.fileRefNum, 0);
}

TEST(MovieRecorder, CompressorListHoldsJpeg) {
  ofQtSaver saver;
  Console console;
  saver.printCodecs();
  saver.chooseCodec(7);  // outside the list: nothing
  saver.chooseCodec(0);
  EXPECT_EQ(console.text(),
            "codec (0) = Photo - JPEG \n"
            "trying to set codec type to (Photo - JPEG) \n");
  EXPECT_EQ(saver.compressorType, FOUR_CHAR_CODE("jpeg"));
}

// A movie closed before its first frame still holds its track, with no
// samples: ffprobe lists the stream and mediainfo the video; GStreamer's
// demuxer leaves out a track without samples.
TEST(MovieRecorder, MovieWithoutFramesKeepsItsTrack) {
  TempFolder dir;
  Console console;
  ofQtSaver saver;
  saver.openMovie(64, 48, dir / "empty.mov");
  saver.closeMovie();
  EXPECT_EQ(console.text(), "");
  EXPECT_FALSE(saver.isOpen);

  auto stream = probeStream(dir / "empty.mov");
  EXPECT_EQ(stream["codec_tag_string"], "jpeg");
  EXPECT_EQ(stream["width"], "64");
  EXPECT_EQ(stream["height"], "48");
  EXPECT_EQ(stream["time_base"], "1/600");
  EXPECT_EQ(stream["duration_ts"], "0");
  EXPECT_EQ(mediainfoVideo(dir / "empty.mov"), "JPEG|64|48|0");
}

// Grabs of another size than the movie (the window switched to or from full
// screen after 'x') are scaled to the movie's frames.
TEST(RecordingControls, GrabOfAnotherSizeIsScaledToTheMovie) {
  TempFolder dir;
  std::string path = dir / "fit.mov";
  auto halves = [](int w, int h, int channels) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * channels, 255);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * channels];
        p[0] = x < w / 2 ? 220 : 20;
        p[1] = 20;
        p[2] = x < w / 2 ? 20 : 220;
      }
    return px;
  };
  ofQtSaver saver;
  saver.openMovie(160, 120, path);
  ofImage grab;
  struct Size {
    int w, h;
    ofImageType type;
    int channels;
  } sizes[] = {{160, 120, OF_IMAGE_COLOR, 3},
               {320, 200, OF_IMAGE_COLOR, 3},
               {40, 30, OF_IMAGE_COLOR, 3},
               {160, 120, OF_IMAGE_COLOR_ALPHA, 4}};
  for (auto& s : sizes) {
    grab.setFromPixels(halves(s.w, s.h, s.channels).data(), s.w, s.h, s.type);
    ofAppendGrab(saver, grab, kThirtieth);
  }
  saver.closeMovie();

  auto frames = decodeFrames(path, 160, 120);
  ASSERT_EQ(frames.size(), 4u);
  std::vector<unsigned char> expected = halves(160, 120, 3);
  for (size_t i = 0; i < frames.size(); i++) EXPECT_GT(psnr(frames[i], expected), 25) << i;
}
