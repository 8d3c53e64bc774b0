// Message parsing, argument reading, the sender check and the inbox, without
// sockets.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include <ifaddrs.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>

#include "ofxOscInbox.h"
#include "ofxOscMessage.h"
#include "ofxOscPacket.h"
#include "ofxOscReceiver.h"
#include "osc_bytes.h"

using namespace oscbytes;

namespace {

// The receiver takes its senders and their setting's name from its caller.
const ofxOscSenders thisMachineOnly{"RIG_SENDERS", ""};

std::vector<ofxOscMessage> parse(const std::string& datagram, bool* ok = nullptr) {
  std::vector<ofxOscMessage> out;
  bool good = ofxOscParsePacket(datagram.data(), datagram.size(), out);
  if (ok) *ok = good;
  return out;
}

// A datagram copied so that it ends right at an unreadable page: a parser
// that reads past its end faults at once, even inside oscpack, which the
// sanitizers do not see into.
class GuardedDatagram {
 public:
  explicit GuardedDatagram(const std::string& bytes) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    length_ = (bytes.size() + page - 1) / page * page + page;
    void* p = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = static_cast<char*>(p);
    mprotect(base_ + length_ - page, page, PROT_NONE);
    data_ = base_ + length_ - page - bytes.size();
    std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  ~GuardedDatagram() { munmap(base_, length_); }
  bool parse(std::vector<ofxOscMessage>& out, std::string* why = nullptr) const {
    return ofxOscParsePacket(data_, size_, out, why);
  }

 private:
  char* base_;
  char* data_;
  size_t length_, size_;
};

// The datagram that once ended the gaze programs: the string "A" padded with
// "XX" made oscpack see a different layout from the check before it, and
// read a blob size far past the datagram.
std::string paddingThatShiftsTheLayout() {
  return padded("/") + padded(",sibb") + std::string("A\0XX", 4) + be32(256) + be32(4) +
         be32(0x7ffffff0) + be32(0);
}

uint32_t ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return ntohl(a.s_addr);
}

// As the receiver's IPv6 socket reports a sender.
ofxOscAddress ip6(const char* text) {
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  inet_pton(AF_INET6, text, &a.sin6_addr);
  return ofxOscAddress::fromSocket(reinterpret_cast<sockaddr*>(&a));
}

}  // namespace

TEST(OscArguments, ReadAsInt32ByPositionWithTheLogLevelOfEachConversion) {
  struct Case {
    const char* what;
    Arg arg;
    int32_t expected;
    const char* log;  // level expected in the log, or "" for none
  };
  const Case cases[] = {
      {"int32", I(-123456), -123456, ""},
      {"float toward zero", F(639.9f), 639, "[warning]"},
      {"negative float toward zero", F(-2.7f), -2, "[warning]"},
      {"NaN", F(NAN), 0, "[warning]"},
      {"huge float saturates", F(1e10f), INT32_MAX, "[warning]"},
      {"string", S("4"), 0, "[error]"},
      {"int64", H(4), 0, "[error]"},
  };
  for (const Case& c : cases) {
    auto messages = parse(message("/regard/position", {I(1), c.arg}));
    ASSERT_EQ(messages.size(), 1u) << c.what;
    testing::internal::CaptureStderr();
    int32_t value = messages[0].getArgAsInt32(1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(value, c.expected) << c.what;
    if (*c.log) EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
    else EXPECT_EQ(log, "") << c.what;
  }
}

TEST(OscArguments, MissingPositionReadsZeroWithAnError) {
  auto messages = parse(message("/regard/position", {I(500), I(400)}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].getArgAsInt32(0), 500);
  EXPECT_EQ(messages[0].getArgAsInt32(1), 400);
  for (int position : {2, 3, -1}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(messages[0].getArgAsInt32(position), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[error]"), std::string::npos);
  }
}

TEST(OscPackets, BundlesDeliverTheirMessagesInOrderNestedOrNot) {
  std::string datagram = bundle({message("/a"), bundle({message("/b"), bundle({message("/c")})}),
                                 message("/d", {I(7)})});
  bool ok = false;
  auto messages = parse(datagram, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].getAddress(), "/a");
  EXPECT_EQ(messages[1].getAddress(), "/b");
  EXPECT_EQ(messages[2].getAddress(), "/c");
  EXPECT_EQ(messages[3].getAddress(), "/d");
  EXPECT_EQ(messages[3].getArgAsInt32(0), 7);
}

TEST(OscPackets, StringsOfEveryLengthKeepTheArgumentsAfterThemInPlace) {
  // Lengths 0 to 8 cover every padding, one to four NULs.
  for (size_t length = 0; length <= 8; length++) {
    std::string text(length, 'x');
    std::string datagram = message("/" + text, {S(text), I(41), S(text), I(-42)});
    std::vector<ofxOscMessage> out;
    ASSERT_TRUE(GuardedDatagram(datagram).parse(out)) << length;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].getAddress(), "/" + text);
    EXPECT_EQ(out[0].getArgAsInt32(1), 41) << length;
    EXPECT_EQ(out[0].getArgAsInt32(3), -42) << length;
  }
}

