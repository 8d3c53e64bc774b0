// For tests only: the window and frame state and the frame timing below the
// public API, so that a test can run the main loop's pacing on simulated time.
#pragma once
#ifndef OF_TESTING_app
#error "ofAppTestSupport.h is for tests only: a test links ofapp_testing to use it"
#endif
#include "../internal/ofAppInternal.h"
