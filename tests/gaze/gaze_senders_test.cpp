// The gaze programs' sender setting, GAZE_OSC_SENDERS, as their receivers
// get it: what it admits and the line that tells the operator how to admit
// a stranger.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ofGaze.h"
#include "ofxOscInbox.h"
#include "oscBytes.h"

namespace {
uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}
}  // namespace

TEST(GazeSenders, SettingAdmitsItsSendersAndIsNamedToTheOperator) {
  setenv("GAZE_OSC_SENDERS", "198.51.100.1", 1);
  ofxOscInbox inbox{ofxOscSenderFilter(ofGazeSenders())};
  unsetenv("GAZE_OSC_SENDERS");
  const std::string g = oscbytes::gaze(1, 2, 0, 4);

  testing::internal::CaptureStderr();
  inbox.receive(g.data(), g.size(), ip(198, 51, 100, 1));
  inbox.receive(g.data(), g.size(), ip(192, 0, 2, 7));
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(inbox.waiting(), 1u);
  EXPECT_EQ(inbox.droppedFromSenders(), 1u);
  EXPECT_NE(log.find("[warning] ofxOscReceiver: dropped a datagram from 192.0.2.7, which is not "
                     "this machine; to accept it, start the program with "
                     "GAZE_OSC_SENDERS=198.51.100.1,192.0.2.7 (further datagrams"),
            std::string::npos)
      << log;
}

TEST(GazeSenders, WithoutTheSettingOnlyThisMachineSends) {
  unsetenv("GAZE_OSC_SENDERS");
  ofxOscInbox inbox{ofxOscSenderFilter(ofGazeSenders())};
  const std::string g = oscbytes::gaze(1, 2, 0, 4);
  testing::internal::CaptureStderr();
  inbox.receive(g.data(), g.size(), ip(127, 0, 0, 1));
  inbox.receive(g.data(), g.size(), ip(198, 51, 100, 1));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(inbox.waiting(), 1u);
  EXPECT_NE(log.find("start the program with GAZE_OSC_SENDERS=198.51.100.1 "), std::string::npos)
      << log;
}
