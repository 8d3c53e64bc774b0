#include "testApp.h"

#include <iostream>

#include "ofSessionIntake.h"
#include "ofSessionScreens.h"

namespace {
const int maxTracePoints = 3000;
const int lastSlot = 19;  // setImages has slots 1 to 19 for pictures

// "screens/<name>/<name>_screenshot-<k>": the stem of a picture's files.
std::string pictureStem(const testApp& app) {
  return "screens/" + app.sessionName + "/" + app.sessionName + "_screenshot-" +
         ofToString(app.currentImage);
}

// The whole trace as one open green polyline, on screen and, while the
// picture's EPS file is open (only at the Backspace press), into it.
void drawTrace(testApp& app) {
  app.vectorDrawing.beginShape();
  ofNoFill();
  for (int i = 0; i < app.tracePointCount; i++) {
    app.vectorDrawing.polyVertex(app.tracePoints[i].x, app.tracePoints[i].y);
    ofSetColor(0, 255, 0, 255);
  }
  app.vectorDrawing.endShape(false);
}

// The window as the last frame left it, with the trace on top while it is
// shown: drawn here too, as frames since the last pointer event have
// cleared what that event drew.
void saveWindow(testApp& app, const std::string& fileName) {
  if (app.traceShown) drawTrace(app);
  ofImage& shot = app.setImages[0];
  shot.grabScreen(0, 0, ofGetWidth(), ofGetHeight());
  shot.saveImage(fileName, OF_IMAGE_QUALITY_BEST);
}

void startPicture(testApp& app) {
  app.tracingOn = true;
  app.startMillis = static_cast<float>(ofGetElapsedTimeMillis());
  app.markerShown = false;
}
}  // namespace

void testApp::setup() {
  ofSetVerticalSync(true);
  ofBackgroundHex(0x000000, 255);
  ofSetFrameRate(120);
  ofEnableAlphaBlending();
  ofHideCursor();

  imageShown = false;
  markerShown = true;
  currentImage = 1;
  tracePointCount = 0;

  // The data folder's screens/ as the program runs: the session folder is
  // where the notes, screenshots and EPS files below are written, wherever
  // the program and its data folder have been copied or moved.
  const std::string outputRoot = ofToDataPath("screens/", true);
  ofAskSessionQuestions(std::cin, std::cout, "\nNumero de set: ", 4, participantNotes,
                        sessionName, setNumber,
                        {outputRoot, {"notes_*.txt", "*_screenshot-19_trace.jpg"}});

  std::string setFolder = "images/set" + ofToString(setNumber) + "/";
  setDirectory.listDir(setFolder);
  imageCount = static_cast<int>(setDirectory.size());
  if (imageCount > lastSlot) {
    // Slots for 19 pictures only: the session runs over the first 19, and
    // the closing message comes after the 19th.
    std::cout << "\n" << setFolder << " compte " << imageCount
              << " entrees: seules les images 1 a " << lastSlot << " sont montrees."
              << std::flush;
    imageCount = lastSlot;
  }
  for (int k = 1; k <= imageCount; k++)
    setImages[k].loadImage(setFolder + "image" + ofToString(k) + ".jpg");

  ofCreateSessionFolder(outputRoot, sessionName);
  ofWriteSessionNotes("screens", sessionName, participantNotes);

  startMillis = static_cast<float>(ofGetElapsedTimeMillis());
}

void testApp::update() { ofGrabStep(recording, screenGrab, movieSaver); }

void testApp::draw() {
  elapsedMillis = static_cast<float>(ofGetElapsedTimeMillis()) - startMillis;
  ofSetHexColor(0xFFFFFF);

  if (imageShown) {
    // Full height, centred across; W / 2 is an integer halving.
    ofImage& picture = setImages[currentImage];
    int W = ofGetWidth(), H = ofGetHeight();
    float r = picture.getWidth() / picture.getHeight();
    picture.draw(static_cast<float>(W / 2 - 0.5 * r * H), 0.f, static_cast<float>(r * H),
                 static_cast<float>(H));
  }

  if (markerShown) {
    ofFill();
    ofSetColor(255, 0, 0);
    ofCircle(15, 15, 15);
    ofTriangle(0, 0, 15, 0, 0, 15);
  }

  if (traceShown) {
    ofDrawTimeOverlay(elapsedMillis / 1000.0f);
  }

  ofNoFill();
}

void testApp::windowResized(int, int) {}

void testApp::keyPressed(int key) {
  switch (key) {
    case 13:
      imageShown = true;
      startPicture(*this);
      break;
    case ')':
      if (currentImage >= lastSlot) {
        // No slot after the last one: the picture in play stays.
        std::cout << "\nImage " << currentImage << ": pas d'image apres la derniere place."
                  << std::flush;
        break;
      }
      currentImage += 1;
      tracePointCount = 0;
      startPicture(*this);
      break;
    case 8:
      // The picture's EPS drawing is written whole here, with the trace as
      // it stands when collection stops: it holds the trace once and is
      // complete on disk at once. The pointer moves that follow draw the
      // trace on screen only; a later Backspace writes the file anew.
      vectorDrawing.beginEPS(pictureStem(*this) + ".eps", 0, 0, ofGetWidth(), ofGetHeight());
      drawTrace(*this);
      vectorDrawing.endEPS();
      traceShown = true;
      tracingOn = false;
      break;
    case '=':
      setImages[currentImage].clear();
      break;
    case ' ':
      ofToggleFullscreen();
      ofHideCursor();
      break;
    default:
      break;
  }
}

void testApp::keyReleased(int key) {
  switch (key) {
    case 8:
      saveWindow(*this, pictureStem(*this) + "_full.jpg");
      break;
    case '=':
      saveWindow(*this, pictureStem(*this) + "_trace.jpg");
      traceShown = false;
      markerShown = true;
      if (currentImage == imageCount) ofThankParticipant();
      break;
    case 'x':
    case 'c':
      ofRecordingKey(key, recording, movieSaver, 768);
      break;
    default:
      break;
  }
}

void testApp::mouseMoved(int x, int y) {
  if (tracePointCount < maxTracePoints && tracingOn && x != 0 && y != 0) {
    tracePoints[tracePointCount] = ofPoint(static_cast<float>(x), static_cast<float>(y));
    tracePointCount++;
  }
  // mouseX and mouseY still hold the previous pointer event's position.
  if (recording) ofDrawPointerMarker(mouseX, mouseY);
  if (traceShown) drawTrace(*this);
}

void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
