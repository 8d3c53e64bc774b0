// The movie file on disk, laid out so that it is a readable movie at every
// moment of a recording, whenever the process dies:
//
//   ftyp | room: two slots, one holding the movie atom | mdat, to end of file
//
// Samples are appended to the open mdat, whose size field stays 0 ("to the
// end of the file") until the movie is finished. The movie atom (the index of
// every sample written so far) is rewritten into the slot not in use; one
// 8-byte write of the atom header at the room's start then switches readers
// from the old index to the new one:
//
//   slot A live:  [moov A][free .......... covers the rest of the room ....]
//   slot B live:  [free, covers slot A   ][moov B][free, rest of slot B    ]
//
// While A is live, slot B lies inside A's trailing free atom; while B is
// live, slot A lies inside the leading free atom. So the new index is written
// where no reader looks, and the one header write at the room's start flips
// between "moov of A's size" and "free of one slot's size".
//
// The index moves to a larger room appended after the data: the open mdat
// gets its exact size, a new room and a new open mdat follow it, the new
// index goes into the new room, and only then the old room's moov becomes
// free. In between the file holds two complete indexes; every reader takes
// the first. Recordings of any length keep their index current this way; a
// closed movie then has its moov between two mdats.
//
// The larger room is taken ahead of need, once the index fills half of its
// slot, so that the other half is there for the samples that follow while
// a full disk refuses the room. A sample is written only where the index
// that names it fits: while the next room cannot be had and the slot is
// full, samples are refused, and the index of every sample written always
// fits its slot, so that finishing the movie needs no new space.
//
// Every write is a pwrite at a fixed place. What another process reads, and
// what the file holds after this process is killed, follows the order of the
// writes (the page cache keeps completed writes whatever becomes of the
// process). The room is written in full when it is made, so that rewriting
// an index never needs new space on a full disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qt {

class MovieFile {
 public:
  MovieFile() = default;
  ~MovieFile();
  MovieFile(const MovieFile&) = delete;
  MovieFile& operator=(const MovieFile&) = delete;

  // Creates or empties the file and lays out the file type, an empty room
  // and the open mdat. The file stays locked (an advisory lock, flock) until
  // it is closed: EBUSY, and the file left as it is, when another writer, in
  // this process or another, holds it. 0 or an errno value.
  int create(const char* path);
  bool isOpen() const { return fd_ >= 0; }

  // Writes one sample after the last one written, provided that an index
  // of `indexSize` bytes, which names it and every sample before it, fits
  // where the next index goes; takes the next room first once that index
  // fills half of its slot. On failure (a full disk, or no room for the
  // index that would name it) nothing counts as written and the next sample
  // goes to the same place. 0 or an errno value; `offset` receives where the
  // sample starts.
  int appendSample(const uint8_t* data, size_t size, int64_t indexSize, int64_t* offset);

  // Makes `moovAtom` (a complete movie atom) the file's index. On failure
  // the previous index stays in force. 0 or an errno value.
  int writeIndex(const std::vector<uint8_t>& moovAtom);

  // The last index, then the open mdat's exact size, without the bytes of
  // samples that failed: an ordinary finished movie. 0 or an errno value.
  int finish(const std::vector<uint8_t>& moovAtom);

  // Closes the file as it stands (readable through its last index).
  // 0 or an errno value.
  int close();

  // First room's slot size: small enough for short movies, large enough for
  // a few minutes of frames before the index moves to a larger room.
  static constexpr int64_t kFirstSlot = 128 * 1024;

  // For tests: another first slot size for files made from now on (0: the
  // usual), and a function called after every write into any movie file.
  static void setFirstSlot(int64_t bytes);
  static void setWriteObserver(void (*observer)(void* context), void* context);

 private:
  int writeAt(int64_t offset, const void* data, size_t size);
  int writeZeros(int64_t offset, int64_t size);
  int closeOpenMdat(int64_t end);
  int grow(int64_t indexSize);
  // Whether an index of `indexSize` bytes fits the slot it goes into.
  bool fits(int64_t indexSize) const { return indexSize + 8 <= slot_; }

  int fd_ = -1;
  int64_t roomAt_ = 0;   // where the current room starts
  int64_t slot_ = 0;     // bytes of each of its two slots
  int live_ = -1;        // slot holding the index: 0 (A), 1 (B), -1 none yet
  int64_t mdatAt_ = 0;   // header of the open mdat (16 bytes, size 0)
  int64_t end_ = 0;      // where the next sample goes
  // A moov of an earlier room still to be hidden once the new room's
  // index is in force: where its header goes and the size of the free atom.
  int64_t staleAt_ = -1;
  int64_t staleSize_ = 0;
  // The last failure to take the next room, and when: taken again at most
  // every kRoomRetry seconds while it fails.
  int roomError_ = 0;
  int64_t roomTriedAt_ = 0;  // steady clock, nanoseconds
};

}  // namespace qt
