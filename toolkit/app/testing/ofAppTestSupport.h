// For tests only: the window and frame state and the frame timing below the
// public API, so that a test can run the main loop's pacing on simulated time.
#pragma once
#include "../internal/ofAppInternal.h"
