// Receives OSC messages on a UDP port. setup binds the port on every local
// address and starts a listening thread that parses each datagram and
// queues its messages; the main thread takes them one by one, oldest first.
// At most 4096 messages wait; past that the oldest are dropped and counted.
// One drain (hasWaitingMessages/getNextMessage until either answers false)
// takes at most the messages waiting when it took its first one, so a flood
// of datagrams cannot hold the frame loop.
//
// Only senders on this machine are accepted, and those the caller names
// (see ofxOscSenders.h). A malformed datagram is dropped and
// listening goes on. Dropped datagrams are counted, and the counts logged
// when the receiver closes. When the port cannot be bound, an error is
// logged and the receiver stays empty.
#pragma once
#include <cstdint>
#include <memory>

#include "ofxOscMessage.h"
#include "ofxOscSenders.h"

class ofxOscReceiver {
 public:
  ofxOscReceiver();
  ~ofxOscReceiver();  // stops the listening thread, releases the port
  ofxOscReceiver(const ofxOscReceiver&) = delete;
  ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

  void setup(int listenPort, const ofxOscSenders& senders);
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

// One drain: hands each message waiting to handle(message), oldest first.
template <class Handle>
void ofxOscDrain(ofxOscReceiver& receiver, Handle handle) {
  while (receiver.hasWaitingMessages()) {
    ofxOscMessage message;
    receiver.getNextMessage(&message);
    handle(message);
  }
}
