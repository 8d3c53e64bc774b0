// Toolkit logger.
#include "ofLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
ofLogLevel currentLevel = OF_LOG_NOTICE;
std::mutex logMutex;  // the OSC listening thread logs too
}

void ofSetLogLevel(ofLogLevel level) { currentLevel = level; }
ofLogLevel ofGetLogLevel() { return currentLevel; }

const char* ofGetLogLevelName(ofLogLevel level) {
  switch (level) {
    case OF_LOG_VERBOSE: return "verbose";
    case OF_LOG_NOTICE: return "notice";
    case OF_LOG_WARNING: return "warning";
    case OF_LOG_ERROR: return "error";
    case OF_LOG_FATAL_ERROR: return "fatal error";
    case OF_LOG_SILENT: return "silent";
  }
  return "";
}

void ofLog(ofLogLevel level, const std::string& message) {
  // Levels compare by their order in the enum, so with the default OF_LOG_NOTICE only verbose is
  // dropped. OF_LOG_SILENT as the current level drops everything, and a message given that level
  // is never printed.
  if (level < currentLevel || level == OF_LOG_SILENT) return;
  std::lock_guard<std::mutex> lock(logMutex);
  std::fprintf(stderr, "[%s] %s\n", ofGetLogLevelName(level), message.c_str());
  std::fflush(stderr);
}

void ofLog(ofLogLevel level, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The std::string picks the other overload; a bare char pointer would call this function again
  // without end. Text beyond 4095 bytes has been cut.
  ofLog(level, std::string(buffer));
}
