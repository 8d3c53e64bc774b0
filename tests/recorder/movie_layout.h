// A strict reading of a movie file's structure, cheap enough to run after
// every write into a file being recorded: the top-level atoms must chain to
// the end of the file, and the first movie atom must index only complete
// JPEG pictures inside media data. Independent of the writer's code.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reads a movie held in memory and reports either its layout or the first problem found.
// readMovieLayout splits the bytes into top-level atoms, goes down through the first track of the
// first movie atom to its sample tables, and checks that the tables fit before reading their
// entries. It then expands them into one size and one duration per sample and follows the chunk
// offsets to the pictures themselves. Any failure returns at once with the fields filled so far,
// so a caller must look at readable before relying on the rest.
struct MovieLayout {
  bool readable = false;
  std::string problem;  // why not, when not
  int moovCount = 0;
  int mdatCount = 0;
  bool openMdat = false;  // an mdat of size 0, to the end of the file
  std::vector<uint32_t> sampleSizes;
  std::vector<uint32_t> sampleDurations;
  std::vector<int> sampleMdats;  // which media data atom (from 0) holds each sample
  int width = 0, height = 0;
  uint32_t timeScale = 0;
};

namespace movie_layout_detail {
// Big-endian, so 00 00 01 02 reads as 258. The casts come before the shifts because a byte of 0x80
// or more shifted by 24 would not fit a signed int. The caller makes sure that four bytes are
// there.
inline uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint64_t be64(const uint8_t* p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }

// Offsets count from the start of the file, and size includes the header, so an atom ends at at +
// size.
struct Atom {
  std::string type;
  uint64_t at, size, body;  // body: where its content starts
};

// The atoms in [from, to); false when they do not chain exactly to `to`.
inline bool children(const std::string& d, uint64_t from, uint64_t to, std::vector<Atom>* out,
                     bool topLevel, std::string* problem) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(d.data());
  uint64_t at = from;
  while (at < to) {
    // The comma expression stores the message and then returns false; atoms found before the fault
    // stay in out.
    if (to - at < 8) return *problem = "bytes after the last atom", false;
    uint64_t size = be32(b + at), header = 8;
    std::string type(d.data() + at + 4, 4);
    // A size of 1 means that the real size follows the type as 64 bits, which makes the header 16
    // bytes long.
    if (size == 1) {
      if (to - at < 16) return *problem = "cut 64-bit size", false;
      size = be64(b + at + 8);
      header = 16;
    } else if (size == 0 && topLevel) {
      size = to - at;
    }
    // Comparing with to - at avoids a sum that could wrap on a huge size. Requiring at least the
    // header's length keeps the loop moving forward, and also refuses a size of 0 inside a parent.
    if (size < header || size > to - at) return *problem = "atom '" + type + "' runs past its parent", false;
    out->push_back({type, at, size, at + header});
    at += size;
  }
  return true;
}

// The pointer leads into the given vector and lasts no longer than it; null when the type is
// absent.
inline const Atom* find(const std::vector<Atom>& atoms, const char* type) {
  for (const Atom& a : atoms)
    if (a.type == type) return &a;
  return nullptr;
}
}  // namespace movie_layout_detail

