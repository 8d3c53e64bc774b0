// Addon-internal: what the listening thread does with one datagram (sender
// check, parsing, queueing) and the locked queue the main thread drains.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "ofxOscMessage.h"
#include "ofxOscSenderFilter.h"

class ofxOscInbox {
 public:
  explicit ofxOscInbox(ofxOscSenderFilter filter) : filter_(std::move(filter)) {}

  // Listening thread. sender in host byte order.
  void receive(const char* data, size_t size, uint32_t sender);

  // Main thread.
  bool hasWaiting();
  bool take(ofxOscMessage& message);
  size_t waiting();

  // Datagrams dropped so far (each kind says so once in the log).
  uint64_t droppedFromSenders();
  uint64_t droppedMalformed();

 private:
  ofxOscSenderFilter filter_;  // listening thread only
  std::mutex mutex_;
  std::deque<ofxOscMessage> queue_;
  // Counts one more drop under the lock; returns the new count.
  uint64_t countDrop(uint64_t& counter);
  uint64_t droppedSenders_ = 0;
  uint64_t droppedMalformed_ = 0;
};
