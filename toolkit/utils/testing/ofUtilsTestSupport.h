// For tests only: ofRandom's scaling of one generator draw, to test its
// range at the generator's extremes.
#pragma once
#ifndef OF_TESTING_utils
#error "ofUtilsTestSupport.h is for tests only: a test links ofutils_testing to use it"
#endif
#include "../internal/ofUtilsInternal.h"
