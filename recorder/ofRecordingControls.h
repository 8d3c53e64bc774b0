// The operator's recording controls shared by every program: the 'x' and
// 'c' keys, the per-frame grab step and the pointer marker.
#pragma once
#include "ofImage.h"
#include "ofQtSaver.h"

enum class ofMarkerStyle {
  Standard,    // white disc (alpha 100), cyan cross-hair 2 px wide
  ThinLines,   // as Standard with 1 px lines
  OpaqueDisc,  // opaque (175, 200, 200) disc, 2 px lines
};

// 'x' sets recording, sets the quality and opens "test.mov" at the window's
// size; 'c' closes the movie while recording. Other keys are ignored.
void ofRecordingKey(int key, bool& recording, ofQtSaver& movieSaver, int quality);

// While recording: copies the whole window into screenGrab and appends it
// to the movie as one frame of 1/30 s.
void ofGrabStep(bool recording, ofImage& screenGrab, ofQtSaver& movieSaver);

// Appends the picture of `grab` to the movie as one frame. A grab of
// another size than the movie's frames (the window switched to or from full
// screen after 'x') is scaled to the movie's frame size, so the whole view
// is kept and nothing is read past the grab's end. A grab in the window's
// order of the frame's size is read by the recorder where it lies: call
// movieSaver.waitForGrab() before the grab changes (the grab step does).
void ofAppendGrab(ofQtSaver& movieSaver, ofImage& grab, float frameDuration);

// The pointer marker at (x, y); leaves fill on, colour (0, 255, 255, 255) and
// the marker's line width as the drawing state.
void ofDrawPointerMarker(int x, int y, ofMarkerStyle style = ofMarkerStyle::Standard);
