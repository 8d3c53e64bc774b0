// Addon-internal: turning one UDP datagram into messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ofxOscMessage.h"

// Appends the datagram's messages in order (the elements of bundles, nested
// or not, in the order they stand). A malformed datagram appends nothing,
// returns false and says why in `why`: one broken part spoils the whole
// datagram, so a half-read bundle never delivers a partial picture.
// Only the last `keepLast` messages are read; `skipped` tells how many
// earlier ones were passed over unread.
bool ofxOscParsePacket(const char* data, size_t size, std::vector<ofxOscMessage>& out,
                       std::string* why = nullptr, size_t keepLast = SIZE_MAX,
                       size_t* skipped = nullptr);
