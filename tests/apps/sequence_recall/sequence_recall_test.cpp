// sequence_recall driven frame by frame: dwell and decay, petals firing and
// recording entries, playback with its latch, Reset, the console lines.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <regex>
#include <thread>

#include "ofAppTestRunner.h"
#include "sound_files.h"
#include "testApp.h"

namespace {

using Clock = std::chrono::steady_clock;

// The index is the zone number, which is also the digit written to strUser and the number in the
// pata_ file name. The four points lie inside petals 0 to 3, clockwise from the top right.
const int kPetalPoint[4][2] = {{1000, 200}, {1000, 800}, {400, 800}, {400, 200}};
// Points on the two buttons, whose dwell levels are zoneLevels[4] for Play and zoneLevels[5] for
// Reset.
const int kPlayX = 100, kPlayY = 80, kResetX = 100, kResetY = 200;

// SetUp makes only the data folder. Starting the program is left to each test, so that a test can
// first call makeData again for other sample lengths, or begin capturing output before anything is
// printed.
class SequenceRecall : public ::testing::Test {
 protected:
  // Samples long enough to be still playing when the frame that started
  // them returns, however slowly a loaded machine draws it.
  void SetUp() override { makeData(0.5); }

  // Builds a fresh folder on each call and points the data root at it, so it has to run before
  // start(). The default -1 matches no k, so all four samples are written; the tones differ by
  // petal: 440, 590, 740, 890.
  void makeData(double sampleSeconds, int missingSample = -1) {
    dir = makeTempDir();
    std::string son = dir + "/son";
    // ASSERT macros need a void function and return from that function alone. A fatal failure
    // during SetUp keeps the test body from running.
    ASSERT_EQ(mkdir(son.c_str(), 0755), 0);
    for (int k = 0; k < 4; k++)
      if (k != missingSample)
        writeTone(son + "/pata_" + std::to_string(k) + ".wav", sampleSeconds, 1, 44100, 0,
                  440 + 150 * k);
    std::string type = dir + "/type";
    ASSERT_EQ(mkdir(type.c_str(), 0755), 0);
    // The test machine must have DejaVuSans.ttf at this path, or the assertion on the copy fails.
    std::string copy = "cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " + type +
                       "/helvetica.ttf";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ofSetDataPathRoot(dir);
  }

