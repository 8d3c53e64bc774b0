// Small sound files and scratch folders for the sound and program tests.
#pragma once
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// A sine tone written with libsndfile; format is a libsndfile major|subtype
// pair (16-bit WAV by default).
inline void writeTone(const std::string& path, double seconds, int channels = 1,
                      int rate = 44100, int format = 0, double frequency = 440) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format ? format : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("cannot write " + path);
  long frames = std::lround(seconds * rate);
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (long f = 0; f < frames; f++)
    for (int c = 0; c < channels; c++)
      samples[f * channels + c] = 0.3f * std::sin(2 * M_PI * frequency * f / rate);
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

// A fresh folder under /tmp, removed with its contents when the test
// process ends.
inline std::string makeTempDir() {
  static std::vector<std::string> made;
  if (made.empty())
    std::atexit([] {
      std::error_code ignored;
      for (const auto& dir : made) std::filesystem::remove_all(dir, ignored);
    });
  std::string pattern = "/tmp/suite-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  made.push_back(pattern);
  return pattern;
}