TEST(OscPackets, MalformedDatagramsDeliverNothing) {
  std::string good = gaze(1, 2, 3, 4);
  std::string badSize = bundle({good});
  badSize.replace(16, 4, be32(1000));  // element longer than the datagram
  std::string brokenInner = bundle({good, bundle({good.substr(0, 12)})});
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"three bytes", "/ab"},
      {"truncated arguments", good.substr(0, good.size() - 4)},
      {"length not a multiple of four", good + "x"},
      {"type tags without comma", padded("/regard/position") + padded("iiii") + std::string(16, '\0')},
      {"unknown type tag", message("/x") .substr(0, 4) + padded(",Q") + be32(1)},
      {"address without terminator", std::string(64, 'a')},
      {"bundle element past the end", badSize},
      {"nested bundle broken", brokenInner},
      {"negative element size", bundle({}) + be32(0xfffffff0u) + good},
      {"element size -4 (would loop for ever)", bundle({}) + be32(0xfffffffcu) + good},
      {"element size 0", bundle({}) + be32(0) + good},
      {"nested element size -4", bundle({bundle({}) + be32(0xfffffffcu) + good})},
      {"blob size near 2^31", message("/b").substr(0, 4) + padded(",bi") + be32(0x7ffffffdu) + be32(1)},
      {"negative blob size", message("/b").substr(0, 4) + padded(",b") + be32(0xfffffff8u)},
      {"string padded with other bytes than NUL", paddingThatShiftsTheLayout()},
      {"the same inside a bundle", bundle({good, paddingThatShiftsTheLayout()})},
      {"address padded with other bytes", std::string("/regard/position\0X\0\0", 20) +
                                              good.substr(20)},
      {"type tags padded with other bytes", padded("/a") + std::string(",i\0Z", 4) + be32(1)},
      {"empty string argument padded with other bytes",
       padded("/a") + padded(",si") + std::string("\0\0\0\1", 4) + be32(1)},
      {"terminator missing at the end", padded("/a") + padded(",s") + "abcd"},
      {"array left open", padded("/a") + padded(",i[i") + be32(1) + be32(2)},
      {"array closed before it opened", padded("/a") + padded(",]i[") + be32(1)},
  };
  for (const auto& [what, datagram] : cases) {
    std::vector<ofxOscMessage> out(1);  // what was there stays, nothing is added
    std::string why;
    EXPECT_FALSE(GuardedDatagram(datagram).parse(out, &why)) << what;
    EXPECT_EQ(out.size(), 1u) << what;
    EXPECT_FALSE(why.empty()) << what;
  }
}

TEST(OscPackets, RandomlyMutatedDatagramsNeverEscapeTheParser) {
  // Runs in-process: a parser that throws past its catch, loops for ever or
  // reads outside the datagram ends or hangs this test.
  std::mt19937 random(12345);
  std::string blob = padded("/b") + padded(",bi") + be32(5) + std::string("12345\0\0\0") + be32(9);
  const std::string seeds[] = {
      gaze(500, 400, 1, 4),
      bundle({gaze(1, 2, 3, 4), bundle({message("/s", {S("text"), F(1.5f), H(9)}), blob})}),
      blob,
  };
  const uint32_t sizes[] = {0, 1, 4, 0xfffffffcu, 0xfffffff0u, 0x7ffffffdu, 0x7fffffffu, 0x80000000u, 64};
  int parsed = 0;
  for (int i = 0; i < 60000; i++) {
    std::string d = seeds[i % 3];
    int edits = 1 + random() % 4;
    for (int e = 0; e < edits && d.size() >= 4; e++) {
      size_t at = random() % d.size();
      switch (random() % 5) {
        case 0: d[at] = static_cast<char>(random()); break;
        case 1: d.resize(at / 4 * 4 + 4 * (random() % 2)); break;
        case 2: d += std::string(4 * (random() % 3), static_cast<char>(random())); break;
        case 3: d[at] = "#,ifsbhN[]"[random() % 10]; break;
        case 4: d.replace(at / 4 * 4, 4, be32(sizes[random() % 9])); d.resize(d.size() / 4 * 4); break;
      }
    }
    if (d.empty()) d = "####";
    std::vector<ofxOscMessage> out;
    if (GuardedDatagram(d).parse(out)) parsed++;
  }
  EXPECT_GT(parsed, 0);  // the mutations are not all rejected on the first byte
}

