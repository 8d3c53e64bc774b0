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

uint64_t ofxOscInbox::countDrop(uint64_t& counter) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++counter;
}

void ofxOscInbox::receive(const char* data, size_t size, uint32_t sender) {
  if (!filter_.allows(sender)) {
    uint64_t count = countDrop(droppedSenders_);
    if (count == 1)
      ofLog(OF_LOG_WARNING,
            "ofxOscReceiver: dropped a datagram from %s, which is not this machine; "
            "set %s to accept other senders (further ones are dropped silently and counted)",
            ofxOscAddressToString(sender).c_str(), ofxOscSendersVariable);
    return;
  }
  std::vector<ofxOscMessage> messages;
  std::string why;
  if (!ofxOscParsePacket(data, size, messages, &why)) {
    uint64_t count = countDrop(droppedMalformed_);
    if (count == 1)
      ofLog(OF_LOG_WARNING,
            "ofxOscReceiver: dropped a malformed datagram of %zu bytes from %s (%s); "
            "further ones are dropped silently and counted",
            size, ofxOscAddressToString(sender).c_str(), why.c_str());
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (ofxOscMessage& m : messages) queue_.push_back(std::move(m));
}

bool ofxOscInbox::hasWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty();
}

bool ofxOscInbox::take(ofxOscMessage& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return false;
  message = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

size_t ofxOscInbox::waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

uint64_t ofxOscInbox::droppedFromSenders() {
  std::lock_guard<std::mutex> lock(mutex_);
  return droppedSenders_;
}

uint64_t ofxOscInbox::droppedMalformed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return droppedMalformed_;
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
      uint64_t strangers = inbox.droppedFromSenders(), malformed = inbox.droppedMalformed();
      if (strangers || malformed)
        ofLog(OF_LOG_NOTICE,
              "ofxOscReceiver: closed UDP port %d; dropped %llu datagrams from other senders "
              "and %llu malformed ones",
              port, static_cast<unsigned long long>(strangers),
              static_cast<unsigned long long>(malformed));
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

void ofxOscReceiver::setup(int listenPort) {
  listener_.reset();
  auto listener = std::make_unique<Listener>(ofxOscSenderFilter::fromEnvironment());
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
