// GL context test shared by the self-releasing GL objects.
#include "ofGLContext.h"

#include <GL/glx.h>

namespace ofInternal {
bool glContextCurrent() { return glXGetCurrentContext() != nullptr; }
}  // namespace ofInternal
