// Shared between the pieces of the QuickTime layer; not for its users.
#pragma once
#include <unordered_map>
#include <unordered_set>

#include "QuickTimeCompat.h"

namespace qt {
// Byte size of the live handle whose data starts at `data`, or -1.
long capacityOfData(const char* data);
bool isLiveHandle(Handle h);
// The pixel map of a live world, or null.
PixMap* livePixMap(PixMapHandle pm);
}  // namespace qt
