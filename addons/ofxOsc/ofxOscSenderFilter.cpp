// The sender check of the OSC receiver.
#include "ofxOscSenderFilter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "ofLog.h"

namespace {
// An interface may gain an address while a program runs (DHCP); an unknown
// sender makes us look again, but not more often than this.
constexpr auto localRefresh = std::chrono::seconds(1);

bool contains(const std::vector<ofxOscAddress>& list, const ofxOscAddress& address) {
  return std::find(list.begin(), list.end(), address) != list.end();
}
}  // namespace

ofxOscAddress ofxOscAddress::fromIPv6(const in6_addr& a) {
  if (IN6_IS_ADDR_V4MAPPED(&a)) {
    uint32_t v4;
    std::memcpy(&v4, a.s6_addr + 12, 4);
    return ofxOscAddress(ntohl(v4));
  }
  if (IN6_IS_ADDR_LOOPBACK(&a)) return ofxOscAddress(INADDR_LOOPBACK);
  ofxOscAddress address;
  address.isIPv6 = true;
  std::memcpy(address.ipv6.data(), a.s6_addr, 16);
  return address;
}

ofxOscAddress ofxOscAddress::fromSocket(const sockaddr* address) {
  if (address->sa_family == AF_INET)
    return ofxOscAddress(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
  if (address->sa_family == AF_INET6)
    return fromIPv6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  return ofxOscAddress();
}

// Leaves `address` as it was when the text is neither form.
bool ofxOscAddress::parse(const std::string& text, ofxOscAddress& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    address = ofxOscAddress(ntohl(v4.s_addr));
    return true;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    // Goes through fromIPv6 so that a named sender is held in the same form as a received one.
    address = fromIPv6(v6);
    return true;
  }
  return false;
}

std::string ofxOscAddressToString(const ofxOscAddress& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.isIPv6) {
    in6_addr a{};
    std::memcpy(a.s6_addr, address.ipv6.data(), 16);
    inet_ntop(AF_INET6, &a, text, sizeof text);
  } else {
    in_addr a{};
    a.s_addr = htonl(address.ipv4);
    inet_ntop(AF_INET, &a, text, sizeof text);
  }
  return text;
}

ofxOscSenders ofxOscSenders::fromEnvironment(const std::string& variable) {
  // An unset variable reads like an empty one: nobody is named.
  const char* value = std::getenv(variable.c_str());
  return {variable, value ? value : ""};
}

ofxOscSenderFilter::ofxOscSenderFilter(const ofxOscSenders& senders) : setting_(senders.setting) {
  std::string text = senders.value;
  // With commas turned into spaces, the stream splits on both, and doubled or trailing commas
  // yield no empty entries.
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream entries(text);
  std::string entry;
  while (entries >> entry) {
    if (entry == "all") {
      all_ = true;
      // Reading goes on after "all", so a mistyped later entry is still reported.
      continue;
    }
    ofxOscAddress address;
    if (ofxOscAddress::parse(entry, address)) {
      named_.push_back(address);
    } else {
      ofLog(OF_LOG_ERROR,
            "ofxOscReceiver: %s entry \"%s\" is not an IPv4 or IPv6 address or \"all\"; ignored",
            setting_.c_str(), entry.c_str());
    }
  }
  readLocalAddresses();
}

// The cheap tests come first; isLocal may have to ask the system for its interfaces.
bool ofxOscSenderFilter::allows(const ofxOscAddress& address) {
  if (all_) return true;
  if (!address.isIPv6 && (address.ipv4 >> 24) == 127) return true;  // loopback
  if (contains(named_, address)) return true;
  return isLocal(address);
}

bool ofxOscSenderFilter::isLocal(const ofxOscAddress& address) {
  if (contains(local_, address)) return true;
  // Keeps a flood from strangers from causing an interface scan per datagram. An address this
  // machine has just gained may therefore be refused for up to a second after the last scan.
  if (std::chrono::steady_clock::now() - localReadAt_ < localRefresh) return false;
  readLocalAddresses();
  return contains(local_, address);
}

void ofxOscSenderFilter::readLocalAddresses() {
  // Stamped before the call, so a failing scan is not repeated at once either.
  localReadAt_ = std::chrono::steady_clock::now();
  ifaddrs* list = nullptr;
  // On failure the previous list stays in use; it is cleared only once a new one is at hand.
  if (getifaddrs(&list) != 0) return;
  local_.clear();
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface can be listed without an address.
    if (!i->ifa_addr) continue;
    int family = i->ifa_addr->sa_family;
    if (family == AF_INET || family == AF_INET6) local_.push_back(ofxOscAddress::fromSocket(i->ifa_addr));
  }
  freeifaddrs(list);
}
