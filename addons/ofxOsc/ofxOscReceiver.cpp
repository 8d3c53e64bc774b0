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
  // Takes the lock itself, and std::mutex is not recursive, so a caller must not hold mutex_.
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t before = counter;
  counter += drops;
  // A return of 0 tells the caller that this is the first drop of its kind, the one worth a log
  // line.
  return before;
}

namespace {

// The setting that lets `sender` in beside the senders already named.
std::string settingWith(const ofxOscSenderFilter& filter, const ofxOscAddress& sender) {
  std::string value;
  for (const ofxOscAddress& named : filter.named()) value += ofxOscAddressToString(named) + ",";
  return filter.setting() + "=" + value + ofxOscAddressToString(sender);
}

}  // namespace

// The sender is judged before a byte is parsed, so a stranger's malformed datagram counts as a
// stranger's and not as malformed.
void ofxOscInbox::receive(const char* data, size_t size, const ofxOscAddress& sender) {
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
  // Passing capacity as keepLast saves building messages the queue would drop again: of 5000
  // messages in one datagram the first 904 are passed over unread.
  if (!ofxOscParsePacket(data, size, messages, &why, capacity, &skipped)) {
    if (countDrop(droppedMalformed_) == 0)
      ofLog(OF_LOG_WARNING,
            "ofxOscReceiver: dropped a malformed datagram of %zu bytes from %s (%s); "
            "further ones are dropped silently and counted",
            size, ofxOscAddressToString(sender).c_str(), why.c_str());
    return;
  }
  // Measured before the lock: the main thread waits on it.
  size_t added = 0;
  // Moving a message hands its heap blocks over, so this sum matches what bytesHeld gives when the
  // same messages leave the queue.
  for (const ofxOscMessage& m : messages) added += m.bytesHeld();
  // Messages passed over in the parser count as overflow too, though they were never queued.
  size_t overflow = skipped;
  uint64_t before;
  {
    // Appending and trimming share one lock, so the main thread cannot see the queue past its
    // bounds. With 4090 waiting and 10 arriving, the four oldest go, if the bytes fit.
    std::lock_guard<std::mutex> lock(mutex_);
    for (ofxOscMessage& m : messages) queue_.push_back(std::move(m));
    bytes_ += added;
    // The oldest go first. The newest message always stays: one datagram's
    // message takes far less than the byte bound.
    while (queue_.size() > 1 && (queue_.size() > capacity || bytes_ > byteCapacity)) {
      bytes_ -= queue_.front().bytesHeld();
      queue_.pop_front();
      overflow++;
    }
    // Counted here and not through countDrop, which would try to lock mutex_ a second time.
    before = droppedOverflow_;
    droppedOverflow_ += overflow;
  }
  if (overflow > 0 && before == 0)
    ofLog(OF_LOG_WARNING,
          "ofxOscReceiver: more than %zu messages or %zu MiB waiting for the program; the oldest "
          "are dropped (further drops are silent and counted)",
          capacity, byteCapacity >> 20);
}

// A true answer holds until the main thread itself takes a message: the listening thread adds
// messages, and its trimming leaves at least one.
bool ofxOscInbox::hasWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty();
}

bool ofxOscInbox::take(ofxOscMessage& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return false;
  // Subtract before the move: a message moved from no longer owns its heap blocks, so bytesHeld
  // would give less than was added and bytes_ would drift upward.
  bytes_ -= queue_.front().bytesHeld();
  message = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

size_t ofxOscInbox::waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

size_t ofxOscInbox::bytesWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

// The counters are read under the lock because the listening thread may be raising them.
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
  // Stops the thread first and closes the descriptors last. Closed earlier, a descriptor's number
  // could be given to another file while run still polls it.
  ~Listener() {
    // After a failed setup no thread was started, and only the descriptors that were opened need
    // closing.
    if (thread.joinable()) {
      char byte = 0;
      // run leaves this byte in the pipe, so the pipe stays readable and the stop is noticed even
      // if the thread is busy with a datagram now.
      ssize_t ignored = write(wakeWrite, &byte, 1);
      (void)ignored;
      thread.join();
      // The session's tally of what never reached the program.
      uint64_t strangers = inbox.droppedFromSenders(), malformed = inbox.droppedMalformed(),
               overflow = inbox.droppedOverflow();
      if (strangers || malformed || overflow)
        ofLog(OF_LOG_NOTICE,
              "ofxOscReceiver: closed UDP port %d; dropped %llu datagrams from other senders "
              "and %llu malformed ones, and %llu messages when more than %zu messages or %zu MiB "
              "were waiting",
              port, static_cast<unsigned long long>(strangers),
              static_cast<unsigned long long>(malformed),
              static_cast<unsigned long long>(overflow), ofxOscInbox::capacity,
              ofxOscInbox::byteCapacity >> 20);
    }
    if (socket >= 0) close(socket);
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
  }

  // Body of the listening thread. It ends when the wake-up pipe reports anything or when poll
  // fails for a reason other than a signal.
  void run() {
    // The largest UDP payload: an oversized datagram is read whole and then
    // judged by the parser, never cut to look well-formed.
    std::vector<char> buffer(65536);
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    for (;;) {
      fds[0].revents = fds[1].revents = 0;
      // No timeout: with no traffic, the pipe is what ends the wait.
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        ofLog(OF_LOG_ERROR, "ofxOscReceiver: waiting for datagrams failed: %s", std::strerror(errno));
        return;
      }
      // Tested before the socket, so a steady stream of datagrams cannot delay the stop; those
      // still unread are left behind.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) {
        // A pending socket error (an ICMP report) would wake poll at once
        // for ever: reading it clears it.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
        continue;
      }
      // Large enough for an IPv4 or an IPv6 sender, as the socket may be of either family.
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      // poll can report a datagram that the kernel then discards, for example over a bad checksum.
      // A blocking read would hang there, deaf to the pipe.
      ssize_t n = recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 0) continue;  // EAGAIN, or an ICMP error reported on the socket
      // An empty datagram (n is 0) goes this way too; from an accepted sender it is counted as
      // malformed.
      inbox.receive(buffer.data(), static_cast<size_t>(n),
                    ofxOscAddress::fromSocket(reinterpret_cast<sockaddr*>(&from)));
    }
  }

  // Shared by both threads, with its own mutex; the other members are set before the thread
  // starts.
  ofxOscInbox inbox;
  int port = 0;
  // -1 marks a descriptor that was not opened, here and for the pipe, and the destructor skips it.
  int socket = -1;
  int wakeRead = -1, wakeWrite = -1;
  std::thread thread;
};

