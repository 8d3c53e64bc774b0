// The listening thread: a plain UDP socket polled together with a wake-up
// pipe, so that the destructor can stop it at once.
#include "ofxOscReceiver.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "ofLog.h"
#include "ofxOscInbox.h"
#include "ofxOscPacket.h"

// ---- inbox ----------------------------------------------------------------

uint64_t ofxOscInbox::countDrop(uint64_t& counter, uint64_t drops) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t before = counter;
  counter += drops;
  return before;
}

namespace {

// The setting that lets `sender` in beside the senders already named.
std::string settingWith(const ofxOscSenderFilter& filter, uint32_t sender) {
  std::string value;
  for (uint32_t named : filter.named()) value += ofxOscAddressToString(named) + ",";
  return filter.setting() + "=" + value + ofxOscAddressToString(sender);
}

}  // namespace

void ofxOscInbox::receive(const char* data, size_t size, uint32_t sender) {
  if (!filter_.allows(sender)) {
    if (countDrop(droppedSenders_) == 0)
      ofLog(OF_LOG_WARNING,
            "ofxOscReceiver: dropped a datagram from %s, which is not this machine; to accept "
            "it, start the program with %s (further datagrams from other senders are dropped "
            "silently and counted)",
            ofxOscAddressToString(sender).c_str(), settingWith(filter_, sender).c_str());
    return;
  }
  std::vector<ofxOscMessage> messages;
  std::string why;
  size_t skipped = 0;
  if (!ofxOscParsePacket(data, size, messages, &why, capacity, &skipped)) {
    if (countDrop(droppedMalformed_) == 0)
      ofLog(OF_LOG_WARNING,
            "ofxOscReceiver: dropped a malformed datagram of %zu bytes from %s (%s); "
            "further ones are dropped silently and counted",
            size, ofxOscAddressToString(sender).c_str(), why.c_str());
    return;
  }
  size_t overflow = skipped;
  uint64_t before;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t room = capacity - messages.size();  // the parser kept at most capacity
    if (queue_.size() > room) {
      overflow += queue_.size() - room;
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(queue_.size() - room));
    }
    for (ofxOscMessage& m : messages) queue_.push_back(std::move(m));
    before = droppedOverflow_;
    droppedOverflow_ += overflow;
  }
  if (overflow > 0 && before == 0)
    ofLog(OF_LOG_WARNING,
          "ofxOscReceiver: more than %zu messages waiting for the program; the oldest are "
          "dropped (further drops are silent and counted)",
          capacity);
}

bool ofxOscInbox::hasWaiting() {
  if (drainOpen_) {
    if (!draining_.empty()) return true;
    drainOpen_ = false;  // this drain is over; the next call starts another
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty();
}

bool ofxOscInbox::take(ofxOscMessage& message) {
  if (!drainOpen_) {
    // draining_ is empty here: a drain ends only when it is.
    std::lock_guard<std::mutex> lock(mutex_);
    draining_.swap(queue_);
    drainOpen_ = true;
  }
  if (draining_.empty()) {
    drainOpen_ = false;
    return false;
  }
  message = std::move(draining_.front());
  draining_.pop_front();
  return true;
}

size_t ofxOscInbox::waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() + draining_.size();
}

uint64_t ofxOscInbox::droppedFromSenders() {
  std::lock_guard<std::mutex> lock(mutex_);
  return droppedSenders_;
}

uint64_t ofxOscInbox::droppedMalformed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return droppedMalformed_;
}

uint64_t ofxOscInbox::droppedOverflow() {
  std::lock_guard<std::mutex> lock(mutex_);
  return droppedOverflow_;
}

// ---- receiver -------------------------------------------------------------

struct ofxOscReceiver::Listener {
  explicit Listener(ofxOscSenderFilter filter) : inbox(std::move(filter)) {}
  ~Listener() {
    if (thread.joinable()) {
      char byte = 0;
      ssize_t ignored = write(wakeWrite, &byte, 1);
      (void)ignored;
      thread.join();
      // The session's tally of what never reached the program.
      uint64_t strangers = inbox.droppedFromSenders(), malformed = inbox.droppedMalformed(),
               overflow = inbox.droppedOverflow();
      if (strangers || malformed || overflow)
        ofLog(OF_LOG_NOTICE,
              "ofxOscReceiver: closed UDP port %d; dropped %llu datagrams from other senders "
              "and %llu malformed ones, and %llu messages when more than %zu were waiting",
              port, static_cast<unsigned long long>(strangers),
              static_cast<unsigned long long>(malformed),
              static_cast<unsigned long long>(overflow), ofxOscInbox::capacity);
    }
    if (socket >= 0) close(socket);
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
  }

  void run() {
    // The largest UDP payload: an oversized datagram is read whole and then
    // judged by the parser, never cut to look well-formed.
    std::vector<char> buffer(65536);
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    for (;;) {
      fds[0].revents = fds[1].revents = 0;
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        ofLog(OF_LOG_ERROR, "ofxOscReceiver: waiting for datagrams failed: %s", std::strerror(errno));
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) {
        // A pending socket error (an ICMP report) would wake poll at once
        // for ever: reading it clears it.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
        continue;
      }
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      ssize_t n = recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 0) continue;  // EAGAIN, or an ICMP error reported on the socket
      inbox.receive(buffer.data(), static_cast<size_t>(n), ntohl(from.sin_addr.s_addr));
    }
  }

  ofxOscInbox inbox;
  int port = 0;
  int socket = -1;
  int wakeRead = -1, wakeWrite = -1;
  std::thread thread;
};

ofxOscReceiver::ofxOscReceiver() = default;
ofxOscReceiver::~ofxOscReceiver() = default;

void ofxOscReceiver::setup(int listenPort, const ofxOscSenders& senders) {
  listener_.reset();
  auto listener = std::make_unique<Listener>(ofxOscSenderFilter(senders));
  listener->port = listenPort;

  listener->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(listenPort));
  if (listener->socket < 0 || listenPort <= 0 || listenPort > 65535 ||
      bind(listener->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const char* reason = listenPort <= 0 || listenPort > 65535 ? "not a port number" : std::strerror(errno);
    ofLog(OF_LOG_ERROR,
          "ofxOscReceiver: cannot listen on UDP port %d (%s); running on without OSC input",
          listenPort, reason);
    // Keep the inbox so that the receiver answers "nothing waiting".
    listener_ = std::move(listener);
    return;
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) {
    ofLog(OF_LOG_ERROR, "ofxOscReceiver: cannot start listening on UDP port %d (%s)", listenPort,
          std::strerror(errno));
    listener_ = std::move(listener);
    return;
  }
  listener->wakeRead = wake[0];
  listener->wakeWrite = wake[1];
  Listener* l = listener.get();
  listener->thread = std::thread([l] { l->run(); });
  listener_ = std::move(listener);
}

bool ofxOscReceiver::hasWaitingMessages() { return listener_ && listener_->inbox.hasWaiting(); }

bool ofxOscReceiver::getNextMessage(ofxOscMessage* message) {
  if (!listener_ || !message) return false;
  return listener_->inbox.take(*message);
}

bool ofxOscReceiver::isListening() const { return listener_ && listener_->thread.joinable(); }

uint64_t ofxOscReceiver::droppedFromSenders() const {
  return listener_ ? listener_->inbox.droppedFromSenders() : 0;
}

uint64_t ofxOscReceiver::droppedMalformed() const {
  return listener_ ? listener_->inbox.droppedMalformed() : 0;
}

uint64_t ofxOscReceiver::droppedOverflow() const {
  return listener_ ? listener_->inbox.droppedOverflow() : 0;
}
