// Image compression: JPEG, the compressor list, and the worst-case sizes the
// callers allocate for.
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>

#include "QtInternal.h"
#include "QuickTimeCompat.h"

namespace {
// Turns a rectangle of a live 24-bit world into a JPEG and fills in the image description that
// goes with it. A caller asks GetMaxCompressionSize for the worst case, allocates a handle of that
// size, and passes its data to CompressImage, which looks the capacity up again rather than taking
// it from the caller. Raw is known only to the size query; CompressImage and the compressor list
// deal in JPEG alone.
constexpr CodecType kJpeg = FOUR_CHAR_CODE("jpeg");
constexpr CodecType kRaw = FOUR_CHAR_CODE("raw ");
// 4:2:0 is what every player decodes; the movie is for watching, not for
// pixel-exact analysis.
constexpr int kSubsampling = TJSAMP_420;

// Right and bottom are exclusive, so a rectangle equal to the bounds passes. Empty and inverted
// ones fail, which keeps width and height positive for the callers.
bool rectInside(const Rect& r, const Rect& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
         r.bottom <= bounds.bottom && r.left < r.right && r.top < r.bottom;
}

// The capacity includes the length byte, so at most capacity - 1 characters are kept, and no
// terminating zero is written.
void setPascal(unsigned char* dst, size_t capacity, const char* text) {
  size_t length = std::strlen(text);
  if (length > capacity - 1) length = capacity - 1;
  dst[0] = static_cast<unsigned char>(length);
  std::memcpy(dst + 1, text, length);
}

const char* kJpegName = "Photo - JPEG";
}  // namespace

// Maps 0..1024 to 1..100, rounded to nearest: 512 gives 51712 / 1024 = 50, 1024 gives 100, and 0
// is raised to 1, the lowest quality compressJpeg takes.
int jpegQualityOf(CodecQ quality) {
  long q = (static_cast<long>(quality) * 100 + 512) / 1024;
  return q < 1 ? 1 : q > 100 ? 100 : static_cast<int>(q);
}

OSErr GetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, short colorDepth, CodecQ,
                            CodecType cType, CompressorComponent, long* size) {
  PixMap* pm = qt::livePixMap(src);
  if (!pm || !srcRect || !size || !rectInside(*srcRect, pm->bounds)) return paramErr;
  long width = srcRect->right - srcRect->left;
  long height = srcRect->bottom - srcRect->top;
  // A depth of zero or less means the picture's own depth. It affects only the raw size.
  int depth = colorDepth > 0 ? colorDepth : pm->pixelSize;
  if (cType == kRaw) {
    *size = (width * depth + 7) / 8 * height;
  } else if (cType == kJpeg) {
    *size = static_cast<long>(tjBufSize(static_cast<int>(width), static_cast<int>(height),
                                        kSubsampling));
  } else {
    return noCodecErr;
  }
  return noErr;
}

OSErr CompressImage(PixMapHandle src, const Rect* srcRect, CodecQ quality, CodecType cType,
                    ImageDescriptionHandle desc, Ptr data) {
  if (cType != kJpeg) return noCodecErr;
  PixMap* pm = qt::livePixMap(src);
  if (!pm || !srcRect || !rectInside(*srcRect, pm->bounds)) return paramErr;
  if (!qt::isLiveHandle(reinterpret_cast<Handle>(desc))) return nilHandleErr;
  // The data must be the start of a live handle's block; any other pointer yields -1 and is
  // refused.
  long capacity = qt::capacityOfData(data);
  if (capacity < 0) return paramErr;
  if (pm->pixelSize != 24) return cDepthErr;

  int width = srcRect->right - srcRect->left;
  int height = srcRect->bottom - srcRect->top;
  // Drops the flag bit NewGWorld sets in rowBytes: 0x8C00 becomes 0x0C00, 3072 bytes for a row
  // 1024 pixels wide.
  int pitch = pm->rowBytes & 0x3FFF;
  // The rectangle is in the coordinates of the bounds, whose corner need not be 0,0, so the offset
  // is taken from that corner.
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(pm->baseAddr) +
                                static_cast<long>(srcRect->top - pm->bounds.top) * pitch +
                                (srcRect->left - pm->bounds.left) * 3;
  size_t outSize = 0;
  if (!qt::compressJpeg(pixels, width, height, pitch, jpegQualityOf(quality),
                        reinterpret_cast<unsigned char*>(data), static_cast<size_t>(capacity),
                        &outSize))
    return codecErr;

  // The description is touched only once the JPEG exists, so a failed compression leaves it as it
  // was.
  Handle descHandle = reinterpret_cast<Handle>(desc);
  OSErr err = SetHandleSize(descHandle, sizeof(ImageDescription));
  if (err != noErr) return err;
  ImageDescription d = {};
  d.idSize = sizeof(ImageDescription);
  d.cType = cType;
  d.spatialQuality = quality;
  d.width = static_cast<int16_t>(width);
  d.height = static_cast<int16_t>(height);
  d.hRes = 72 << 16;
  d.vRes = 72 << 16;
  d.dataSize = static_cast<int32_t>(outSize);
  d.frameCount = 1;
  setPascal(d.name, sizeof d.name, kJpegName);
  d.depth = 24;
  d.clutID = -1;
  // The handle is dereferenced after the resize, since resizing may move its block.
  std::memcpy(*descHandle, &d, sizeof d);
  return noErr;
}

OSErr GetCodecNameList(CodecNameSpecListPtr* list, short) {
  if (!list) return paramErr;
  // The list belongs to the caller until DisposeCodecNameList frees it.
  auto* names = static_cast<CodecNameSpecList*>(std::calloc(1, sizeof(CodecNameSpecList)));
  if (!names) return memFullErr;
  // The component is only an identity here; nothing calls through it.
  static int jpegComponent;
  names->count = 1;
  names->list[0].codec = reinterpret_cast<CodecComponent>(&jpegComponent);
  names->list[0].cType = kJpeg;
  setPascal(names->list[0].typeName, sizeof names->list[0].typeName, kJpegName);
  names->list[0].name = nullptr;
  *list = names;
  return noErr;
}

OSErr DisposeCodecNameList(CodecNameSpecListPtr list) {
  std::free(list);
  return noErr;
}
