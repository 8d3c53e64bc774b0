// video_viewing driven through the test runner: the console intake and its
// answers, the video area's placement and grab, the keys and the movies
// they leave, the pointer marker with its segment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "ofAppTestRunner.h"
#include "console_session.h"
#include "ofSessionIntake.h"
#include "pixel_helpers.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

const std::string kRealData = std::string(SUITE_SOURCE_DIR) + "/apps/video_viewing/bin/data/";
const std::string kOutputRoot = kRealData + "records/";

std::string uniqueName(const std::string& base) {
  return base + std::to_string(getpid()) + "x" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
}

// Frames, width and height of a movie's video track as ffprobe reads them.
struct MovieInfo {
  int frames = -1, width = 0, height = 0;
};
MovieInfo probe(const std::string& path) {
  MovieInfo info;
  std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                        "stream=nb_read_frames,width,height -of csv=p=0 '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return info;
  if (std::fscanf(pipe, "%d,%d,%d", &info.width, &info.height, &info.frames) != 3) info.frames = -1;
  pclose(pipe);
  return info;
}

struct Session : ConsoleSession<testApp> {
  using ConsoleSession::ConsoleSession;
  // Frames at about the program's 120 a second, so that the videos move.
  void frames(int count) {
    for (int i = 0; i < count; i++) {
      runner->frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
  }
};

// Sessions in the program's own data folder, where outputRoot points: the
// session folder made at intake is the one the notes and movies go to.
class RealDataTest : public ::testing::Test {
 protected:
  void SetUp() override { name = uniqueName("vvtest"); }
  void TearDown() override { fs::remove_all(kOutputRoot + name); }
  std::string folder() const { return kRealData + "records/" + name + "/"; }
  std::string movie(int k) const { return folder() + name + "_savedmovie-" + std::to_string(k) + ".mov"; }
  std::string name;
};

TEST_F(RealDataTest, IntakeMakesTheSessionFolderAndExactNotesAndStartsAtTheAnsweredVideo) {
  Session s("Ana, F, 34, dessin\n" + name + "\n2\n", kRealData);
  EXPECT_EQ(s.console.str(),
            "\nNotes preliminaires (Nom, S, Age, Activite): \n\nNom de fichier: "
            "\nNumero de video: \nStarting...");
  EXPECT_TRUE(fs::is_directory(kOutputRoot + name));
  std::ifstream notes(folder() + "notes_" + name + ".txt", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(notes)), {});
  EXPECT_EQ(content, "Ana, F, 34, dessin");
  EXPECT_EQ(s.app().currentVideo, 2);
  EXPECT_EQ(s.app().movieWidth, 1024);
  EXPECT_EQ(s.app().movieHeight, 607);
  for (int k = 1; k <= 3; k++) EXPECT_TRUE(s.app().videos[k].isLoaded()) << k;
  EXPECT_FALSE(s.app().videos[0].isLoaded());

  // Return starts video 2 and opens its movie.
  s.frames(2);
  s.runner->key(13);
  EXPECT_TRUE(s.app().videos[2].isPlaying());
  EXPECT_FALSE(s.app().videos[1].isPlaying());
  EXPECT_TRUE(s.app().movieSaver.isOpen);
  EXPECT_EQ(s.app().movieSaver.quality, 512);
  EXPECT_EQ(fs::path(s.app().movieSaver.filePath).filename(), name + "_savedmovie-2.mov");
}

