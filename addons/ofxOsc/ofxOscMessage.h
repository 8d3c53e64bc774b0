// One received OSC message: its address and its arguments by position.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An argument as received: its OSC type tag and, for the two numeric types
// the programs read, its value.
struct ofxOscArg {
  char typeTag = 0;
  int32_t intValue = 0;
  float floatValue = 0;
};

class ofxOscMessage {
 public:
  std::string getAddress() const { return address_; }
  int getNumArgs() const { return static_cast<int>(args_.size()); }
  // An int32 as it is; a float32 truncated toward zero (with a warning in
  // the log); a missing argument or any other type reads 0 (with an error).
  int32_t getArgAsInt32(int index) const;

  // The memory the message takes, its own heap blocks included: what a
  // queue of messages is bounded by.
  size_t bytesHeld() const;

  void clear();
  void setAddress(const std::string& address) { address_ = address; }
  void reserveArgs(size_t count) { args_.reserve(count); }
  void addArg(const ofxOscArg& arg) { args_.push_back(arg); }
  void addIntArg(int32_t value);
  void addFloatArg(float value);

 private:
  std::string address_;
  std::vector<ofxOscArg> args_;
};
