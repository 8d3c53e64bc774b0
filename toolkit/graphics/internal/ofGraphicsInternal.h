// Toolkit-internal hooks of the drawing state used by the frame loop.
#pragma once
#ifndef OF_INTERNAL_graphics
#error "ofGraphicsInternal.h is internal to the toolkit: a program uses the public headers (ofMain.h)"
#endif

namespace ofInternal {
void setupScreen();              // viewport and top-left pixel projection for the current target
void setupScreenFor(int width, int height);
bool backgroundAuto();
void clearToBackground();
void resetGraphicsState();       // defaults, for a fresh window
void applyCurrentColor();        // hands the current colour to GL

// The window's drawable size, for the modules below app (which owns the
// window): app names where to read it when it opens a window; 0 x 0 before.
void readWindowSizeFrom(int (*width)(), int (*height)());
int windowWidth();
int windowHeight();
}  // namespace ofInternal
