// Shared between the pieces of the QuickTime layer; not for its users.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "QuickTimeCompat.h"

namespace qt {
// Byte size of the live handle whose data starts at `data`, or -1.
long capacityOfData(const char* data);
bool isLiveHandle(Handle h);
// The pixel map of a live world, or null.
PixMap* livePixMap(PixMapHandle pm);

// Packed RGB rows to full-range YCbCr: luma for every pixel, blue and red
// chroma for every 2x2 square (the last column and row repeat where the size
// is odd).
void rgbTo420(const uint8_t* src, int width, int height, long pitch, uint8_t* luma,
              long lumaStride, uint8_t* cb, uint8_t* cr, long chromaStride);
// Baseline JPEG, 4:2:0, of packed RGB rows at JPEG quality 1..100, into at
// most `capacity` bytes. False when it does not fit or cannot be made.
bool compressJpeg(const uint8_t* rgb, int width, int height, long pitch, int quality,
                  uint8_t* out, size_t capacity, size_t* written);
}  // namespace qt

namespace qt {
// Seconds of recording between two writes of a movie's index while samples
// come (0 or less: only when the movie is made and finished). For
// benchmarks and tests; the toolbox's own value is half a second.
void setIndexInterval(double seconds);
// Writes the movie's index as it stands into its file: 0 or an errno value.
int writeMovieIndex(Movie movie);
// The index's upkeep between samples, for whoever adds them (the recorder's
// worker): writes the index when samples written are missing from it and
// the last one is the index interval old. The seconds until it is next due,
// or a negative value while no sample is missing from it.
double keepIndexCurrent(Movie movie);
// The size the movie's index has now, told from its tables' counts without
// building it (what a sample is written against); -1 for no movie.
int64_t movieIndexSize(Movie movie);
}  // namespace qt
