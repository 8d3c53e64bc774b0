#include "testApp.h"

// Per zone (A, B, C, disc): the dwell level, which is also the zone's
// grey, and the trigger latch, cleared whenever the level steps down.
int zoneLevels[4];
bool zoneArmed[4];

namespace {

// Hit area of each zone, held strictly inside; it is also where the red
// square goes. The disc's is the square around it.
struct Area {
  int left, top, right, bottom;
};
const Area kAreas[4] = {
    {50, 50, 450, 450},
    {50, 500, 450, 900},
    {500, 50, 900, 450},
    {500, 500, 900, 900},
};
const char* const kLabels[4] = {"A", "B", "C", ":)"};

bool holds(const Area& a, int x, int y) {
  return a.left < x && x < a.right && a.top < y && y < a.bottom;
}

}  // namespace

void testApp::setup() {
  ofSetVerticalSync(true);
  ofBackgroundHex(0x000000, 255);
  ofSetFrameRate(60);
  ofEnableAlphaBlending();
  ofHideCursor();
  ofSetCircleResolution(64);

  for (int z = 0; z < 4; z++) {
    zoneLevels[z] = 150;
    zoneArmed[z] = false;
  }

  letterFont.loadFont("type/verdana.ttf", 120, true, false, true, 0.4, 72);
}

void testApp::update() { ofGrabStep(recording, screenGrab, movieSaver); }

void testApp::draw() {
  for (int z = 0; z < 4; z++) {
    ofSetColor(zoneLevels[z], zoneLevels[z], zoneLevels[z]);
    if (z == 3) {
      ofCircle(700, 700, 150);
    } else {
      const Area& a = kAreas[z];
      ofRect(a.left, a.top, a.right - a.left, a.bottom - a.top);
    }
  }

  ofSetColor(255, 0, 0);
  for (int z = 0; z < 4; z++) {
    if (!zoneHit[z]) continue;
    const Area& a = kAreas[z];
    ofRect(a.left, a.top, a.right - a.left, a.bottom - a.top);
  }

  // Dwell: +3 a frame inside, -2 once past 254 or when left above 150; a
  // climb past 254 with the latch clear triggers the zone.
  for (int z = 0; z < 4; z++) {
    if (holds(kAreas[z], mouseX, mouseY)) {
      if (zoneLevels[z] > 254) {
        zoneLevels[z] -= 2;
        zoneArmed[z] = false;
      } else {
        zoneLevels[z] += 3;
        if (zoneLevels[z] > 254 && !zoneArmed[z]) {
          zoneArmed[z] = true;
          zoneHit[z] = true;
        }
      }
    } else if (zoneLevels[z] > 150) {
      zoneLevels[z] -= 2;
      zoneArmed[z] = false;
    }
  }

  ofSetColor(126, 126, 126);
  letterFont.drawString("A", 200, 300);
  letterFont.drawString("C", 660, 300);
  letterFont.drawString("B", 200, 720);
  letterFont.drawString(discLabel, 660, 720);
}

void testApp::keyPressed(int key) {
  switch (key) {
    case 'a':
      markedMouseX = mouseX;
      markedMouseY = mouseY;
      break;
    case 'x':
    case 'c':
      ofRecordingKey(key, recording, movieSaver, 768);
      break;
    case ' ':
      ofToggleFullscreen();
      break;
    case 13:
      ofHideCursor();
      break;
    default:
      break;
  }
}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {
  // mouseX/mouseY still hold the previous event's position here, so the
  // label comes from two events before the one that found the mark.
  if (mouseX == markedMouseX && mouseY == markedMouseY) {
    for (int z = 0; z < 4; z++) {
      if (holds(kAreas[z], olderMouseX, olderMouseY)) {
        if (zoneLevels[z] <= 254) discLabel = kLabels[z];
        break;
      }
    }
  }
  olderMouseX = previousMouseX;
  olderMouseY = previousMouseY;
  previousMouseX = mouseX;
  previousMouseY = mouseY;

  if (recording) ofDrawPointerMarker(mouseX, mouseY);
}

void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
