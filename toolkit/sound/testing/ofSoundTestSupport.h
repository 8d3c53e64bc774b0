// For tests only: the sound engine (whether it has a device) and the
// streaming queue the video player plays through.
#pragma once
#include "../internal/ofSoundEngine.h"
