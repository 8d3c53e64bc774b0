// Toolkit-internal: picture files through FreeImage.
#pragma once
#ifndef OF_INTERNAL_image
#error "ofImageIO.h is internal to the toolkit: a program uses the public headers (ofMain.h)"
#endif
#include <string>

#include "ofPixels.h"
#include "ofUtils.h"

namespace ofInternal {
// Reads any picture FreeImage knows into 8-bit grey, RGB or RGBA pixels,
// top row first (16-bit ones rounded to 8 bits). False (and empty pixels)
// when it cannot, with the reason in *reason when given (the decoder's own
// words where it said any). A file the decoder complained about while still
// decoding it gives a warning naming it as name.
bool readImageFile(const std::string& path, ofPixels& pixels, const std::string& name,
                   std::string* reason = nullptr);
// Writes by extension; jpegQuality 1..100 for JPEG files.
bool writeImageFile(const std::string& path, const ofPixels& pixels, int jpegQuality);
}  // namespace ofInternal
