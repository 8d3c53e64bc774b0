// Particle motion at its edges, and the program drawing, adding and
// spawning particles in a real GL context.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <new>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "address_space.h"
#include "ofAppTestRunner.h"
#include "particleStep.h"
#include "testApp.h"

// Allocations through operator new can be made to fail from a given size on,
// to run the program short of memory without starving the libraries under
// it (which allocate with malloc).
namespace {
std::size_t failFromSize = 0;  // 0: never fail
}

// The replacements pair malloc with free; GCC cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (failFromSize != 0 && size >= failFromSize) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const int W = 640, H = 480;

// Vector widths of the step, from none to the widest; a processor without
// one takes the next narrower, so every width can be asked for anywhere.
const int stepWidths[] = {0, 1, 2, 3};

// Restores the widest step however a test ends.
struct StepWidth {
  explicit StepWidth(int widest) { limitStepWidth(widest); }
  ~StepWidth() { limitStepWidth(3); }
};

// Steps one particle with the pointer at (px, py), far away by default. The
// field moves particles 16, 8 or 4 at a time and the rest one by one: 31
// copies go through several of these ways at every width and must agree.
std::pair<ofVec2f, ofVec2f> step(ofVec2f p, ofVec2f v, int px = -10000, int py = -10000,
                                 int times = 1) {
  const int copies = 16 + 8 + 4 + 3;
  std::vector<ofVec2f> first;
  std::vector<ofVec2f> firstV;
  for (int widest : stepWidths) {
    StepWidth width(widest);
    std::vector<ofVec2f> ps(copies, p), vs(copies, v);
    for (int i = 0; i < times; i++) stepParticles(ps.data(), vs.data(), copies, px, py, W, H);
    if (first.empty()) {
      first = ps;
      firstV = vs;
    }
    for (int i = 0; i < copies; i++) {
      EXPECT_TRUE(std::memcmp(&ps[i], &first[0], sizeof(ofVec2f)) == 0 &&
                  std::memcmp(&vs[i], &firstV[0], sizeof(ofVec2f)) == 0)
          << "copy " << i << " at width " << widest << " moved otherwise";
    }
  }
  return {first[0], firstV[0]};
}

float above(float f) { return std::nextafter(f, std::numeric_limits<float>::infinity()); }
float below(float f) { return std::nextafter(f, -std::numeric_limits<float>::infinity()); }

}  // namespace

TEST(ParticleMotion, FallsUnderGravityWithDampingTowardsItsLimit) {
  auto [p1, v1] = step({100, 10}, {0, 0});
  EXPECT_FLOAT_EQ(v1.y, 0.049f);
  EXPECT_NEAR(p1.y - 10, 0.05, 1e-6);
  EXPECT_EQ(p1.x, 100);
  EXPECT_EQ(v1.x, 0);
  auto [p2, v2] = step(p1, v1);
  EXPECT_FLOAT_EQ(v2.y, 0.09702f);
  EXPECT_NEAR(p2.y - 10, 0.149, 1e-5);

  auto [p3, v3] = step({100, 0}, {0, 0}, -10000, -10000, 1000);  // wraps a few times
  EXPECT_NEAR(v3.y, 2.45, 1e-4);
  auto [p4, v4] = step({100, 10}, v3);
  EXPECT_NEAR(p4.y - 10, 2.5, 1e-4);
}

TEST(ParticleMotion, SpeedDampedBelowTheNormalRangeBecomesZero) {
  // Damped for thousands of frames, a speed would otherwise sit in the
  // subnormal range for good, where every step costs several times more.
  auto [p, v] = step({100, 10}, {0.5f, 0}, -10000, -10000, 5000);
  EXPECT_EQ(v.x, 0.f);
  EXPECT_EQ(std::fpclassify(v.x), FP_ZERO);
  EXPECT_NEAR(p.x, 100 + 0.5 / (1 - 0.98), 1e-3);  // the distance covered meanwhile
}

TEST(ParticleMotion, GravityIsAddedInDoublePrecision) {
  // A velocity for which the float and the double sums round apart.
  float vy = 0.0190000013f;
  float inFloat = vy + 0.05f;
  float inDouble = static_cast<float>(static_cast<double>(vy) + 0.05);
  ASSERT_NE(inFloat, inDouble);
  auto [p, v] = step({100, 100}, {0, vy});
  EXPECT_EQ(v.y, inDouble * 0.98f);
  EXPECT_EQ(p.y, 100 + inDouble);
}

