#include "testApp.h"

#include <cmath>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The arrays go to OpenGL and to the step as packed pairs of floats.
static_assert(sizeof(ofVec2f) == 2 * sizeof(float), "ofVec2f must be two packed floats");

namespace {

// Appends up to count particles, each to both arrays or to neither, and
// stops at maxParticles or when memory runs out. Returns how many it added.
template <class MakeParticle>
std::size_t addParticles(std::vector<ofVec2f>& positions, std::vector<ofVec2f>& velocities,
                         std::size_t count, MakeParticle makeParticle) {
  std::size_t room = positions.size() < maxParticles ? maxParticles - positions.size() : 0;
  std::size_t wanted = count < room ? count : room;
  std::size_t added = 0;
  try {
    for (; added < wanted; added++) {
      makeParticle(positions, velocities);
    }
  } catch (const std::bad_alloc&) {
    if (positions.size() > velocities.size()) positions.pop_back();
    ofLog(OF_LOG_ERROR, "particle_field: out of memory at %zu particles, %zu of %zu not added",
          positions.size(), count - added, count);
  }
  return added;
}

// A particle anywhere in the window, y drawn before x in both pairs.
void randomParticle(std::vector<ofVec2f>& positions, std::vector<ofVec2f>& velocities) {
  float y = ofRandomHeight();
  float x = ofRandomWidth();
  positions.push_back(ofVec2f(x, y));
  float vy = ofRandom(-1, 1);
  float vx = ofRandom(-1, 1);
  velocities.push_back(ofVec2f(vx, vy));
}

}  // namespace

namespace {

struct StepFrame {
  float pointerX, pointerY;  // the pointer, in float
  float right, bottom;       // beyond these a particle wraps to 1
  float wrapLeft, wrapTop;   // where a particle beyond 0 wraps to
};

// One particle, in the order and the precision of the original arithmetic:
// the gravity addition in double precision, everything else in single.
inline void stepOne(ofVec2f& p, ofVec2f& v, const StepFrame& f) {
  v.y = static_cast<float>(static_cast<double>(v.y) + 0.05);
  p.x = p.x + v.x;
  p.y = p.y + v.y;
  v.x = v.x * 0.98f;
  v.y = v.y * 0.98f;
  float dx = f.pointerX - p.x;
  float dy = f.pointerY - p.y;
  float d = std::sqrt(dx * dx + dy * dy);
  if (d < 100.f) {
    if (d > 0.f) {
      dx = dx / d;
      dy = dy / d;
    }
    v.x = v.x - dx;
    v.y = v.y - dy;
  }
  if (p.x > f.right) {
    p.x = 1.f;
  } else if (p.x < 0.f) {
    p.x = f.wrapLeft;
  }
  if (p.y > f.bottom) {
    p.y = 1.f;
  } else if (p.y < 0.f) {
    p.y = f.wrapTop;
  }
}

#ifdef __SSE2__
inline __m128 select(__m128 mask, __m128 whenSet, __m128 otherwise) {
  return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

// Four particles at once with the same operations as stepOne: SSE's
// arithmetic, square root and conversions round exactly as the scalar ones,
// and both branches' values are computed and then selected.
inline void stepFour(ofVec2f* p, ofVec2f* v, const StepFrame& f) {
  float* pp = &p->x;
  float* vv = &v->x;
  __m128 p01 = _mm_loadu_ps(pp), p23 = _mm_loadu_ps(pp + 4);
  __m128 v01 = _mm_loadu_ps(vv), v23 = _mm_loadu_ps(vv + 4);
  __m128 x = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
  __m128 y = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
  __m128 vx = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(2, 0, 2, 0));
  __m128 vy = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(3, 1, 3, 1));

