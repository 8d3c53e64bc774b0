// Addon-internal: turning one UDP datagram into messages.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "ofxOscMessage.h"

// Appends the datagram's messages in order (the elements of bundles, nested
// or not, in the order they stand). A malformed datagram appends nothing,
// returns false and says why in `why`: one broken part spoils the whole
// datagram, so a half-read bundle never delivers a partial picture.
bool ofxOscParsePacket(const char* data, size_t size, std::vector<ofxOscMessage>& out,
                       std::string* why = nullptr);
