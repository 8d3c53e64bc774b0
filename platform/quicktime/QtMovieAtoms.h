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

// What a track's tables hold, counted: enough to tell the size of the part
// of its atoms that grows with its samples.
struct TableCounts {
  uint64_t samples = 0;
  bool sizesDiffer = false;  // not all samples of one size: a size per sample
  bool allSync = true;
  uint64_t syncSamples = 0;  // listed, once not every sample is one
  uint64_t chunks = 0;
  uint64_t chunkRuns = 0;  // sample-to-chunk entries: chunks whose count differs from the last
  uint64_t durationRuns = 0;
  bool wideOffsets = false;  // a chunk starts past 4 GiB
  bool timed = false;        // the media has a duration: the track gets its edit
};

// The bytes of a track's atoms that depend on these counts. The movie atom
// changes size by exactly as much as this does for its tracks, so that its
// size is known without building it.
int64_t growingBytes(const TableCounts& counts);

}  // namespace qt
