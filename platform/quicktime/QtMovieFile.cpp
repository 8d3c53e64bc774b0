// The movie file's layout on disk: see QtMovieFile.h for why it stays
// readable at every moment.
#include "QtMovieFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qt {

namespace {
// The file type of a QuickTime movie: brand 'qt  ', version 0x200.
const uint8_t kFileType[20] = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ',
                               0, 0, 2, 0,  'q', 't', ' ', ' '};
// An open mdat: size 0 (to the end of the file), then room for the 64-bit
// size it gets when the movie is finished; samples follow these 16 bytes.
constexpr int64_t kMdatHeader = 16;

void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void put64(uint8_t* p, uint64_t v) {
  put32(p, static_cast<uint32_t>(v >> 32));
  put32(p + 4, static_cast<uint32_t>(v));
}

// The 8-byte header of a 'free' atom of `size` bytes (at most 4 GiB).
void freeHeader(uint8_t* p, int64_t size) {
  put32(p, static_cast<uint32_t>(size));
  std::memcpy(p + 4, "free", 4);
}

int64_t roundUp(int64_t value, int64_t step) { return (value + step - 1) / step * step; }

// A room that a full disk refused is asked for again at most this often:
// each try writes up to the room's size before it fails.
constexpr int64_t kRoomRetryNanos = 250 * 1000 * 1000;

int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<int64_t> firstSlot{0};
std::atomic<void (*)(void*)> writeObserver{nullptr};
std::atomic<void*> writeObserverContext{nullptr};
}  // namespace

void MovieFile::setFirstSlot(int64_t bytes) { firstSlot = bytes; }

void MovieFile::setWriteObserver(void (*observer)(void*), void* context) {
  writeObserverContext = context;
  writeObserver = observer;
}

MovieFile::~MovieFile() { close(); }

int MovieFile::writeAt(int64_t offset, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, bytes, size, offset);
    if (auto observe = writeObserver.load()) {
      int saved = errno;
      observe(writeObserverContext.load());
      errno = saved;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return 0;
}

int MovieFile::writeZeros(int64_t offset, int64_t size) {
  static const std::vector<uint8_t> zeros(256 * 1024, 0);
  while (size > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(zeros.size())));
    if (int err = writeAt(offset, zeros.data(), n)) return err;
    offset += static_cast<int64_t>(n);
    size -= static_cast<int64_t>(n);
  }
  return 0;
}

int MovieFile::create(const char* path) {
  close();
  // Emptied only once it is ours: a movie another recorder is writing stays
  // as it is. flock, not fcntl: its lock belongs to this open file, so a
  // second recorder of the same process is refused as well.
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    // A file system without locks records as before, unguarded.
    if (err == EWOULDBLOCK || err == EINTR) {
      ::close(fd);
      return EBUSY;
    }
  }
  // As O_TRUNC would: only a regular file has a length to cut.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  fd_ = fd;
  roomAt_ = sizeof kFileType;
  slot_ = firstSlot > 0 ? firstSlot.load() : kFirstSlot;
  live_ = -1;
  mdatAt_ = roomAt_ + 2 * slot_;
  end_ = mdatAt_ + kMdatHeader;
  staleAt_ = -1;
  roomError_ = 0;
  roomTriedAt_ = 0;

  // The whole room is written, not left as a hole: its index rewrites then
  // never need space that a full disk would refuse.
  uint8_t room[8], mdat[kMdatHeader] = {};
  freeHeader(room, 2 * slot_);
  std::memcpy(mdat + 4, "mdat", 4);
  int err = writeAt(0, kFileType, sizeof kFileType);
  if (!err) err = writeZeros(roomAt_ + 8, 2 * slot_ - 8);
  if (!err) err = writeAt(roomAt_, room, sizeof room);
  if (!err) err = writeAt(mdatAt_, mdat, sizeof mdat);
  if (err) {
    // Left as the empty file it was made as.
    if (::ftruncate(fd_, 0) != 0) {
    }
    close();
  }
  return err;
}

int MovieFile::appendSample(const uint8_t* data, size_t size, int64_t indexSize,
                            int64_t* offset) {
  if (fd_ < 0) return EBADF;
  // The next room, once the index fills half of this one's slot (and not
  // while the index has still to move into the last room taken).
  if (!fits(2 * indexSize + 8) && staleAt_ < 0 && live_ >= 0) {
    int64_t now = nowNanos();
    if (roomError_ == 0 || now - roomTriedAt_ >= kRoomRetryNanos) {
      roomTriedAt_ = now;
      roomError_ = grow(indexSize);
    }
  }
  // A sample no index could name is not written: it would be lost without
  // a word.
  if (!fits(indexSize)) return roomError_ ? roomError_ : ENOSPC;
  // A failed write may leave part of the sample behind; it lies past the
  // last sample, inside the open mdat, and the next sample overwrites it.
  if (int err = writeAt(end_, data, size)) return err;
  if (offset) *offset = end_;
  end_ += static_cast<int64_t>(size);
  return 0;
}

