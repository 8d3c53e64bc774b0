// The particles' motion: one frame for the whole field, run by update.
#pragma once
#include <cstddef>

#include "ofVectors.h"

// One frame of motion for count particles: gravity, step, damping, the push
// away from the pointer within 100 pixels, and the wrap at width x height.
void stepParticles(ofVec2f* positions, ofVec2f* velocities, std::size_t count, int pointerX,
                   int pointerY, int width, int height);

// The widest vector instructions the step may use: 0 none, 1 SSE2, 2 AVX2,
// 3 AVX-512 (the default). It never uses more than the processor has. All
// widths give the same results; this lets one processor compare them.
void limitStepWidth(int widest);
