// Module app (window, frame loop, events, alert box; top of the toolkit):
// uses graphics, gl, image, types, utils; freeglut, GLEW, X11, GTK. No
// module below it uses app: they read the window size through graphics.
#pragma once
#include "ofAppGlutWindow.h"
#include "ofBaseApp.h"
#include "ofConstants.h"

void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, int mode);
// Takes ownership of the app, runs it, and destroys it when the loop ends.
void ofRunApp(ofBaseApp* app);
ofBaseApp* ofGetAppPtr();

// Ends the frame loop after the current callback; the app is then destroyed.
void ofExit(int status = 0);

int ofGetWidth();
int ofGetHeight();
// Uniform in [0, window width) and [0, window height).
float ofRandomWidth();
float ofRandomHeight();
int ofGetScreenWidth();
int ofGetScreenHeight();
int ofGetWindowMode();
void ofSetWindowShape(int width, int height);
void ofSetWindowPosition(int x, int y);
void ofSetWindowTitle(const char* title);
void ofToggleFullscreen();
void ofSetFullscreen(bool fullscreen);
void ofHideCursor();
void ofShowCursor();

// 0 (the default) runs frames as fast as the loop goes.
void ofSetFrameRate(int targetRate);
float ofGetFrameRate();   // measured, smoothed over recent frames
float ofGetTargetFrameRate();
int ofGetFrameNum();
void ofSetVerticalSync(bool sync);

int ofGetMouseX();
int ofGetMouseY();
