/*
 * Runs a memory game in which resting the pointer on a zone triggers it and the program plays a
 * growing part of ten random notes. Each update stores in joue whether a sample is sounding. Then
 * draw paints the petals, rebuilds the hit outlines, moves the six zone levels, and lets those
 * levels fire samples, start playback or clear the entries. Because joue gates the dwelling,
 * update has to run before draw in a frame. Entries are not compared with the sequence here; the
 * 'd' key prints both.
 */
#include "testApp.h"

#include <iostream>

#include "ofSessionScreens.h"

namespace {

// The layout is in fixed pixels: each petal's curve starts and ends 512 px from this centre, so
// neither the drawing nor the hit outlines follow the window's size.
const float kCentreX = 720, kCentreY = 512;

// Start, two control points and end of each petal's curve; petal 0 is the
// top-right one, then clockwise.
const float kPetals[4][8] = {
    {720, 0, 976, 12, 1232, 256, 1232, 512},
    {1232, 512, 1232, 768, 976, 1024, 720, 1024},
    {720, 1024, 464, 1024, 208, 768, 208, 512},
    {208, 512, 208, 256, 464, 0, 720, 0},
};

// Has to match the ten elements of seqValues and strPiste. The wrap in draw guards strUser with
// its own literal 9.
const int kSequenceSize = 10;

}  // namespace

void testApp::setup() {
  ofSetVerticalSync(true);
  ofBackgroundHex(0x333333, 255);
  ofSetFrameRate(90);
  ofEnableAlphaBlending();
  ofHideCursor();

  showCrosshair = true;

  statusFont.loadFont("type/helvetica.ttf", 25, true, false, true, 0.4, 90);

  sequenceLength = 1;
  for (int i = 0; i < 5; i++) zoneLevels[i] = -10;
  levelStep = 32;

  generateSequence();

  zoneSounds[0].loadSound("son/pata_0.wav", false);
  zoneSounds[1].loadSound("son/pata_1.wav", false);
  zoneSounds[2].loadSound("son/pata_2.wav", false);
  zoneSounds[3].loadSound("son/pata_3.wav", false);
}

void testApp::generateSequence() {
  // The cast truncates a draw between 0 and 4 to 0..3, the index shared by petals, samples and
  // levels. Playback position and length are left alone, so a sequence generated during playback
  // takes over from the next note.
  for (int i = 0; i < kSequenceSize; i++) seqValues[i] = static_cast<int>(ofRandom(4.0f));
  for (int i = 0; i < kSequenceSize; i++) strPiste[i] = ofToString(seqValues[i]);

  for (int i = 0; i < kSequenceSize; i++) std::cout << strPiste[i] << ", ";
  std::cout << "\n";
  std::cout << "nospaces: " << "\n";
  for (int i = 0; i < kSequenceSize; i++) std::cout << strPiste[i];
  std::cout << "\n";
}

void testApp::update() {
  elapsedMillis = static_cast<float>(ofGetElapsedTimeMillis());

  joue = zoneSounds[0].getIsPlaying() || zoneSounds[1].getIsPlaying() ||
         zoneSounds[2].getIsPlaying() || zoneSounds[3].getIsPlaying();

  std::cout << "joue ? " << (joue ? 1 : 0) << "; lecteur ? " << lecteur << "\n";

  ofSoundUpdate();
  ofGrabStep(recording, screenGrab, movieSaver);
}

