// The receiver on real sockets: oscsend (liblo) as an independent sender,
// raw datagrams for malformed input, a taken port, and teardown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ofxOscReceiver.h"
#include "osc_bytes.h"

using namespace oscbytes;
using namespace std::chrono_literals;

namespace {

// The empty second value names no further senders, so a receiver set up with this accepts
// datagrams from this machine only.
const ofxOscSenders thisMachineOnly{"RIG_SENDERS", ""};

// Polls every 2 ms, since another thread fills the queue. True means that at least one message
// waits, not that everything sent has arrived; a test that expects several has to wait longer or
// keep draining.
bool waitForMessages(ofxOscReceiver& r, std::chrono::milliseconds limit = 3000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!r.hasWaitingMessages()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The text goes through the shell, which splits it at the blanks into address, type tags and
// values. A failed ASSERT here leaves only this helper: the failure is recorded, but the calling
// test runs on.
void oscsend(int port, const std::string& addressAndArgs) {
  std::string command = "oscsend 127.0.0.1 " + std::to_string(port) + " " + addressAndArgs;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Empties the queue as it stands; a message that lands after the last take stays for the next
// call.
std::vector<ofxOscMessage> drain(ofxOscReceiver& r) {
  std::vector<ofxOscMessage> out;
  ofxOscMessage m;
  while (r.getNextMessage(&m)) out.push_back(m);
  return out;
}

}  // namespace

TEST(OscReceiver, TakesOscsendMessagesOldestFirst) {
  int port = freePort();
  ofxOscReceiver receiver;
  EXPECT_FALSE(receiver.hasWaitingMessages());  // unbound
  receiver.setup(port, thisMachineOnly);
  ASSERT_TRUE(receiver.isListening());

  oscsend(port, "/regard/position iiii 500 400 1 4");
  oscsend(port, "/regard/position ff 639.9 -2.7");
  oscsend(port, "/regard/Position iiii 1 2 3 4");
  ASSERT_TRUE(waitForMessages(receiver));
  std::this_thread::sleep_for(100ms);  // the rest lands meanwhile

  auto messages = drain(receiver);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].getAddress(), "/regard/position");
  EXPECT_EQ(messages[0].getArgAsInt32(0), 500);
  EXPECT_EQ(messages[0].getArgAsInt32(3), 4);
  // Reading a float as an int32 logs a warning, captured here to keep it out of the test's output.
  // The values are cut toward zero: 639.9 gives 639 and -2.7 gives -2, not -3.
  testing::internal::CaptureStderr();
  EXPECT_EQ(messages[1].getArgAsInt32(0), 639);
  EXPECT_EQ(messages[1].getArgAsInt32(1), -2);
  testing::internal::GetCapturedStderr();
  // Addresses keep their case, so the capital P arrives as sent.
  EXPECT_EQ(messages[2].getAddress(), "/regard/Position");
  EXPECT_FALSE(receiver.hasWaitingMessages());
}

TEST(OscReceiver, MalformedDatagramsAreDroppedAndListeningGoesOn) {
  int port = freePort();
  ofxOscReceiver receiver;
  receiver.setup(port, thisMachineOnly);
  std::string good = gaze(7, 8, 0, 4);
  testing::internal::CaptureStderr();
  // Five datagrams, each counted once as malformed: a message cut at 10 bytes, 35000 '#'
  // characters, a bundle cut inside its first element, an empty datagram, and a bundle whose
  // nested part is broken. The last also holds a whole message, gaze(1, 1, 1, 1), which must not
  // be delivered either.
  send(port, {good.substr(0, 10), std::string(70000 / 2, '#'), bundle({good}).substr(0, 24), "",
              bundle({gaze(1, 1, 1, 1), bundle({good.substr(0, 8)})})});
  std::this_thread::sleep_for(100ms);
  send(port, bundle({gaze(3, 3, 0, 0), gaze(4, 4, 0, 0)}));
  ASSERT_TRUE(waitForMessages(receiver));
  std::string log = testing::internal::GetCapturedStderr();

  auto messages = drain(receiver);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].getArgAsInt32(0), 3);
  EXPECT_EQ(messages[1].getArgAsInt32(0), 4);
  EXPECT_EQ(receiver.droppedMalformed(), 5u);
  EXPECT_NE(log.find("malformed"), std::string::npos) << log;
}

