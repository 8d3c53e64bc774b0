// Drawing state (colour, fill, line width, blending, background) and the
// immediate-mode primitives: circles, rectangles, lines, triangles, shapes
// and bitmap text. The state persists across frames and event handlers.
// Module graphics: uses types, utils; OpenGL, GLEW, GLU, freeglut (bitmap
// font). Used by gl, image, text, app.
#pragma once
#include <string>

#include "ofColor.h"
#include "ofUtils.h"
#include "ofVectors.h"

// Background.
void ofBackground(int grey);
void ofBackground(int r, int g, int b, int a = 255);
void ofBackground(const ofColor& color);
void ofBackgroundHex(int hex, int alpha = 255);
void ofSetBackgroundAuto(bool automatic);
void ofSetBackgroundColor(int r, int g, int b, int a = 255);  // without clearing
ofColor ofGetBackground();
void ofClear(float r, float g, float b, float a = 0);
void ofClear(float grey, float a = 0);

// Colour. Components outside 0..255 are shown clamped.
void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);
void ofSetColor(int grey);
void ofSetColor(const ofColor& color);
void ofSetHexColor(int hex);
ofColor ofGetCurrentColor();

// Style.
void ofFill();
void ofNoFill();
bool ofGetFill();
void ofSetLineWidth(float width);
float ofGetLineWidth();
void ofSetCircleResolution(int resolution);
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
void ofEnableSmoothing();
void ofDisableSmoothing();

// Transforms.
void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);
void ofScale(float x, float y, float z = 1);
void ofRotate(float degrees, float x = 0, float y = 0, float z = 1);
void ofSetupScreen();

// Primitives.
void ofCircle(float x, float y, float radius);
void ofCircle(const ofPoint& p, float radius);
void ofEllipse(float x, float y, float width, float height);
void ofRect(float x, float y, float w, float h);
void ofLine(float x1, float y1, float x2, float y2);
void ofLine(const ofPoint& a, const ofPoint& b);
void ofTriangle(float x1, float y1, float x2, float y2, float x3, float y3);

// Shapes: vertices between begin and end; curve vertices run Catmull-Rom
// through each four consecutive ones, bezier vertices add cubic segments.
void ofBeginShape();
void ofVertex(float x, float y);
void ofVertex(const ofPoint& p);
void ofCurveVertex(float x, float y);
void ofBezierVertex(float cx1, float cy1, float cx2, float cy2, float x, float y);
void ofEndShape(bool close = false);

// Text in the toolkit's fixed 8 x 13 bitmap font; (x, y) is the baseline
// start of the first line.
void ofDrawBitmapString(const std::string& text, float x, float y);
template <class T>
void ofDrawBitmapString(const T& value, float x, float y) {
  ofDrawBitmapString(ofToString(value), x, y);
}