int MovieFile::writeIndex(const std::vector<uint8_t>& moov) {
  if (fd_ < 0) return EBADF;
  int64_t m = static_cast<int64_t>(moov.size());
  if (m < 8) return EINVAL;
  // Each slot holds the index and at least the header of the free atom
  // after it.
  // Only an index larger than the samples foretold (a tiny first slot in
  // tests) grows here; samples take their rooms ahead.
  if (!fits(m)) {
    if (int err = grow(m)) return err;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(moov.size() + 8);
  uint8_t tail[8];
  if (live_ == 0) {
    // Into slot B, inside the free atom that follows A's index; then the
    // room's first header becomes a free atom over slot A.
    bytes.assign(moov.begin(), moov.end());
    freeHeader(tail, slot_ - m);
    bytes.insert(bytes.end(), tail, tail + 8);
    if (int err = writeAt(roomAt_ + slot_, bytes.data(), bytes.size())) return err;
    uint8_t flip[8];
    freeHeader(flip, slot_);
    if (int err = writeAt(roomAt_, flip, sizeof flip)) return err;
    live_ = 1;
  } else {
    // Into slot A behind its free header (the room's free atom, or the one
    // over slot A while B is live), with a free atom after it over the rest
    // of the room; then the header becomes the index's own.
    bytes.assign(moov.begin() + 8, moov.end());
    freeHeader(tail, 2 * slot_ - m);
    bytes.insert(bytes.end(), tail, tail + 8);
    if (int err = writeAt(roomAt_ + 8, bytes.data(), bytes.size())) return err;
    if (int err = writeAt(roomAt_, moov.data(), 8)) return err;
    live_ = 0;
  }
  // The index of an earlier room is hidden only now that this one is in
  // force. Until then both are complete, and readers take the first.
  if (staleAt_ >= 0) {
    uint8_t hide[8];
    freeHeader(hide, staleSize_);
    if (writeAt(staleAt_, hide, sizeof hide) == 0) staleAt_ = -1;
  }
  return 0;
}

// The open mdat gets its exact size: the 64-bit size first, where readers
// do not look yet, then the 32-bit size field that says it is there.
int MovieFile::closeOpenMdat(int64_t end) {
  uint8_t large[8], word[4];
  put64(large, static_cast<uint64_t>(end - mdatAt_));
  put32(word, 1);
  if (int err = writeAt(mdatAt_ + 8, large, sizeof large)) return err;
  return writeAt(mdatAt_, word, sizeof word);
}

// A room large enough for an index of `indexSize` bytes and then some,
// appended after the samples written so far, with a new open mdat after it.
int MovieFile::grow(int64_t indexSize) {
  if (staleAt_ >= 0) return EAGAIN;  // the last move is not finished yet
  int64_t slot = std::max(4 * slot_, roundUp(4 * indexSize + 8, 4096));
  if (slot > 0xFFFFFFF0LL / 2) return EFBIG;  // the room's free atom has a 32-bit size
  // Aligned, so that no header of the room straddles two pages.
  int64_t roomAt = roundUp(end_, 8);
  int64_t mdatAt = roomAt + 2 * slot;

  // Everything past the last sample is inside the open mdat: readers do not
  // look at it until the mdat gets its size.
  uint8_t room[8], mdat[kMdatHeader] = {};
  freeHeader(room, 2 * slot);
  std::memcpy(mdat + 4, "mdat", 4);
  int err = writeZeros(roomAt + 8, 2 * slot - 8);
  if (!err) err = writeAt(roomAt, room, sizeof room);
  if (!err) err = writeAt(mdatAt, mdat, sizeof mdat);
  if (err) {
    // What was written of the room lies past the last sample, inside the
    // open mdat: given back to the disk, for the samples and other files.
    if (::ftruncate(fd_, end_) != 0) {
    }
    return err;
  }
  if (int closeErr = closeOpenMdat(roomAt)) return closeErr;

  // The old room's index stays in force until the new one is written.
  if (live_ == 0) {
    staleAt_ = roomAt_;
    staleSize_ = 2 * slot_;
  } else if (live_ == 1) {
    staleAt_ = roomAt_ + slot_;
    staleSize_ = slot_;
  }
  roomAt_ = roomAt;
  slot_ = slot;
  live_ = -1;
  mdatAt_ = mdatAt;
  end_ = mdatAt + kMdatHeader;
  return 0;
}

int MovieFile::finish(const std::vector<uint8_t>& moov) {
  if (fd_ < 0) return EBADF;
  if (int err = writeIndex(moov)) return err;
  // Bytes of samples that failed to be written go before the mdat is
  // closed: after it, readers would take them for atoms.
  if (::ftruncate(fd_, end_) != 0) return errno;
  return closeOpenMdat(end_);
}

int MovieFile::close() {
  if (fd_ < 0) return 0;
  int err = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return err;
}

}  // namespace qt
