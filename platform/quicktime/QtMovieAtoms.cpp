// The movie atom, field for field as libavformat's QuickTime muxer writes it
// for a movie of JPEG video tracks (QuickTime mode, no fragments).
#include "QtMovieAtoms.h"

#include <libavformat/version.h>

#include <cstring>

namespace qt {

namespace {
class AtomWriter {
 public:
  std::vector<uint8_t> bytes;

  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint32_t v) {
    u8(static_cast<uint8_t>(v >> 8));
    u8(static_cast<uint8_t>(v));
  }
  void u32(uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v >> 32));
    u32(static_cast<uint32_t>(v));
  }
  void fourcc(const char* c) { bytes.insert(bytes.end(), c, c + 4); }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  void raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // Opens an atom; close() fills in its size.
  size_t open(const char* type) {
    size_t at = bytes.size();
    u32(0);
    fourcc(type);
    return at;
  }
  void close(size_t at) {
    uint32_t size = static_cast<uint32_t>(bytes.size() - at);
    bytes[at] = static_cast<uint8_t>(size >> 24);
    bytes[at + 1] = static_cast<uint8_t>(size >> 16);
    bytes[at + 2] = static_cast<uint8_t>(size >> 8);
    bytes[at + 3] = static_cast<uint8_t>(size);
  }
  void fullHeader(uint32_t flags = 0) { u32(flags & 0xFFFFFF); }  // version 0
  void identityMatrix() {
    const uint32_t m[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (uint32_t v : m) u32(v);
  }
  // A length-prefixed name, as the handler atoms hold it.
  void pascal(const char* s) {
    size_t n = std::strlen(s);
    u8(static_cast<uint8_t>(n));
    raw(s, n);
  }
};

// A handler reference: its component type and subtype, and its name.
void handler(AtomWriter& w, const char* type, const char* subtype, const char* name) {
  size_t hdlr = w.open("hdlr");
  w.fullHeader();
  w.fourcc(type);
  w.fourcc(subtype);
  w.zeros(12);  // manufacturer, flags, flags mask
  w.pascal(name);
  w.close(hdlr);
}

int64_t mediaDuration(const TrackTables& t) {
  int64_t sum = 0;
  if (t.durations)
    for (const DurationRun& r : *t.durations) sum += static_cast<int64_t>(r.samples) * r.duration;
  return sum;
}

size_t sampleCount(const TrackTables& t) { return t.sizes ? t.sizes->size() : 0; }

// Media time in the movie's time scale, rounded up as the muxer does.
uint32_t inMovieScale(int64_t duration, TimeScale mediaScale, TimeScale movieScale) {
  if (mediaScale == movieScale || mediaScale <= 0) return static_cast<uint32_t>(duration);
  return static_cast<uint32_t>((duration * movieScale + mediaScale - 1) / mediaScale);
}

void sampleDescription(AtomWriter& w, const TrackTables& t) {
  size_t stsd = w.open("stsd");
  w.fullHeader();
  w.u32(1);
  const ImageDescription* d = t.description;
  size_t entry = w.open("jpeg");
  w.zeros(6);
  w.u16(1);  // data reference index
  w.u16(0);  // version
  w.u16(0);  // revision
  w.fourcc("FFMP");
  w.u32(codecNormalQuality);  // temporal quality
  w.u32(codecNormalQuality);  // spatial quality
  w.u16(static_cast<uint16_t>(d ? d->width : t.width));
  w.u16(static_cast<uint16_t>(d ? d->height : t.height));
  w.u32(0x480000);  // 72 dpi
  w.u32(0x480000);
  w.u32(0);  // data size
  w.u16(1);  // frames per sample
  w.zeros(32);  // compressor name: empty
  w.u16(static_cast<uint16_t>(d ? d->depth : 24));
  w.u16(0xFFFF);  // no colour table
  w.close(entry);
  w.close(stsd);
}