  const __m128d gravity = _mm_set1_pd(0.05);
  __m128d low = _mm_add_pd(_mm_cvtps_pd(vy), gravity);
  __m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(vy, vy)), gravity);
  vy = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));

  x = _mm_add_ps(x, vx);
  y = _mm_add_ps(y, vy);
  const __m128 damping = _mm_set1_ps(0.98f);
  vx = _mm_mul_ps(vx, damping);
  vy = _mm_mul_ps(vy, damping);

  __m128 dx = _mm_sub_ps(_mm_set1_ps(f.pointerX), x);
  __m128 dy = _mm_sub_ps(_mm_set1_ps(f.pointerY), y);
  __m128 squared = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
  // Most particles are far from the pointer: where all four squared
  // distances are at least 10001, every root is above 100 and the square
  // root and the divisions can be skipped.
  if (_mm_movemask_ps(_mm_cmplt_ps(squared, _mm_set1_ps(10001.f))) != 0) {
    __m128 d = _mm_sqrt_ps(squared);
    __m128 apart = _mm_cmpgt_ps(d, _mm_setzero_ps());
    __m128 near = _mm_cmplt_ps(d, _mm_set1_ps(100.f));
    dx = select(apart, _mm_div_ps(dx, d), dx);
    dy = select(apart, _mm_div_ps(dy, d), dy);
    vx = select(near, _mm_sub_ps(vx, dx), vx);
    vy = select(near, _mm_sub_ps(vy, dy), vy);
  }

  // Few particles cross an edge in a frame: the wrap is skipped unless one does.
  __m128 pastRight = _mm_cmpgt_ps(x, _mm_set1_ps(f.right));
  __m128 pastLeft = _mm_cmplt_ps(x, _mm_setzero_ps());
  __m128 pastBottom = _mm_cmpgt_ps(y, _mm_set1_ps(f.bottom));
  __m128 pastTop = _mm_cmplt_ps(y, _mm_setzero_ps());
  if (_mm_movemask_ps(_mm_or_ps(_mm_or_ps(pastRight, pastLeft), _mm_or_ps(pastBottom, pastTop)))) {
    const __m128 one = _mm_set1_ps(1.f);
    x = select(pastRight, one, select(pastLeft, _mm_set1_ps(f.wrapLeft), x));
    y = select(pastBottom, one, select(pastTop, _mm_set1_ps(f.wrapTop), y));
  }

  _mm_storeu_ps(pp, _mm_unpacklo_ps(x, y));
  _mm_storeu_ps(pp + 4, _mm_unpackhi_ps(x, y));
  _mm_storeu_ps(vv, _mm_unpacklo_ps(vx, vy));
  _mm_storeu_ps(vv + 4, _mm_unpackhi_ps(vx, vy));
}

#endif

}  // namespace

void stepParticles(ofVec2f* positions, ofVec2f* velocities, std::size_t count, int pointerX,
                   int pointerY, int width, int height) {
  StepFrame f;
  f.pointerX = static_cast<float>(pointerX);
  f.pointerY = static_cast<float>(pointerY);
  f.right = static_cast<float>(width);
  f.bottom = static_cast<float>(height);
  f.wrapLeft = static_cast<float>(width - 1);
  f.wrapTop = static_cast<float>(height - 1);
  std::size_t i = 0;
#ifdef __SSE2__
  // Damping takes the horizontal speed of a particle that is never pushed
  // into subnormal numbers after about 4000 frames, where it would stay for
  // good and make every step several times slower. Results below the normal
  // range are flushed to zero instead: a difference under 1e-38 pixels.
  const unsigned int savedMode = _mm_getcsr();
  _mm_setcsr(savedMode | _MM_FLUSH_ZERO_ON);
  for (; i + 4 <= count; i += 4) stepFour(positions + i, velocities + i, f);
#endif
  for (; i < count; i++) stepOne(positions[i], velocities[i], f);
#ifdef __SSE2__
  _mm_setcsr(savedMode);
#endif
}