TEST(OscSenders, ThisMachineOnlyUnlessTheSettingNamesOthers) {
  uint32_t stranger = ip("192.0.2.7"), other = ip("198.51.100.1");
  ofxOscSenderFilter byDefault(thisMachineOnly);
  EXPECT_TRUE(byDefault.allows(ip("127.0.0.1")));
  EXPECT_TRUE(byDefault.allows(ip("127.1.2.3")));
  EXPECT_FALSE(byDefault.allows(stranger));

  ofxOscSenderFilter named({"RIG_SENDERS", "192.0.2.7, 198.51.100.1"});
  EXPECT_TRUE(named.allows(stranger));
  EXPECT_TRUE(named.allows(other));
  EXPECT_FALSE(named.allows(ip("192.0.2.8")));
  EXPECT_TRUE(named.allows(ip("127.0.0.1")));

  EXPECT_TRUE(ofxOscSenderFilter({"RIG_SENDERS", "all"}).allows(stranger));

  // The IPv6 socket hears IPv4 senders as mapped addresses, and this
  // machine as ::1: each is judged as its IPv4 form.
  EXPECT_TRUE(byDefault.allows(ip6("::1")));
  EXPECT_TRUE(byDefault.allows(ip6("::ffff:127.0.0.1")));
  EXPECT_FALSE(byDefault.allows(ip6("::ffff:192.0.2.7")));
  EXPECT_TRUE(named.allows(ip6("::ffff:192.0.2.7")));
  EXPECT_FALSE(byDefault.allows(ip6("2001:db8::7")));
  EXPECT_FALSE(byDefault.allows(ip6("::2")));
  ofxOscSenderFilter namedIPv6({"RIG_SENDERS", "2001:db8::7,::ffff:192.0.2.8"});
  EXPECT_TRUE(namedIPv6.allows(ip6("2001:db8::7")));
  EXPECT_TRUE(namedIPv6.allows(ip("192.0.2.8")));
  EXPECT_FALSE(namedIPv6.allows(ip6("2001:db8::8")));

  testing::internal::CaptureStderr();
  ofxOscSenderFilter mistyped({"RIG_SENDERS", "192.0.2.300,192.0.2.7"});
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[error] ofxOscReceiver: RIG_SENDERS entry \"192.0.2.300\""), std::string::npos)
      << log;
  EXPECT_TRUE(mistyped.allows(stranger));
  EXPECT_FALSE(mistyped.allowsAll());
}

TEST(OscInbox, TheSettingOfferedToAStrangerKeepsTheSendersAlreadyNamed) {
  testing::internal::CaptureStderr();
  ofxOscInbox inbox{ofxOscSenderFilter({"RIG_SENDERS", "198.51.100.1"})};
  std::string g = gaze(1, 1, 0, 0);
  inbox.receive(g.data(), g.size(), ip("192.0.2.7"));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("RIG_SENDERS=198.51.100.1,192.0.2.7 "), std::string::npos) << log;

  // Senders reaching the IPv6 socket are named as they can be written in
  // the setting: IPv4 senders in IPv4.
  const std::pair<ofxOscAddress, const char*> strangers[] = {
      {ip6("::ffff:192.0.2.9"), "from 192.0.2.9, "},
      {ip6("2001:db8::7"), "RIG_SENDERS=2001:db8::7 "},
  };
  for (const auto& [sender, said] : strangers) {
    testing::internal::CaptureStderr();
    ofxOscInbox{ofxOscSenderFilter({"RIG_SENDERS", ""})}.receive(g.data(), g.size(), sender);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(said), std::string::npos) << log;
  }
}

TEST(OscSenders, OwnInterfaceAddressesAreThisMachine) {
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  ofxOscSenderFilter filter(thisMachineOnly);
  int seen = 0;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6))
      continue;
    ofxOscAddress address = ofxOscAddress::fromSocket(i->ifa_addr);
    EXPECT_TRUE(filter.allows(address)) << i->ifa_name << " " << ofxOscAddressToString(address);
    seen++;
  }
  freeifaddrs(list);
  EXPECT_GT(seen, 0);
}