void sampleTables(AtomWriter& w, const TrackTables& t) {
  size_t stbl = w.open("stbl");
  sampleDescription(w, t);

  size_t stts = w.open("stts");
  w.fullHeader();
  w.u32(t.durations ? static_cast<uint32_t>(t.durations->size()) : 0);
  if (t.durations)
    for (const DurationRun& r : *t.durations) {
      w.u32(r.samples);
      w.u32(r.duration);
    }
  w.close(stts);

  if (t.syncSamples && sampleCount(t) > 0 && t.syncSamples->size() < sampleCount(t)) {
    size_t stss = w.open("stss");
    w.fullHeader();
    w.u32(static_cast<uint32_t>(t.syncSamples->size()));
    for (uint32_t n : *t.syncSamples) w.u32(n);
    w.close(stss);
  }

  // One entry wherever the number of samples per chunk changes.
  size_t stsc = w.open("stsc");
  w.fullHeader();
  size_t countAt = w.bytes.size();
  w.u32(0);
  uint32_t entries = 0, previous = 0;
  if (t.chunks)
    for (size_t i = 0; i < t.chunks->size(); i++) {
      uint32_t n = (*t.chunks)[i].samples;
      if (i > 0 && n == previous) continue;
      w.u32(static_cast<uint32_t>(i + 1));
      w.u32(n);
      w.u32(1);
      previous = n;
      entries++;
    }
  for (int i = 0; i < 4; i++) w.bytes[countAt + i] = static_cast<uint8_t>(entries >> (24 - 8 * i));
  w.close(stsc);

  // Samples all of one size are given by that size alone.
  size_t stsz = w.open("stsz");
  w.fullHeader();
  size_t n = sampleCount(t);
  bool equal = n > 0;
  for (size_t i = 1; equal && i < n; i++) equal = (*t.sizes)[i] == (*t.sizes)[0];
  if (equal) {
    w.u32((*t.sizes)[0] > 0 ? (*t.sizes)[0] : 1);
    w.u32(static_cast<uint32_t>(n));
  } else {
    w.u32(0);
    w.u32(static_cast<uint32_t>(n));
    // The table is most of a long movie's index: written in one pass.
    size_t at = w.bytes.size();
    w.bytes.resize(at + 4 * n);
    uint8_t* p = w.bytes.data() + at;
    for (size_t i = 0; i < n; i++, p += 4) {
      uint32_t v = (*t.sizes)[i];
      p[0] = static_cast<uint8_t>(v >> 24);
      p[1] = static_cast<uint8_t>(v >> 16);
      p[2] = static_cast<uint8_t>(v >> 8);
      p[3] = static_cast<uint8_t>(v);
    }
  }
  w.close(stsz);

  bool wide = false;
  if (t.chunks)
    for (const SampleChunk& c : *t.chunks) wide |= c.offset > 0xFFFFFFFFLL;
  size_t stco = w.open(wide ? "co64" : "stco");
  w.fullHeader();
  w.u32(t.chunks ? static_cast<uint32_t>(t.chunks->size()) : 0);
  if (t.chunks)
    for (const SampleChunk& c : *t.chunks) {
      if (wide)
        w.u64(static_cast<uint64_t>(c.offset));
      else
        w.u32(static_cast<uint32_t>(c.offset));
    }
  w.close(stco);
  w.close(stbl);
}

