// Drawing state and immediate-mode primitives.
#include "ofGraphics.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ofGraphicsInternal.h"
#include "ofGraphicsState.h"

using ofInternal::graphics;

namespace ofInternal {

// Built on first call, so it is ready even if another file's static initialiser uses it. The
// reference is to the one shared state.
GraphicsState& graphics() {
  static GraphicsState state;
  return state;
}

// Replaces the record but makes no GL calls: blending, smoothing and line width inside GL stay as
// they are.
void resetGraphicsState() { graphics() = GraphicsState(); }

void applyCurrentColor() {
  const float* c = graphics().color;
  // Clamping happens here, not in the stored values: 300 is kept as 300 but reaches GL as 1.0.
  auto unit = [](float v) { return std::clamp(v, 0.f, 255.f) / 255.f; };
  glColor4f(unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3]));
}

void setupScreenFor(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Pixel coordinates with the origin at the top-left corner.
  glOrtho(0, width, height, 0, -1000, 1000);
  // Leaves the modelview matrix selected and reset, so that ofTranslate, ofScale, ofRotate and the
  // matrix stack calls act on it and not on the projection.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

namespace {
// Gives the pointers below a valid target from the start, so asking for the size before a window
// exists yields 0.
int noWindow() { return 0; }
int (*windowWidthOf)() = noWindow;
int (*windowHeightOf)() = noWindow;
}  // namespace

// The functions are kept and called again at each size query, not read once here. Neither may be
// null, since windowWidth and windowHeight call them unchecked.
void readWindowSizeFrom(int (*width)(), int (*height)()) {
  windowWidthOf = width;
  windowHeightOf = height;
}

int windowWidth() { return windowWidthOf(); }
int windowHeight() { return windowHeightOf(); }

void setupScreen() { setupScreenFor(windowWidth(), windowHeight()); }

bool backgroundAuto() { return graphics().backgroundAuto; }

void clearToBackground() {
  const ofColor& bg = graphics().background;
  // Set before each clear because ofClear changes the same GL clear colour without touching the
  // stored background.
  glClearColor(bg.r / 255.f, bg.g / 255.f, bg.b / 255.f, bg.a / 255.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace ofInternal

// Background ----------------------------------------------------------------

void ofSetBackgroundColor(int r, int g, int b, int a) {
  graphics().background = ofColor(r, g, b, a);
}

// The colour is stored as well as used at once, so later calls of clearToBackground repeat it.
void ofBackground(int r, int g, int b, int a) {
  ofSetBackgroundColor(r, g, b, a);
  ofInternal::clearToBackground();
}

void ofBackground(int grey) { ofBackground(grey, grey, grey, 255); }
void ofBackground(const ofColor& c) { ofBackground(c.r, c.g, c.b, c.a); }

void ofBackgroundHex(int hex, int alpha) {
  // The hex value is read as 0xRRGGBB: 0xFF8000 gives 255, 128, 0. Bits above the lowest 24 are
  // ignored, and alpha comes separately.
  ofBackground((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, alpha);
}

void ofSetBackgroundAuto(bool automatic) { graphics().backgroundAuto = automatic; }
ofColor ofGetBackground() { return graphics().background; }

// A one-off clear: the stored background stays, and ofGetBackground does not report this colour.
void ofClear(float r, float g, float b, float a) {
  glClearColor(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ofClear(float grey, float a) { ofClear(grey, grey, grey, a); }

// Colour --------------------------------------------------------------------

void ofSetColor(int r, int g, int b, int a) {
  // Components are stored unclamped; applyCurrentColor limits them on the way to GL.
  float* c = graphics().color;
  c[0] = static_cast<float>(r);
  c[1] = static_cast<float>(g);
  c[2] = static_cast<float>(b);
  c[3] = static_cast<float>(a);
  ofInternal::applyCurrentColor();
}

void ofSetColor(int r, int g, int b) { ofSetColor(r, g, b, 255); }
void ofSetColor(int grey) { ofSetColor(grey, grey, grey, 255); }
void ofSetColor(const ofColor& c) { ofSetColor(c.r, c.g, c.b, c.a); }
void ofSetHexColor(int hex) { ofSetColor((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, 255); }

ofColor ofGetCurrentColor() {
  const float* c = graphics().color;
  return ofColor(c[0], c[1], c[2], c[3]);
}

// Style ---------------------------------------------------------------------

void ofFill() { graphics().fill = true; }
void ofNoFill() { graphics().fill = false; }
bool ofGetFill() { return graphics().fill; }

void ofSetLineWidth(float width) {
  graphics().lineWidth = width;
  // From now on drawPath outlines filled shapes too. ofFill and ofNoFill leave this flag alone;
  // resetGraphicsState lowers it.
  graphics().lineWidthSet = true;
  glLineWidth(width);
}

float ofGetLineWidth() { return graphics().lineWidth; }

void ofSetCircleResolution(int resolution) {
  // Fewer than three points enclose no area, so smaller values, including negative ones, become 3.
  graphics().circleResolution = std::max(3, resolution);
}

void ofEnableAlphaBlending() {
  glEnable(GL_BLEND);
  // New pixels are weighted by their alpha and the existing ones by the rest: alpha 0.25 gives a
  // quarter new and three quarters old.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  graphics().blending = true;
}

void ofDisableAlphaBlending() {
  glDisable(GL_BLEND);
  graphics().blending = false;
}

void ofEnableSmoothing() {
  // Line smoothing works by scaling alpha with coverage, so the softer edges show only while
  // blending is on as well.
  glEnable(GL_LINE_SMOOTH);
  graphics().smoothing = true;
}

void ofDisableSmoothing() {
  glDisable(GL_LINE_SMOOTH);
  graphics().smoothing = false;
}

// Transforms ----------------------------------------------------------------

void ofPushMatrix() { glPushMatrix(); }
// Must match an earlier ofPushMatrix.
void ofPopMatrix() { glPopMatrix(); }
// Transforms multiply onto the current matrix, so the one called last is applied to the vertices
// first.
void ofTranslate(float x, float y, float z) { glTranslatef(x, y, z); }
void ofScale(float x, float y, float z) { glScalef(x, y, z); }
void ofRotate(float degrees, float x, float y, float z) { glRotatef(degrees, x, y, z); }
void ofSetupScreen() { ofInternal::setupScreen(); }

// Primitives ----------------------------------------------------------------

namespace {
// The unit circle's cosines and sines at one resolution, computed once: a
// program drawing thousands of small circles a frame would otherwise spend
// a good part of it in cos and sin. The values are those the angles gave
// before, so every vertex lands where it did.
struct UnitCircle {
  // Serves as the lookup key, and equals the length of both tables.
  int resolution = 0;
  std::vector<double> cosines, sines;
};

// The reference holds until a call with a new resolution, because adding or dropping a table moves
// the others. Use it at once, as ofEllipse does.
const UnitCircle& unitCircle(int resolution) {
  // Programs use one or two resolutions; the last few are kept.
  static std::vector<UnitCircle> tables;
  for (const UnitCircle& t : tables)
    if (t.resolution == resolution) return t;
  // Drops the table built longest ago, however recently it was used, so at most eight remain after
  // the insertion.
  if (tables.size() >= 8) tables.erase(tables.begin());
  UnitCircle t;
  t.resolution = resolution;
  t.cosines.resize(resolution);
  t.sines.resize(resolution);
  for (int i = 0; i < resolution; i++) {
    // The last angle stops one step short of a full turn: resolution 20 gives 0, 18, up to 342
    // degrees, so the first point is not repeated.
    double angle = 2.0 * M_PI * i / resolution;
    t.cosines[i] = std::cos(angle);
    t.sines[i] = std::sin(angle);
  }
  tables.push_back(std::move(t));
  return tables.back();
}
}  // namespace

void ofEllipse(float x, float y, float width, float height) {
  ofInternal::applyCurrentColor();
  const UnitCircle& circle = unitCircle(graphics().circleResolution);
  // The fan starts from a point on the rim, which fills correctly because an ellipse is convex;
  // the line loop closes itself.
  glBegin(graphics().fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
  for (int i = 0; i < circle.resolution; i++)
    glVertex2d(x + circle.cosines[i] * width / 2, y + circle.sines[i] * height / 2);
  glEnd();
}

// ofEllipse takes full width and height and halves them, hence the doubled radius.
void ofCircle(float x, float y, float radius) { ofEllipse(x, y, 2 * radius, 2 * radius); }
void ofCircle(const ofPoint& p, float radius) { ofCircle(p.x, p.y, radius); }

void ofRect(float x, float y, float w, float h) {
  ofInternal::applyCurrentColor();
  // The four corners run around the rectangle, so the same sequence serves as a filled quad and as
  // a closed outline.
  glBegin(graphics().fill ? GL_QUADS : GL_LINE_LOOP);
  glVertex2f(x, y);
  glVertex2f(x + w, y);
  glVertex2f(x + w, y + h);
  glVertex2f(x, y + h);
  glEnd();
}

void ofLine(float x1, float y1, float x2, float y2) {
  ofInternal::applyCurrentColor();
  glBegin(GL_LINES);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
}

void ofLine(const ofPoint& a, const ofPoint& b) { ofLine(a.x, a.y, b.x, b.y); }

void ofTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  ofInternal::applyCurrentColor();
  glBegin(graphics().fill ? GL_TRIANGLES : GL_LINE_LOOP);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glVertex2f(x3, y3);
  glEnd();
}

// Bitmap text ---------------------------------------------------------------

void ofDrawBitmapString(const std::string& text, float x, float y) {
  // The raster position goes through the current transform, then is set in
  // window coordinates so that text starting left of the window still shows.
  GLdouble model[16], projection[16];
  GLint viewport[4];
  // Read once, before the loop, since nothing in it changes the matrices or the viewport.
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Must precede glWindowPos2d: GL records the current colour with the raster position, and
  // bitmaps are drawn in that recorded colour.
  ofInternal::applyCurrentColor();
  const int lineHeight = 13;
  float lineY = y;
  size_t start = 0;
  // For "ab\ncd" the passes cover 0 to 2 and 3 to 5, then start becomes 6 and the loop ends. An
  // empty text makes one pass that draws nothing.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    GLdouble wx, wy, wz;
    gluProject(x, lineY, 0, model, projection, viewport, &wx, &wy, &wz);
    // Rounding down puts the glyphs on whole pixels.
    glWindowPos2d(std::floor(wx), std::floor(wy));
    // The cast keeps bytes above 127 from becoming negative character codes where char is signed.
    for (size_t i = start; i < end; i++)
      glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(text[i]));
    // The step is in untransformed units, so scaling spreads the lines apart while the glyphs keep
    // their pixel size.
    lineY += lineHeight;
    start = end + 1;
  }
}
