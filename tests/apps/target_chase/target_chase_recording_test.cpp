// Recording from target_chase into its built data folder as it is: its
// marker's thin lines and its movie.
#include <gtest/gtest.h>

#include "built_data_folder.h"
#include "movie_probe.h"
#include "ofAppTestRunner.h"
#include "testApp.h"

namespace {
bool isCyan(const ofColor& c) { return c.r < 40 && c.g > 215 && c.b > 215; }
}  // namespace

TEST(TargetChaseRecording, ThinMarkerAndOneFramePerUpdate) {
  BuiltDataFolder data("target_chase");
  ASSERT_TRUE(data.exists()) << "the build made no data folder " << data.path();
  ofSetDataPathRoot(data.path());
  ofAppTestRunner r(new testApp(), 1024, 768);
  r.frame(2);
  r.key('x');
  r.mouseMove(300, 200);
  r.frame();
  r.mouseMove(310, 210);  // marker at (300, 200), one pixel wide
  int run = 0;
  for (int x = 280; x <= 320; x++) run += isCyan(r.pixel(x, 600));
  EXPECT_EQ(run, 1);
  EXPECT_TRUE(isCyan(r.pixel(900, 200)));
  r.frame(3);
  r.key('c');

  auto stream = probeStream(data.movie());
  EXPECT_EQ(stream["codec_tag_string"], "jpeg");
  EXPECT_EQ(stream["width"], "1024");
  EXPECT_EQ(stream["nb_frames"], "4");
  ofSetDataPathRoot("");
}
