// Picture files through FreeImage, which keeps rows bottom-up and colours
// in BGR order on this platform; pixels here are top-down RGB.
#include "ofImageIO.h"

#include <FreeImage.h>

#include <algorithm>


namespace {

void startFreeImage() {
  static bool started = false;
  if (!started) {
    FreeImage_Initialise(FALSE);
    started = true;
  }
}

}  // namespace

namespace ofInternal {

bool readImageFile(const std::string& path, ofPixels& pixels) {
  startFreeImage();
  pixels.clear();
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return false;
  FIBITMAP* loaded = FreeImage_Load(format, path.c_str(), 0);
  if (!loaded) return false;

  FIBITMAP* standard = loaded;
  if (FreeImage_GetImageType(loaded) != FIT_BITMAP)
    standard = FreeImage_ConvertToStandardType(loaded, TRUE);
  int channels;
  FIBITMAP* converted = nullptr;
  if (standard && FreeImage_GetBPP(standard) == 8 &&
      FreeImage_GetColorType(standard) == FIC_MINISBLACK) {
    channels = 1;
    converted = FreeImage_Clone(standard);
  } else if (standard && FreeImage_IsTransparent(standard)) {
    channels = 4;
    converted = FreeImage_ConvertTo32Bits(standard);
  } else {
    channels = 3;
    converted = standard ? FreeImage_ConvertTo24Bits(standard) : nullptr;
  }
  if (standard && standard != loaded) FreeImage_Unload(standard);
  FreeImage_Unload(loaded);
  if (!converted) return false;

  int width = static_cast<int>(FreeImage_GetWidth(converted));
  int height = static_cast<int>(FreeImage_GetHeight(converted));
  pixels.allocate(width, height, channels);
  unsigned char* out = pixels.getPixels();
  for (int y = 0; y < height; y++) {
    const BYTE* src = FreeImage_GetScanLine(converted, height - 1 - y);
    unsigned char* dst = out + static_cast<size_t>(y) * width * channels;
    for (int x = 0; x < width; x++) {
      const BYTE* s = src + x * channels;
      unsigned char* d = dst + x * channels;
      if (channels == 1) {
        d[0] = s[0];
      } else {
        d[0] = s[FI_RGBA_RED];
        d[1] = s[FI_RGBA_GREEN];
        d[2] = s[FI_RGBA_BLUE];
        if (channels == 4) d[3] = s[FI_RGBA_ALPHA];
      }
    }
  }
  FreeImage_Unload(converted);
  return true;
}

bool writeImageFile(const std::string& path, const ofPixels& pixels, int jpegQuality) {
  startFreeImage();
  if (!pixels.isAllocated()) return false;
  FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN) format = FIF_JPEG;
  int width = pixels.getWidth(), height = pixels.getHeight();
  int channels = pixels.getNumChannels();
  // JPEG holds no alpha: write RGB then.
  int outChannels = (format == FIF_JPEG && channels == 4) ? 3 : channels;
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, outChannels * 8);
  if (!bitmap) return false;
  const unsigned char* in = pixels.getPixels();
  for (int y = 0; y < height; y++) {
    BYTE* dst = FreeImage_GetScanLine(bitmap, height - 1 - y);
    const unsigned char* src = in + static_cast<size_t>(y) * width * channels;
    for (int x = 0; x < width; x++) {
      const unsigned char* s = src + x * channels;
      BYTE* d = dst + x * outChannels;
      if (outChannels == 1) {
        d[0] = s[0];
      } else {
        d[FI_RGBA_RED] = s[0];
        d[FI_RGBA_GREEN] = s[1];
        d[FI_RGBA_BLUE] = s[2];
        if (outChannels == 4) d[FI_RGBA_ALPHA] = s[3];
      }
    }
  }
  if (outChannels == 1) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; palette && i < 256; i++)
      palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
  }
  int flags = 0;
  if (format == FIF_JPEG) {
    flags = std::clamp(jpegQuality, 1, 100);
    // The best level keeps colour at full resolution: a one-pixel trace on a
    // screenshot keeps its own colour instead of a blend with its neighbours.
    if (flags == 100) flags |= JPEG_SUBSAMPLING_444;
  }
  bool ok = FreeImage_Save(format, bitmap, path.c_str(), flags) != FALSE;
  FreeImage_Unload(bitmap);
  return ok;
}

}  // namespace ofInternal
