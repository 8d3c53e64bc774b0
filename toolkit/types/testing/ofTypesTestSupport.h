// For tests only: the curve sampling that shapes and polylines draw with,
// as a reference for curves drawn elsewhere.
#pragma once
#include "../internal/ofCurveSampling.h"
