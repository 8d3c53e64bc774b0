// Sound files decoded by libsndfile into one OpenAL buffer per player.
#include "ofSoundPlayer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ofLog.h"
#include "ofSoundEngine.h"
#include "ofUtils.h"

namespace {

struct Decoded {
  std::vector<int16_t> samples;  // interleaved, 1 or 2 channels
  int channels = 0;
  int sampleRate = 0;
};

// Whole file as 16-bit samples; more than two channels are mixed to mono.
bool decodeFile(const std::string& path, Decoded& out) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  bool ok = info.channels > 0 && info.samplerate > 0 && info.frames >= 0;
  std::vector<int16_t> raw;
  if (ok) {
    raw.resize(static_cast<size_t>(info.frames) * info.channels);
    int subtype = info.format & SF_FORMAT_SUBMASK;
    sf_count_t got;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
      // Float samples are read as floats and scaled to the 16-bit range
      // here: libsndfile's own short reads of float data either truncate
      // them (to 0 and +-1: silence) or stretch them to the file's peak.
      std::vector<float> floats(raw.size());
      got = sf_readf_float(file, floats.data(), info.frames);
      for (size_t i = 0; i < floats.size(); i++)
        raw[i] = static_cast<int16_t>(std::lround(std::clamp(floats[i] * 32768.0f, -32768.0f, 32767.0f)));
    } else {
      got = sf_readf_short(file, raw.data(), info.frames);
    }
    raw.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
  }
  sf_close(file);
  if (!ok) return false;
  out.sampleRate = info.samplerate;
  if (info.channels <= 2) {
    out.channels = info.channels;
    out.samples = std::move(raw);
  } else {
    out.channels = 1;
    size_t frames = raw.size() / info.channels;
    out.samples.resize(frames);
    for (size_t f = 0; f < frames; f++) {
      int sum = 0;
      for (int c = 0; c < info.channels; c++) sum += raw[f * info.channels + c];
      out.samples[f] = static_cast<int16_t>(sum / info.channels);
    }
  }
  return true;
}

}  // namespace

ofSoundPlayer::~ofSoundPlayer() { unloadSound(); }

bool ofSoundPlayer::loadSound(std::string fileName, bool /*stream*/) {
  unloadSound();
  std::string path = ofToDataPath(fileName);
  Decoded sound;
  if (!decodeFile(path, sound)) {
    ofLog(OF_LOG_ERROR, "ofFmodSoundPlayer: Could not load sound file %s", path.c_str());
    return false;
  }
  engine_ = ofInternal::soundEngine();
  if (!engine_) return false;  // the engine has said why
  alGetError();
  alGenBuffers(1, &buffer_);
  alBufferData(buffer_, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
               sound.samples.data(), static_cast<ALsizei>(sound.samples.size() * 2),
               sound.sampleRate);
  alGenSources(1, &source_);
  alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
  if (alGetError() != AL_NO_ERROR) {
    ofLog(OF_LOG_ERROR, "ofFmodSoundPlayer: Could not load sound file %s", path.c_str());
    unloadSound();
    return false;
  }
  return true;
}

void ofSoundPlayer::unloadSound() {
  if (source_) {
    alSourceStop(source_);
    alDeleteSources(1, &source_);
  }
  if (buffer_) alDeleteBuffers(1, &buffer_);
  source_ = 0;
  buffer_ = 0;
  engine_.reset();
}

void ofSoundPlayer::play() {
  if (!source_) return;
  // Rewind explicitly: a playing source would otherwise go on from where it is
  // on some implementations.
  alSourceStop(source_);
  alSourceRewind(source_);
  alSourcePlay(source_);
}

void ofSoundPlayer::stop() {
  if (source_) alSourceStop(source_);
}

bool ofSoundPlayer::getIsPlaying() {
  if (!source_) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void ofSoundUpdate() {}
