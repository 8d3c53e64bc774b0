// The frame and its dispatch, through the test runner: order of calls,
// pointer positions, Escape, drawing state and colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofAppTestRunner.h"
#include "ofMain.h"
#include "pixel_helpers.h"

namespace {

// Runs small apps through ofAppTestRunner and checks what they log, store or paint. ProbeApp
// writes its handler calls to a log reached through file-level pointers, which the FrameTest
// fixture aims at its own members before a test and clears afterwards. ProbeApp therefore has to
// run inside that fixture, because its handlers use the log pointer unchecked. The other apps
// paint or note the window size, and their tests compare pixels or fields after running frames.
std::vector<std::string>* callLog = nullptr;
// Points outside the app, so that a test can still read the flag once the app is gone.
bool* destroyedFlag = nullptr;

struct ProbeApp : ofBaseApp {
  ~ProbeApp() override {
    if (destroyedFlag) *destroyedFlag = true;
  }
  void setup() override { callLog->push_back("setup"); }
  void update() override { callLog->push_back("update"); }
  void draw() override { callLog->push_back("draw"); }
  void keyPressed(int key) override { callLog->push_back("press " + std::to_string(key)); }
  void keyReleased(int key) override { callLog->push_back("release " + std::to_string(key)); }
  void mouseMoved(int x, int y) override { record("moved", x, y); }
  void mouseDragged(int x, int y, int) override { record("dragged", x, y); }
  void mousePressed(int x, int y, int) override { record("pressed", x, y); }
  void mouseReleased(int x, int y, int) override { record("released", x, y); }
  // Puts three positions in one log entry, so that a single string comparison shows how they
  // differ while the handler runs.
  void record(const char* what, int x, int y) {
    // Handler arguments, the stored position, and the toolkit's current one.
    callLog->push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) +
                       " stored " + std::to_string(mouseX) + "," + std::to_string(mouseY) +
                       " now " + std::to_string(ofGetMouseX()) + "," +
                       std::to_string(ofGetMouseY()));
  }
};

struct FrameTest : ::testing::Test {
  std::vector<std::string> log;
  bool destroyed = false;
  void SetUp() override {
    callLog = &log;
    destroyedFlag = &destroyed;
  }
  void TearDown() override {
    // Runs after the test body has returned and its local runner is gone, so the app's destructor
    // still found the flag set.
    callLog = nullptr;
    destroyedFlag = nullptr;
  }
};

}  // namespace

TEST_F(FrameTest, SetupOnceThenUpdateBeforeDrawEachFrame) {
  ofAppTestRunner runner(new ProbeApp(), 320, 240);
  runner.frame(3);
  EXPECT_EQ(log, (std::vector<std::string>{"setup", "update", "draw", "update", "draw",
                                           "update", "draw"}));
}

TEST_F(FrameTest, PointerHandlersSeeThePreviousStoredPosition) {
  ofAppTestRunner runner(new ProbeApp(), 320, 240);
  runner.frame();
  // Drops the setup, update and draw entries of the first frame, leaving only the pointer calls to
  // compare.
  log.clear();
  runner.mouseMove(10, 20);
  runner.mouseMove(30, 40);
  runner.mouseDrag(50, 60);
  runner.mousePress(70, 80);
  runner.mouseRelease(90, 100);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "moved 10,20 stored 0,0 now 10,20",
                     "moved 30,40 stored 10,20 now 30,40",
                     "dragged 50,60 stored 30,40 now 50,60",
                     "pressed 70,80 stored 50,60 now 70,80",
                     "released 90,100 stored 70,80 now 90,100",
                 }));
  // The stored position trails the arguments only during a handler; once the last one has returned
  // it has caught up with 90,100.
  EXPECT_EQ(runner.app<ProbeApp>().mouseX, 90);
  EXPECT_EQ(runner.app<ProbeApp>().mouseY, 100);
}

