// Toolkit logger: levelled messages on standard error, so that the programs'
// own progress lines on standard output stay clean.
#pragma once
#include <string>

enum ofLogLevel {
  OF_LOG_VERBOSE,
  OF_LOG_NOTICE,
  OF_LOG_WARNING,
  OF_LOG_ERROR,
  OF_LOG_FATAL_ERROR,
  OF_LOG_SILENT
};

void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();
// Name of a level as it appears in the log ("verbose", "notice", ...).
const char* ofGetLogLevelName(ofLogLevel level);

void ofLog(ofLogLevel level, const std::string& message);
void ofLog(ofLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
