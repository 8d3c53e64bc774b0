// Synthetic frames for the recorder's tests.
#pragma once
#include <cstddef>
#include <vector>

// A smooth picture with a bright square whose place depends on `index`, so
// that frames differ and a swapped or sheared frame shows.
inline std::vector<unsigned char> makeFrame(int width, int height, int index) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  int squareX = (index * 13) % (width - 16), squareY = (index * 7) % (height - 16);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      bool inSquare = x >= squareX && x < squareX + 16 && y >= squareY && y < squareY + 16;
      p[0] = inSquare ? 250 : static_cast<unsigned char>(x * 255 / width);
      p[1] = inSquare ? 240 : static_cast<unsigned char>(y * 255 / height);
      p[2] = inSquare ? 30 : 128;
    }
  return rgb;
}

const float kThirtieth = 1.0f / 30.0f;
