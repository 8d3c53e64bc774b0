// OSC 1.0 datagrams written byte by byte for the tests (independent of the
// library the receiver parses with), and sending them over UDP.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace oscbytes {

// Builds OSC packets as raw byte strings and sends them over UDP. The argument makers pair a type
// tag with its encoded bytes, message joins the padded address, the tag string and the data, and
// bundle wraps finished packets behind size prefixes. Building needs no socket, so the bytes can
// be altered before send passes them on.
struct Arg {
  char tag;
  std::string bytes;
};

inline std::string be32(uint32_t v) {
  std::string out(4, '\0');
  // Shifts of 24, 16, 8 and 0 put the highest byte first on any host: 0x01020304 becomes 01 02 03
  // 04.
  for (int i = 0; i < 4; i++) out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
  return out;
}

inline std::string padded(const std::string& s) {
  std::string out = s;
  // The terminator goes in before rounding up, so a length already divisible by four grows by
  // four: "abc" takes 4 bytes, "abcd" takes 8.
  out.push_back('\0');
  while (out.size() % 4) out.push_back('\0');
  return out;
}

inline Arg I(int32_t v) { return {'i', be32(static_cast<uint32_t>(v))}; }
inline Arg F(float v) {
  uint32_t bits;
  // Copies the bit pattern, where a cast would convert the value: 1.0f becomes 3f 80 00 00.
  std::memcpy(&bits, &v, 4);
  return {'f', be32(bits)};
}
inline Arg S(const std::string& v) { return {'s', padded(v)}; }
inline Arg H(int64_t v) {
  return {'h', be32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32)) +
                   be32(static_cast<uint32_t>(v))};
}

inline std::string message(const std::string& address, const std::vector<Arg>& args = {}) {
  // The comma is there even without arguments, so an empty list still yields a padded tag string
  // of 4 bytes.
  std::string tags = ",", data;
  for (const Arg& a : args) {
    tags.push_back(a.tag);
    data += a.bytes;
  }
  return padded(address) + padded(tags) + data;
}

inline std::string gaze(int x, int y, int trigger, int state) {
  return message("/regard/position", {I(x), I(y), I(trigger), I(state)});
}

inline std::string bundle(const std::vector<std::string>& elements) {
  std::string out = padded("#bundle") + be32(0) + be32(1);  // time tag "immediately"
  // The size prefix covers the element alone, not itself. An element may be another bundle, since
  // both are plain byte strings.
  for (const std::string& e : elements) out += be32(static_cast<uint32_t>(e.size())) + e;
  return out;
}

// Sends each datagram to host:port (an IPv4 or IPv6 address) from one socket.
inline void send(int port, const std::vector<std::string>& datagrams, const char* host = "127.0.0.1") {
  sockaddr_storage to{};
  socklen_t length;
  auto* to4 = reinterpret_cast<sockaddr_in*>(&to);
  auto* to6 = reinterpret_cast<sockaddr_in6*>(&to);
  // inet_pton returns 1 only for valid IPv4 text, so "::1" falls through to the IPv6 branch.
  if (inet_pton(AF_INET, host, &to4->sin_addr) == 1) {
    to4->sin_family = AF_INET;
    to4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof *to4;
  } else {
    inet_pton(AF_INET6, host, &to6->sin6_addr);
    to6->sin6_family = AF_INET6;
    to6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof *to6;
  }
  int s = socket(to.ss_family, SOCK_DGRAM, 0);
  for (const std::string& d : datagrams)
    sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), length);
  close(s);
}
inline void send(int port, const std::string& datagram, const char* host = "127.0.0.1") {
  send(port, std::vector<std::string>{datagram}, host);
}

// A UDP port nobody holds right now.
inline int freePort() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  // The port is still 0 from the initialiser, which makes the system choose a free one;
  // getsockname then reads it back.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

}  // namespace oscbytes