TEST(ParticleMotion, WrapsOnlyStrictlyBeyondTheEdges) {
  // Gravity moves y: v.y = -0.05 cancels it to below what y can show, and
  // y = -0.05 with v.y = 0 lands on exactly 0.
  struct Case {
    const char* name;
    ofVec2f p, v;
    ofVec2f wanted;
  };
  const float stillY = -0.05f;
  const Case cases[] = {
      {"x exactly W stays", {W, 200}, {0, stillY}, {W, 200}},
      {"x just above W goes to 1", {above(W), 200}, {0, stillY}, {1, 200}},
      {"x exactly 0 stays", {0, 200}, {0, stillY}, {0, 200}},
      {"x just below 0 goes to W - 1", {-1e-30f, 200}, {0, stillY}, {W - 1, 200}},
      {"y exactly H stays", {300, H}, {0, stillY}, {300, H}},
      {"y just above H goes to 1", {300, above(H)}, {0, stillY}, {300, 1}},
      {"y exactly 0 stays", {300, -0.05f}, {0, 0}, {300, 0}},
      {"y just below 0 goes to H - 1", {300, below(-0.05f)}, {0, 0}, {300, H - 1}},
  };
  for (const Case& c : cases) {
    auto [p, v] = step(c.p, c.v);
    EXPECT_EQ(p.x, c.wanted.x) << c.name;
    EXPECT_EQ(p.y, c.wanted.y) << c.name;
  }
}

TEST(ParticleMotion, PointerPushesByAUnitVectorStrictlyInside100Pixels) {
  struct Case {
    const char* name;
    ofVec2f p;
    float pushX, pushY;  // wanted change of the damped velocity
  };
  const float stillY = -0.05f;  // keeps y where it is, see above
  const Case cases[] = {
      {"99.9 to the right", {500 + 99.9f, 400}, 1, 0},
      {"99.9 up and left", {500 - 59.94f, 400 - 79.92f}, -0.6f, -0.8f},
      {"exactly 100", {600, 400}, 0, 0},
      {"exactly 100, diagonal", {560, 480}, 0, 0},
      {"on the pointer", {500, 400}, 0, 0},
  };
  for (const Case& c : cases) {
    auto [p, v] = step(c.p, {0, stillY}, 500, 400);
    float dampedY = static_cast<float>(static_cast<double>(stillY) + 0.05) * 0.98f;
    EXPECT_NEAR(v.x, c.pushX, 1e-5) << c.name;
    EXPECT_NEAR(v.y - dampedY, c.pushY, 1e-5) << c.name;
    EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y)) << c.name;
    EXPECT_EQ(p.x, c.p.x) << c.name << ": the push reaches the position only next frame";
  }
}

TEST(ParticleMotion, ManyAtOnceMatchOneAtATimeBitForBit) {
  // The field is stepped several particles at a time; each must come out as
  // if stepped alone, whatever its place in the array and the vector width.
  // 1051 particles: two blocks of the wide steps and a part, with 16, 8 and
  // 4 at a time and one by one at the end.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-50, 700), speed(-3, 3);
  std::vector<ofVec2f> p(1051), v(1051);
  for (size_t i = 0; i < p.size(); i++) {
    p[i] = {across(random), across(random)};
    v[i] = {speed(random), speed(random)};
  }
  p[5] = {320, 240 - 0.05f};  // lands on the pointer
  v[5] = {0, 0};
  p[600] = {320, 340 - 0.05f};  // lands at exactly 100 below it
  v[600] = {0, 0};
  p[1040] = {W, -0.05f};  // lands on the corner, not beyond it
  v[1040] = {0, 0};
  std::vector<ofVec2f> q = p, u = v;
  for (int frame = 0; frame < 20; frame++)
    for (size_t i = 0; i < q.size(); i++) stepParticles(&q[i], &u[i], 1, 320, 240, W, H);
  for (int widest : stepWidths) {
    StepWidth width(widest);
    std::vector<ofVec2f> pw = p, vw = v;
    for (int frame = 0; frame < 20; frame++)
      stepParticles(pw.data(), vw.data(), pw.size(), 320, 240, W, H);
    int differ = 0;
    for (size_t i = 0; i < p.size(); i++)
      if (std::memcmp(&pw[i], &q[i], sizeof(ofVec2f)) ||
          std::memcmp(&vw[i], &u[i], sizeof(ofVec2f)))
        differ++;
    EXPECT_EQ(differ, 0) << "width " << widest;
  }
}

