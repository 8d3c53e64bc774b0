// The gaze programs' sender setting, GAZE_OSC_SENDERS, as their receivers
// get it: what it admits and the line that tells the operator how to admit
// a stranger.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ofGaze.h"
#include "ofxOscInbox.h"
#include "osc_bytes.h"

namespace {
uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}
}  // namespace

// Each case: the setting (null: unset), a sender it admits, a stranger, and
// the line that offers the operator the setting admitting the stranger.
TEST(GazeSenders, SettingAdmitsItsSendersAndTheStrangersLineNamesIt) {
  struct Case {
    const char* setting;
    uint32_t admitted, stranger;
    const char* line;
  } cases[] = {
      {nullptr, ip(127, 0, 0, 1), ip(198, 51, 100, 1),
       "[warning] ofxOscReceiver: dropped a datagram from 198.51.100.1, which is not this "
       "machine; to accept it, start the program with GAZE_OSC_SENDERS=198.51.100.1 (further "
       "datagrams"},
      {"198.51.100.1", ip(198, 51, 100, 1), ip(192, 0, 2, 7),
       "[warning] ofxOscReceiver: dropped a datagram from 192.0.2.7, which is not this "
       "machine; to accept it, start the program with GAZE_OSC_SENDERS=198.51.100.1,192.0.2.7 "
       "(further datagrams"},
  };
  const std::string g = oscbytes::gaze(1, 2, 0, 4);
  for (const Case& c : cases) {
    if (c.setting)
      setenv("GAZE_OSC_SENDERS", c.setting, 1);
    else
      unsetenv("GAZE_OSC_SENDERS");
    ofxOscInbox inbox{ofxOscSenderFilter(ofGazeSenders())};
    unsetenv("GAZE_OSC_SENDERS");

    testing::internal::CaptureStderr();
    inbox.receive(g.data(), g.size(), c.admitted);
    inbox.receive(g.data(), g.size(), c.stranger);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(inbox.waiting(), 1u) << c.line;
    EXPECT_EQ(inbox.droppedFromSenders(), 1u) << c.line;
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
}
