// Writes small sound files for the sound tests.
#pragma once
#include <string>

// A sine tone of the given length written with libsndfile; format is a
// libsndfile major|subtype pair (SF_FORMAT_WAV | SF_FORMAT_PCM_16 ...).
void writeTone(const std::string& path, double seconds, int channels = 1, int rate = 44100,
               int format = 0, double frequency = 440);
// A fresh folder under the system's temporary folder.
std::string makeTempDir();
