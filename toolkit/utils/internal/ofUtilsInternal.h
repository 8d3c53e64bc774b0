// Toolkit-internal: where the program runs from, and the scaling of a
// generator draw behind ofRandom.
#pragma once
#ifndef OF_INTERNAL_utils
#error "ofUtilsInternal.h is internal to the toolkit: a program uses the public headers (ofMain.h)"
#endif
#include <string>

namespace ofInternal {
// Absolute path of the running executable ("" when it cannot be told).
std::string executablePath();
// One generator draw (0..RAND_MAX) scaled into [0, max).
float scaleRandom(int draw, float max);
}  // namespace ofInternal
