// Offscreen pictures (24-bit RGB) and the current graphics world.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "QtInternal.h"
#include "QuickTimeCompat.h"

// Keeps the offscreen worlds and hands out handles to their pixel maps. NewGWorld enters each
// world in a set of live ones, and the other calls look a port or handle up there before using it,
// so a disposed one is answered with null, false or no action. A PixMapHandle is the address of
// pixMapPtr inside the world, so a world must stay at one address for life. One mutex guards the
// set and the current port and device.
struct CGrafPort {
  PixMap pixMap;
  PixMap* pixMapPtr;  // what a PixMapHandle points at
  bool locked;
};

namespace {
std::unordered_set<CGrafPtr>& liveWorlds() {
  static std::unordered_set<CGrafPtr> worlds;
  return worlds;
}

// The worlds are shared by every thread (a recorder's worker compresses
// from them); each world is used by one thread at a time.
std::mutex worldsLock;

// One pair for the whole process, not one per thread; read and written under worldsLock.
CGrafPtr currentPort = nullptr;
GDHandle currentDevice = nullptr;

// The caller must hold worldsLock. Only addresses are compared and the handle itself is never
// dereferenced, so a stale one can be passed in.
CGrafPtr worldOf(PixMapHandle pm) {
  if (!pm) return nullptr;
  // The handle is the address of the world's pixMapPtr member.
  for (CGrafPtr world : liveWorlds())
    if (&world->pixMapPtr == pm) return world;
  return nullptr;
}
}  // namespace

namespace qt {
// The lock covers the lookup only. The pointer returned is good until DisposeGWorld, so the world
// must not be disposed while a caller such as CompressImage still reads from it.
PixMap* livePixMap(PixMapHandle pm) {
  std::lock_guard<std::mutex> lock(worldsLock);
  CGrafPtr world = worldOf(pm);
  return world ? &world->pixMap : nullptr;
}
}  // namespace qt

OSErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
                CTabHandle, GDHandle, GWorldFlags) {
  if (!offscreenGWorld || !boundsRect) return paramErr;
  if (pixelDepth != 24) return cDepthErr;
  int width = boundsRect->right - boundsRect->left;
  int height = boundsRect->bottom - boundsRect->top;
  if (width <= 0 || height <= 0) return paramErr;
  // Rows padded to 16 bytes; the row length must fit the 14 bits of rowBytes.
  long rowBytes = (static_cast<long>(width) * 3 + 15) & ~15L;
  // The widest picture is 5456 pixels, 16368 bytes a row; one more pixel pads to 16384 and is
  // refused.
  if (rowBytes > 0x3FFF) return paramErr;
  // aligned_alloc wants a size that is a multiple of the alignment, which the padded row length
  // ensures.
  char* pixels = static_cast<char*>(std::aligned_alloc(16, rowBytes * height));
  if (!pixels) return memFullErr;
  std::memset(pixels, 0, rowBytes * height);

  auto* world = new CGrafPort{};
  world->pixMap.baseAddr = pixels;
  // The top bit marks a PixMap and makes the short negative, so readers must mask with 0x3FFF to
  // get the row length.
  world->pixMap.rowBytes = static_cast<short>(0x8000 | rowBytes);
  world->pixMap.bounds = *boundsRect;
  world->pixMap.pixelType = 16;  // direct RGB
  world->pixMap.pixelSize = 24;
  world->pixMap.cmpCount = 3;
  world->pixMap.cmpSize = 8;
  world->pixMap.pixelFormat = k24RGBPixelFormat;
  world->pixMapPtr = &world->pixMap;
  std::lock_guard<std::mutex> lock(worldsLock);
  liveWorlds().insert(world);
  *offscreenGWorld = world;
  return noErr;
}

void DisposeGWorld(GWorldPtr offscreenGWorld) {
  {
    std::lock_guard<std::mutex> lock(worldsLock);
    // Erasing decides who frees: a second call for the same world finds nothing and returns.
    if (!offscreenGWorld || !liveWorlds().erase(offscreenGWorld)) return;
    // Keeps GetGWorld from handing out a port that is about to be freed.
    if (currentPort == offscreenGWorld) {
      currentPort = nullptr;
      currentDevice = nullptr;
    }
  }
  // No lookup can find the world any more, so freeing needs no lock.
  std::free(offscreenGWorld->pixMap.baseAddr);
  delete offscreenGWorld;
}

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) {
  std::lock_guard<std::mutex> lock(worldsLock);
  if (!offscreenGWorld || !liveWorlds().count(offscreenGWorld)) return nullptr;
  return &offscreenGWorld->pixMapPtr;
}

// False means the handle belongs to no live world. Locking moves nothing: baseAddr stays as
// NewGWorld set it.
Boolean LockPixels(PixMapHandle pm) {
  std::lock_guard<std::mutex> lock(worldsLock);
  CGrafPtr world = worldOf(pm);
  if (!world) return false;
  world->locked = true;
  return true;
}

void UnlockPixels(PixMapHandle pm) {
  std::lock_guard<std::mutex> lock(worldsLock);
  if (CGrafPtr world = worldOf(pm)) world->locked = false;
}

Ptr GetPixBaseAddr(PixMapHandle pm) {
  std::lock_guard<std::mutex> lock(worldsLock);
  CGrafPtr world = worldOf(pm);
  return world ? world->pixMap.baseAddr : nullptr;
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  std::lock_guard<std::mutex> lock(worldsLock);
  if (port) *port = currentPort;
  if (gdh) *gdh = currentDevice;
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
  std::lock_guard<std::mutex> lock(worldsLock);
  // A port that is not live clears both port and device, while a null port is accepted and the
  // device given with it is kept.
  if (port && !liveWorlds().count(port)) {
    currentPort = nullptr;
    currentDevice = nullptr;
    return;
  }
  currentPort = port;
  currentDevice = gdh;
}
