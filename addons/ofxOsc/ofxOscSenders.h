// The senders a receiver accepts besides this machine, as its caller names
// them from a setting of the operator's.
#pragma once
#include <string>

struct ofxOscSenders {
  // The setting's name: a dropped stranger's log line says how to admit it
  // with this setting.
  std::string setting;
  // IPv4 or IPv6 addresses separated by commas or spaces (e.g.
  // "192.168.1.20,192.168.1.21"), or "all" for any sender; empty: none.
  std::string value;

  // The setting read from the environment variable of that name.
  static ofxOscSenders fromEnvironment(const std::string& variable);

  // The environment variable that ofxOscReceiver::setup(port) reads: the
  // suite's only OSC sender is the eye tracker.
  static constexpr const char* defaultSetting = "GAZE_OSC_SENDERS";
};
