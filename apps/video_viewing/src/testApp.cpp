#include "testApp.h"

#include <iostream>

#include "ofSessionIntake.h"
#include "ofSessionScreens.h"

namespace {
const int lastVideo = 3;
// The movie recorder takes file paths of at most this many bytes.
const size_t recorderPathLimit = 254;

// Left edge and top of the video area: centred by halving the window and
// the area separately, each halving truncated.
int areaX(const testApp& app) { return ofGetWidth() / 2 - app.movieWidth / 2; }
int areaY(const testApp& app) { return ofGetHeight() / 2 - app.movieHeight / 2; }
}  // namespace

void testApp::setup() {
  ofSetVerticalSync(true);
  ofBackgroundHex(0x000000, 255);
  ofSetFrameRate(120);

  for (int k = 1; k <= lastVideo; k++) videos[k].loadMovie("mov/movie" + ofToString(k) + ".mp4");

  ofEnableAlphaBlending();

  movieWidth = 1024;
  movieHeight = 607;
  currentVideo = 1;

  // Only videos 1 to 3 exist: another number is refused and asked again,
  // so no slot without a video is ever played or drawn.
  // The data folder's records/ as the program runs, so that the session
  // folder is where the notes and movies are written, wherever the program
  // and its data folder have been copied or moved.
  const std::string outputRoot = ofToDataPath("records/", true);
  ofAskSessionQuestions(std::cin, std::cout, "\nNumero de video: ", 1, 1, lastVideo,
                        participantNotes, sessionName, videoNumber,
                        {outputRoot, {"notes_*.txt", "*_savedmovie-3.mov"}, recorderPathLimit});
  currentVideo = videoNumber;
  ofCreateSessionFolder(outputRoot, sessionName);
  ofWriteSessionNotes("records", sessionName, participantNotes);

  startMillis = static_cast<float>(ofGetElapsedTimeMillis());
}

void testApp::update() {
  videos[currentVideo].idleMovie();
  if (videoRecording) {
    // In the order the window reads back fastest, turned and converted by
    // the recorder beside the frame loop, when the movie takes the area as
    // it is (and when no movie is open, so that nothing is converted for
    // none); a movie of another size gets the area in RGB, scaled from that.
    bool asRead = !movieSaver.isOpen ||
                  (movieSaver.frameWidth == movieWidth && movieSaver.frameHeight == movieHeight);
    movieSaver.waitForGrab();  // the recorder has read the last one
    screenGrab.grabScreen(areaX(*this), areaY(*this), movieWidth, movieHeight,
                          asRead ? ofPixelOrder::WindowOrder : ofPixelOrder::Packed);
    // Into the movie of the current video; a movie opened with 'x' at the
    // window's size gets the same area, scaled to its frames.
    ofAppendGrab(movieSaver, screenGrab, 1.0f / 30.0f);
  }
}

void testApp::draw() {
  elapsedMillis = static_cast<float>(ofGetElapsedTimeMillis()) - startMillis;
  ofSetHexColor(0xFFFFFF);
  if (videoRecording) {
    videos[currentVideo].draw(static_cast<float>(areaX(*this)), static_cast<float>(areaY(*this)),
                              static_cast<float>(movieWidth), static_cast<float>(movieHeight));
  }
  ofNoFill();
  ofSetColor(100, 100, 100);
  ofDrawTimeOverlay(elapsedMillis / 1000.0f);
}

void testApp::keyPressed(int key) {
  switch (key) {
    case 13:
      videos[currentVideo].play();
      movieSaver.setQuality(512);
      // The recorder finishes a movie still open before it opens this one.
      movieSaver.openMovie(movieWidth, movieHeight,
                           "records/" + sessionName + "/" + sessionName + "_savedmovie-" +
                               ofToString(currentVideo) + ".mov");
      videoRecording = true;
      startMillis = static_cast<float>(ofGetElapsedTimeMillis());
      break;
    case ')':
      if (currentVideo >= lastVideo) {
        ofLog(OF_LOG_WARNING, "video %d is the last one: ')' does nothing", currentVideo);
        break;
      }
      currentVideo += 1;
      startMillis = static_cast<float>(ofGetElapsedTimeMillis());
      videos[currentVideo].play();
      break;
    case 8:
      movieSaver.closeMovie();
      break;
    case 'x':
    case 'c':
      ofRecordingKey(key, recording, movieSaver, 256);
      break;
    case ' ':
      ofToggleFullscreen();
      ofHideCursor();
      break;
  }
}

void testApp::keyReleased(int key) {
  if (key == '=' && currentVideo == lastVideo) ofThankParticipant();
}

void testApp::mouseMoved(int x, int y) {
  // mouseX and mouseY still hold the previous pointer event's position.
  ofDrawPointerMarker(mouseX, mouseY);
  ofLine(previousMouseX, previousMouseY, mouseX, mouseY);
  previousMouseX = x;
  previousMouseY = y;
}

void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
