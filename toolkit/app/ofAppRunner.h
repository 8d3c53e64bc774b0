// Entry points of a program and the window/frame controls of the toolkit.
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
