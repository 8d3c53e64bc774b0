// Receives OSC messages on a UDP port. setup binds the port on every local
// address and starts a listening thread that parses each datagram and
// queues its messages; the main thread takes them one by one, oldest first.
// At most 4096 messages wait; past that the oldest are dropped and counted.
// One drain (hasWaitingMessages/getNextMessage until either answers false)
// takes at most the messages waiting when it took its first one, so a flood
// of datagrams cannot hold the frame loop.
//
// Only senders on this machine are accepted unless GAZE_OSC_SENDERS names
// others (see ofxOscSenderFilter.h). A malformed datagram is dropped and
// listening goes on. Dropped datagrams are counted, and the counts logged
// when the receiver closes. When the port cannot be bound, an error is
// logged and the receiver stays empty.
#pragma once
#include <cstdint>
#include <memory>

#include "ofxOscMessage.h"

class ofxOscReceiver {
 public:
  ofxOscReceiver();
  ~ofxOscReceiver();  // stops the listening thread, releases the port
  ofxOscReceiver(const ofxOscReceiver&) = delete;
  ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

  void setup(int listenPort);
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
