// Shapes drawn on screen and recorded into EPS files, checked with
// Ghostscript's rendering of the files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "temp_folder.h"
#include "ofAppTestRunner.h"
#include "ofGraphics.h"
#include "ofTypesTestSupport.h"
#include "ofxVectorGraphics.h"

namespace {

// Pixels are three bytes each, stored row by row from the top, so pixel (x, y) starts at (y *
// width + x) * 3. at() does no bounds check, and a failed render leaves width and height at 0 with
// rgb empty, so check the size before reading pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  ofColor at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return ofColor(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};

// Renders the EPS at 72 dpi on its own bounding box: one pixel per point.
Picture render(const std::string& eps, const std::string& ppm) {
  std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=ppmraw -r72 "
                        "-sOutputFile='" + ppm + "' '" + eps + "' >/dev/null 2>&1";
  Picture picture;
  if (std::system(command.c_str()) != 0) {
    // A fatal ASSERT cannot be used in a function that returns a value, so this records a failure
    // and hands back the empty picture.
    ADD_FAILURE() << "Ghostscript failed: " << command;
    return picture;
  }
  std::istringstream in(readFile(ppm));
  std::string magic;
  int maxValue = 0;
  in >> magic >> std::ws;
  while (in.peek() == '#') in.ignore(1 << 20, '\n');  // Ghostscript's comment line
  in >> picture.width >> picture.height >> maxValue;
  // One whitespace byte separates the header from the raw pixels. Skipping more with std::ws could
  // swallow pixel bytes that happen to equal a whitespace character.
  in.get();
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
  return picture;
}

// The search resumes one character after each match, so overlapping matches count: "\nf\n" occurs
// twice in "\nf\nf\n", the middle newline serving both.
int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

class VectorGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    ofSetDataPathRoot(data.path());
    runner.frame();
  }
  void TearDown() override { ofSetDataPathRoot(""); }

  // A right-angled triangle with its corner at (x, y), reaching 140 to the right and 70 down. A
  // point dx, dy from the corner is inside when both are positive and dx + 2 * dy < 140, which is
  // how the pixel checks in the tests are chosen.
  void triangle(ofxVectorGraphics& vg, float x, float y) {
    vg.beginShape();
    vg.polyVertex(x, y);
    vg.polyVertex(x + 140, y);
    vg.polyVertex(x, y + 70);
    vg.endShape(false);
  }

  TempFolder data;
  ofAppTestRunner runner{new ofBaseApp(), 320, 240};
};

}  // namespace

TEST_F(VectorGraphics, BoundingBoxIsTheAskedRectangleAndWindowCoordinatesLandInPlace) {
  struct Case {
    int x, y, w, h;
  };
  // The second case moves the box off the origin, so mixing up a corner with a size, or forgetting
  // the offset, shows up: its bounding box must read 50 30 250 130.
  for (Case c : {Case{0, 0, 200, 100}, Case{50, 30, 200, 100}}) {
    SCOPED_TRACE(c.x);
    {
      // The inner block destroys vg, which finishes the file before it is read back.
      ofxVectorGraphics vg;
      vg.beginEPS("box.eps", c.x, c.y, c.w, c.h);
      ofSetColor(255, 0, 0);
      triangle(vg, c.x + 10, c.y + 10);  // covers the box's top-left part only
    }
    std::string eps = readFile(data.path() + "box.eps");
    std::ostringstream box;
    box << "%%BoundingBox: " << c.x << " " << c.y << " " << c.x + c.w << " " << c.y + c.h << "\n";
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_NE(eps.find(box.str()), std::string::npos) << eps.substr(0, 200);

    Picture p = render(data.path() + "box.eps", data.path() + "box.ppm");
    // Fatal, because the pixel reads below would run outside a picture of another size.
    ASSERT_EQ(p.width, c.w);
    ASSERT_EQ(p.height, c.h);
    // Pixel (i, j) of the render is window point (x + i, y + j).
    EXPECT_EQ(p.at(20, 20), ofColor(255, 0, 0));
    // From the corner at (10, 10) this is dx 90, dy 2, giving 94 < 140, so inside. An upside-down
    // render would be white here.
    EXPECT_EQ(p.at(100, 12), ofColor(255, 0, 0));
    EXPECT_EQ(p.at(12, 70), ofColor(255, 0, 0));
    EXPECT_EQ(p.at(150, 20), ofColor(255, 255, 255));
    EXPECT_EQ(p.at(20, 90), ofColor(255, 255, 255));
    EXPECT_EQ(p.at(190, 90), ofColor(255, 255, 255));
  }
}

