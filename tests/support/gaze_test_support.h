// Sending gaze messages to a program under the test runner and waiting for
// its listening thread to queue them.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ofxOscReceiver.h"
#include "osc_bytes.h"

inline void sendAndWait(ofxOscReceiver& receiver, const std::vector<std::string>& datagrams) {
  oscbytes::send(12345, datagrams);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!receiver.hasWaitingMessages() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(receiver.hasWaitingMessages());
  // The datagrams after the first land within microseconds on loopback.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
inline void sendAndWait(ofxOscReceiver& receiver, const std::string& datagram) {
  sendAndWait(receiver, std::vector<std::string>{datagram});
}
