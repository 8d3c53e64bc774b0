// For tests only: the curve sampling that shapes and polylines draw with,
// as a reference for curves drawn elsewhere.
#pragma once
#ifndef OF_TESTING_types
#error "ofTypesTestSupport.h is for tests only: a test links oftypes_testing to use it"
#endif
#include "../internal/ofCurveSampling.h"