TEST(OscInbox, DropsStrangersAndMalformedDatagramsSayingSoOnceAndKeepsTheRest) {
  ofxOscInbox inbox{ofxOscSenderFilter(thisMachineOnly)};
  const uint32_t local = ip("127.0.0.1"), stranger = ip("192.0.2.7");
  std::string first = gaze(1, 1, 0, 0), second = gaze(2, 2, 0, 0), broken = first.substr(0, 8);

  testing::internal::CaptureStderr();
  inbox.receive(first.data(), first.size(), local);
  for (int i = 0; i < 3; i++) inbox.receive(second.data(), second.size(), stranger);
  for (int i = 0; i < 3; i++) inbox.receive(broken.data(), broken.size(), local);
  inbox.receive(second.data(), second.size(), local);
  std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(inbox.droppedFromSenders(), 3u);
  EXPECT_EQ(inbox.droppedMalformed(), 3u);
  // One line per kind; the stranger's says which setting lets it in.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find("dropped a datagram from 192.0.2.7, which is not this machine; to accept it, "
                     "start the program with RIG_SENDERS=192.0.2.7 "),
            std::string::npos)
      << log;

  ofxOscMessage m;
  ASSERT_TRUE(inbox.take(m));
  EXPECT_EQ(m.getArgAsInt32(0), 1);
  ASSERT_TRUE(inbox.take(m));
  EXPECT_EQ(m.getArgAsInt32(0), 2);
  EXPECT_FALSE(inbox.take(m));
  EXPECT_FALSE(inbox.hasWaiting());
}

namespace {

std::string emptyMessagesBundle(size_t count) {
  return bundle(std::vector<std::string>(count, padded("/") + padded(",")));
}

}  // namespace

TEST(OscPackets, BundlesNestedAsDeepAsADatagramAllowsParse) {
  // 20 bytes a level: over 3000 levels in the largest datagram, read on the
  // listening thread's stack.
  std::string datagram = gaze(1, 2, 3, 4);
  while (datagram.size() + 20 <= 65507) datagram = bundle({datagram});
  std::vector<ofxOscMessage> out;
  ASSERT_TRUE(GuardedDatagram(datagram).parse(out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].getArgAsInt32(3), 4);
}

TEST(OscPackets, OnlyTheLastMessagesWantedAreReadAndTheRestCounted) {
  std::string datagram = bundle({message("/a"), bundle({message("/b"), message("/c")}), message("/d")});
  std::vector<ofxOscMessage> out;
  size_t skipped = 99;
  ASSERT_TRUE(ofxOscParsePacket(datagram.data(), datagram.size(), out, nullptr, 2, &skipped));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].getAddress(), "/c");
  EXPECT_EQ(out[1].getAddress(), "/d");
  EXPECT_EQ(skipped, 2u);
}

TEST(OscInbox, HoldsAtMostItsCapacityDroppingTheOldestWithOneLogLine) {
  ofxOscInbox inbox{ofxOscSenderFilter(thisMachineOnly)};
  const uint32_t local = ip("127.0.0.1");
  // The flood of the field: 65 KB bundles of 5457 empty messages.
  std::string flood = emptyMessagesBundle(5457);
  ASSERT_LE(flood.size(), 65507u);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; i++) inbox.receive(flood.data(), flood.size(), local);
  for (int x = 1; x <= 10; x++) {
    std::string g = gaze(x, 0, 0, 0);
    inbox.receive(g.data(), g.size(), local);
  }
  std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(inbox.waiting(), ofxOscInbox::capacity);
  EXPECT_EQ(inbox.droppedOverflow(), 3u * 5457 + 10 - ofxOscInbox::capacity);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("oldest are dropped"), std::string::npos) << log;
  // The newest are kept, in order, the last gaze message last.
  std::vector<ofxOscMessage> all;
  ofxOscMessage m;
  while (inbox.take(m)) all.push_back(m);
  ASSERT_EQ(all.size(), ofxOscInbox::capacity);
  EXPECT_EQ(all.front().getAddress(), "/");
  for (int x = 1; x <= 10; x++) EXPECT_EQ(all[all.size() - 11 + x].getArgAsInt32(0), x);
}

namespace {

// The programs' drain over an inbox, so that a test can play the listening
// thread between its takes.
struct InboxReceiver {
  ofxOscInbox& inbox;
  bool hasWaitingMessages() { return inbox.hasWaiting(); }
  bool getNextMessage(ofxOscMessage* m) { return inbox.take(*m); }
};

void arrive(ofxOscInbox& inbox, int x) {
  std::string g = gaze(x, 0, 0, 0);
  inbox.receive(g.data(), g.size(), ip("127.0.0.1"));
}

}  // namespace

