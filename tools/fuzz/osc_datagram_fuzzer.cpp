// libFuzzer target for the OSC datagram reader. Each input is one datagram:
//  - it is parsed where its last byte touches an unreadable page, so a read
//    past its end faults even inside oscpack, which is not instrumented;
//  - a strict OSC 1.0 reader of its own says what the datagram holds, and
//    the parser must accept exactly those datagrams and deliver the same
//    addresses and the same values at every argument position;
//  - it goes through a receiver's inbox and is drained, as the programs do.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ofLog.h"
#include "ofxOscInbox.h"
#include "ofxOscMessage.h"
#include "ofxOscPacket.h"

namespace {

struct Expected {
  std::string address;
  std::string tags;
  std::vector<uint32_t> words;  // the 4-byte value at each position, 0 where none
};

uint32_t word(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The end of the string at `at`: its NUL, then NULs to a multiple of four.
bool stringEnd(const uint8_t* d, size_t n, size_t at, size_t& end) {
  size_t i = at;
  while (i < n && d[i]) i++;
  if (i == n) return false;
  end = (i + 4) / 4 * 4;
  if (end > n) return false;
  for (size_t j = i + 1; j < end; j++)
    if (d[j]) return false;
  return true;
}

bool readMessage(const uint8_t* d, size_t n, std::vector<Expected>& out) {
  if (d[0] != '/') return false;
  size_t at;
  if (!stringEnd(d, n, 0, at)) return false;
  Expected e;
  e.address = reinterpret_cast<const char*>(d);
  if (at >= n || d[at] != ',') return false;
  size_t tagsAt = at;
  if (!stringEnd(d, n, tagsAt, at)) return false;
  e.tags = reinterpret_cast<const char*>(d + tagsAt + 1);
  int depth = 0;
  for (char tag : e.tags) {
    if (tag == '[') depth++;
    if (tag == ']' && --depth < 0) return false;
    uint32_t value = 0;
    size_t need = 0;
    switch (tag) {
      case 'i': case 'f': case 'c': case 'r': case 'm': need = 4; break;
      case 'h': case 't': case 'd': need = 8; break;
      case 'T': case 'F': case 'N': case 'I': case '[': case ']': break;
      case 's': case 'S':
        if (!stringEnd(d, n, at, at)) return false;
        break;
      case 'b': {
        if (n - at < 4) return false;
        uint32_t length = word(d + at);
        if (length > 0x7fffffffu) return false;
        need = 4 + (size_t(length) + 3) / 4 * 4;
        break;
      }
      default: return false;
    }
    if (n - at < need) return false;
    if (tag == 'i' || tag == 'f') value = word(d + at);
    at += need;
    e.words.push_back(value);
  }
  if (depth != 0) return false;
  out.push_back(e);
  return true;
}

bool readPacket(const uint8_t* d, size_t n, std::vector<Expected>& out) {
  if (n == 0 || n % 4) return false;
  if (d[0] != '#') return readMessage(d, n, out);
  if (n < 16 || std::memcmp(d, "#bundle", 8) != 0) return false;
  for (size_t at = 16; at < n;) {
    if (n - at < 4) return false;
    uint32_t length = word(d + at);
    at += 4;
    if (length == 0 || length > 0x7fffffffu || length % 4 || length > n - at) return false;
    if (!readPacket(d + at, length, out)) return false;
    at += length;
  }
  return true;
}

[[noreturn]] void disagree(const char* what, size_t index) {
  std::fprintf(stderr, "reader and parser disagree: %s (message %zu)\n", what, index);
  std::abort();
}

int32_t asInt(char tag, uint32_t w) {
  if (tag == 'i') return static_cast<int32_t>(w);
  if (tag != 'f') return 0;
  float f;
  std::memcpy(&f, &w, 4);
  if (f != f) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Inputs are copied so that they end where an unreadable page begins.
struct GuardedArea {
  static constexpr size_t room = 1 << 17;
  char* end;
  GuardedArea() {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    char* base = static_cast<char*>(
        mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED || mprotect(base + room, page, PROT_NONE) != 0) std::abort();
    end = base + room;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ofSetLogLevel(OF_LOG_SILENT);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GuardedArea area;
  if (size > GuardedArea::room) return -1;
  char* copy = area.end - size;
  std::memcpy(copy, data, size);

  std::vector<ofxOscMessage> parsed;
  bool accepted = ofxOscParsePacket(copy, size, parsed);
  std::vector<Expected> expected;
  bool valid = readPacket(data, size, expected);
  if (accepted != valid) disagree(accepted ? "accepted a malformed datagram" : "refused a valid one", 0);
  if (accepted) {
    if (parsed.size() != expected.size()) disagree("message count", parsed.size());
    for (size_t i = 0; i < parsed.size(); i++) {
      const Expected& e = expected[i];
      if (parsed[i].getAddress() != e.address) disagree("address", i);
      if (parsed[i].getNumArgs() != static_cast<int>(e.tags.size())) disagree("argument count", i);
      for (size_t a = 0; a < e.tags.size(); a++)
        if (parsed[i].getArgAsInt32(static_cast<int>(a)) != asInt(e.tags[a], e.words[a]))
          disagree("argument value", i);
    }
  }

  // Through an inbox as the listening thread hands it over, then one drain.
  static ofxOscInbox inbox{ofxOscSenderFilter(ofxOscSenders{})};
  inbox.receive(reinterpret_cast<const char*>(data), size, 0x7f000001u);
  ofxOscMessage m;
  while (inbox.hasWaiting()) inbox.take(m);
  return 0;
}