namespace {

class ParticleField : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new testApp();
    runner = std::make_unique<ofAppTestRunner>(app, W, H);
    runner->start();
    runner->mouseMove(-1000, -1000);  // no push anywhere in the window
  }
  ofVec2f pixelCentre(int x, int y) { return ofVec2f(x + 0.5f, y + 0.5f); }

  testApp* app = nullptr;
  std::unique_ptr<ofAppTestRunner> runner;
};

std::set<std::pair<int, int>> litPixels(const std::vector<unsigned char>& rgb) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) lit.insert({x, y});
      else EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << ", " << y;
    }
  return lit;
}

}  // namespace

TEST_F(ParticleField, StartsWithAHundredThousandParticlesInTheWindowInModeOne) {
  EXPECT_EQ(app->drawMode, 1);
  EXPECT_EQ(app->gazeState, 0);
  ASSERT_EQ(app->particlePositions.size(), 100000u);
  ASSERT_EQ(app->particleVelocities.size(), 100000u);
  for (size_t i = 0; i < 100000; i++) {
    const ofVec2f& p = app->particlePositions[i];
    const ofVec2f& v = app->particleVelocities[i];
    ASSERT_TRUE(p.x >= 0 && p.x < W && p.y >= 0 && p.y < H) << i;
    ASSERT_TRUE(v.x >= -1 && v.x < 1 && v.y >= -1 && v.y < 1) << i;
  }
}

TEST_F(ParticleField, TheThreeModesDrawTheSamePixels) {
  // Particles on pixel centres that the frame's update leaves in place.
  std::vector<ofVec2f> positions, velocities;
  std::set<std::pair<int, int>> wanted;
  std::mt19937 random(3);
  for (int i = 0; i < 3000; i++) {
    int x = static_cast<int>(random() % W), y = static_cast<int>(random() % H);
    positions.push_back(pixelCentre(x, y));
    velocities.push_back(ofVec2f(0, -0.05f));
    wanted.insert({x, y});
  }
  for (int key : {'1', '2', '3', '2', '1'}) {
    SCOPED_TRACE(::testing::Message() << "mode " << char(key));
    app->particlePositions = positions;
    app->particleVelocities = velocities;
    runner->key(key);
    runner->frame();
    EXPECT_EQ(app->drawMode, key - '0');
    EXPECT_EQ(litPixels(runner->pixels()), wanted);
  }
}

TEST_F(ParticleField, ZAddsFourHundredThousandAndModeThreeUploadsThemAll) {
  runner->key('3');
  runner->frame();
  runner->key('z');
  EXPECT_EQ(app->particlePositions.size(), 500000u);
  EXPECT_EQ(app->particleVelocities.size(), 500000u);
  runner->frame();
  EXPECT_EQ(app->particleVbo.getNumVertices(), 500000);
}

TEST_F(ParticleField, GazeStateFourPoursParticlesFromThePointerEveryUpdate) {
  runner->mouseMove(300, 200);
  app->gazeState = 4;
  runner->frame();
  ASSERT_EQ(app->particlePositions.size(), 100400u);
  runner->frame();
  ASSERT_EQ(app->particlePositions.size(), 100800u);
  EXPECT_EQ(app->particleVelocities.size(), 100800u);
  // The last 400 started on the pointer and moved once, each its own way.
  std::set<std::pair<float, float>> distinct;
  for (size_t i = 100400; i < 100800; i++) {
    const ofVec2f& p = app->particlePositions[i];
    EXPECT_NEAR(p.x, 300, 1.5);
    EXPECT_NEAR(p.y, 200, 1.6);
    distinct.insert({app->particleVelocities[i].x, app->particleVelocities[i].y});
  }
  EXPECT_GT(distinct.size(), 390u);
  app->gazeState = 2;
  runner->frame();
  EXPECT_EQ(app->particlePositions.size(), 100800u);
}

TEST_F(ParticleField, AdditionsStopAtTheLimitWithOneLogLine) {
  app->particlePositions.resize(maxParticles - 1000);
  app->particleVelocities.resize(maxParticles - 1000);
  testing::internal::CaptureStderr();
  runner->key('z');
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->particlePositions.size(), maxParticles);
  EXPECT_EQ(app->particleVelocities.size(), maxParticles);
  EXPECT_NE(log.find("[warning] particle_field: limit of 5000000 particles reached, 'z' added 1000\n"),
            std::string::npos)
      << log;

  testing::internal::CaptureStderr();
  runner->key('z');
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->particlePositions.size(), maxParticles);
  EXPECT_NE(log.find("'z' added 0\n"), std::string::npos) << log;

  // The gaze spawn at the limit: nothing added, nothing more said.
  app->particlePositions.resize(maxParticles - 100);
  app->particleVelocities.resize(maxParticles - 100);
  app->gazeState = 4;
  runner->key('2');
  testing::internal::CaptureStderr();
  runner->frame(2);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->particlePositions.size(), maxParticles);
  EXPECT_EQ(app->particleVelocities.size(), maxParticles);
  size_t first = log.find("[warning] particle_field: limit of 5000000 particles reached, gaze spawn stops\n");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("gaze spawn stops", log.find('\n', first)), std::string::npos) << log;
}