void testApp::draw() {
  // Petals, whitening as their level rises.
  for (int k = 0; k < 4; k++) {
    int level = zoneLevels[k];
    if (k == 0) ofSetColor(245, level, level);
    if (k == 1) ofSetColor(level, level, 245);
    if (k == 2) ofSetColor(245, 245, level);
    if (k == 3) ofSetColor(level, 245, level);
    const float* p = kPetals[k];
    ofBeginShape();
    ofVertex(p[0], p[1]);
    ofBezierVertex(p[2], p[3], p[4], p[5], p[6], p[7]);
    ofVertex(kCentreX, kCentreY);
    ofEndShape(false);
  }

  // Hit outlines, rebuilt so each holds exactly one copy of its zone.
  for (int k = 0; k < 4; k++) {
    const float* p = kPetals[k];
    zoneOutlines[k].clear();
    zoneOutlines[k].addVertex(p[0], p[1], 0);
    zoneOutlines[k].bezierTo(p[2], p[3], p[4], p[5], p[6], p[7], 16);
    zoneOutlines[k].addVertex(kCentreX, kCentreY, 0);
  }
  zoneOutlines[4].clear();
  zoneOutlines[4].addVertex(10, 30, 0);
  zoneOutlines[4].addVertex(250, 30, 0);
  zoneOutlines[4].addVertex(250, 130, 0);
  zoneOutlines[4].addVertex(10, 130, 0);
  zoneOutlines[5].clear();
  zoneOutlines[5].addVertex(10, 160, 0);
  zoneOutlines[5].addVertex(250, 160, 0);
  zoneOutlines[5].addVertex(250, 260, 0);
  zoneOutlines[5].addVertex(10, 260, 0);

  ofSetHexColor(0x333333);
  ofSetCircleResolution(64);
  ofCircle(kCentreX, kCentreY, 100);
  ofSetColor(255, 255, 255);
  ofSetLineWidth(1);
  // Outline mode is for these four rings only; ofFill further down restores filling for the
  // buttons and for the next frame's petals.
  ofNoFill();
  ofCircle(540, 332, 30);
  ofCircle(900, 332, 30);
  ofCircle(900, 692, 30);
  ofCircle(540, 692, 30);

  float px = static_cast<float>(mouseX);
  float py = static_cast<float>(mouseY);

  // Dwell: a hovered zone climbs while no sample sounds; a petal fires past
  // 254, plays its sample and records its entry.
  for (int i = 0; i < 6; i++) {
    if (!zoneOutlines[i].inside(px, py) || joue) continue;
    if (zoneLevels[i] < levelFloor) zoneLevels[i] = levelFloor;
    // A level already past 255 sinks slightly instead of climbing, which keeps a button under a
    // resting pointer from growing without bound.
    if (zoneLevels[i] > 255) {
      zoneLevels[i] -= levelStep / 16;
      continue;
    }
    // With step 32 and floor 0, a frame adds 32 here and the loop below takes 8 back, so the level
    // after each frame runs 24, 48, up to 240 after ten. The eleventh frame reaches 272 and the
    // petal fires.
    zoneLevels[i] += levelStep;
    if (zoneLevels[i] > 254 && i < 4) {
      playLatch = false;
      if (zoneSounds[i].getIsPlaying()) continue;
      zoneSounds[i].play();
      zoneLevels[i] = 0;
      // Keeps the index within strUser: an eleventh entry starts over at slot 0, and the count
      // then covers only the entries made since.
      if (nbNotesJ > 9) nbNotesJ = 0;
      strUser[nbNotesJ] = ofToString(i);
      nbNotesJ += 1;
    }
  }

  // Hovered zones lose this too, so their net gain is three quarters of a step. A petal lit to 255
  // by playback fades by 8 a frame at step 32 and rests at 15, the first value not above 16.
  for (int k = 0; k < 6; k++)
    if (zoneLevels[k] > levelStep / 2) zoneLevels[k] -= levelStep / 4;

  // Buttons; a level past 155 saturates them to white.
  ofFill();
  ofSetColor(zoneLevels[4] + 100, zoneLevels[4] + 100, zoneLevels[4] + 100);
  ofRect(10, 30, 240, 100);
  ofSetColor(255, 255, 255);
  ofDrawBitmapString("Play Sequence", 70, 80);
  ofSetColor(zoneLevels[5] + 100, zoneLevels[5] + 100, zoneLevels[5] + 100);
  ofRect(10, 160, 240, 100);
  ofSetColor(255, 255, 255);
  ofDrawBitmapString("Reset", 90, 210);

  // Playback: a dwell on "Play Sequence" starts one, if a petal has fired
  // since the last; each note waits until every sample is silent.
  if (zoneOutlines[4].inside(px, py) && zoneLevels[4] > 254 && !playLatch) {
    // The latch stays set until a petal reaches its firing level, so holding the pointer on the
    // button cannot start playback after playback.
    sequencePlaying = true;
    playLatch = true;
  }
  if (sequencePlaying && lecteur <= sequenceLength) {
    // The sequence has ten notes while the length keeps growing: a playback
    // longer than the sequence ends after its tenth note.
    int notesToPlay = sequenceLength < kSequenceSize ? sequenceLength : kSequenceSize;
    // Asked afresh because joue dates from update and would miss a sample that a petal started
    // earlier in this same draw.
    bool anyPlaying = zoneSounds[0].getIsPlaying() || zoneSounds[1].getIsPlaying() ||
                      zoneSounds[2].getIsPlaying() || zoneSounds[3].getIsPlaying();
    if (!anyPlaying && lecteur < notesToPlay) {
      int note = ofToInt(strPiste[lecteur]);
      zoneLevels[note] = 255;
      zoneSounds[note].play();
      lecteur += 1;
    }
    // Reached in the frame that starts the last note, while it still sounds. With length 1, the
    // first note plays, the position returns to 0 and the next playback gets two notes.
    if (lecteur >= notesToPlay) {
      zoneLevels[4] = 0;
      lecteur = 0;
      sequenceLength += 1;
      sequencePlaying = false;
    }
  }
  // Only the count is cleared: old strings stay until overwritten, and the playback length is
  // kept.
  if (zoneOutlines[5].inside(px, py) && zoneLevels[5] > 254) nbNotesJ = 0;

  if (joue) {
    ofSetColor(255, 0, 0, 20);
    ofRect(0, 0, ofGetWidth(), ofGetHeight());
    ofSetHexColor(0xff6666);
    statusFont.drawString("LISTEN", 50, 350);
    ofCircle(kCentreX, kCentreY, 100);
  } else {
    ofSetHexColor(0xff6666);
    statusFont.drawString("PLAY", 50, 350);
  }

  if (showCrosshair) {
    ofSetHexColor(0x99ffff);
    ofLine(mouseX, 0, mouseX, ofGetHeight());
    ofLine(0, mouseY, ofGetWidth(), mouseY);
  }

  ofDrawTimeOverlay(elapsedMillis / 1000.0);
}

