// Small helpers over the test runner's read-back pixels.
#pragma once
#include <cstdlib>
#include <vector>

#include "ofColor.h"

struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> data;  // RGB, top row first

  ofColor at(int x, int y) const {
    const unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * 3];
    return ofColor(p[0], p[1], p[2]);
  }
  int brightness(int x, int y) const {
    ofColor c = at(x, y);
    return (c.r + c.g + c.b) / 3;
  }
  // Mean brightness over a square of half-size r around (cx, cy), clipped.
  double meanBrightness(int cx, int cy, int r) const {
    double sum = 0;
    int n = 0;
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++)
        if (x >= 0 && y >= 0 && x < width && y < height) {
          sum += brightness(x, y);
          n++;
        }
    return n ? sum / n : 0;
  }
};

inline bool near(const ofColor& a, const ofColor& b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}
