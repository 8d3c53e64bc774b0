#include "testApp.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "ofGaze.h"
#include "particleStep.h"

// The arrays go to OpenGL as packed pairs of floats.
static_assert(sizeof(ofVec2f) == 2 * sizeof(float), "ofVec2f must be two packed floats");

namespace {

// The graphics driver takes memory of its own in every frame: a copy of the
// positions in drawing modes 2 and 3 (two while a new upload replaces the
// old one) and its working buffers. It crashes when it cannot get them, so
// particles are added only while that much would stay free beside the
// arrays' own growth.
const std::size_t driverWorkingBytes = std::size_t(64) << 20;

bool memoryLeftFor(std::size_t particles, std::size_t capacity) {
  std::size_t grown = particles > capacity ? std::max(particles, 2 * capacity) : 0;
  std::size_t bytes = (2 * grown + 2 * particles) * sizeof(ofVec2f) + driverWorkingBytes;
  void* probe = std::malloc(bytes);
  std::free(probe);
  return probe != nullptr;
}

// Appends up to count particles, each to both arrays or to neither, and
// stops at maxParticles or when memory runs short. Returns how many it added.
template <class MakeParticle>
std::size_t addParticles(std::vector<ofVec2f>& positions, std::vector<ofVec2f>& velocities,
                         std::size_t count, MakeParticle makeParticle) {
  std::size_t room = positions.size() < maxParticles ? maxParticles - positions.size() : 0;
  std::size_t wanted = count < room ? count : room;
  while (wanted > 0 && !memoryLeftFor(positions.size() + wanted, positions.capacity())) wanted /= 2;
  std::size_t added = 0;
  try {
    for (; added < wanted; added++) {
      makeParticle(positions, velocities);
    }
  } catch (const std::bad_alloc&) {
    if (positions.size() > velocities.size()) positions.pop_back();
  }
  if (added < count && added < room)
    ofLog(OF_LOG_ERROR, "particle_field: out of memory at %zu particles, %zu of %zu not added",
          positions.size(), count - added, count);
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
  ofxOscDrain(oscReceiver, [&](const ofxOscMessage& message) {
    if (ofIsGazeMessage(message)) gazeState = message.getArgAsInt32(3);
  });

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
