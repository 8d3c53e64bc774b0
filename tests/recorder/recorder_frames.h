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

// A frame that carries its number: 16 bits as black or white 16-pixel
// blocks (two rows of eight, at least 128 x 32 pixels) on grey, which any
// JPEG quality keeps readable.
inline std::vector<unsigned char> makeNumberedFrame(int width, int height, int number) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3, 128);
  for (int bit = 0; bit < 16; bit++) {
    unsigned char level = (number >> bit) & 1 ? 255 : 0;
    int left = (bit % 8) * 16, top = (bit / 8) * 16;
    for (int y = top; y < top + 16; y++)
      for (int x = left; x < left + 16; x++)
        for (int c = 0; c < 3; c++) rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = level;
  }
  return rgb;
}

// The number makeNumberedFrame drew, read from each block's centre.
inline int frameNumberOf(const std::vector<unsigned char>& rgb, int width) {
  int number = 0;
  for (int bit = 0; bit < 16; bit++) {
    int x = (bit % 8) * 16 + 8, y = (bit / 8) * 16 + 8;
    if (rgb[(static_cast<size_t>(y) * width + x) * 3 + 1] > 128) number |= 1 << bit;
  }
  return number;
}
