// Addon-internal: what the listening thread does with one datagram (sender
// check, parsing, queueing) and the bounded queue the main thread takes
// messages from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"
#include "ofxOscSenderFilter.h"

class ofxOscInbox {
 public:
  // Past either bound the oldest messages are dropped: the newest say where
  // the gaze is.
  static constexpr size_t capacity = ofxOscReceiver::maxWaitingMessages;
  static constexpr size_t byteCapacity = ofxOscReceiver::maxWaitingBytes;

  explicit ofxOscInbox(ofxOscSenderFilter filter) : filter_(std::move(filter)) {}

  // Listening thread.
  void receive(const char* data, size_t size, const ofxOscAddress& sender);

  // Main thread: whether a message waits, and the oldest one taken.
  bool hasWaiting();
  bool take(ofxOscMessage& message);
  size_t waiting();
  size_t bytesWaiting();  // as ofxOscMessage::bytesHeld counts them

  // Datagrams and messages dropped so far (each kind says so once in the log).
  uint64_t droppedFromSenders();
  uint64_t droppedMalformed();
  uint64_t droppedOverflow();

 private:
  ofxOscSenderFilter filter_;  // listening thread only
  std::mutex mutex_;
  // Guarded by mutex_: every message held for the program, and their bytes.
  std::deque<ofxOscMessage> queue_;
  size_t bytes_ = 0;
  // Counts drops under the lock; returns the count before them.
  uint64_t countDrop(uint64_t& counter, uint64_t drops = 1);
  uint64_t droppedSenders_ = 0;
  uint64_t droppedMalformed_ = 0;
  uint64_t droppedOverflow_ = 0;
};