// Answers to "Numero de video": 0 and letters mean video 1; a number
// outside 1 to 3 is refused and asked again, and ended input falls back to 1.
TEST_F(RealDataTest, VideoNumberAnswers) {
  struct Case {
    const char* answer;
    int video;
    bool refused;
  } cases[] = {
      {"0\n", 1, false},   {"abc\n", 1, false}, {"2\n", 2, false}, {"3 1\n", 3, false},
      {"7\n3\n", 3, true}, {"-1\n2\n", 2, true}, {"4\n", 1, true}, {"9\nzz\n", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Session s("notes\n" + name + "\n" + c.answer, kRealData);
    EXPECT_EQ(s.app().videoNumber, c.video);
    EXPECT_EQ(s.app().currentVideo, c.video);
    std::string console = s.console.str();
    EXPECT_EQ(console.find("\nNumero refuse: ") != std::string::npos, c.refused) << console;
    EXPECT_EQ(console.substr(console.size() - 12), "\nStarting...");
  }
}

TEST_F(RealDataTest, EachReturnRecordsTheAreaOncePerFrameUntilBackspace) {
  Session s("n\n" + name + "\n1\n", kRealData);
  s.frames(3);
  EXPECT_FALSE(s.app().videoRecording);
  s.runner->key(13);
  s.frames(12);
  s.runner->key(8);
  s.runner->key(8);  // a second Backspace finds no movie open and does nothing
  EXPECT_TRUE(s.app().videoRecording) << "Backspace leaves the video drawn";
  MovieInfo first = probe(movie(1));
  EXPECT_EQ(first.frames, 12);
  EXPECT_EQ(first.width, 1024);
  EXPECT_EQ(first.height, 607);

  // The player goes on after the movie is closed.
  int before = s.app().videos[1].getCurrentFrame();
  s.frames(30);
  EXPECT_GT(s.app().videos[1].getCurrentFrame(), before + 5);

  // ')' moves to video 2 at once, without stopping video 1; the timer restarts.
  s.runner->key(')');
  EXPECT_EQ(s.app().currentVideo, 2);
  EXPECT_TRUE(s.app().videos[2].isPlaying());
  EXPECT_TRUE(s.app().videos[1].isPlaying());
  s.frames(1);
  EXPECT_LT(s.app().elapsedMillis, 500);
  s.runner->key(13);
  s.frames(7);
  s.runner->key(8);
  EXPECT_EQ(probe(movie(2)).frames, 7);
  EXPECT_EQ(probe(movie(1)).frames, 12) << "the first movie is left as it was";

  // Releasing '=' on another video than the third shows nothing (a box
  // would hold the frame loop here, and this test with it); pressing it
  // never does.
  s.runner->key('=');
  s.frames(1);
  // ')' on the last video stays there.
  s.runner->key(')');
  s.runner->key(')');
  EXPECT_EQ(s.app().currentVideo, 3);
  s.runner->keyPress('=');
  s.frames(2);
}

// ')' then Return without Backspace: the frames of video 2 go on into the
// movie of video 1 until Return, which finishes that movie and opens the
// one of video 2; both movies are kept.
TEST_F(RealDataTest, ReturnWithAMovieOpenKeepsBothMovies) {
  Session s("n\n" + name + "\n1\n", kRealData);
  s.runner->key(13);
  s.frames(5);
  s.runner->key(')');
  s.frames(4);
  s.runner->key(13);
  s.frames(6);
  s.runner->key(8);
  EXPECT_EQ(probe(movie(1)).frames, 9);
  EXPECT_EQ(probe(movie(2)).frames, 6);
}

// Sessions over small movies of plain colour, in a data folder of their own.
class PlainVideosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = "/tmp/video_viewing_test_" + std::to_string(getpid()) + "/";
    fs::create_directories(dir + "mov");
    // Video 1 has red and yellow columns in turn, coded losslessly, so
    // that a shift of one pixel shows; videos 2 and 3 are plain.
    const char* pictures[] = {
        "", "color=c=red:s=1024x608:r=30:d=3,format=rgb24,geq=r=255:g='255*mod(X,2)':b=0",
        "color=c=lime:s=1024x608:r=30:d=3", "color=c=blue:s=1024x608:r=30:d=3"};
    for (int k = 1; k <= 3; k++) {
      std::string command = std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"") +
                            pictures[k] + "\" -c:v libx264rgb -preset ultrafast -qp 0 '" + dir +
                            "mov/movie" + std::to_string(k) + ".mp4'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }
  void SetUp() override { name = uniqueName("vvplain"); }
  void TearDown() override { fs::remove_all(kOutputRoot + name); }
  static std::string dir;
  std::string name;
};
std::string PlainVideosTest::dir;

