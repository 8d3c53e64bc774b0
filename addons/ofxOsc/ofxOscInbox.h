// Addon-internal: what the listening thread does with one datagram (sender
// check, parsing, queueing) and the bounded queue the main thread drains.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "ofxOscMessage.h"
#include "ofxOscSenderFilter.h"

class ofxOscInbox {
 public:
  // Messages that may wait for the program: one frame of a 2000 Hz eye
  // tracker is a few dozen, so this covers two seconds of frames that
  // stall. Past it the oldest are dropped: the newest say where the gaze is.
  static constexpr size_t capacity = 4096;

  explicit ofxOscInbox(ofxOscSenderFilter filter) : filter_(std::move(filter)) {}

  // Listening thread. sender in host byte order.
  void receive(const char* data, size_t size, uint32_t sender);

  // Main thread. One drain (calls until either answers false) takes at most
  // the messages waiting at its first take; what arrives meanwhile waits
  // for the next drain, so a flood cannot keep `update` in its loop.
  bool hasWaiting();
  bool take(ofxOscMessage& message);
  size_t waiting();

  // Datagrams and messages dropped so far (each kind says so once in the log).
  uint64_t droppedFromSenders();
  uint64_t droppedMalformed();
  uint64_t droppedOverflow();

 private:
  ofxOscSenderFilter filter_;  // listening thread only
  std::mutex mutex_;
  std::deque<ofxOscMessage> queue_;  // guarded by mutex_
  // Counts drops under the lock; returns the count before them.
  uint64_t countDrop(uint64_t& counter, uint64_t drops = 1);
  uint64_t droppedSenders_ = 0;
  uint64_t droppedMalformed_ = 0;
  uint64_t droppedOverflow_ = 0;

  // Main thread only: the messages of the drain under way.
  std::deque<ofxOscMessage> draining_;
  bool drainOpen_ = false;
};
