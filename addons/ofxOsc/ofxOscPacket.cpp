// Datagram parsing over oscpack. oscpack reports malformed input by
// throwing; every exception stops here so that the listening thread lives on.
#include "ofxOscPacket.h"

#include <osc/OscReceivedElements.h>

#include <exception>

namespace {

void readMessage(const osc::ReceivedMessage& in, std::vector<ofxOscMessage>& out) {
  ofxOscMessage message;
  message.setAddress(in.AddressPattern());
  for (auto arg = in.ArgumentsBegin(); arg != in.ArgumentsEnd(); ++arg) {
    ofxOscArg value;
    value.typeTag = arg->TypeTag();
    if (arg->IsInt32()) value.intValue = arg->AsInt32();
    else if (arg->IsFloat()) value.floatValue = arg->AsFloat();
    message.addArg(value);
  }
  out.push_back(std::move(message));
}

void readBundle(const osc::ReceivedBundle& bundle, std::vector<ofxOscMessage>& out) {
  for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
    if (element->IsBundle()) readBundle(osc::ReceivedBundle(*element), out);
    else readMessage(osc::ReceivedMessage(*element), out);
  }
}

}  // namespace

bool ofxOscParsePacket(const char* data, size_t size, std::vector<ofxOscMessage>& out,
                       std::string* why) {
  std::vector<ofxOscMessage> parsed;
  try {
    // oscpack looks at the first bytes before checking the size.
    if (size < 4) throw osc::MalformedPacketException("shorter than four bytes");
    if (size > 0x7FFFFFFC) throw osc::MalformedPacketException("too long");
    osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
    if (packet.IsBundle()) readBundle(osc::ReceivedBundle(packet), parsed);
    else readMessage(osc::ReceivedMessage(packet), parsed);
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return false;
  } catch (...) {
    if (why) *why = "unreadable";
    return false;
  }
  for (ofxOscMessage& m : parsed) out.push_back(std::move(m));
  return true;
}