  void start() {
    runner = std::make_unique<ofAppTestRunner>(new testApp(), 1440, 1024);
    runner->start();
  }
  testApp& app() { return runner->app<testApp>(); }
  bool anyPlaying() {
    for (auto& s : app().zoneSounds)
      if (s.getIsPlaying()) return true;
    return false;
  }
  // Until every sample is silent; the next frame's update sees it.
  void waitForSilence() {
    auto start = Clock::now();
    // Samples play in real time, so this sleeps instead of drawing frames, and the program's own
    // state, such as joue, stays as it was. After three seconds the wait ends without reporting a
    // failure; the caller's next checks have to notice.
    while (anyPlaying() && Clock::now() - start < std::chrono::seconds(3))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Hovers a point until the count of entries changes; the frames taken.
  int framesToFire(int x, int y, int limit = 100) {
    int before = app().nbNotesJ;
    runner->mouseMove(x, y);
    for (int frame = 1; frame <= limit; frame++) {
      runner->frame();
      // Tested with != because the count can also drop: after eleven entries it stands at 1.
      // Reaching the limit gives -1, which is why callers assert a result above 0 or an exact
      // number.
      if (app().nbNotesJ != before) return frame;
    }
    return -1;
  }

  std::string dir;
  std::unique_ptr<ofAppTestRunner> runner;
};

// Ends the capture, so each CaptureStdout pairs with one call. The flush comes first because the
// capture works on the file descriptor and would miss text still held in the stream's buffer.
std::string captured() {
  std::cout.flush();
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST_F(SequenceRecall, StartUpPrintsTheSequenceThenAStatusLinePerFrame) {
  testing::internal::CaptureStdout();
  start();
  runner->frame(3);
  std::string out = captured();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      out, m,
      std::regex("(([0-3]), ([0-3]), ([0-3]), ([0-3]), ([0-3]), ([0-3]), ([0-3]), ([0-3]), "
                 "([0-3]), ([0-3]), )\nnospaces: \n([0-3]{10})\n"
                 "(joue \\? 0; lecteur \\? 0\n){3}")))
      << out;
  // Group 1 is the whole comma-separated list, groups 2 to 11 are its ten digits, and group 12 is
  // the same sequence printed without spaces.
  std::string digits;
  for (int i = 2; i <= 11; i++) digits += m[i].str();
  EXPECT_EQ(m[12].str(), digits);
  for (int i = 0; i < 10; i++) EXPECT_EQ(app().strPiste[i], ofToString(app().seqValues[i]));
}

TEST_F(SequenceRecall, StartUpColoursOfPetalsButtonsAndStatus) {
  start();
  runner->frame();
  EXPECT_EQ(runner->pixel(1000, 200), ofColor(245, 0, 0));
  EXPECT_EQ(runner->pixel(1000, 800), ofColor(0, 0, 245));
  EXPECT_EQ(runner->pixel(400, 800), ofColor(245, 245, 0));
  EXPECT_EQ(runner->pixel(400, 200), ofColor(0, 245, 0));
  EXPECT_EQ(runner->pixel(20, 40), ofColor(90, 90, 90));     // "Play Sequence"
  EXPECT_EQ(runner->pixel(20, 170), ofColor(100, 100, 100));  // "Reset"
  EXPECT_EQ(runner->pixel(720, 560), ofColor(51, 51, 51));    // centre disc: PLAY
  EXPECT_EQ(runner->pixel(1300, 900), ofColor(51, 51, 51));
}

TEST_F(SequenceRecall, PetalFiresOnTheFrameItsKeyGives) {
  struct Case {
    // A key of 0 means that none is pressed. At the default climb of 24 a frame, ten frames give
    // 240, which is not enough, and the eleventh fires.
    int key, frames;
  } cases[] = {{0, 11}, {'1', 43}, {'2', 15}, {'3', 5}, {'4', 1}};
  for (const Case& c : cases) {
    start();
    if (c.key) runner->key(c.key);
    EXPECT_EQ(framesToFire(kPetalPoint[1][0], kPetalPoint[1][1]), c.frames) << char(c.key);
    EXPECT_EQ(app().zoneLevels[1], 0);
    EXPECT_EQ(app().strUser[0], "1");
    EXPECT_TRUE(app().zoneSounds[1].getIsPlaying());
    // The dwell level and the chosen key live in the program, so each case needs a new one.
    // Resetting here destroys the old runner before start() constructs the next; assignment alone
    // would do it afterwards.
    runner.reset();
  }
}

TEST_F(SequenceRecall, DwellClimbsAndDecaysByTheStep) {
  start();
  runner->mouseMove(kPetalPoint[2][0], kPetalPoint[2][1]);
  // Ten frames is the longest climb that can be checked this way: the eleventh would fire the
  // petal and put its level back to 0.
  for (int frame = 1; frame <= 10; frame++) {
    runner->frame();
    ASSERT_EQ(app().zoneLevels[2], 24 * frame);
  }
  EXPECT_EQ(app().zoneLevels[0], -10);  // untouched below half a step
  runner->mouseMove(1400, 1000);        // outside every zone
  runner->frame(28);
  EXPECT_EQ(app().zoneLevels[2], 16);   // 240 - 28 * 8, stops at half a step
  runner->frame(5);
  EXPECT_EQ(app().zoneLevels[2], 16);
  EXPECT_EQ(app().zoneLevels[5], 0);
}

TEST_F(SequenceRecall, FiredPetalLightsListenAndTheBoardIgnoresThePointer) {
  makeData(0.4);
  start();
  ASSERT_EQ(framesToFire(kPetalPoint[0][0], kPetalPoint[0][1]), 11);
  // The sample starts in the firing frame, and joue and the disc's colour are checked one frame
  // later.
  runner->frame();
  EXPECT_TRUE(app().joue);
  EXPECT_EQ(runner->pixel(720, 560), ofColor(255, 102, 102));  // centre disc in 0xff6666
  runner->mouseMove(kPetalPoint[3][0], kPetalPoint[3][1]);
  runner->frame(5);
  EXPECT_EQ(app().zoneLevels[3], -10);  // no climb while a sample sounds
  waitForSilence();
  // The pointer still rests on petal 3, so the first silent frame takes it from -10 straight to
  // 24, as at the start of any dwell.
  runner->frame();
  EXPECT_FALSE(app().joue);
  EXPECT_EQ(app().zoneLevels[3], 24);
}

TEST_F(SequenceRecall, PlaybackStartsOnThe11thFrameAndWaitsForAPetalBeforeTheNext) {
  start();
  // Playback takes its notes from strPiste, so setting the text alone fixes which samples must
  // sound.
  app().strPiste[0] = "2";
  app().strPiste[1] = "3";
  runner->mouseMove(kPlayX, kPlayY);
  runner->frame(10);
  EXPECT_EQ(app().sequenceLength, 1);
  EXPECT_FALSE(app().zoneSounds[2].getIsPlaying());
  runner->frame();
  EXPECT_TRUE(app().zoneSounds[2].getIsPlaying());
  EXPECT_EQ(app().zoneLevels[2], 255);
  // A one-note playback starts and ends in the same frame: the length grows from 1 to 2, lecteur
  // is back at 0 and the latch is set.
  EXPECT_EQ(app().sequenceLength, 2);
  EXPECT_EQ(app().lecteur, 0);
  EXPECT_EQ(app().zoneLevels[4], 0);
  EXPECT_FALSE(app().sequencePlaying);
  EXPECT_TRUE(app().playLatch);

  // Latched: staying on the button starts nothing more.
  waitForSilence();
  for (int frame = 0; frame < 40; frame++) {
    runner->frame();
    // Indices 0 to 10 leave room for the climb from 0: eleven frames at 24 make 264.
    if (frame >= 11) {  // climbed again, then held near 255
      EXPECT_GE(app().zoneLevels[4], 246);
      EXPECT_LE(app().zoneLevels[4], 278);
    }
  }
  EXPECT_EQ(app().sequenceLength, 2);
  EXPECT_FALSE(anyPlaying());

  // A petal fires, which frees the next playback: notes 0 and 1.
  ASSERT_GT(framesToFire(kPetalPoint[0][0], kPetalPoint[0][1]), 0);
  EXPECT_FALSE(app().playLatch);
  waitForSilence();
  runner->mouseMove(kPlayX, kPlayY);
  testing::internal::CaptureStdout();
  int frames = 0;
  while (!app().zoneSounds[2].getIsPlaying() && frames++ < 40) runner->frame();
  ASSERT_TRUE(app().zoneSounds[2].getIsPlaying());
  EXPECT_EQ(app().lecteur, 1);
  EXPECT_TRUE(app().sequencePlaying);
  runner->frame();
  EXPECT_NE(captured().find("joue ? 1; lecteur ? 1\n"), std::string::npos);
  // Note 1 comes in the first frame that finds note 0 over.
  while (true) {
    // Read before the frame, since the sample may run out while the frame is being drawn. Only a
    // frame that began in silence and still started nothing counts as a failure.
    bool silentBefore = !app().zoneSounds[2].getIsPlaying();
    runner->frame();
    if (app().zoneSounds[3].getIsPlaying()) break;
    ASSERT_FALSE(silentBefore) << "note 1 did not follow note 0";
  }
  EXPECT_EQ(app().sequenceLength, 3);
  EXPECT_EQ(app().lecteur, 0);
  EXPECT_FALSE(app().sequencePlaying);
}

TEST_F(SequenceRecall, PlaybackLongerThanTheSequenceEndsAfterTheTenthNote) {
  makeData(0.02);
  start();
  app().sequenceLength = 12;
  for (int i = 0; i < 10; i++) app().strPiste[i] = ofToString(i % 4);
  runner->mouseMove(kPlayX, kPlayY);
  int started = 0, frames = 0;
  while (frames++ < 2000) {
    int before = app().lecteur;
    runner->frame();
    // Each note moves lecteur on by one, from 0 to 9, and the tenth takes it from 9 back to 0.
    // Counting comes before the length check so that a last note ending the playback in its own
    // frame is still counted.
    if (app().lecteur == before + 1 || (before == 9 && app().lecteur == 0)) started++;
    if (app().sequenceLength != 12) break;
  }
  EXPECT_EQ(started, 10);
  EXPECT_EQ(app().sequenceLength, 13);
  EXPECT_EQ(app().lecteur, 0);
  EXPECT_FALSE(app().sequencePlaying);
}

TEST_F(SequenceRecall, EntriesWrapAfterTenAndResetStartsThemAgain) {
  makeData(0.02);
  start();
  runner->key('4');  // fire on the first hovered frame
  // The petals run 0, 1, 2, 3, 0 and so on, so the tenth entry (n = 9) is petal 1 and the eleventh
  // (n = 10) is petal 2, which overwrites slot 0. Each round waits for silence because petals do
  // not climb while a sample sounds.
  for (int n = 0; n < 11; n++) {
    int k = n % 4;
    ASSERT_GT(framesToFire(kPetalPoint[k][0], kPetalPoint[k][1]), 0) << n;
    waitForSilence();
  }
  EXPECT_EQ(app().nbNotesJ, 1);
  EXPECT_EQ(app().strUser[0], "2");  // the eleventh entry
  EXPECT_EQ(app().strUser[9], "1");

  runner->key('3');  // a floor of 140 reaches the button's threshold sooner
  runner->mouseMove(kResetX, kResetY);
  int frames = 0;
  while (app().nbNotesJ != 0 && frames++ < 30) runner->frame();
  EXPECT_EQ(app().nbNotesJ, 0);
  // Unlike a fired petal, Reset keeps its level when it acts.
  EXPECT_GT(app().zoneLevels[5], 254);
  runner->frame();
  EXPECT_EQ(app().nbNotesJ, 0);  // held at 0 while the button is dwelt on
  ASSERT_GT(framesToFire(kPetalPoint[3][0], kPetalPoint[3][1]), 0);
  EXPECT_EQ(app().strUser[0], "3");
  EXPECT_EQ(app().strUser[1], "1");  // older text stays, uncounted
  EXPECT_EQ(app().nbNotesJ, 1);
}

TEST_F(SequenceRecall, ReportOnDListsEntriesAndTheSequence) {
  makeData(0.02);
  start();
  std::string notes;
  for (int i = 0; i < 10; i++) notes += app().strPiste[i];

  testing::internal::CaptureStdout();
  runner->key('d');
  // The hex escape ends at the "n", which is not a hex digit.
  EXPECT_EQ(captured(), "\xB0nbNotesJ: 0; strUser[]= \n\nstrPiste (Generated): \n" + notes + "\n");

  runner->key('4');
  for (int k : {2, 0}) {
    ASSERT_GT(framesToFire(kPetalPoint[k][0], kPetalPoint[k][1]), 0);
    waitForSilence();
  }
  // Captured only after the hovering, because every frame prints a status line that would end up
  // in the report. Petals 2 and 0 give "20": entries in the order played, without separators.
  testing::internal::CaptureStdout();
  runner->key('d');
  EXPECT_EQ(captured(),
            "\xB0nbNotesJ: 2; strUser[]= \n20\nstrPiste (Generated): \n" + notes + "\n");
}

TEST_F(SequenceRecall, RDrawsANewSequenceAndKeepsTheRest) {
  start();
  // A length other than the starting 1, so that a key that also restarted the game would show.
  app().sequenceLength = 4;
  testing::internal::CaptureStdout();
  runner->key('r');
  std::string out = captured();
  // Read after the key press, because strPiste then holds the new sequence that the second printed
  // line must match.
  std::string notes;
  for (int i = 0; i < 10; i++) notes += app().strPiste[i];
  EXPECT_TRUE(std::regex_match(out, std::regex("([0-3], ){10}\nnospaces: \n" + notes + "\n")))
      << out;
  EXPECT_EQ(app().sequenceLength, 4);
}

TEST_F(SequenceRecall, MissingSampleIsLoggedAndItsPetalStillRecords) {
  makeData(0.15, 1);
  testing::internal::CaptureStderr();
  start();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[error] ofFmodSoundPlayer: Could not load sound file " + dir +
                     "/son/pata_1.wav\n"),
            std::string::npos)
      << log;
  ASSERT_EQ(framesToFire(kPetalPoint[1][0], kPetalPoint[1][1]), 11);
  EXPECT_EQ(app().strUser[0], "1");
  runner->frame();
  EXPECT_FALSE(app().joue);
  EXPECT_EQ(runner->pixel(720, 560), ofColor(51, 51, 51));
}