TEST_F(ParticleField, ShortOfMemoryAdditionsStopWithBothArraysEqualAndTheProgramGoesOn) {
  runner->key('2');
  // Positions have room for a million; velocities must grow past 262144
  // entries (2 MB) into 4 MB, which fails: a position is then added without
  // its velocity and must be taken back.
  app->particlePositions.reserve(1000000);
  failFromSize = 3u << 20;
  testing::internal::CaptureStderr();
  runner->key('z');
  runner->key('z');
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->particlePositions.size(), 262144u);
  EXPECT_EQ(app->particleVelocities.size(), 262144u);
  EXPECT_NE(log.find("[error] particle_field: out of memory at 262144 particles, 237856 of 400000 not added\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[error] particle_field: out of memory at 262144 particles, 400000 of 400000 not added\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("limit of"), std::string::npos) << "reported as the particle limit: " << log;

  // The gaze spawn too; and the field goes on moving and drawing.
  app->gazeState = 4;
  testing::internal::CaptureStderr();
  runner->frame(2);
  log = testing::internal::GetCapturedStderr();
  failFromSize = 0;
  EXPECT_EQ(app->particlePositions.size(), app->particleVelocities.size());
  EXPECT_EQ(app->particlePositions.size(), 262144u);
  EXPECT_NE(log.find("out of memory"), std::string::npos) << log;
  int lit = 0;
  for (unsigned char c : runner->pixels()) lit += c == 255;
  EXPECT_GT(lit, 10000);
}

TEST_F(ParticleField, ShortAddressSpaceKeepsRoomForTheDriverAndEveryModeDraws) {
  // Less to spare than the driver is left: 'z' and the gaze spawn add
  // nothing, and every drawing mode goes on with the particles there are.
  SKIP_WITHOUT_ADDRESS_SPACE_LIMIT();
  app->gazeState = 4;
  // The limit is taken with the drawing finished and freed memory handed
  // back: memory the driver still held for a frame in flight and let go
  // afterwards would widen the room the limit leaves.
  runner->pixels();
  malloc_trim(0);
  testing::internal::CaptureStderr();
  {
    AddressSpaceLimit limit(size_t(40) << 20);
    ASSERT_TRUE(limit.active());
    runner->key('z');
    for (int key : {'2', '3', '1'}) {
      runner->key(key);
      runner->frame(2);
      int lit = 0;
      for (unsigned char c : runner->pixels()) lit += c == 255;
      EXPECT_GT(lit, 30000) << "mode " << char(key);
    }
  }
  std::string log = testing::internal::GetCapturedStderr();
  app->gazeState = 0;
  EXPECT_EQ(app->particlePositions.size(), 100000u);
  EXPECT_EQ(app->particleVelocities.size(), 100000u);
  EXPECT_NE(log.find("[error] particle_field: out of memory at 100000 particles, 400000 of 400000 not added\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[error] particle_field: out of memory at 100000 particles, 400 of 400 not added\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("ofVbo"), std::string::npos) << log;

  // With memory back, 'z' adds its particles again.
  runner->key('z');
  EXPECT_EQ(app->particlePositions.size(), 500000u);
}

// The program listens on the gaze port 12345. Where user namespaces are
// available the tests run in a network of their own, so that no gaze sender
// on this machine (another test run, a real tracker) reaches them.
int main(int argc, char** argv) {
  if (!std::getenv("PARTICLE_FIELD_TEST_NETWORK") && std::system("unshare -rn true 2>/dev/null") == 0) {
    setenv("PARTICLE_FIELD_TEST_NETWORK", "1", 1);
    std::vector<char*> args = {const_cast<char*>("unshare"), const_cast<char*>("-rn"),
                               const_cast<char*>("sh"), const_cast<char*>("-c"),
                               const_cast<char*>("ip link set lo up && exec \"$0\" \"$@\"")};
    for (int i = 0; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", args.data());
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
