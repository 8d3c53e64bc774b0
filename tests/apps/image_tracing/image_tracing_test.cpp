// image_tracing driven through the test runner: the intake's answers in the
// program, the picture set and its placement, the keys and their flags, the
// trace with its bounds, the screenshots and the EPS drawing of each picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "console_session.h"
#include "temp_folder.h"
#include "ofAppTestRunner.h"
#include "pixel_helpers.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

const std::string kRealData = std::string(SUITE_SOURCE_DIR) + "/apps/image_tracing/bin/data/";

const ofColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlack(0, 0, 0), kWhite(255, 255, 255);

bool reddish(const ofColor& c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool bluish(const ofColor& c) { return c.b > 200 && c.r < 60 && c.g < 60; }

// A JPEG picture of the given size, left half red, right half blue, made by
// ImageMagick so that the loader meets a file of another writer.
void twoTonePicture(const std::string& path, int width, int height) {
  std::string half = std::to_string(width / 2) + "x" + std::to_string(height);
  std::string rest = std::to_string(width - width / 2) + "x" + std::to_string(height);
  std::string command = "convert -size " + half + " xc:'#ff0000' -size " + rest +
                        " xc:'#0000ff' +append -quality 100 '" + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string uniqueName() {
  return "ittest" + std::to_string(getpid()) + "n" + std::to_string(std::rand() % 100000);
}

struct Session : ConsoleSession<testApp> {
  using ConsoleSession::ConsoleSession;
};

// A data folder of its own: picture sets made per test, and the session
// folder below its screens/ made beforehand (the intake uses it as it is).
class TracingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name = uniqueName();
    fs::create_directories(session());
  }

  std::string set(int k) {
    std::string folder = data.path() + "images/set" + std::to_string(k) + "/";
    fs::create_directories(folder);
    return folder;
  }
  std::string session() const { return data.path() + "screens/" + name + "/"; }
  std::string output(int picture, const std::string& ending) const {
    return session() + name + "_screenshot-" + std::to_string(picture) + ending;
  }
  std::string answers(int setNumber) const {
    return "notes\n" + name + "\n" + std::to_string(setNumber) + "\n";
  }

  TempFolder data;
  std::string name;
};

RgbImage loadRgb(const std::string& path) {
  ofPixels pixels;
  RgbImage image;
  if (!ofLoadImage(pixels, path) || pixels.getNumChannels() != 3) return image;
  image.width = pixels.getWidth();
  image.height = pixels.getHeight();
  image.data.assign(pixels.getPixels(),
                    pixels.getPixels() + static_cast<size_t>(image.width) * image.height * 3);
  return image;
}

// Renders an EPS at 72 dpi on its own bounding box (one pixel per point).
RgbImage renderEps(const std::string& eps, const std::string& png) {
  std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 "
                        "-sOutputFile='" + png + "' '" + eps + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return RgbImage();
  return loadRgb(png);
}

// The trace is one pixel wide and may fall on either side of a pixel
// boundary; a JPEG blurs its colour a little.
bool greenAround(const RgbImage& image, int x, int y) {
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++) {
      ofColor c = image.at(x + dx, y + dy);
      if (c.g > 150 && c.g > c.r + 60 && c.g > c.b + 60) return true;
    }
  return false;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

}  // namespace

