// Picture files through FreeImage, which keeps rows bottom-up and colours
// in BGR order on this platform; pixels here are top-down RGB.
#include "ofImageIO.h"

#include <FreeImage.h>

#include <algorithm>
#include <filesystem>

#include "ofFileUtils.h"
#include "ofLog.h"

namespace {

// What the decoders said while the current file was read: libjpeg and
// libpng report a damaged file they could still decode (a truncated JPEG
// comes out grey past the cut) only through these messages.
thread_local std::string* decoderMessages = nullptr;

void onDecoderMessage(FREE_IMAGE_FORMAT, const char* message) {
  if (!decoderMessages || !message) return;
  if (!decoderMessages->empty()) *decoderMessages += "; ";
  *decoderMessages += message;
}

void startFreeImage() {
  static bool started = false;
  if (!started) {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(onDecoderMessage);
    started = true;
  }
}

// 16 bits to 8, rounded: 257 k gives k, so values written at 8-bit
// precision come back unchanged.
inline unsigned char to8(WORD v) { return static_cast<unsigned char>((v * 255u + 32767u) / 65535u); }

// 16-bit grey, RGB and RGBA pictures (PNG), kept at their values: FreeImage's
// own conversion refuses RGB ones and stretches grey ones to their range.
bool read16(FIBITMAP* bitmap, ofPixels& pixels) {
  FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
  int channels = type == FIT_UINT16 ? 1 : type == FIT_RGB16 ? 3 : 4;
  int width = static_cast<int>(FreeImage_GetWidth(bitmap));
  int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  pixels.allocate(width, height, channels);
  unsigned char* out = pixels.getPixels();
  if (!out) return false;
  for (int y = 0; y < height; y++) {
    const BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
    unsigned char* d = out + static_cast<size_t>(y) * width * channels;
    for (int x = 0; x < width; x++, d += channels) {
      if (type == FIT_UINT16) {
        d[0] = to8(reinterpret_cast<const WORD*>(line)[x]);
      } else if (type == FIT_RGB16) {
        const FIRGB16& p = reinterpret_cast<const FIRGB16*>(line)[x];
        d[0] = to8(p.red), d[1] = to8(p.green), d[2] = to8(p.blue);
      } else {
        const FIRGBA16& p = reinterpret_cast<const FIRGBA16*>(line)[x];
        d[0] = to8(p.red), d[1] = to8(p.green), d[2] = to8(p.blue), d[3] = to8(p.alpha);
      }
    }
  }
  return true;
}

FIBITMAP* loadFile(const std::string& path, const std::string& name, std::string& reason) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    reason = std::filesystem::exists(path, error) ? "not a file" : "no such file";
    return nullptr;
  }
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) {
    reason = "not a picture format that can be read";
    return nullptr;
  }
  std::string messages;
  decoderMessages = &messages;
  FIBITMAP* loaded = FreeImage_Load(format, path.c_str(), 0);
  decoderMessages = nullptr;
  if (loaded && !messages.empty())
    ofLog(OF_LOG_WARNING, "ofImage: \"%s\" is damaged (%s); loaded as far as it could be read",
          name.c_str(), messages.c_str());
  if (!loaded)
    reason = !messages.empty() ? messages
                               : std::string("its ") + FreeImage_GetFormatFromFIF(format) + " data cannot be decoded";
  return loaded;
}

}  // namespace

namespace ofInternal {

bool readImageFile(const std::string& path, ofPixels& pixels, const std::string& name,
                   std::string* reason) {
  startFreeImage();
  pixels.clear();
  std::string why;
  FIBITMAP* loaded = loadFile(path, name, why);
  if (!loaded) {
    if (reason) *reason = why;
    return false;
  }
  FREE_IMAGE_TYPE loadedType = FreeImage_GetImageType(loaded);
  if (loadedType == FIT_UINT16 || loadedType == FIT_RGB16 || loadedType == FIT_RGBA16) {
    bool ok = read16(loaded, pixels);
    FreeImage_Unload(loaded);
    return ok;
  }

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
  // Encoded in memory, then written whole: a full disk leaves no empty or
  // cut picture under the name.
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  bool ok = memory && FreeImage_SaveToMemory(format, bitmap, memory, flags) != FALSE;
  FreeImage_Unload(bitmap);
  BYTE* bytes = nullptr;
  DWORD size = 0;
  ok = ok && FreeImage_AcquireMemory(memory, &bytes, &size) != FALSE &&
       ofWriteWholeFile(path, bytes, size);
  if (memory) FreeImage_CloseMemory(memory);
  return ok;
}

}  // namespace ofInternal
