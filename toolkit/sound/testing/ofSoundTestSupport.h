// For tests only: the sound engine (whether it has a device) and the
// streaming queue the video player plays through.
#pragma once
#ifndef OF_TESTING_sound
#error "ofSoundTestSupport.h is for tests only: a test links ofsound_testing to use it"
#endif
#include "../internal/ofSoundEngine.h"
