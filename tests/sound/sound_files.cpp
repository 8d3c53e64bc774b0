/*
 * Synthesizes a sine tone and writes it through libsndfile, and creates uniquely named folders;
 * failures to open or create throw.
 */
#include "sound_files.h"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

void writeTone(const std::string& path, double seconds, int channels, int rate, int format,
               double frequency) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  // A format of 0 selects 16-bit PCM WAV.
  info.format = format ? format : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("cannot write " + path);
  long frames = std::lround(seconds * rate);
  // Interleaved: in stereo, frame 5 fills samples 10 and 11 with the same value.
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (long f = 0; f < frames; f++)
    for (int c = 0; c < channels; c++)
      samples[f * channels + c] = 0.3f * std::sin(2 * M_PI * frequency * f / rate);
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

std::string makeTempDir() {
  // mkdtemp replaces the X's in place, so this string becomes the returned path.
  std::string pattern = "/tmp/sound-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