TEST_F(TracingTest, PicturesFillTheHeightCentredAcross) {
  struct Case {
    int width, height;   // picture
    int windowWidth;
    int left, right;     // first and last window column the picture covers
    int boundary;        // first blue column (the picture's middle)
  };
  const Case cases[] = {
      {800, 600, 1024, 0, 1023, 512},
      {600, 800, 1024, 224, 799, 512},
      {1920, 1080, 1024, 0, 1023, 512},  // cut off equally at both sides
      // 1153 x 1536 is 576.5 wide at height 768: drawn from 222.75 to 799.25
      // when W / 2 is the integer 511, from 223.25 to 799.75 if it were 511.5.
      {1153, 1536, 1023, 223, 798, 511},
  };
  int k = 1;
  for (const Case& c : cases) twoTonePicture(set(7) + "image" + std::to_string(k++) + ".jpg", c.width, c.height);

  k = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.windowWidth);
    Session s(answers(7), data.path(), c.windowWidth, 768);
    for (int i = 1; i < k; i++) s.runner->key(')');
    k++;
    s.runner->key(13);
    s.runner->frame();
    RgbImage w = s.window();
    for (int y : {100, 400, 767}) {
      if (c.left > 0) {
        EXPECT_EQ(w.at(c.left - 1, y), kBlack) << y;
      }
      EXPECT_TRUE(reddish(w.at(c.left, y))) << y;
      EXPECT_TRUE(reddish(w.at(c.boundary - 2, y))) << y;
      EXPECT_TRUE(bluish(w.at(c.boundary + 1, y))) << y;
      EXPECT_TRUE(bluish(w.at(c.right, y))) << y;
      if (c.right < c.windowWidth - 1) {
        EXPECT_EQ(w.at(c.right + 1, y), kBlack) << y;
      }
    }
  }
}

TEST_F(TracingTest, SetFolderListsEveryEntryAndPicturesAreTakenByNumber) {
  std::string folder = set(3);
  for (int k = 1; k <= 3; k++) twoTonePicture(folder + "image" + std::to_string(k) + ".jpg", 80, 60);
  writeFile(folder + "readme.txt", "not a picture");
  writeFile(folder + ".hidden", "not listed");

  testing::internal::CaptureStderr();
  Session s(answers(3), data.path());
  s.runner->key(13);
  s.runner->key(')');
  s.runner->key(')');
  s.runner->key(')');
  s.runner->frame(2);
  std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(s.app().imageCount, 4);
  for (int k = 1; k <= 3; k++) EXPECT_TRUE(s.app().setImages[k].isAllocated()) << k;
  EXPECT_FALSE(s.app().setImages[4].isAllocated());
  EXPECT_FALSE(s.app().setImages[0].isAllocated());
  EXPECT_NE(log.find("image4.jpg"), std::string::npos) << log;
  // Picture 4 is an empty item: nothing drawn, a warning on each frame.
  EXPECT_EQ(count(log, "texture not allocated"), 2) << log;
  RgbImage w = s.window();
  EXPECT_EQ(w.at(512, 400), kBlack);
}

TEST_F(TracingTest, MissingSetAndTheIntakesAnswersInTheProgram) {
  twoTonePicture(set(4) + "image1.jpg", 80, 60);
  twoTonePicture(set(4) + "image2.jpg", 80, 60);
  twoTonePicture(set(12) + "image1.jpg", 80, 60);
  struct Case {
    std::string typed;
    int setNumber, imageCount;
    std::string sessionName;
  };
  // The name is upper-cased in the answers and comes back lower-cased.
  std::string typed = ofToUpper(name);
  const Case cases[] = {
      {"n\n" + typed + " Deux\n", 4, 2, name},  // the second word fails as the set number
      {"n\n" + typed + " 12\n", 12, 1, name},
      {"n\n" + typed + "\n0\n", 4, 2, name},
      {"n\n" + typed + "\nabc\n", 4, 2, name},
      {"n\n" + typed + "\n-2\n", -2, 0, name},  // no such folder: an empty set
      {"", 4, 2, ""},                              // closed input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::internal::CaptureStderr();
    {
      Session s(c.typed, data.path());
      EXPECT_EQ(s.app().setNumber, c.setNumber);
      EXPECT_EQ(s.app().imageCount, c.imageCount);
      EXPECT_EQ(s.app().sessionName, c.sessionName);
      EXPECT_EQ(s.app().currentImage, 1);
      EXPECT_TRUE(s.app().markerShown);
      EXPECT_FALSE(s.app().imageShown);
      s.runner->key(13);
      s.runner->frame();
      EXPECT_EQ(s.console.str().substr(s.console.str().size() - 12), "\nStarting...");
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("set-2") != std::string::npos, c.setNumber == -2) << log;
  }
}

