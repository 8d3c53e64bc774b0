// The movie atom (moov) of a movie of video tracks whose samples lie in the
// same file: the header, and per track its header, edit, media header,
// handlers and sample tables. Field for field what libavformat's QuickTime
// muxer writes for the same movie, so that a movie reads the same whichever
// of the two wrote it.
#pragma once
#include <cstdint>
#include <vector>

#include "QuickTimeCompat.h"

namespace qt {

// Samples that lie one after the other in the file.
struct SampleChunk {
  int64_t offset;
  uint32_t samples;
};

// A run of samples of equal duration.
struct DurationRun {
  uint32_t samples;
  uint32_t duration;
};

struct TrackTables {
  int width = 0, height = 0;      // the track's frame size
  TimeScale timeScale = 600;      // the media's
  // The sample description; null for a track without samples, which is
  // then described from its frame size.
  const ImageDescription* description = nullptr;
  const std::vector<uint32_t>* sizes = nullptr;
  const std::vector<DurationRun>* durations = nullptr;
  const std::vector<SampleChunk>* chunks = nullptr;
  // Numbers (from 1) of the sync samples, when not every sample is one.
  const std::vector<uint32_t>* syncSamples = nullptr;
};

std::vector<uint8_t> movieAtom(TimeScale movieTimeScale, const std::vector<TrackTables>& tracks);

}  // namespace qt
