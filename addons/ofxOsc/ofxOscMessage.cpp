// Reading message arguments by position: a missing or non-numeric one reads
// as 0, a float is truncated.
#include "ofxOscMessage.h"

#include <cmath>
#include <limits>

#include "ofLog.h"

namespace {

// Truncation toward zero without the undefined behaviour of casting NaN or
// out-of-range floats: those saturate (NaN reads 0).
int32_t truncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t ofxOscMessage::getArgAsInt32(int index) const {
  if (index < 0 || index >= getNumArgs()) {
    ofLog(OF_LOG_ERROR, "ofxOscMessage::getArgAsInt32: %s has no argument %d (%d given), read as 0",
          address_.c_str(), index, getNumArgs());
    return 0;
  }
  const ofxOscArg& arg = args_[index];
  if (arg.typeTag == 'i') return arg.intValue;
  if (arg.typeTag == 'f') {
    int32_t value = truncateToInt32(arg.floatValue);
    ofLog(OF_LOG_WARNING, "ofxOscMessage::getArgAsInt32: argument %d of %s is the float %g, read as %d",
          index, address_.c_str(), static_cast<double>(arg.floatValue), value);
    return value;
  }
  ofLog(OF_LOG_ERROR,
        "ofxOscMessage::getArgAsInt32: argument %d of %s has type '%c', not int32, read as 0", index,
        address_.c_str(), arg.typeTag);
  return 0;
}

size_t ofxOscMessage::bytesHeld() const {
  // Each heap block also costs the allocator its header.
  constexpr size_t blockHeader = 16;
  size_t bytes = sizeof *this;
  if (address_.capacity() > std::string().capacity()) bytes += address_.capacity() + 1 + blockHeader;
  if (args_.capacity() > 0) bytes += args_.capacity() * sizeof(ofxOscArg) + blockHeader;
  return bytes;
}

void ofxOscMessage::clear() {
  address_.clear();
  args_.clear();
}

void ofxOscMessage::addIntArg(int32_t value) {
  ofxOscArg arg;
  arg.typeTag = 'i';
  arg.intValue = value;
  args_.push_back(arg);
}

void ofxOscMessage::addFloatArg(float value) {
  ofxOscArg arg;
  arg.typeTag = 'f';
  arg.floatValue = value;
  args_.push_back(arg);
}