TEST_F(TracingTest, KeysMoveThroughThePicturesAndSetTheFlags) {
  for (int k = 1; k <= 3; k++) twoTonePicture(set(2) + "image" + std::to_string(k) + ".jpg", 800, 600);
  Session s(answers(2), data.path());
  testApp& app = s.app();
  s.runner->frame();
  EXPECT_TRUE(reddish(s.window().at(5, 5))) << "the corner marker";
  EXPECT_EQ(s.window().at(600, 400), kBlack) << "no picture before Return";

  // ')' before the first Return moves on without showing anything.
  s.runner->key(')');
  EXPECT_EQ(app.currentImage, 2);
  EXPECT_FALSE(app.imageShown);
  EXPECT_TRUE(app.tracingOn);
  EXPECT_FALSE(app.markerShown);
  s.runner->frame();
  EXPECT_EQ(s.window().at(600, 400), kBlack);

  s.runner->key(13);
  EXPECT_TRUE(app.imageShown);
  s.runner->frame();
  EXPECT_TRUE(bluish(s.window().at(600, 400)));
  s.runner->mouseMove(100, 100);
  s.runner->mouseMove(200, 100);

  // Return again restarts the timer and keeps the points.
  s.runner->frame(20);
  float before = app.startMillis;
  s.runner->key(13);
  EXPECT_GE(app.startMillis, before);
  EXPECT_EQ(app.tracePointCount, 2);
  s.runner->mouseMove(200, 200);
  EXPECT_EQ(app.tracePointCount, 3);

  s.runner->keyPress(8);
  EXPECT_TRUE(app.traceShown);
  EXPECT_FALSE(app.tracingOn);
  s.runner->mouseMove(300, 300);
  EXPECT_EQ(app.tracePointCount, 3) << "no collection while the trace is shown";

  s.runner->keyPress('=');
  EXPECT_FALSE(app.setImages[2].isAllocated());
  s.runner->keyPress('=');  // nothing left to free
  s.runner->frame();
  EXPECT_EQ(s.window().at(600, 400), kBlack);
  s.runner->keyRelease('=');
  EXPECT_FALSE(app.traceShown);
  EXPECT_TRUE(app.markerShown);

  s.runner->key(')');
  EXPECT_EQ(app.currentImage, 3);
  EXPECT_EQ(app.tracePointCount, 0);
  EXPECT_TRUE(app.tracingOn);
  s.runner->frame();
  EXPECT_TRUE(bluish(s.window().at(600, 400)));
}

TEST_F(TracingTest, TimeOverlayIsRedUnderTheMarkerAndWhiteOtherwise) {
  twoTonePicture(set(1) + "image1.jpg", 800, 600);
  twoTonePicture(set(1) + "image2.jpg", 800, 600);
  Session s(answers(1), data.path());
  auto overlayColours = [&](int& red, int& white) {
    RgbImage w = s.window();
    red = white = 0;
    for (int y = 14; y < 28; y++)  // the " sec" line, right of the marker's disc
      for (int x = 32; x < 100; x++) {
        if (w.at(x, y) == kRed) red++;
        if (w.at(x, y) == kWhite) white++;
      }
  };
  int red = 0, white = 0;
  s.runner->key(8);  // before the first Return: marker on
  s.runner->frame();
  overlayColours(red, white);
  EXPECT_GT(red, 10);
  EXPECT_EQ(white, 0);

  s.runner->key(13);
  s.runner->keyPress('=');  // frees the picture, so the overlay stands on black
  s.runner->key(8);
  s.runner->frame();
  overlayColours(red, white);
  EXPECT_EQ(red, 0);
  EXPECT_GT(white, 10);

  s.runner->keyRelease('=');  // marker on again after the '=' release
  s.runner->key(8);
  s.runner->frame();
  overlayColours(red, white);
  EXPECT_GT(red, 10);
  EXPECT_EQ(white, 0);
}

