// Datagram parsing over oscpack. oscpack reports malformed input by
// throwing; every exception stops here so that the listening thread lives on.
#include "ofxOscPacket.h"

#include <osc/OscReceivedElements.h>

#include <cstdint>
#include <cstring>
#include <exception>

namespace {

int32_t bigEndian32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int32_t>((uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) |
                              (uint32_t(u[2]) << 8) | uint32_t(u[3]));
}

// oscpack trusts the sizes written in a datagram: a bundle element of size
// -4 makes it loop for ever, other negative sizes and blob sizes near 2^31
// walk it out of the datagram. So every size is checked here first, in
// checked arithmetic, and oscpack only reads datagrams whose layout holds.

// OSC 1.0: a string ends at its first NUL, then NULs pad it to a multiple
// of four. oscpack instead ends a string at the first 4-byte group whose
// last byte is NUL, so any other padding ("A\0XX") makes it read a layout
// this check never saw: such strings are malformed.
size_t paddedStringEnd(const char* data, size_t size, size_t at) {
  const void* nul = std::memchr(data + at, '\0', size - at);
  if (!nul) throw osc::MalformedMessageException("unterminated string");
  size_t terminator = static_cast<size_t>(static_cast<const char*>(nul) - data);
  size_t end = (terminator + 4) / 4 * 4;
  if (end > size) throw osc::MalformedMessageException("string padding cut off");
  for (size_t i = terminator + 1; i < end; i++)
    if (data[i] != '\0') throw osc::MalformedMessageException("string padding not NUL");
  return end;
}

void checkMessageLayout(const char* data, size_t size) {
  if (size == 0 || data[0] != '/') throw osc::MalformedMessageException("no address");
  size_t at = paddedStringEnd(data, size, 0);
  if (at >= size || data[at] != ',') throw osc::MalformedMessageException("no type tags");
  size_t tags = at + 1;
  at = paddedStringEnd(data, size, at);
  int arrayDepth = 0;  // oscpack refuses arrays left open
  for (const char* tag = data + tags; *tag; tag++) {
    size_t need = 0;
    switch (*tag) {
      case 'i': case 'f': case 'c': case 'r': case 'm': need = 4; break;
      case 'h': case 't': case 'd': need = 8; break;
      case 'T': case 'F': case 'N': case 'I': break;
      case '[': arrayDepth++; break;
      case ']':
        if (--arrayDepth < 0) throw osc::MalformedMessageException("array closed before it opened");
        break;
      case 's': case 'S':
        if (at >= size) throw osc::MalformedMessageException("string argument missing");
        at = paddedStringEnd(data, size, at);
        continue;
      case 'b': {
        if (size - at < 4) throw osc::MalformedMessageException("blob size missing");
        int32_t length = bigEndian32(data + at);
        if (length < 0) throw osc::MalformedMessageException("negative blob size");
        need = 4 + (static_cast<size_t>(length) + 3) / 4 * 4;
        break;
      }
      default: throw osc::MalformedMessageException("unknown type tag");
    }
    if (size - at < need) throw osc::MalformedMessageException("argument cut off");
    at += need;
  }
  if (arrayDepth != 0) throw osc::MalformedMessageException("array not closed");
}

// Returns the number of messages in the datagram, those in bundles included.
size_t checkLayout(const char* data, size_t size) {
  if (size % 4 != 0) throw osc::MalformedPacketException("size not a multiple of four");
  if (data[0] != '#') {
    checkMessageLayout(data, size);
    return 1;
  }
  if (size < 16 || std::memcmp(data, "#bundle", 8) != 0)
    throw osc::MalformedBundleException("bundle header missing");
  size_t at = 16, messages = 0;
  while (at < size) {
    if (size - at < 4) throw osc::MalformedBundleException("element size cut off");
    int32_t length = bigEndian32(data + at);
    at += 4;
    if (length <= 0 || length % 4 != 0 || static_cast<size_t>(length) > size - at)
      throw osc::MalformedBundleException("bad element size");
    messages += checkLayout(data + at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
  }
  return messages;
}

void readMessage(const osc::ReceivedMessage& in, std::vector<ofxOscMessage>& out) {
  ofxOscMessage message;
  message.setAddress(in.AddressPattern());
  // Exactly the room the arguments take: a queue bounded in bytes counts
  // what the message holds, not what growing it left spare.
  message.reserveArgs(static_cast<size_t>(in.ArgumentCount()));
  for (auto arg = in.ArgumentsBegin(); arg != in.ArgumentsEnd(); ++arg) {
    ofxOscArg value;
    value.typeTag = arg->TypeTag();
    if (arg->IsInt32()) value.intValue = arg->AsInt32();
    else if (arg->IsFloat()) value.floatValue = arg->AsFloat();
    message.addArg(value);
  }
  out.push_back(std::move(message));
}

// `skip` counts down the leading messages not wanted; they are passed over
// unread.
void readBundle(const osc::ReceivedBundle& bundle, std::vector<ofxOscMessage>& out, size_t& skip) {
  for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
    if (element->IsBundle()) {
      readBundle(osc::ReceivedBundle(*element), out, skip);
    } else if (skip > 0) {
      skip--;
    } else {
      readMessage(osc::ReceivedMessage(*element), out);
    }
  }
}

}  // namespace

bool ofxOscParsePacket(const char* data, size_t size, std::vector<ofxOscMessage>& out,
                       std::string* why, size_t keepLast, size_t* skipped) {
  std::vector<ofxOscMessage> parsed;
  size_t skip = 0;
  try {
    if (size < 4) throw osc::MalformedPacketException("shorter than four bytes");
    if (size > 0x7FFFFFFC) throw osc::MalformedPacketException("too long");
    // Nothing of oscpack reads the datagram before its layout has passed.
    size_t messages = checkLayout(data, size);
    skip = messages > keepLast ? messages - keepLast : 0;
    if (skipped) *skipped = skip;
    osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
    if (packet.IsBundle()) readBundle(osc::ReceivedBundle(packet), parsed, skip);
    else if (skip == 0) readMessage(osc::ReceivedMessage(packet), parsed);
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    if (skipped) *skipped = 0;
    return false;
  } catch (...) {
    if (why) *why = "unreadable";
    if (skipped) *skipped = 0;
    return false;
  }
  for (ofxOscMessage& m : parsed) out.push_back(std::move(m));
  return true;
}
