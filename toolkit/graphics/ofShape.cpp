// Shapes built vertex by vertex: filled through the GLU tessellator with the
// even-odd rule, outlined as an open (or closed) line.
#include <GL/glew.h>
#include <GL/glu.h>

#include <array>
#include <deque>
#include <vector>

#include "ofCurveSampling.h"
#include "ofGraphics.h"
#include "ofGraphicsInternal.h"
#include "ofGraphicsState.h"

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

// Fills (when filling is on) and outlines (when filling is off or a line
// width was set) the path in the current colour.
void drawPath(const std::vector<ofPoint>& points, bool close) {
  ofInternal::applyCurrentColor();
  const ofInternal::GraphicsState& g = graphics();
  if (g.fill) fillPolygon(points);
  if (!g.fill || g.lineWidthSet) strokePolyline(points, close);
}

}  // namespace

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
  drawPath(s.vertices, close);
  s.vertices.clear();
  s.curveVertices.clear();
}