TEST_F(SequenceRecall, ReturnTogglesTheCrosshair) {
  start();
  runner->mouseMove(1300, 900);
  auto lineShown = [&] {
    // Three columns are searched, so the line may fall a pixel to either side of the pointer. Row
    // 950 is 50 pixels below it, clear of the horizontal line.
    for (int x = 1299; x <= 1301; x++)
      if (runner->pixel(x, 950) == ofColor(0x99, 0xff, 0xff)) return true;
    return false;
  };
  runner->frame();
  EXPECT_TRUE(lineShown());
  runner->key(13);
  runner->frame();
  EXPECT_FALSE(lineShown());
  runner->key(13);
  runner->frame();
  EXPECT_TRUE(lineShown());
}

TEST_F(SequenceRecall, RecordingKeysAndMarker) {
  auto isCyan = [](const ofColor& c) { return c.r < 40 && c.g > 215 && c.b > 215; };
  start();
  runner->frame();
  runner->key('c');  // before 'x': nothing
  EXPECT_FALSE(app().recording);
  runner->mouseMove(1300, 900);
  runner->frame();
  runner->key('x');
  EXPECT_TRUE(app().movieSaver.isOpen);
  EXPECT_EQ(app().movieSaver.quality, 768);
  runner->key(13);  // no cross-hair of the program's own in the way
  runner->frame();
  runner->mouseMove(1350, 950);  // marker at the previous event's place
  int run = 0;
  // Row 960 lies below both pointer places, so only the marker's vertical line can cross it; the
  // range covers x = 1300, the earlier place, and not 1350.
  for (int x = 1280; x <= 1320; x++) run += isCyan(runner->pixel(x, 960));
  EXPECT_EQ(run, 2);
  runner->frame();
  runner->key('c');
  EXPECT_FALSE(app().movieSaver.isOpen);
  // 'c' closes the movie but leaves recording set, so movieSaver.isOpen is what tells whether a
  // movie is being written.
  EXPECT_TRUE(app().recording);
}