TEST(OscInbox, ADrainTakesWhatArrivesWhileItRunsUpToTheCountBound) {
  struct Case {
    const char* what;
    int waiting;       // messages queued before the drain
    int arriveWhile;   // one more arrives after each of the first takes
    size_t taken;      // by the drain
  } cases[] = {
      {"two waiting, three more meanwhile", 2, 3, 5},
      {"one arrives after the last take", 1, 1, 2},
      {"a flood that keeps the queue full", int(ofxOscInbox::capacity), 1 << 30, ofxOscInbox::capacity},
  };
  for (const Case& c : cases) {
    ofxOscInbox inbox{ofxOscSenderFilter(thisMachineOnly)};
    InboxReceiver receiver{inbox};
    int next = 1;
    while (next <= c.waiting) arrive(inbox, next++);
    std::vector<int> order;
    ofxOscDrain(receiver, [&](const ofxOscMessage& m) {
      order.push_back(m.getArgAsInt32(0));
      if (static_cast<int>(order.size()) <= c.arriveWhile) arrive(inbox, next++);
    });
    ASSERT_EQ(order.size(), c.taken) << c.what;
    for (size_t k = 0; k < order.size(); k++) ASSERT_EQ(order[k], int(k) + 1) << c.what;
    // Without a flood nothing is left for the next update; in one, the rest.
    EXPECT_EQ(inbox.waiting(), c.taken < ofxOscInbox::capacity ? 0u : ofxOscInbox::capacity) << c.what;
  }
}

TEST(OscInbox, HasWaitingAnswersTrueWheneverAMessageWaits) {
  ofxOscInbox inbox{ofxOscSenderFilter(thisMachineOnly)};
  ofxOscMessage m;
  EXPECT_FALSE(inbox.hasWaiting());
  arrive(inbox, 1);
  arrive(inbox, 2);
  ASSERT_TRUE(inbox.take(m));  // a take without asking first
  EXPECT_TRUE(inbox.hasWaiting());
  ASSERT_TRUE(inbox.take(m));
  EXPECT_FALSE(inbox.hasWaiting());
  arrive(inbox, 3);  // after the queue ran empty
  EXPECT_TRUE(inbox.hasWaiting());
  EXPECT_FALSE(inbox.take(m) && inbox.take(m));
  EXPECT_FALSE(inbox.hasWaiting());
}

TEST(OscInbox, MessagesWithThousandsOfArgumentsAreHeldWithinTheByteBound) {
  // The largest datagram as one message of 'T' arguments, which take no
  // bytes in the datagram but a slot each once parsed.
  const size_t arguments = 65498;
  std::string datagram = padded("/t") + padded("," + std::string(arguments, 'T'));
  ASSERT_EQ(datagram.size(), 65504u);
  ofxOscInbox inbox{ofxOscSenderFilter(thisMachineOnly)};
  // Under AddressSanitizer the heap is its own and these stay flat.
  auto heap = [] { return static_cast<long long>(mallinfo2().uordblks + mallinfo2().hblkhd); };
  long long heapBefore = heap();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 100; i++) inbox.receive(datagram.data(), datagram.size(), ip("127.0.0.1"));
  arrive(inbox, 77);
  std::string log = testing::internal::GetCapturedStderr();
  long long heapAfter = heap();

  EXPECT_LE(inbox.bytesWaiting(), ofxOscInbox::byteCapacity);
  // What the inbox counts is what the heap holds.
  EXPECT_LE(heapAfter - heapBefore, static_cast<long long>(ofxOscInbox::byteCapacity + (1u << 20)));
  size_t kept = inbox.waiting();
  EXPECT_GT(kept, 10u);
  EXPECT_EQ(inbox.droppedOverflow(), 101u - kept);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("more than 4096 messages or 16 MiB waiting for the program; the oldest are dropped"),
            std::string::npos) << log;
  // The newest stay, whole.
  ofxOscMessage m;
  ASSERT_TRUE(inbox.take(m));
  EXPECT_EQ(m.getNumArgs(), int(arguments));
  while (inbox.waiting() > 1) inbox.take(m);
  ASSERT_TRUE(inbox.take(m));
  EXPECT_EQ(m.getArgAsInt32(0), 77);
  EXPECT_EQ(inbox.bytesWaiting(), 0u);
}