TEST_F(FrameTest, EscapeEndsAfterTheAppSawItAndTeardownDestroysTheApp) {
  {
    // The inner scope destroys the runner, and the app with it, before the final check on the
    // flag.
    ofAppTestRunner runner(new ProbeApp(), 320, 240);
    runner.frame();
    EXPECT_FALSE(runner.exitRequested());
    runner.keyPress('q');
    EXPECT_FALSE(runner.exitRequested());
    runner.keyPress(OF_KEY_ESC);
    EXPECT_TRUE(runner.exitRequested());
    // 27 is Escape's ASCII code. Its presence in the log shows that the app received the key
    // although the runner also took it as a request to end.
    EXPECT_EQ(log.back(), "press 27");
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
}

namespace {
// The test changes the components between frames. The patch covers 0 to 49 in both directions, so
// (25, 25) samples the colour and (75, 75) the background.
struct ColourApp : ofBaseApp {
  int r = 0, g = 0, b = 0, a = 255;
  void setup() override { ofBackground(0, 0, 0); }
  void draw() override {
    ofSetColor(r, g, b, a);
    ofFill();
    ofRect(0, 0, 50, 50);
  }
};
}  // namespace

TEST(Colours, ComponentsOutsideTheRangeShowClamped) {
  // The inputs are ints so that values beyond a byte reach ofSetColor unchanged. Clamping turns
  // 300 into 255, where wrapping to a byte would give 44.
  struct Case {
    int r, g, b;
    ofColor shown;
  } cases[] = {
      {300, -20, 128, ofColor(255, 0, 128)},
      {-1, 256, 1000, ofColor(0, 255, 255)},
      {128, 64, 32, ofColor(128, 64, 32)},
      {4000, 255, -4000, ofColor(255, 255, 0)},
  };
  ofAppTestRunner runner(new ColourApp(), 100, 100);
  for (const Case& c : cases) {
    auto& app = runner.app<ColourApp>();
    app.r = c.r;
    app.g = c.g;
    app.b = c.b;
    runner.frame();
    EXPECT_TRUE(near(runner.pixel(25, 25), c.shown, 1))
        << c.r << "," << c.g << "," << c.b << " shown as " << int(runner.pixel(25, 25).r) << ","
        << int(runner.pixel(25, 25).g) << "," << int(runner.pixel(25, 25).b);
    EXPECT_TRUE(near(runner.pixel(75, 75), ofColor(0, 0, 0), 0)) << "background cleared";
  }
}

namespace {
// Sets state in one handler and draws with it later: the drawing state
// persists across frames and handlers.
struct StateApp : ofBaseApp {
  // Read in setup, so a test must change it before handing the app to the runner.
  bool autoClear = true;
  void setup() override {
    ofBackground(10, 20, 30);
    ofSetBackgroundAuto(autoClear);
  }
  void keyPressed(int) override {
    ofNoFill();
    ofSetColor(0, 255, 0);
  }
  // Sets neither colour nor fill, so the square shows whatever state an earlier handler left
  // behind.
  void draw() override { ofRect(20, 20, 60, 60); }
  void mouseMoved(int x, int y) override {
    ofFill();
    ofSetColor(255, 0, 0);
    ofCircle(x, y, 5);
  }
};
}  // namespace

TEST(DrawingState, PersistsAcrossHandlersAndFrames) {
  ofAppTestRunner runner(new StateApp(), 100, 100);
  runner.frame();
  EXPECT_TRUE(near(runner.pixel(50, 50), ofColor(255, 255, 255))) << "filled white by default";
  // The key handler switched to a green outline, so the centre of the square now shows the
  // background.
  runner.key('k');
  runner.frame(2);
  EXPECT_TRUE(near(runner.pixel(50, 50), ofColor(10, 20, 30))) << "outline only now";
  bool edgeGreen = false;  // the outline's pixel column depends on rasterisation
  for (int x = 18; x <= 22; x++) edgeGreen |= near(runner.pixel(x, 50), ofColor(0, 255, 0));
  EXPECT_TRUE(edgeGreen);
}

TEST(DrawingState, AutomaticClearCanBeTurnedOff) {
  auto* app = new StateApp();
  app->autoClear = false;
  ofAppTestRunner runner(app, 100, 100);
  runner.frame();
  // The red circle of radius 5 lies outside the square, which spans 20 to 80, so later draws do
  // not paint over it.
  runner.mouseMove(90, 10);  // drawn between frames, into the back buffer
  runner.frame(2);
  EXPECT_TRUE(near(runner.pixel(90, 10), ofColor(255, 0, 0))) << "kept without clearing";
}

namespace {
struct TextApp : ofBaseApp {
  void setup() override { ofBackground(0, 0, 0); }
  void draw() override {
    ofSetColor(255, 255, 255);
    ofDrawBitmapString("Hello", -1, 9);
  }
};
}  // namespace

TEST(BitmapText, DrawsAtTheTopLeftEvenFromALeftOfWindowStart) {
  ofAppTestRunner runner(new TextApp(), 200, 100);
  runner.frame();
  RgbImage img{runner.width(), runner.height(), runner.pixels()};
  // lit counts bright pixels in the 45 x 12 corner where the text belongs; litBelow counts those
  // anywhere else, to the right as well as below.
  int lit = 0, litBelow = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 200; x++)
      if (img.brightness(x, y) > 128) (y < 12 && x < 45 ? lit : litBelow)++;
  // The text starts at x = -1. OpenGL discards a bitmap whose raster position is clipped, so this
  // checks that the string was not lost that way.
  EXPECT_GT(lit, 20);
  EXPECT_EQ(litBelow, 0);
}

TEST(Window, FullScreenToggleChangesTheSizeAppsSee) {
  ofAppTestRunner runner(new TextApp(), 400, 300);
  runner.frame();
  EXPECT_EQ(ofGetWidth(), 400);
  ofToggleFullscreen();
  // Several frames pass before the size is read, so the toggle need not take effect at once.
  runner.frame(3);
  // Compared with the reported screen size rather than fixed numbers, since that depends on the
  // display the test runs on.
  EXPECT_EQ(ofGetWidth(), ofGetScreenWidth());
  EXPECT_EQ(ofGetHeight(), ofGetScreenHeight());
  ofToggleFullscreen();
  runner.frame(3);
  EXPECT_EQ(ofGetWidth(), 400);
  EXPECT_EQ(ofGetHeight(), 300);
}

namespace {
struct SizeAtSetupApp : ofBaseApp {
  // Noted during setup because the size has changed by the time the test can look.
  int setupWidth = 0, setupHeight = 0;
  void setup() override {
    setupWidth = ofGetWidth();
    setupHeight = ofGetHeight();
  }
};
}  // namespace

TEST(Window, FullScreenModeTakesTheScreenAtTheFirstDisplayAfterSetup) {
  ofAppTestRunner runner(new SizeAtSetupApp(), 640, 360, OF_FULLSCREEN);
  runner.frame(3);
  // Setup still saw the requested 640 x 360; the frames after it brought the screen's size.
  EXPECT_EQ(runner.app<SizeAtSetupApp>().setupWidth, 640);
  EXPECT_EQ(runner.app<SizeAtSetupApp>().setupHeight, 360);
  EXPECT_EQ(ofGetWidth(), ofGetScreenWidth());
  EXPECT_EQ(ofGetHeight(), ofGetScreenHeight());
}
