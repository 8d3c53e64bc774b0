// The sender check of the OSC receiver.
#include "ofxOscSenderFilter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "ofLog.h"

namespace {
// An interface may gain an address while a program runs (DHCP); an unknown
// sender makes us look again, but not more often than this.
constexpr auto localRefresh = std::chrono::seconds(1);
}  // namespace

std::string ofxOscAddressToString(uint32_t address) {
  in_addr a{};
  a.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

ofxOscSenders ofxOscSenders::fromEnvironment(const std::string& variable) {
  const char* value = std::getenv(variable.c_str());
  return {variable, value ? value : ""};
}

ofxOscSenderFilter::ofxOscSenderFilter(const ofxOscSenders& senders) : setting_(senders.setting) {
  std::string text = senders.value;
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream entries(text);
  std::string entry;
  while (entries >> entry) {
    if (entry == "all") {
      all_ = true;
      continue;
    }
    in_addr a{};
    if (inet_pton(AF_INET, entry.c_str(), &a) == 1) {
      named_.push_back(ntohl(a.s_addr));
    } else {
      ofLog(OF_LOG_ERROR, "ofxOscReceiver: %s entry \"%s\" is not an IPv4 address or \"all\"; ignored",
            setting_.c_str(), entry.c_str());
    }
  }
  readLocalAddresses();
}

bool ofxOscSenderFilter::allows(uint32_t address) {
  if (all_) return true;
  if ((address >> 24) == 127) return true;  // loopback
  if (std::find(named_.begin(), named_.end(), address) != named_.end()) return true;
  return isLocal(address);
}

bool ofxOscSenderFilter::isLocal(uint32_t address) {
  if (std::find(local_.begin(), local_.end(), address) != local_.end()) return true;
  if (std::chrono::steady_clock::now() - localReadAt_ < localRefresh) return false;
  readLocalAddresses();
  return std::find(local_.begin(), local_.end(), address) != local_.end();
}

void ofxOscSenderFilter::readLocalAddresses() {
  localReadAt_ = std::chrono::steady_clock::now();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  local_.clear();
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    local_.push_back(ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
  }
  freeifaddrs(list);
}
