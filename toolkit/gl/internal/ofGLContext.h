// Whether a GL context is current on this thread: GL objects that outlive
// their window must not call into GL when they are destroyed.
#pragma once
#ifndef OF_INTERNAL_gl
#error "ofGLContext.h is internal to the toolkit: a program uses the public headers (ofMain.h)"
#endif

namespace ofInternal {
bool glContextCurrent();
// After the window system is lost the context is unusable: from then on no
// GL object calls into GL, whatever GLX still reports as current.
void noteGLContextLost();
// The largest texture side the card takes for the textures made now
// (rectangle or 2D target); 0 without a context.
int textureSizeLimit();
}
