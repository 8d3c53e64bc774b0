// Addon-internal: which senders a receiver accepts datagrams from.
//
// The socket listens on every local address, but by default only this
// machine may send: loopback and the addresses of this machine's own
// interfaces. The environment variable GAZE_OSC_SENDERS names further
// senders as IPv4 addresses separated by commas or spaces
// (e.g. "192.168.1.20,192.168.1.21"), or "all" to accept any sender.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* ofxOscSendersVariable = "GAZE_OSC_SENDERS";

class ofxOscSenderFilter {
 public:
  // `setting` is the variable's value; null or empty means this machine only.
  // Entries that are not IPv4 addresses are reported and ignored.
  explicit ofxOscSenderFilter(const char* setting);
  static ofxOscSenderFilter fromEnvironment();

  // address in host byte order.
  bool allows(uint32_t address);

  bool allowsAll() const { return all_; }
  const std::vector<uint32_t>& named() const { return named_; }

 private:
  bool isLocal(uint32_t address);
  void readLocalAddresses();

  bool all_ = false;
  std::vector<uint32_t> named_;
  std::vector<uint32_t> local_;
  std::chrono::steady_clock::time_point localReadAt_;
};

std::string ofxOscAddressToString(uint32_t address);