// The area for a window size: its corners drawn red (video 1) and the
// pixels just outside black; and the grab, taken in the next update,
// holds exactly that rectangle of the window, black where the rectangle
// runs past the window (windows lower than the area included), at the
// area's size.
TEST_F(PlainVideosTest, AreaIsCentredByIntegerHalvingsAndGrabbedExactly) {
  struct Case {
    int width, height, x, y;
  } cases[] = {{1024, 768, 0, 81}, {1280, 1024, 128, 209}, {1023, 768, -1, 81},
               {1024, 767, 0, 80}, {800, 600, -112, -3},   {1024, 600, 0, -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    fs::create_directories(dir + "records/" + name);
    Session s("n\n" + name + "\n1\n", dir, c.width, c.height);
    s.runner->key(13);
    s.frames(3);
    RgbImage window{c.width, c.height, s.runner->pixels()};
    // The part of the area inside the window.
    int left = std::max(c.x, 0), right = std::min(c.x + 1023, c.width - 1);
    int top = std::max(c.y, 0), bottom = std::min(c.y + 606, c.height - 1);
    // Window column x shows the video's column x - c.x: red when even.
    auto videoColour = [&](int x) {
      return (x - c.x) % 2 == 0 ? ofColor(255, 0, 0) : ofColor(255, 255, 0);
    };
    for (int y : {top, top + 300, bottom})
      for (int x : {left, left + 1, right - 1, right}) {
        EXPECT_TRUE(near(window.at(x, y), videoColour(x), 40)) << x << "," << y;
      }
    for (int x : {left + 5, right - 5}) {
      if (c.y > 0) {
        EXPECT_TRUE(near(window.at(x, top - 1), ofColor(0, 0, 0), 0)) << x;
      }
      if (bottom + 1 < c.height) {
        EXPECT_TRUE(near(window.at(x, bottom + 1), ofColor(0, 0, 0), 0)) << x;
      }
    }
    if (c.x > 0) {
      EXPECT_TRUE(near(window.at(c.x - 1, top + 300), ofColor(0, 0, 0), 0));
    }
    if (right + 1 < c.width) {
      EXPECT_TRUE(near(window.at(right + 1, top + 300), ofColor(0, 0, 0), 0));
    }

    s.runner->frame();  // its update grabs what the window showed
    ofPixels& grab = s.app().screenGrab.getPixelsRef();
    ASSERT_EQ(grab.getWidth(), 1024);
    ASSERT_EQ(grab.getHeight(), 607);
    int mismatches = 0, outside = 0;
    for (int y = 0; y < 607; y++)
      for (int x = 0; x < 1024; x += y % 7 == 0 ? 1 : 5) {
        int wx = c.x + x, wy = c.y + y;
        bool inWindow = wx >= 0 && wx < c.width && wy >= 0 && wy < c.height;
        if (!inWindow) outside++;
        ofColor expected = inWindow ? window.at(wx, wy) : ofColor(0, 0, 0);
        if (!near(grab.getColor(x, y), expected, 0)) mismatches++;
      }
    EXPECT_EQ(mismatches, 0) << outside << " of the pixels looked at lie outside the window";
    s.runner->key(8);
    MovieInfo movie = probe(dir + "records/" + name + "/" + name + "_savedmovie-1.mov");
    EXPECT_EQ(movie.frames, 4);
    EXPECT_EQ(movie.width, 1024);
    EXPECT_EQ(movie.height, 607);
  }
}

TEST_F(PlainVideosTest, TextsInGreyAndNoVideoBeforeReturn) {
  Session s("n\n" + name + "\n1\n", dir);
  s.frames(3);
  RgbImage window{1024, 768, s.runner->pixels()};
  int grey = 0, other = 0;
  for (int y = 0; y < 768; y++)
    for (int x = 0; x < 1024; x++) {
      ofColor c = window.at(x, y);
      if (c == ofColor(0, 0, 0)) continue;
      (near(c, ofColor(100, 100, 100), 0) && y < 30 ? grey : other)++;
    }
  EXPECT_GT(grey, 50) << "the fps and sec texts";
  EXPECT_EQ(other, 0) << "nothing but the texts before the first Return";
}

// The marker stands at the previous pointer event's position; the extra
// segment joins the last plain move to the last drag, and has no length
// without a drag.
TEST_F(PlainVideosTest, MarkerAndSegmentFollowThePointerEvents) {
  Session s("n\n" + name + "\n1\n", dir);
  s.frames(2);
  const ofColor cyan(0, 255, 255);
  s.runner->mouseMove(100, 200);
  s.runner->mouseMove(300, 400);  // marker at (100, 200), segment of no length
  EXPECT_TRUE(near(s.runner->pixel(100, 600), cyan, 10));
  EXPECT_TRUE(near(s.runner->pixel(700, 200), cyan, 10));
  EXPECT_FALSE(near(s.runner->pixel(200, 300), cyan, 60)) << "no segment without a drag";

  s.frames(1);  // the frame clears the marker
  s.runner->mouseDrag(500, 300);
  EXPECT_FALSE(near(s.runner->pixel(500, 600), cyan, 60)) << "drags draw nothing";
  s.runner->mouseMove(600, 600);  // marker at (500, 300), segment from (300, 400)
  EXPECT_TRUE(near(s.runner->pixel(500, 700), cyan, 10));
  EXPECT_TRUE(near(s.runner->pixel(400, 350), cyan, 10)) << "the segment's middle";
  EXPECT_EQ(s.app().previousMouseX, 600);
  EXPECT_EQ(s.app().previousMouseY, 600);
}

// 'x' opens "test.mov" at the window's size; its frames are the same area
// grabs, scaled to its size, and none come before the first Return.
TEST_F(PlainVideosTest, TestMovieGetsTheAreaGrabsOnlyAfterReturn) {
  fs::create_directories(dir + "records/" + name);
  Session s("n\n" + name + "\n1\n", dir);
  s.runner->key('x');
  EXPECT_EQ(s.app().movieSaver.quality, 256);
  s.frames(4);
  s.runner->key('c');
  EXPECT_LE(probe(dir + "test.mov").frames, 0);

  s.runner->key(13);
  EXPECT_EQ(s.app().movieSaver.quality, 512);
  s.frames(3);
  s.runner->key('x');  // finishes the movie of video 1 first
  EXPECT_EQ(s.app().movieSaver.quality, 256);
  s.frames(5);
  s.runner->key('c');
  s.runner->key('c');
  MovieInfo test = probe(dir + "test.mov");
  EXPECT_EQ(test.frames, 5);
  EXPECT_EQ(test.width, 1024);
  EXPECT_EQ(test.height, 768);
  EXPECT_EQ(probe(dir + "records/" + name + "/" + name + "_savedmovie-1.mov").frames, 3);
  fs::remove(dir + "test.mov");
}

// Space switches to full screen: the area moves to the new centre at its
// size, and the movie goes on with frames of that area.
TEST_F(PlainVideosTest, FullScreenKeepsTheAreaCentredAndRecording) {
  fs::create_directories(dir + "records/" + name);
  Session s("n\n" + name + "\n1\n", dir);
  s.runner->key(13);
  s.frames(2);
  s.runner->key(' ');
  s.frames(4);
  int w = ofGetWidth(), h = ofGetHeight();
  ASSERT_GT(w, 1024) << "no full screen on this display";
  int x = w / 2 - 512, y = h / 2 - 303;
  RgbImage window{w, h, s.runner->pixels()};
  EXPECT_TRUE(near(window.at(x, y + 300), ofColor(255, 0, 0), 40));
  EXPECT_TRUE(near(window.at(x + 1, y + 300), ofColor(255, 255, 0), 40));
  EXPECT_TRUE(near(window.at(x - 1, y + 300), ofColor(0, 0, 0), 0));
  EXPECT_TRUE(near(window.at(x + 5, y - 1), ofColor(0, 0, 0), 0));
  s.runner->key(8);
  MovieInfo movie = probe(dir + "records/" + name + "/" + name + "_savedmovie-1.mov");
  EXPECT_EQ(movie.frames, 6);
  EXPECT_EQ(movie.width, 1024);
  EXPECT_EQ(movie.height, 607);
}

// Missing video files are logged and leave their players empty; the
// session goes on, and the area of such a video records black.
TEST_F(PlainVideosTest, MissingVideosLeaveTheSessionRunning) {
  std::string empty = dir + "empty/";
  fs::create_directories(empty + "records/" + name);
  testing::internal::CaptureStderr();
  Session s("n\n" + name + "\n1\n", empty);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("mov/movie2.mp4"), std::string::npos) << log;
  s.runner->key(13);
  s.frames(3);
  s.runner->key(')');
  s.frames(3);
  s.runner->key(8);
  EXPECT_FALSE(s.app().videos[1].isLoaded());
  MovieInfo movie = probe(empty + "records/" + name + "/" + name + "_savedmovie-1.mov");
  EXPECT_EQ(movie.frames, 6);
  EXPECT_LT(RgbImage({1024, 768, s.runner->pixels()}).meanBrightness(512, 384, 100), 1);
}

TEST(SessionItemRange, RefusedAnswersAreAskedAgain) {
  std::istringstream in("n\nname\n7\n-3 x\n2\n");
  std::ostringstream out;
  std::string notes, name;
  int item = 0;
  ofAskSessionQuestions(in, out, "\nNumero de video: ", 1, 1, 3, notes, name, item);
  EXPECT_EQ(item, 2);
  EXPECT_EQ(out.str(),
            "\nNotes preliminaires (Nom, S, Age, Activite): \n\nNom de fichier: "
            "\nNumero de video: \nNumero refuse: 7 (de 1 a 3).\nNumero de video: "
            "\nNumero refuse: -3 (de 1 a 3).\nNumero de video: \nStarting...");
}

}  // namespace