TEST_F(VectorGraphics, FilesAreFinishedByEndByTheNextBeginAndByTheDestructor) {
  {
    ofxVectorGraphics vg;
    triangle(vg, 10, 10);  // nothing open: drawn only
    vg.beginEPS("a.eps", 0, 0, 320, 240);
    triangle(vg, 10, 10);
    // An empty shape must add neither a path nor a move to a.eps, whose expected count stays at 1.
    vg.beginShape();
    vg.endShape(false);  // no vertex: nothing written
    // a.eps is still open here, so this call has to finish it before b.eps starts.
    vg.beginEPS("b.eps", 0, 0, 320, 240);
    EXPECT_TRUE(vg.isRecording());
    triangle(vg, 10, 10);
    triangle(vg, 20, 20);
    vg.beginEPS("c.eps", 0, 0, 320, 240);
    triangle(vg, 10, 10);
    vg.endEPS();
    EXPECT_FALSE(vg.isRecording());
    triangle(vg, 10, 10);  // after the end: not written
    vg.beginEPS("d.eps", 0, 0, 320, 240);
    triangle(vg, 10, 10);
  }
  struct Case {
    const char* name;
    int paths;
  };
  for (Case c : {Case{"a.eps", 1}, Case{"b.eps", 2}, Case{"c.eps", 1}, Case{"d.eps", 1}}) {
    SCOPED_TRACE(c.name);
    std::string eps = readFile(data.path() + c.name);
    EXPECT_EQ(count(eps, "\nf\n"), c.paths);
    EXPECT_EQ(count(eps, " m\n"), c.paths);
    // Guards the subtraction below, which would wrap around for a shorter file and make substr
    // throw.
    ASSERT_GE(eps.size(), 6u);
    EXPECT_EQ(eps.substr(eps.size() - 6), "%%EOF\n");
    EXPECT_EQ(render(data.path() + c.name, data.path() + "x.ppm").width, 320);
  }
}

TEST_F(VectorGraphics, ReplacesAnEarlierFileOfTheSameName) {
  // Far longer than the new file, so a missing truncation would leave a run of x characters behind
  // the new content.
  writeFile(data.path() + "same.eps", std::string(100000, 'x'));
  {
    ofxVectorGraphics vg;
    vg.beginEPS("same.eps", 0, 0, 320, 240);
  }
  std::string eps = readFile(data.path() + "same.eps");
  // Looks for eleven in a row, since a single x may well occur in the file's own text.
  EXPECT_EQ(eps.find('x' + std::string(10, 'x')), std::string::npos);
  EXPECT_EQ(count(eps, "\nf\n"), 0);
}

TEST_F(VectorGraphics, FileThatCannotBeCreatedIsReportedAndDrawingGoesOn) {
  ofxVectorGraphics vg;
  testing::internal::CaptureStdout();
  vg.beginEPS("missing/folder.eps", 0, 0, 320, 240);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "CreEPS: Could not open output file!\n");
  EXPECT_FALSE(vg.isRecording());

  ofFill();
  ofSetColor(0, 255, 0);
  triangle(vg, 10, 10);
  EXPECT_EQ(runner.pixel(20, 20), ofColor(0, 255, 0));

  // A later file works again.
  vg.beginEPS("later.eps", 0, 0, 320, 240);
  EXPECT_TRUE(vg.isRecording());

  // A file that cannot take all the drawing (here: a full device) is
  // reported when it is finished.
  vg.beginEPS("/dev/full", 0, 0, 320, 240);
  for (int i = 0; i < 2000; i++) triangle(vg, 10, 10);
  // Capturing starts only after the drawing, so the error has to be logged by endEPS itself, even
  // if writes failed earlier.
  testing::internal::CaptureStderr();
  vg.endEPS();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[error]"), std::string::npos) << log;
  EXPECT_NE(log.find("/dev/full"), std::string::npos) << log;
}