//--------------------------------------------------------------
void testApp::setup() {
  ofBackgroundHex(0, 255);
  ofSetFrameRate(60);
  ofSetVerticalSync(true);
  ofHideCursor();
  drawMode = 1;
  addParticles(particlePositions, particleVelocities, 100000, randomParticle);

  // Gaze messages for the spawn; the receiver takes them from this machine
  // only unless told otherwise.
  oscReceiver.setup(12345);
}

//--------------------------------------------------------------
void testApp::update() {
  while (oscReceiver.hasWaitingMessages()) {
    ofxOscMessage message;
    oscReceiver.getNextMessage(&message);
    if (message.getAddress() == "/regard/position") gazeState = message.getArgAsInt32(3);
  }

  if (gazeState == 4) {
    ofVec2f at(static_cast<float>(mouseX), static_cast<float>(mouseY));
    std::size_t before = particlePositions.size();
    std::size_t added = addParticles(particlePositions, particleVelocities, 400,
                                     [&](std::vector<ofVec2f>& positions, std::vector<ofVec2f>& velocities) {
                                       positions.push_back(at);
                                       float vy = ofRandom(-1, 1);
                                       float vx = ofRandom(-1, 1);
                                       velocities.push_back(ofVec2f(vx, vy));
                                     });
    // Said once: at the spawn that reaches the limit, not at every later frame.
    if (added < 400 && before < maxParticles && particlePositions.size() == maxParticles)
      ofLog(OF_LOG_WARNING, "particle_field: limit of %zu particles reached, gaze spawn stops",
            maxParticles);
  }

  stepParticles(particlePositions.data(), particleVelocities.data(), particlePositions.size(),
                ofGetMouseX(), ofGetMouseY(), ofGetWidth(), ofGetHeight());

  ofGrabStep(recording, screenGrab, movieSaver);
}

//--------------------------------------------------------------
void testApp::draw() {
  int n = static_cast<int>(particlePositions.size());
  ofSetColor(255);
  if (drawMode == 1) {
    glBegin(GL_POINTS);
    for (int i = 0; i < n; i++) glVertex2f(particlePositions[i].x, particlePositions[i].y);
    glEnd();
  } else if (drawMode == 2) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, particlePositions.data());
    glDrawArrays(GL_POINTS, 0, n);
    glDisableClientState(GL_VERTEX_ARRAY);
  } else if (drawMode == 3) {
    particleVbo.setVertexData(particlePositions.data(), n, GL_DYNAMIC_DRAW);
    particleVbo.draw(GL_POINTS, 0, n);
  }
}

//--------------------------------------------------------------
void testApp::keyPressed(int key) {
  if (key == '1') {
    drawMode = 1;
  } else if (key == '2') {
    drawMode = 2;
  } else if (key == '3') {
    drawMode = 3;
  } else if (key == 'z') {
    std::size_t added =
        addParticles(particlePositions, particleVelocities, 400000, randomParticle);
    if (added < 400000 && particlePositions.size() == maxParticles)
      ofLog(OF_LOG_WARNING, "particle_field: limit of %zu particles reached, 'z' added %zu",
            maxParticles, added);
  } else if (key == ' ') {
    ofToggleFullscreen();
    ofHideCursor();
  } else {
    ofRecordingKey(key, recording, movieSaver, 768);
  }
}

//--------------------------------------------------------------
void testApp::keyReleased(int) {}

//--------------------------------------------------------------
void testApp::mouseMoved(int, int) {
  if (recording) ofDrawPointerMarker(mouseX, mouseY, ofMarkerStyle::OpaqueDisc);
}

//--------------------------------------------------------------
void testApp::mouseDragged(int, int, int) {}

//--------------------------------------------------------------
void testApp::mousePressed(int, int, int) {}

//--------------------------------------------------------------
void testApp::mouseReleased(int, int, int) {}

//--------------------------------------------------------------
void testApp::windowResized(int, int) {}

//--------------------------------------------------------------
void testApp::gotMessage(ofMessage) {}

//--------------------------------------------------------------
void testApp::dragEvent(ofDragInfo) {}
