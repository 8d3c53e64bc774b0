// Addon-internal: which senders a receiver accepts datagrams from.
//
// The socket listens on every local address, but only this machine may
// send (loopback and the addresses of this machine's own interfaces) and the
// further senders the receiver's caller names (see ofxOscSenders).
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ofxOscSenders.h"

class ofxOscSenderFilter {
 public:
  // Entries of senders.value that are not IPv4 addresses are reported and
  // ignored.
  explicit ofxOscSenderFilter(const ofxOscSenders& senders);

  // The name of the setting the senders came from, for the log.
  const std::string& setting() const { return setting_; }

  // address in host byte order.
  bool allows(uint32_t address);

  bool allowsAll() const { return all_; }
  const std::vector<uint32_t>& named() const { return named_; }

 private:
  bool isLocal(uint32_t address);
  void readLocalAddresses();

  std::string setting_;
  bool all_ = false;
  std::vector<uint32_t> named_;
  std::vector<uint32_t> local_;
  std::chrono::steady_clock::time_point localReadAt_;
};

std::string ofxOscAddressToString(uint32_t address);
