// Toolkit-internal: picture files through FreeImage.
#pragma once
#include <string>

#include "ofPixels.h"
#include "ofUtils.h"

namespace ofInternal {
// Reads any picture FreeImage knows into 8-bit grey, RGB or RGBA pixels,
// top row first. False (and empty pixels) when it cannot.
bool readImageFile(const std::string& path, ofPixels& pixels);
// Writes by extension; jpegQuality 1..100 for JPEG files.
bool writeImageFile(const std::string& path, const ofPixels& pixels, int jpegQuality);
}  // namespace ofInternal