void track(AtomWriter& w, const TrackTables& t, uint32_t id, TimeScale movieScale) {
  int64_t media = mediaDuration(t);
  uint32_t duration = inMovieScale(media, t.timeScale, movieScale);
  int width = t.description ? t.description->width : t.width;
  int height = t.description ? t.description->height : t.height;

  size_t trak = w.open("trak");
  size_t tkhd = w.open("tkhd");
  w.fullHeader(3);  // enabled, in the movie
  w.u32(0);         // created
  w.u32(0);         // modified
  w.u32(id);
  w.u32(0);
  w.u32(duration);
  w.zeros(8);
  w.u16(0);  // layer
  w.u16(0);  // alternate group
  w.u16(0);  // volume: video has none
  w.u16(0);
  w.identityMatrix();
  w.u32(static_cast<uint32_t>(width) << 16);
  w.u32(static_cast<uint32_t>(height) << 16);
  w.close(tkhd);

  // The whole media once from time 0. A track without samples has no
  // edit: there is nothing to show.
  if (media > 0) {
    size_t edts = w.open("edts");
    size_t elst = w.open("elst");
    w.fullHeader();
    w.u32(1);
    w.u32(duration);
    w.u32(0);        // media time
    w.u32(0x10000);  // rate 1.0
    w.close(elst);
    w.close(edts);
  }

  size_t mdia = w.open("mdia");
  size_t mdhd = w.open("mdhd");
  w.fullHeader();
  w.u32(0);
  w.u32(0);
  w.u32(static_cast<uint32_t>(t.timeScale));
  w.u32(static_cast<uint32_t>(media));
  w.u16(0x7FFF);  // language: unspecified
  w.u16(0);       // quality
  w.close(mdhd);

  handler(w, "mhlr", "vide", "VideoHandler");

  size_t minf = w.open("minf");
  size_t vmhd = w.open("vmhd");
  w.fullHeader(1);
  w.zeros(8);  // graphics mode, colour
  w.close(vmhd);
  handler(w, "dhlr", "url ", "DataHandler");
  size_t dinf = w.open("dinf");
  size_t dref = w.open("dref");
  w.fullHeader();
  w.u32(1);
  size_t url = w.open("url ");
  w.fullHeader(1);  // the data is in this file
  w.close(url);
  w.close(dref);
  w.close(dinf);
  sampleTables(w, t);
  w.close(minf);
  w.close(mdia);
  w.close(trak);
}
}  // namespace

int64_t growingBytes(const TableCounts& c) {
  int64_t bytes = 0;
  if (c.timed) bytes += 36;  // edts with one elst entry
  bytes += 8 * static_cast<int64_t>(c.durationRuns);
  if (!c.allSync && c.syncSamples < c.samples)
    bytes += 16 + 4 * static_cast<int64_t>(c.syncSamples);
  bytes += 12 * static_cast<int64_t>(c.chunkRuns);
  if (c.sizesDiffer) bytes += 4 * static_cast<int64_t>(c.samples);
  bytes += (c.wideOffsets ? 8 : 4) * static_cast<int64_t>(c.chunks);
  return bytes;
}

std::vector<uint8_t> movieAtom(TimeScale movieScale, const std::vector<TrackTables>& tracks) {
  AtomWriter w;
  size_t total = 0;
  for (const TrackTables& t : tracks) total += 4 * sampleCount(t) + 1024;
  w.bytes.reserve(total + 256);

  uint32_t duration = 0;
  for (const TrackTables& t : tracks) {
    uint32_t d = inMovieScale(mediaDuration(t), t.timeScale, movieScale);
    if (d > duration) duration = d;
  }
  size_t moov = w.open("moov");
  size_t mvhd = w.open("mvhd");
  w.fullHeader();
  w.u32(0);  // created
  w.u32(0);  // modified
  w.u32(static_cast<uint32_t>(movieScale));
  w.u32(duration);
  w.u32(0x10000);  // rate 1.0
  w.u16(0x100);    // volume 1.0
  w.zeros(10);
  w.identityMatrix();
  w.zeros(24);  // preview, poster, selection, current time
  w.u32(static_cast<uint32_t>(tracks.size() + 1));  // next track id
  w.close(mvhd);

  for (size_t i = 0; i < tracks.size(); i++)
    track(w, tracks[i], static_cast<uint32_t>(i + 1), movieScale);

  // The encoder tag the muxer wrote (its own name), kept so that a movie
  // reads as it always did.
  size_t udta = w.open("udta");
  size_t swr = w.open("\xA9swr");
  const char* name = LIBAVFORMAT_IDENT;
  w.u16(static_cast<uint16_t>(std::strlen(name)));
  w.u16(0x55C4);  // language: undetermined
  w.raw(name, std::strlen(name));
  w.close(swr);
  w.close(udta);
  w.close(moov);
  return std::move(w.bytes);
}

}  // namespace qt
