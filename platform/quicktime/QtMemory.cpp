// Memory handles, length-prefixed strings, rectangles and fixed point.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "QtInternal.h"
#include "QuickTimeCompat.h"

namespace qt {

namespace {
// A handle is the address of a block's data pointer, its first member.
struct HandleBlock {
  char* data;
  // The size asked for, which may be 0 although a byte is allocated then.
  long size;
  bool locked;
};

std::unordered_set<HandleBlock*>& liveBlocks() {
  static std::unordered_set<HandleBlock*> blocks;
  return blocks;
}
// Finds a block from its data address. The key has to follow block->data whenever that changes, or
// capacityOfData misses the block.
std::unordered_map<const char*, HandleBlock*>& blocksByData() {
  static std::unordered_map<const char*, HandleBlock*> blocks;
  return blocks;
}

// The tables are shared by every thread; each handle is used by one thread
// at a time.
std::mutex& tablesLock() {
  static std::mutex lock;
  return lock;
}

// Call with tablesLock held. The pointer is only looked up in the set, not dereferenced, so a null
// or disposed handle gives null.
HandleBlock* blockOf(Handle h) {
  auto* block = reinterpret_cast<HandleBlock*>(h);
  return h && liveBlocks().count(block) ? block : nullptr;
}
}  // namespace

// Matches only the exact start of a block's data: -1 means no live handle has it, 0 an empty
// handle.
long capacityOfData(const char* data) {
  std::lock_guard<std::mutex> lock(tablesLock());
  auto it = blocksByData().find(data);
  return it == blocksByData().end() ? -1 : it->second->size;
}

bool isLiveHandle(Handle h) {
  std::lock_guard<std::mutex> lock(tablesLock());
  return blockOf(h) != nullptr;
}

}  // namespace qt

using namespace qt;

Handle NewHandle(long byteCount) {
  if (byteCount < 0) return nullptr;
  // At least one byte, so that every live handle has its own data address.
  char* data = static_cast<char*>(std::malloc(byteCount > 0 ? byteCount : 1));
  if (!data) return nullptr;
  auto* block = new HandleBlock{data, byteCount, false};
  std::lock_guard<std::mutex> lock(tablesLock());
  liveBlocks().insert(block);
  blocksByData()[data] = block;
  return &block->data;
}

void DisposeHandle(Handle h) {
  std::lock_guard<std::mutex> lock(tablesLock());
  HandleBlock* block = blockOf(h);
  if (!block) return;
  blocksByData().erase(block->data);
  liveBlocks().erase(block);
  std::free(block->data);
  delete block;
}

void HLock(Handle h) {
  std::lock_guard<std::mutex> lock(tablesLock());
  if (HandleBlock* block = blockOf(h)) block->locked = true;
}

void HUnlock(Handle h) {
  std::lock_guard<std::mutex> lock(tablesLock());
  if (HandleBlock* block = blockOf(h)) block->locked = false;
}

// 0 stands for an empty handle as well as for one that is not live.
long GetHandleSize(Handle h) {
  std::lock_guard<std::mutex> lock(tablesLock());
  HandleBlock* block = blockOf(h);
  return block ? block->size : 0;
}

OSErr SetHandleSize(Handle h, long newSize) {
  std::lock_guard<std::mutex> lock(tablesLock());
  HandleBlock* block = blockOf(h);
  if (!block) return nilHandleErr;
  if (newSize < 0) return paramErr;
  // Tested before the lock, so a locked handle accepts the size it already has.
  if (newSize == block->size) return noErr;
  if (block->locked) return memLockedErr;
  char* data = static_cast<char*>(std::realloc(block->data, newSize > 0 ? newSize : 1));
  // A failed realloc leaves the old data in place, so the block and both tables still agree.
  if (!data) return memFullErr;
  blocksByData().erase(block->data);
  // The data may have moved, but the block has not: the caller's handle stays valid, while a data
  // pointer copied from it may not.
  block->data = data;
  block->size = newSize;
  blocksByData()[data] = block;
  return noErr;
}

// The length is read first and memmove allows overlap, so dst may be src itself. dst needs length
// + 1 bytes, at most 256.
void p2cstrcpy(char* dst, ConstStr255Param src) {
  size_t length = src[0];
  std::memmove(dst, src + 1, length);
  dst[length] = '\0';
}

void MacSetRect(Rect* r, short left, short top, short right, short bottom) {
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
}

// The quotient in 16.16 fixed point, cut toward zero: 1 / 2 gives 65536 / 2 = 0x8000. A zero
// denominator gives the extreme value of the numerator's sign, with 0 / 0 counted as positive.
Fixed FixRatio(short numer, short denom) {
  if (denom == 0) return numer >= 0 ? 0x7FFFFFFF : static_cast<Fixed>(0x80000000u);
  return static_cast<Fixed>((static_cast<int64_t>(numer) << 16) / denom);
}
