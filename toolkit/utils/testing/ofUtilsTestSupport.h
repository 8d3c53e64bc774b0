// For tests only: ofRandom's scaling of one generator draw, to test its
// range at the generator's extremes.
#pragma once
#include "../internal/ofUtilsInternal.h"
