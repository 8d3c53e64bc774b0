// Whether a GL context is current on this thread: GL objects that outlive
// their window must not call into GL when they are destroyed.
#pragma once

namespace ofInternal {
bool glContextCurrent();
}