inline MovieLayout readMovieLayout(const std::string& d) {
  using namespace movie_layout_detail;
  MovieLayout r;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(d.data());
  std::vector<Atom> top;
  if (!children(d, 0, d.size(), &top, true, &r.problem)) return r;
  if (top.empty() || top[0].type != "ftyp") return r.problem = "no file type first", r;
  const Atom* moov = nullptr;
  std::vector<const Atom*> mdats;
  for (const Atom& a : top) {
    if (a.type == "moov") {
      r.moovCount++;
      if (!moov) moov = &a;
    } else if (a.type == "mdat") {
      mdats.push_back(&a);
      r.mdatCount++;
      // Read from the file again, because children has already replaced a size of 0 with the
      // distance to the end.
      r.openMdat |= be32(b + a.at) == 0;
    } else if (a.type != "ftyp" && a.type != "free" && a.type != "wide") {
      return r.problem = "unexpected top-level atom '" + a.type + "'", r;
    }
  }
  if (!moov) return r.problem = "no movie atom", r;

  // moov > trak > mdia > minf > stbl, the first track.
  auto inside = [&](const Atom& parent, const char* type, Atom* child) {
    // The list dies with this call, so the child is handed back as a copy and not as a pointer.
    std::vector<Atom> kids;
    if (!children(d, parent.body, parent.at + parent.size, &kids, false, &r.problem)) return false;
    const Atom* found = find(kids, type);
    if (!found) return r.problem = std::string("no '") + type + "'", false;
    *child = *found;
    return true;
  };
  Atom trak, mdia, mdhd, minf, stbl;
  if (!inside(*moov, "trak", &trak) || !inside(trak, "mdia", &mdia) ||
      !inside(mdia, "mdhd", &mdhd) || !inside(mdia, "minf", &minf) ||
      !inside(minf, "stbl", &stbl))
    return r;
  // Version and flags, creation time and modification time come first, four bytes each in the
  // 32-bit form.
  r.timeScale = be32(b + mdhd.body + 12);
  std::vector<Atom> tables;
  if (!children(d, stbl.body, stbl.at + stbl.size, &tables, false, &r.problem)) return r;
  const Atom* stsd = find(tables, "stsd");
  const Atom* stts = find(tables, "stts");
  const Atom* stsc = find(tables, "stsc");
  const Atom* stsz = find(tables, "stsz");
  const Atom* stco = find(tables, "stco");
  const Atom* co64 = find(tables, "co64");
  if (!stsd || !stts || !stsc || !stsz || (!stco && !co64))
    return r.problem = "a sample table is missing", r;
  // Each table's entries within the table.
  auto fits = [](const Atom* a, uint64_t bytes) { return a->body + bytes <= a->at + a->size; };
  const Atom* co = stco ? stco : co64;
  // The order matters: the fixed part of each table must fit before its entry count is read. The
  // counts are multiplied in 64 bits, since 0x20000000 entries of 8 bytes would wrap to 0 in 32.
  // The size table has entries just when its constant size is 0.
  if (!fits(stsd, 44) || !fits(stts, 8) || !fits(stsc, 8) || !fits(stsz, 12) || !fits(co, 8) ||
      !fits(stts, 8 + 8ull * be32(b + stts->body + 4)) ||
      !fits(stsc, 8 + 12ull * be32(b + stsc->body + 4)) ||
      (be32(b + stsz->body + 4) == 0 && !fits(stsz, 12 + 4ull * be32(b + stsz->body + 8))) ||
      !fits(co, 8 + (stco ? 4ull : 8ull) * be32(b + co->body + 4)))
    return r.problem = "a sample table runs past its atom", r;
  // The format code follows version and flags, the entry count and the entry's own size. Width and
  // height stand 32 bytes into that entry, at 40 and 42 of the body.
  if (std::string(d.data() + stsd->body + 12, 4) != "jpeg") return r.problem = "not jpeg", r;
  r.width = (b[stsd->body + 40] << 8) | b[stsd->body + 41];
  r.height = (b[stsd->body + 42] << 8) | b[stsd->body + 43];

  uint32_t count = be32(b + stsz->body + 8), constant = be32(b + stsz->body + 4);
  for (uint32_t i = 0; i < count; i++)
    r.sampleSizes.push_back(constant ? constant : be32(b + stsz->body + 12 + 4 * i));
  // Durations are stored as runs of a count and a value: a single run (4, 100) becomes four
  // durations of 100.
  for (uint32_t e = 0, n = be32(b + stts->body + 4); e < n; e++)
    for (uint32_t k = 0; k < be32(b + stts->body + 8 + 8 * e); k++)
      r.sampleDurations.push_back(be32(b + stts->body + 12 + 8 * e));
  if (r.sampleDurations.size() != count) return r.problem = "durations and sizes differ", r;

  // Each sample's place: chunk offsets, samples per chunk.
  std::vector<uint64_t> chunks;
  for (uint32_t i = 0, n = be32(b + co->body + 4); i < n; i++)
    chunks.push_back(stco ? be32(b + co->body + 8 + 4 * i) : be64(b + co->body + 8 + 8 * i));
  uint32_t entries = be32(b + stsc->body + 4);
  size_t sample = 0;
  for (size_t c = 0; c < chunks.size(); c++) {
    uint32_t perChunk = 0;
    // An entry names the first chunk it applies to, counted from 1, and holds until a later entry
    // takes over, so the last match wins. With (1, 3) and (4, 1), chunks 1 to 3 hold three samples
    // each and chunk 4 holds one.
    for (uint32_t e = 0; e < entries; e++)
      if (be32(b + stsc->body + 8 + 12 * e) <= c + 1) perChunk = be32(b + stsc->body + 12 + 12 * e);
    uint64_t at = chunks[c];
    for (uint32_t k = 0; k < perChunk && sample < count; k++, sample++) {
      uint64_t size = r.sampleSizes[sample];
      bool inData = false;
      // The sample must lie within a single atom's content, header excluded. This also keeps the
      // marker bytes read below inside the file.
      for (size_t m = 0; m < mdats.size(); m++)
        if (at >= mdats[m]->body && at + size <= mdats[m]->at + mdats[m]->size) {
          inData = true;
          r.sampleMdats.push_back(static_cast<int>(m));
          break;
        }
      if (!inData) return r.problem = "sample " + std::to_string(sample) + " outside the media data", r;
      // A whole JPEG picture: start and end markers.
      if (size < 4 || b[at] != 0xFF || b[at + 1] != 0xD8 || b[at + size - 2] != 0xFF ||
          b[at + size - 1] != 0xD9)
        return r.problem = "sample " + std::to_string(sample) + " is not a whole JPEG picture", r;
      // Samples in a chunk lie back to back, so the next one starts where this one ends.
      at += size;
    }
  }
  if (sample != count) return r.problem = "chunks hold fewer samples than the sizes", r;
  r.readable = true;
  return r;
}