TEST_F(TracingTest, TraceKeepsAtMost3000PointsAndSkipsTheWindowEdgeRowAndColumn) {
  twoTonePicture(set(1) + "image1.jpg", 800, 600);
  Session s(answers(1), data.path());
  testApp& app = s.app();
  s.runner->mouseMove(50, 50);  // tracing off before the first Return
  EXPECT_EQ(app.tracePointCount, 0);
  s.runner->key(13);
  s.runner->mouseMove(5, 0);
  s.runner->mouseMove(0, 5);
  s.runner->mouseMove(5, 1);
  EXPECT_EQ(app.tracePointCount, 1);
  EXPECT_EQ(app.tracePoints[0], ofPoint(5, 1));
  s.runner->mouseDrag(40, 40);  // dragging adds nothing
  EXPECT_EQ(app.tracePointCount, 1);

  for (int i = 1; i < 3005; i++) s.runner->mouseMove(1 + i % 1000, 1 + i / 1000);
  EXPECT_EQ(app.tracePointCount, 3000);
  EXPECT_EQ(app.tracePoints[2999], ofPoint(1 + 2999 % 1000, 1 + 2999 / 1000));

  s.runner->key(')');
  EXPECT_EQ(app.tracePointCount, 0);
  s.runner->mouseMove(7, 8);
  EXPECT_EQ(app.tracePointCount, 1);
  EXPECT_EQ(app.tracePoints[0], ofPoint(7, 8));
}

TEST_F(TracingTest, ScreenshotsShowThePictureOrTheBlackBackgroundWithTheTraceOnTop) {
  twoTonePicture(set(1) + "image1.jpg", 800, 600);
  twoTonePicture(set(1) + "image2.jpg", 800, 600);
  Session s(answers(1), data.path());
  s.runner->key(13);
  s.runner->frame();
  const int xs[] = {100, 700, 700, 300};
  const int ys[] = {100, 100, 500, 600};
  for (int i = 0; i < 4; i++) s.runner->mouseMove(xs[i], ys[i]);

  // Frames between each press and release, and no pointer event after
  // them: what the pointer events drew is gone from the window, and the
  // screenshots still show the trace.
  s.runner->keyPress(8);
  s.runner->mouseMove(900, 50);
  s.runner->frame(2);  // the picture and the overlay
  s.runner->keyRelease(8);
  s.runner->keyPress('=');
  s.runner->mouseMove(901, 50);
  s.runner->frame(2);  // black: the picture is freed
  s.runner->keyRelease('=');

  RgbImage full = loadRgb(output(1, "_full.jpg"));
  RgbImage trace = loadRgb(output(1, "_trace.jpg"));
  ASSERT_EQ(full.width, 1024);
  ASSERT_EQ(full.height, 768);
  ASSERT_EQ(trace.width, 1024);
  ASSERT_EQ(trace.height, 768);
  // On the trace's segments: green in both.
  for (auto [x, y] : {std::pair{400, 100}, {700, 300}, {500, 550}}) {
    EXPECT_TRUE(greenAround(full, x, y)) << x << "," << y;
    EXPECT_TRUE(greenAround(trace, x, y)) << x << "," << y;
  }
  // Off the trace: the picture in the full one, black in the trace one.
  EXPECT_TRUE(reddish(full.at(400, 300)));
  EXPECT_TRUE(bluish(full.at(600, 300)));
  EXPECT_LT(trace.meanBrightness(400, 300, 20), 3);
  EXPECT_LT(trace.meanBrightness(600, 300, 20), 3);
}

