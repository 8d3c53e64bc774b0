// GL context test shared by the self-releasing GL objects.
#include "ofGLContext.h"

#include <GL/glx.h>

namespace ofInternal {
namespace {
bool contextLost = false;
}

bool glContextCurrent() { return !contextLost && glXGetCurrentContext() != nullptr; }
void noteGLContextLost() { contextLost = true; }
}  // namespace ofInternal
