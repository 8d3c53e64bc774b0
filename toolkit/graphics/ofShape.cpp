// Shapes built vertex by vertex: filled through the GLU tessellator with the
// even-odd rule, outlined as an open (or closed) line.
#include <GL/glew.h>
#include <GL/glu.h>

#include <array>
#include <deque>
#include <vector>

#include "ofGraphics.h"
#include "ofGraphicsInternal.h"
#include "ofGraphicsState.h"
#include "ofShapeInternal.h"

using ofInternal::graphics;

namespace {

struct ShapeBuilder {
  std::vector<ofPoint> vertices;
  std::vector<ofPoint> curveVertices;  // the last four of the running curve
  bool open = false;
};

ShapeBuilder& shape() {
  static ShapeBuilder builder;
  return builder;
}

void tessBegin(GLenum type) { glBegin(type); }
void tessEnd() { glEnd(); }
void tessVertex(void* data) { glVertex3dv(static_cast<GLdouble*>(data)); }
void tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
  auto* extra = static_cast<std::deque<std::array<GLdouble, 3>>*>(user);
  extra->push_back({coords[0], coords[1], coords[2]});
  *out = extra->back().data();
}

void fillPolygon(const std::vector<ofPoint>& points) {
  if (points.size() < 3) return;
  static GLUtesselator* tess = nullptr;
  if (!tess) {
    tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tessEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tessCombine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  }
  std::vector<GLdouble> coords;
  coords.reserve(points.size() * 3);
  for (const ofPoint& p : points) {
    coords.push_back(p.x);
    coords.push_back(p.y);
    coords.push_back(p.z);
  }
  // Vertices made where edges cross must outlive the tessellation; a deque
  // keeps earlier ones in place as it grows.
  std::deque<std::array<GLdouble, 3>> extra;
  gluTessNormal(tess, 0, 0, 1);
  gluTessBeginPolygon(tess, &extra);
  gluTessBeginContour(tess);
  for (size_t i = 0; i < points.size(); i++) gluTessVertex(tess, &coords[i * 3], &coords[i * 3]);
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
}

void strokePolyline(const std::vector<ofPoint>& points, bool close) {
  if (points.empty()) return;
  glBegin(close ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (const ofPoint& p : points) glVertex3f(p.x, p.y, p.z);
  glEnd();
}

}  // namespace

namespace ofInternal {

void drawPath(const std::vector<ofPoint>& points, bool close) {
  applyCurrentColor();
  const GraphicsState& g = graphics();
  if (g.fill) fillPolygon(points);
  if (!g.fill || g.lineWidthSet) strokePolyline(points, close);
}

std::vector<ofPoint> catmullRomSegment(const ofPoint& p0, const ofPoint& p1, const ofPoint& p2,
                                       const ofPoint& p3, int resolution) {
  std::vector<ofPoint> out;
  for (int i = 0; i <= resolution; i++) {
    float t = static_cast<float>(i) / resolution;
    float t2 = t * t, t3 = t2 * t;
    auto axis = [&](float a, float b, float c, float d) {
      return 0.5f * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                     (-a + 3 * b - 3 * c + d) * t3);
    };
    out.emplace_back(axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y),
                     axis(p0.z, p1.z, p2.z, p3.z));
  }
  return out;
}

std::vector<ofPoint> bezierSegment(const ofPoint& p0, const ofPoint& c1, const ofPoint& c2,
                                   const ofPoint& p1, int resolution) {
  std::vector<ofPoint> out;
  for (int i = 0; i <= resolution; i++) {
    float t = static_cast<float>(i) / resolution;
    float u = 1 - t;
    float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.emplace_back(a * p0.x + b * c1.x + c * c2.x + d * p1.x,
                     a * p0.y + b * c1.y + c * c2.y + d * p1.y,
                     a * p0.z + b * c1.z + c * c2.z + d * p1.z);
  }
  return out;
}

}  // namespace ofInternal

void ofBeginShape() {
  ShapeBuilder& s = shape();
  s.vertices.clear();
  s.curveVertices.clear();
  s.open = true;
}

void ofVertex(float x, float y) {
  shape().vertices.emplace_back(x, y, 0.f);
  shape().curveVertices.clear();
}

void ofVertex(const ofPoint& p) { ofVertex(p.x, p.y); }

void ofCurveVertex(float x, float y) {
  ShapeBuilder& s = shape();
  s.curveVertices.emplace_back(x, y, 0.f);
  if (s.curveVertices.size() > 4) s.curveVertices.erase(s.curveVertices.begin());
  if (s.curveVertices.size() == 4) {
    const auto& c = s.curveVertices;
    auto points = ofInternal::catmullRomSegment(c[0], c[1], c[2], c[3], 20);
    // Consecutive segments share their joint; keep it once.
    size_t first = (!s.vertices.empty() && s.vertices.back() == points.front()) ? 1 : 0;
    s.vertices.insert(s.vertices.end(), points.begin() + first, points.end());
  }
}

void ofBezierVertex(float cx1, float cy1, float cx2, float cy2, float x, float y) {
  ShapeBuilder& s = shape();
  s.curveVertices.clear();
  if (s.vertices.empty()) {
    s.vertices.emplace_back(x, y, 0.f);
    return;
  }
  auto points = ofInternal::bezierSegment(s.vertices.back(), ofPoint(cx1, cy1), ofPoint(cx2, cy2),
                                          ofPoint(x, y), 20);
  s.vertices.insert(s.vertices.end(), points.begin() + 1, points.end());
}

void ofEndShape(bool close) {
  ShapeBuilder& s = shape();
  if (!s.open) return;
  s.open = false;
  ofInternal::drawPath(s.vertices, close);
  s.vertices.clear();
  s.curveVertices.clear();
}