// Defined here, where Listener is complete: unique_ptr needs the full type to delete it.
ofxOscReceiver::ofxOscReceiver() = default;
ofxOscReceiver::~ofxOscReceiver() = default;

namespace {

// One socket for both families where IPv6 is there: IPv4 senders reach it
// as IPv4-mapped addresses. Without IPv6 (a kernel built or booted without
// it), IPv4 alone. Returns the socket, or -1 with errno set.
int bindEveryLocalAddress(int port) {
  int s = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s >= 0) {
    int v6only = 0;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    // IPV6_V6ONLY must be off before bind, or IPv4 senders may not reach the socket, depending on
    // the system's default.
    if (setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only) == 0 &&
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      return s;
    // close may overwrite errno, and setup reports the reason from it.
    int error = errno;
    close(s);
    errno = error;
    // Only a lack of IPv6 leads on to IPv4. A port already in use (EADDRINUSE) fails here and is
    // reported as such.
    if (error != EAFNOSUPPORT && error != EADDRNOTAVAIL) return -1;
  } else if (errno != EAFNOSUPPORT) {
    return -1;
  }
  s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    close(s);
    errno = error;
    return -1;
  }
  return s;
}

}  // namespace

void ofxOscReceiver::setup(int listenPort) {
  setup(listenPort, ofxOscSenders::fromEnvironment(ofxOscSenders::defaultSetting));
}

void ofxOscReceiver::setup(int listenPort, const ofxOscSenders& senders) {
  // The old listener goes first: it may hold the same port, and binding it again would fail.
  listener_.reset();
  auto listener = std::make_unique<Listener>(ofxOscSenderFilter(senders));
  listener->port = listenPort;

  // Checked before the cast to 16 bits, which would turn 65536 into 0, and binding port 0 lets the
  // kernel pick a port.
  bool isPort = listenPort > 0 && listenPort <= 65535;
  if (isPort) listener->socket = bindEveryLocalAddress(listenPort);
  if (listener->socket < 0) {
    const char* reason = isPort ? std::strerror(errno) : "not a port number";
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
  // The thread keeps a plain pointer: moving the unique_ptr below leaves the Listener where it is,
  // and its destructor joins the thread before the memory goes.
  Listener* l = listener.get();
  // Started last, since run reads the descriptors without a lock.
  listener->thread = std::thread([l] { l->run(); });
  listener_ = std::move(listener);
}

bool ofxOscReceiver::hasWaitingMessages() { return listener_ && listener_->inbox.hasWaiting(); }

bool ofxOscReceiver::getNextMessage(ofxOscMessage* message) {
  if (!listener_ || !message) return false;
  return listener_->inbox.take(*message);
}

// A started thread stays joinable until the Listener's destructor joins it, so this tells whether
// setup got as far as starting one.
bool ofxOscReceiver::isListening() const { return listener_ && listener_->thread.joinable(); }

// The counts belong to the Listener: they are 0 before setup and start again from 0 with each
// setup.
uint64_t ofxOscReceiver::droppedFromSenders() const {
  return listener_ ? listener_->inbox.droppedFromSenders() : 0;
}

uint64_t ofxOscReceiver::droppedMalformed() const {
  return listener_ ? listener_->inbox.droppedMalformed() : 0;
}

uint64_t ofxOscReceiver::droppedOverflow() const {
  return listener_ ? listener_->inbox.droppedOverflow() : 0;
}