TEST_F(TracingTest, EachPicturesEpsHoldsItsWholeTraceOnce) {
  twoTonePicture(set(1) + "image1.jpg", 800, 600);
  twoTonePicture(set(1) + "image2.jpg", 800, 600);
  twoTonePicture(set(1) + "image3.jpg", 800, 600);
  Session s(answers(1), data.path());
  // Picture 1: the pointer does not move while the trace is shown.
  s.runner->key(13);
  s.runner->frame(3);
  for (auto [x, y] : {std::pair{100, 100}, {500, 100}, {500, 400}}) s.runner->mouseMove(x, y);
  s.runner->frame(3);
  s.runner->key(8);
  s.runner->frame(3);
  s.runner->key('=');

  // Picture 2: the pointer moves twice while the trace is shown; Return
  // takes up tracing again and a later Backspace writes the file anew with
  // the grown trace. Then ')' without '=' and picture 3's trace must not
  // reach picture 2's file.
  s.runner->key(')');
  for (auto [x, y] : {std::pair{200, 600}, {900, 600}, {900, 200}}) s.runner->mouseMove(x, y);
  s.runner->key(8);
  s.runner->frame();
  s.runner->mouseMove(10, 10);
  s.runner->mouseMove(11, 11);
  s.runner->key(13);
  s.runner->mouseMove(950, 650);
  s.runner->key(8);
  s.runner->mouseMove(951, 651);
  s.runner->key(')');
  s.runner->mouseMove(300, 300);
  s.runner->mouseMove(301, 301);

  std::string eps1 = readFile(output(1, ".eps"));
  std::string eps2 = readFile(output(2, ".eps"));
  EXPECT_NE(eps1.find("%%BoundingBox: 0 0 1024 768\n"), std::string::npos);
  // The trace is drawn at the Backspace press and release, the '=' release
  // and pointer moves; the file holds it once.
  EXPECT_EQ(count(eps1, "\nf\n"), 1);
  EXPECT_EQ(count(eps1, "100 100 m\n500 100 l\n500 400 l\nf\n"), 1) << eps1;
  EXPECT_EQ(eps1.substr(eps1.size() - 6), "%%EOF\n");
  EXPECT_EQ(count(eps2, "\nf\n"), 1);
  EXPECT_EQ(count(eps2, "200 600 m\n900 600 l\n900 200 l\n950 650 l\nf\n"), 1) << eps2;
  EXPECT_EQ(eps2.find("300 300"), std::string::npos);
  EXPECT_EQ(eps2.substr(eps2.size() - 6), "%%EOF\n");
  EXPECT_FALSE(fs::exists(output(3, ".eps")));

  // Ghostscript reads the drawing at the window's size with the trace
  // where the pointer went.
  RgbImage page = renderEps(output(1, ".eps"), data.path() + "eps1.png");
  ASSERT_EQ(page.width, 1024);
  ASSERT_EQ(page.height, 768);
  // The path is filled: its edges and inside are green, the rest is paper.
  for (auto [x, y] : {std::pair{300, 100}, {499, 250}, {300, 150}, {490, 380}})
    EXPECT_EQ(page.at(x, y), kGreen) << x << "," << y;
  for (auto [x, y] : {std::pair{300, 300}, {600, 300}, {300, 97}, {90, 100}})
    EXPECT_EQ(page.at(x, y), kWhite) << x << "," << y;
}

TEST_F(TracingTest, EmptyTraceGivesAnEpsWithoutPathAndFilesUseThePlainPictureNumber) {
  std::string folder = set(5);
  twoTonePicture(folder + "image1.jpg", 80, 60);
  for (int k = 2; k <= 21; k++)
    fs::copy_file(folder + "image1.jpg", folder + "image" + std::to_string(k) + ".jpg");
  Session s(answers(5), data.path());
  testApp& app = s.app();
  // More entries than slots: pictures 1 to 19, closing after the 19th.
  EXPECT_EQ(app.imageCount, 19);
  for (int k = 1; k <= 19; k++) EXPECT_TRUE(app.setImages[k].isAllocated()) << k;
  EXPECT_NE(s.console.str().find("images 1 a 19"), std::string::npos) << s.console.str();

  for (int i = 0; i < 9; i++) s.runner->key(')');
  EXPECT_EQ(app.currentImage, 10);
  s.runner->key(8);
  s.runner->key('=');
  std::string eps = readFile(output(10, ".eps"));
  EXPECT_NE(eps.find("%%BoundingBox: 0 0 1024 768"), std::string::npos);
  EXPECT_EQ(count(eps, "\nf\n"), 0);
  EXPECT_TRUE(fs::exists(output(10, "_full.jpg")));
  EXPECT_TRUE(fs::exists(output(10, "_trace.jpg")));

  // ')' on the last slot keeps the picture in play and its trace.
  for (int i = 0; i < 9; i++) s.runner->key(')');
  EXPECT_EQ(app.currentImage, 19);
  s.runner->mouseMove(20, 20);
  s.runner->key(')');
  EXPECT_EQ(app.currentImage, 19);
  EXPECT_EQ(app.tracePointCount, 1);
  s.runner->key(13);
  s.runner->frame();
}