void testApp::keyPressed(int key) {
  switch (key) {
    // Keys 1 to 4 shorten the dwell by raising the floor, the step or both. From the floor, '1'
    // needs 43 frames to fire a petal and '3' needs five (172, 196, 220, 244, 268).
    case '1':
      levelFloor = 0;
      levelStep = 8;
      break;
    case '2':
      levelFloor = 80;
      levelStep = 16;
      break;
    case '3':
      levelFloor = 140;
      levelStep = 32;
      break;
    // The step is kept, since even the smallest, 8, lifts 250 to 258 and fires on the first
    // hovered frame.
    case '4':
      levelFloor = 250;
      break;
    case 13:
      showCrosshair = !showCrosshair;
      break;
    case ' ':
      ofToggleFullscreen();
      break;
    case 'x':
    case 'c':
      ofRecordingKey(key, recording, movieSaver, 768);
      break;
    case 'r':
      generateSequence();
      break;
    case 'd':
      // Entries and notes in the same digits, for comparing line by line.
      std::cout << '\xB0' << "nbNotesJ: " << nbNotesJ << "; strUser[]= " << "\n";
      for (int i = 0; i < nbNotesJ; i++) std::cout << strUser[i];
      std::cout << "\n";
      std::cout << "strPiste (Generated): " << "\n";
      for (int i = 0; i < kSequenceSize; i++) std::cout << strPiste[i];
      std::cout << "\n";
      break;
    default:
      break;
  }
}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {
  if (recording) ofDrawPointerMarker(mouseX, mouseY);
}

void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