TEST(OscReceiver, ATakenPortGivesOneClearErrorAndAnEmptyReceiver) {
  int port = freePort();
  ofxOscReceiver first;
  first.setup(port, thisMachineOnly);
  ASSERT_TRUE(first.isListening());

  ofxOscReceiver second;
  testing::internal::CaptureStderr();
  second.setup(port, thisMachineOnly);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(second.isListening());
  EXPECT_NE(log.find("[error] ofxOscReceiver: cannot listen on UDP port " + std::to_string(port)),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Address already in use"), std::string::npos) << log;

  // The failed setup must leave the first receiver's socket working, and the second must still
  // answer calls, with nothing to give.
  send(port, gaze(1, 2, 3, 4));
  ASSERT_TRUE(waitForMessages(first));
  EXPECT_FALSE(second.hasWaitingMessages());
  ofxOscMessage m;
  EXPECT_FALSE(second.getNextMessage(&m));
}

TEST(OscReceiver, ClosingLogsTheCountsOfDroppedDatagrams) {
  int port = freePort();
  // Capturing starts before the receiver exists and ends after the block, because the line under
  // test is logged when the receiver is destroyed.
  testing::internal::CaptureStderr();
  {
    ofxOscReceiver receiver;
    receiver.setup(port, thisMachineOnly);
    // The whole message goes last: once it waits, the two broken ones sent before it have been
    // read and counted.
    send(port, {"bad", gaze(1, 2, 3, 4).substr(0, 12), gaze(1, 2, 3, 4)});
    ASSERT_TRUE(waitForMessages(receiver));
  }
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[notice] ofxOscReceiver: closed UDP port " + std::to_string(port) +
                     "; dropped 0 datagrams from other senders and 2 malformed ones"),
            std::string::npos)
      << log;
}

TEST(OscReceiver, DestructionStopsTheThreadAndReleasesThePortAtOnce) {
  int port = freePort();
  auto started = std::chrono::steady_clock::now();
  {
    ofxOscReceiver receiver;
    receiver.setup(port, thisMachineOnly);
    send(port, gaze(1, 2, 3, 4));
    ASSERT_TRUE(waitForMessages(receiver));
  }
  // The second covers setup, one message and the teardown, so a destructor that waited long for
  // its thread would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  ofxOscReceiver again;
  testing::internal::CaptureStderr();
  // A port still held by the first receiver would log an error here.
  again.setup(port, thisMachineOnly);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(again.isListening());
}

TEST(OscReceiver, HearsThisMachineOverIPv4AndIPv6) {
  int port = freePort();
  ofxOscReceiver receiver;
  receiver.setup(port, thisMachineOnly);
  // oscsend (liblo) sends over IPv4 only: the IPv6 senders are raw sockets.
  testing::internal::CaptureStderr();
  oscsend(port, "/regard/position iiii 1 0 0 4");
  send(port, gaze(2, 0, 0, 4), "::1");
  send(port, gaze(3, 0, 0, 4), "::ffff:127.0.0.1");
  std::vector<ofxOscMessage> messages;
  auto end = std::chrono::steady_clock::now() + 3s;
  // Drains repeatedly until all three are in or 3 s have passed, as waitForMessages would return
  // at the first one.
  while (messages.size() < 3 && std::chrono::steady_clock::now() < end) {
    for (ofxOscMessage& m : drain(receiver)) messages.push_back(m);
    std::this_thread::sleep_for(2ms);
  }
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(messages.size(), 3u);
  // The first argument numbers the senders 1 to 3, so this checks both that each was heard and
  // their order.
  for (int k = 0; k < 3; k++) EXPECT_EQ(messages[k].getArgAsInt32(0), k + 1);
  EXPECT_EQ(receiver.droppedFromSenders(), 0u);
  EXPECT_EQ(log, "");
}

TEST(OscReceiver, ADrainTakesAMessageThatArrivesWhileItRuns) {
  int port = freePort();
  ofxOscReceiver receiver;
  receiver.setup(port, thisMachineOnly);
  send(port, gaze(1, 0, 0, 0));
  ASSERT_TRUE(waitForMessages(receiver));
  std::vector<int> taken;
  // Handling message 1 sends message 2 and waits until it is queued, so the drain finds it when it
  // looks again. The size check stops the chain there; without it each message would send another.
  ofxOscDrain(receiver, [&](const ofxOscMessage& m) {
    taken.push_back(m.getArgAsInt32(0));
    if (taken.size() > 1) return;
    // The listening thread queues the next one while the drain is under way.
    send(port, gaze(2, 0, 0, 0));
    waitForMessages(receiver);
  });
  EXPECT_EQ(taken, (std::vector<int>{1, 2}));
  EXPECT_FALSE(receiver.hasWaitingMessages());
}

TEST(OscReceiver, SetupWithThePortAloneReadsTheGazeSendersSetting) {
  int port = freePort();
  // Has to be set before setup, which reads it; the final 1 replaces a value already in the
  // environment. One entry is a valid address, the other is not: the bad one is reported and the
  // receiver listens all the same.
  setenv("GAZE_OSC_SENDERS", "192.0.2.7,no-address", 1);
  testing::internal::CaptureStderr();
  ofxOscReceiver receiver;
  receiver.setup(port);
  std::string log = testing::internal::GetCapturedStderr();
  // The environment belongs to the whole process, so the setting is removed before it can reach
  // later tests.
  unsetenv("GAZE_OSC_SENDERS");
  EXPECT_TRUE(receiver.isListening());
  EXPECT_NE(log.find("GAZE_OSC_SENDERS entry \"no-address\""), std::string::npos) << log;
  // This machine is still heard although the setting names only another address.
  oscsend(port, "/regard/position iiii 5 6 0 4");
  ASSERT_TRUE(waitForMessages(receiver));
}
