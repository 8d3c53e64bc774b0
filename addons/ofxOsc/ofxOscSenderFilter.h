// Addon-internal: which senders a receiver accepts datagrams from.
//
// The socket listens on every local address, IPv4 and IPv6, but only this
// machine may send (loopback and the addresses of this machine's own
// interfaces) and the further senders the receiver's caller names (see
// ofxOscSenders).
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ofxOscSenders.h"

// A sender's address. An IPv4 sender is held as IPv4 whichever socket it
// reached: an IPv4-mapped IPv6 address (::ffff:a.b.c.d) is its IPv4 form,
// and the IPv6 loopback ::1 is 127.0.0.1. Only other IPv6 addresses are
// held as IPv6.
struct ofxOscAddress {
  ofxOscAddress() = default;
  ofxOscAddress(uint32_t ipv4) : ipv4(ipv4) {}  // host byte order
  static ofxOscAddress fromIPv6(const in6_addr& address);
  // AF_INET or AF_INET6; anything else reads as 0.0.0.0.
  static ofxOscAddress fromSocket(const sockaddr* address);
  // IPv4 or IPv6 text; false when it is neither.
  static bool parse(const std::string& text, ofxOscAddress& address);

  bool isIPv6 = false;
  uint32_t ipv4 = 0;
  std::array<uint8_t, 16> ipv6{};

  bool operator==(const ofxOscAddress& other) const {
    return isIPv6 == other.isIPv6 && (isIPv6 ? ipv6 == other.ipv6 : ipv4 == other.ipv4);
  }
};

std::string ofxOscAddressToString(const ofxOscAddress& address);

class ofxOscSenderFilter {
 public:
  // Entries of senders.value that are not IPv4 or IPv6 addresses are
  // reported and ignored.
  explicit ofxOscSenderFilter(const ofxOscSenders& senders);

  // The name of the setting the senders came from, for the log.
  const std::string& setting() const { return setting_; }

  bool allows(const ofxOscAddress& address);

  bool allowsAll() const { return all_; }
  const std::vector<ofxOscAddress>& named() const { return named_; }

 private:
  bool isLocal(const ofxOscAddress& address);
  void readLocalAddresses();

  std::string setting_;
  bool all_ = false;
  std::vector<ofxOscAddress> named_;
  std::vector<ofxOscAddress> local_;
  std::chrono::steady_clock::time_point localReadAt_;
};
