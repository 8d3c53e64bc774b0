// Receives OSC messages on a UDP port. setup binds the port on every local
// address, IPv4 and IPv6, and starts a listening thread that parses each
// datagram and queues its messages; the main thread takes them one by one,
// oldest first. At most 4096 messages and 16 MiB of them wait; past either
// bound the oldest are dropped and counted.
//
// Only senders on this machine are accepted, and those the caller names
// (see ofxOscSenders.h). A malformed datagram is dropped and
// listening goes on. Dropped datagrams are counted, and the counts logged
// when the receiver closes. When the port cannot be bound, an error is
// logged and the receiver stays empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ofxOscMessage.h"
#include "ofxOscSenders.h"

class ofxOscReceiver {
 public:
  // The messages that may wait, in number and in the memory they take
  // (ofxOscMessage::bytesHeld). One frame of a 2000 Hz eye tracker is a few
  // dozen messages of about 150 bytes, so the count covers two seconds of
  // frames that stall; the bytes keep a flood of messages with thousands of
  // arguments each from taking the machine's memory.
  static constexpr size_t maxWaitingMessages = 4096;
  static constexpr size_t maxWaitingBytes = size_t(16) << 20;

  ofxOscReceiver();
  ~ofxOscReceiver();  // stops the listening thread, releases the port
  ofxOscReceiver(const ofxOscReceiver&) = delete;
  ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

  // Senders beyond this machine as the operator names them in
  // GAZE_OSC_SENDERS (ofxOscSenders::defaultSetting).
  void setup(int listenPort);
  void setup(int listenPort, const ofxOscSenders& senders);
  // True whenever a message waits.
  bool hasWaitingMessages();
  // Moves the oldest queued message into *message; false if none waits.
  bool getNextMessage(ofxOscMessage* message);

  bool isListening() const;
  uint64_t droppedFromSenders() const;
  uint64_t droppedMalformed() const;
  uint64_t droppedOverflow() const;  // messages, oldest first, when too many waited

 private:
  struct Listener;
  std::unique_ptr<Listener> listener_;
};

// One drain, once in every update: hands each waiting message to
// handle(message), oldest first, until none waits, those that arrive
// meanwhile included. A flood that keeps the queue full would hold the
// frame for ever: one drain takes at most maxWaitingMessages, the rest wait
// for the next.
// (Receiver: ofxOscReceiver, or what has its two calls.)
template <class Receiver, class Handle>
void ofxOscDrain(Receiver& receiver, Handle handle) {
  for (size_t taken = 0; taken < ofxOscReceiver::maxWaitingMessages && receiver.hasWaitingMessages();
       taken++) {
    ofxOscMessage message;
    if (!receiver.getNextMessage(&message)) break;
    handle(message);
  }
}