TEST_F(VectorGraphics, OpenPolylineOnScreenUsesTheToolkitsStyleAtEnd) {
  ofxVectorGraphics vg;
  vg.beginEPS("line.eps", 0, 0, 320, 240);
  ofNoFill();
  ofSetLineWidth(3);  // wide enough that the pixel checks do not hang on rounding
  ofSetColor(255, 0, 0);
  vg.beginShape();
  vg.polyVertex(10, 100);
  vg.polyVertex(200, 100);
  vg.polyVertex(200, 200);
  ofSetColor(0, 255, 0);  // the colour at endShape counts
  vg.endShape(false);
  vg.endEPS();

  EXPECT_EQ(runner.pixel(100, 100), ofColor(0, 255, 0));
  EXPECT_EQ(runner.pixel(200, 150), ofColor(0, 255, 0));
  // This is the midpoint of the missing edge from (200, 200) back to (10, 100), so closing the
  // outline would paint it.
  EXPECT_NE(runner.pixel(105, 150), ofColor(0, 255, 0));  // open, not filled, on screen
  // The file holds the same vertices as one filled path in that colour.
  std::string eps = readFile(data.path() + "line.eps");
  EXPECT_NE(eps.find("0 1 0 rgb\n10 100 m\n200 100 l\n200 200 l\nf\n"), std::string::npos)
      << eps;
}

TEST_F(VectorGraphics, CurveVerticesAreWrittenAsTheToolkitsCatmullRomCurve) {
  // Each segment needs four neighbouring points, so five points give two segments. The curve runs
  // from p[1] to p[3], and the outer points only shape it.
  const ofPoint p[5] = {{0, 0}, {100, 20}, {200, 120}, {300, 100}, {320, 200}};
  ofxVectorGraphics vg;
  vg.beginEPS("curve.eps", 0, 0, 320, 240);
  vg.beginShape();
  for (const ofPoint& q : p) vg.curveVertex(q.x, q.y);
  vg.endShape(false);
  vg.endEPS();

  // Parse "x y m", "x1 y1 x2 y2 x3 y3 c" and compare each Bezier segment
  // with the toolkit's own sampling of the same Catmull-Rom segment.
  std::istringstream in(readFile(data.path() + "curve.eps").substr(
      readFile(data.path() + "curve.eps").find("scale\n") + 6));
  // Operands collected since the last token that was not a number.
  std::vector<float> numbers;
  std::vector<std::vector<float>> curves;
  ofPoint start;
  std::string token;
  while (in >> token) {
    // The operators are handled before the code below clears the operands they use.
    if (token == "m" && numbers.size() >= 2) start = ofPoint(numbers[0], numbers[1]);
    if (token == "c") curves.push_back(numbers);
    char* end = nullptr;
    float value = std::strtof(token.c_str(), &end);
    // strtof stops at the first character it cannot use, so the token is a number only if that is
    // the terminator.
    if (end && *end == 0) numbers.push_back(value);
    else numbers.clear();
  }
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_FLOAT_EQ(start.x, 100);
  EXPECT_FLOAT_EQ(start.y, 20);
  // A "c" line holds two control points and an end point but no start, so the start is carried
  // over from the previous segment.
  ofPoint from = start;
  for (int s = 0; s < 2; s++) {
    const std::vector<float>& c = curves[s];
    auto sampled = ofInternal::catmullRomSegment(p[s], p[s + 1], p[s + 2], p[s + 3], 20);
    // Sample i of 20 lies at t = i / 20, so 20 checks the segment's end, where only c[4] and c[5]
    // count.
    for (int i : {5, 10, 15, 20}) {
      float t = i / 20.f, u = 1 - t;
      float x = u * u * u * from.x + 3 * u * u * t * c[0] + 3 * u * t * t * c[2] + t * t * t * c[4];
      float y = u * u * u * from.y + 3 * u * u * t * c[1] + 3 * u * t * t * c[3] + t * t * t * c[5];
      EXPECT_NEAR(x, sampled[i].x, 0.01) << s << " " << i;
      EXPECT_NEAR(y, sampled[i].y, 0.01) << s << " " << i;
    }
    from = ofPoint(c[4], c[5]);
  }
}