TEST_F(TracingTest, EpsThatCannotBeCreatedIsReportedAndTheSessionGoesOn) {
  twoTonePicture(set(1) + "image1.jpg", 800, 600);
  twoTonePicture(set(1) + "image2.jpg", 800, 600);
  Session s(answers(1), data.path());
  fs::remove_all(session());  // as when outputRoot is not this data folder
  s.runner->key(13);
  s.runner->mouseMove(100, 100);
  s.runner->mouseMove(200, 200);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  s.runner->keyPress(8);
  std::string out = testing::internal::GetCapturedStdout();
  s.runner->keyRelease(8);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "CreEPS: Could not open output file!\n");
  EXPECT_NE(log.find("_full.jpg"), std::string::npos) << log;
  EXPECT_FALSE(s.runner->exitRequested());

  // The trace is still drawn on screen, and the next picture works once the
  // folder is back.
  s.runner->frame();
  s.runner->mouseMove(150, 300);
  EXPECT_TRUE(greenAround(s.window(), 150, 150));
  fs::create_directories(session());
  s.runner->key('=');
  s.runner->key(')');
  s.runner->mouseMove(300, 300);
  s.runner->key(8);
  EXPECT_TRUE(fs::exists(output(2, ".eps")));
  EXPECT_TRUE(fs::exists(output(2, "_full.jpg")));
}

TEST_F(TracingTest, RecordingKeysActOnReleaseAndTheMarkerShowsWhileRecording) {
  twoTonePicture(set(1) + "image1.jpg", 800, 600);
  std::string folder = data.path();
  Session s(answers(1), folder);
  s.runner->keyPress('x');
  EXPECT_FALSE(s.app().recording);
  s.runner->keyRelease('x');
  EXPECT_TRUE(s.app().recording);
  EXPECT_TRUE(s.app().movieSaver.isOpen);
  EXPECT_EQ(s.app().movieSaver.quality, 768);
  s.runner->frame(3);
  s.runner->mouseMove(300, 200);
  s.runner->mouseMove(310, 210);  // the marker stands at the previous position
  const ofColor cyan(0, 255, 255);
  EXPECT_TRUE(s.runner->pixel(299, 400) == cyan || s.runner->pixel(300, 400) == cyan);
  EXPECT_NE(s.runner->pixel(309, 400), cyan);
  s.runner->keyPress('c');
  EXPECT_TRUE(s.app().movieSaver.isOpen);
  s.runner->keyRelease('c');
  EXPECT_FALSE(s.app().movieSaver.isOpen);
  EXPECT_GT(fs::file_size(folder + "test.mov"), 1000u);
}

// With the real data folder the intake's session folder is where the notes
// and the outputs go.
TEST(TracingRealData, SessionFolderIsBelowTheProgramsDataFolder) {
  std::string name = uniqueName();
  {
    Session s("Ana, F, 34, dessin\n" + name + "\n1\n", kRealData);
    EXPECT_EQ(s.console.str(),
              "\nNotes preliminaires (Nom, S, Age, Activite): \n\nNom de fichier: "
              "\nNumero de set: \nStarting...");
    s.runner->key(13);
    s.runner->frame();
    s.runner->key(8);
  }
  std::string folder = kRealData + "screens/" + name + "/";
  EXPECT_EQ(readFile(folder + "notes_" + name + ".txt"), "Ana, F, 34, dessin");
  EXPECT_TRUE(fs::exists(folder + name + "_screenshot-1.eps"));
  EXPECT_TRUE(fs::exists(folder + name + "_screenshot-1_full.jpg"));
  fs::remove_all(folder);
}
