// The closing thank-you box both session programs show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ofSessionScreens.h"

// Without a display the box's message goes to the log, where its exact
// text can be read.
TEST(SessionScreens, ThankYouBoxSaysTheSessionsClosingText) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  ofThankParticipant();
  const std::string log = testing::internal::GetCapturedStderr();
  const std::string line =
      "[notice] alert:            Merci de votre participation.           \n"
      "      Claire Moreau, Ecole nationale superieure des arts decoratifs, 2013\n";
  // After GTK's own line saying it found no display.
  ASSERT_GE(log.size(), line.size()) << log;
  EXPECT_EQ(log.substr(log.size() - line.size()), line);
}
