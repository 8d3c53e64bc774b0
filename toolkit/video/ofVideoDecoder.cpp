// FFmpeg side of the video player: demuxing, decoding, colour conversion to
// RGBA and sound conversion, on the decoder's own thread; and the one line
// per file that tells what went wrong with it.
#include "ofVideoDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "ofLog.h"
#include "ofUtils.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
// How far decoding runs ahead of playback: a few frames of picture (enough
// to ride out a slow frame at 120 frames a second) and about a second of
// sound, with a hard ceiling so that an unusual interleave cannot grow them.
// Pictures are bounded in bytes as well, so that memory does not grow with
// the source's size: 8 frames but at most 32 MiB ahead, and while the sound
// runs low up to 32 frames but at most 96 MiB, the ceiling of all the
// pictures a decoder holds; never fewer than 2 frames, so any size plays.
constexpr size_t kQueuedFrames = 8;
constexpr size_t kMaxQueuedFrames = 32;
constexpr size_t kQueuedBytes = size_t(32) << 20;
constexpr size_t kMaxQueuedBytes = size_t(96) << 20;
constexpr size_t kMinQueuedFrames = 2;
constexpr double kSoundLowSeconds = 0.5;
constexpr double kSoundMaxSeconds = 2.0;
// Timestamps that go back by more than this, or forward by more than
// kJumpForward beyond everything read so far (in every stream: a hole in
// one stream alone is kept), are a jump of the file's clock, closed up.
constexpr int64_t kJumpBackUs = 100000;
constexpr int64_t kJumpForwardUs = 1000000;
// Sound pieces that start this close to where the previous one ended are
// taken as following on (timestamp rounding), not as a hole or an overlap.
constexpr double kSoundSnapSeconds = 0.004;

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// The deprecated full-range ("J") formats of the JPEG decoders, as the plain
// formats with the range given to the scaler instead.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return format;
  }
}
}  // namespace

struct ofVideoDecoder::Impl {
  std::string name;  // the file, as the log lines give it
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  int videoStream = -1, soundStream = -1;
  SwsContext* scaler = nullptr;
  // What the scaler was made for: it is made again only when these change.
  int scalerWidth = 0, scalerHeight = 0, scalerFormat = -1, scalerColours = -1;
  bool scalerFullRange = false;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  double origin = 0;      // seconds: the timeline's 0, the earlier stream start
  AVRational base[2] = {{1, 1}, {1, 1}};  // time bases of the video and sound streams
  // Jumps: a shift added to every timestamp read, and where each stream
  // stands (microseconds, shifted).
  int64_t shiftUs = 0, furthestUs = INT64_MIN;
  int64_t endUs[2] = {0, 0};
  bool started[2] = {false, false};
  bool reportedJump = false;
  int64_t nextIndex = 0;
  double lastFrameTime = 0;
  int64_t soundEnd = INT64_MIN;  // sample position where the last piece ended
  std::vector<int16_t> soundChunk;

  // FFmpeg's messages about this file: during open they are kept for the
  // line open gives, if it gives one; afterwards the first problem is
  // logged, once.
  std::mutex problemMutex;
  bool opening = true;
  bool reportedProblem = false;
  std::string openMessages;

  bool isOpening() {
    std::lock_guard<std::mutex> lock(problemMutex);
    return opening;
  }

  void problem(const std::string& reason) {
    std::lock_guard<std::mutex> lock(problemMutex);
    if (opening) {
      if (openMessages.find(reason) == std::string::npos)
        openMessages += (openMessages.empty() ? "" : "; ") + reason;
      return;
    }
    if (reportedProblem) return;
    reportedProblem = true;
    ofLog(OF_LOG_WARNING, "ofVideoPlayer: \"%s\" is damaged or could not be read: %s; playing what can be read",
          name.c_str(), reason.c_str());
  }

  ~Impl();
};

// ---- FFmpeg's log, routed to the file it is about

namespace {
std::mutex liveMutex;
std::set<ofVideoDecoder::Impl*>* live = new std::set<ofVideoDecoder::Impl*>;  // kept past exit
thread_local ofVideoDecoder::Impl* threadImpl = nullptr;  // open() and the decoder's thread
thread_local std::string pendingLine;

void onFfmpegLog(void* context, int level, const char* format, va_list args) {
  // FFmpeg calls this at every level; what no one would print costs nothing.
  if (level > av_log_get_level()) return;
  ofVideoDecoder::Impl* impl = nullptr;
  const AVClass* cls = context ? *static_cast<const AVClass**>(context) : nullptr;
  {
    std::lock_guard<std::mutex> lock(liveMutex);
    void* owner = nullptr;
    // Codec contexts (the decoders' own threads included, whose contexts
    // are copies) and the demuxer carry their player in opaque.
    if (cls == avcodec_get_class()) owner = static_cast<AVCodecContext*>(context)->opaque;
    else if (cls == avformat_get_class()) owner = static_cast<AVFormatContext*>(context)->opaque;
    auto found = live->find(static_cast<ofVideoDecoder::Impl*>(owner));
    if (found != live->end()) impl = *found;
    else if (threadImpl && live->count(threadImpl)) impl = threadImpl;
  }
  if (!impl) {
    av_log_default_callback(context, level, format, args);
    return;
  }
  // Errors are problems with the file. Warnings are kept only while it
  // opens, to complete a reason open gives; while it plays they are notes
  // (a decoder's guess that worked out, a joint in a stream) that would
  // otherwise come once a frame.
  if (level > AV_LOG_WARNING || (level > AV_LOG_ERROR && !impl->isOpening())) return;
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  pendingLine += text;
  if (pendingLine.empty() || pendingLine.back() != '\n') return;  // a line in pieces
  std::string line;
  for (char c : pendingLine) line += c == '\n' ? ' ' : c;
  pendingLine.clear();
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (!line.empty()) impl->problem(line);
}

void routeFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(onFfmpegLog); });
}

// Lives in the registry for as long as its contexts can log.
struct Registration {
  explicit Registration(ofVideoDecoder::Impl* impl) : impl(impl) {
    std::lock_guard<std::mutex> lock(liveMutex);
    live->insert(impl);
  }
  ofVideoDecoder::Impl* impl;
};
}  // namespace

ofVideoDecoder::Impl::~Impl() {
  av_frame_free(&decoded);
  av_packet_free(&packet);
  swr_free(&resampler);
  sws_freeContext(scaler);
  avcodec_free_context(&video);
  avcodec_free_context(&sound);
  avformat_close_input(&format);
  std::lock_guard<std::mutex> lock(liveMutex);
  live->erase(this);
}

ofVideoDecoder::ofVideoDecoder() = default;
ofVideoDecoder::~ofVideoDecoder() { close(); }

static AVCodecContext* openDecoder(AVStream* stream, int threads, void* owner, std::string& error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    error = "no decoder for its codec";
    if (stream->codecpar->codec_id != AV_CODEC_ID_NONE)
      error += std::string(" ") + avcodec_get_name(stream->codecpar->codec_id);
    return nullptr;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, stream->codecpar);
  context->thread_count = threads;
  context->pkt_timebase = stream->time_base;
  context->opaque = owner;
  int result = avcodec_open2(context, codec, nullptr);
  if (result < 0) {
    error = "cannot open its decoder: " + avError(result);
    avcodec_free_context(&context);
  }
  return context;
}

static double streamStart(const AVStream* stream) {
  return stream->start_time != AV_NOPTS_VALUE ? stream->start_time * av_q2d(stream->time_base) : NAN;
}

bool ofVideoDecoder::open(const std::string& path, bool decodeSound, std::string& error) {
  close();
  routeFfmpegLog();
  auto impl = std::make_unique<Impl>();
  impl->name = path;
  Registration registration(impl.get());
  threadImpl = impl.get();
  struct ThreadImplReset {
    ~ThreadImplReset() { threadImpl = nullptr; }
  } resetThreadImpl;
  // FFmpeg's own words, when it gave any, complete the reason.
  auto fail = [&](const std::string& reason) {
    std::lock_guard<std::mutex> lock(impl->problemMutex);
    error = reason;
    if (!impl->openMessages.empty() && impl->openMessages != reason) error += " (" + impl->openMessages + ")";
    return false;
  };

  impl->format = avformat_alloc_context();
  impl->format->opaque = impl.get();
  int result = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr);
  if (result < 0) return fail(avError(result));
  result = avformat_find_stream_info(impl->format, nullptr);
  if (result < 0) return fail("cannot read its streams: " + avError(result));
  impl->videoStream = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (impl->videoStream < 0) return fail("no video stream");
  AVStream* vs = impl->format->streams[impl->videoStream];
  // Two decoding threads keep a 30 fps movie well ahead while three players
  // share the machine with the program's own drawing and recording.
  std::string reason;
  impl->video = openDecoder(vs, 2, impl.get(), reason);
  if (!impl->video) return fail(reason);
  if (impl->video->width <= 0 || impl->video->height <= 0) return fail("video stream without a picture size");
  width_ = impl->video->width;
  height_ = impl->video->height;
  outWidth_ = pictureLimit_ > 0 ? std::min(width_, pictureLimit_) : width_;
  outHeight_ = pictureLimit_ > 0 ? std::min(height_, pictureLimit_) : height_;
  impl->base[0] = vs->time_base;
  AVRational rate = av_guess_frame_rate(impl->format, vs, nullptr);
  frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
  frameCount_ = vs->nb_frames;
  if (vs->duration != AV_NOPTS_VALUE) {
    duration_ = vs->duration * av_q2d(vs->time_base);
  } else if (impl->format->duration != AV_NOPTS_VALUE) {
    duration_ = impl->format->duration / double(AV_TIME_BASE);
  }

  soundRate_ = soundChannels_ = 0;
  std::string soundProblem;
  if (decodeSound) {
    impl->soundStream = av_find_best_stream(impl->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (impl->soundStream >= 0) {
      AVStream* as = impl->format->streams[impl->soundStream];
      impl->sound = openDecoder(as, 1, impl.get(), soundProblem);
      if (impl->sound && impl->sound->sample_rate > 0) {
        soundRate_ = impl->sound->sample_rate;
        soundChannels_ = impl->sound->ch_layout.nb_channels == 1 ? 1 : 2;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, soundChannels_);
        if ((result = swr_alloc_set_opts2(&impl->resampler, &outLayout, AV_SAMPLE_FMT_S16, soundRate_,
                                          &impl->sound->ch_layout, impl->sound->sample_fmt,
                                          impl->sound->sample_rate, 0, nullptr)) < 0 ||
            (result = swr_init(impl->resampler)) < 0) {
          soundProblem = "cannot convert its samples: " + avError(result);
          soundRate_ = soundChannels_ = 0;
        }
      } else if (impl->sound) {
        soundProblem = "no sample rate";
      }
      impl->base[1] = as->time_base;
      if (soundRate_ == 0) impl->soundStream = -1;  // the picture plays on without it
    }
  }
  // The timeline starts with the earlier of the two streams.
  double videoStart = streamStart(vs);
  double soundStart = impl->soundStream >= 0 ? streamStart(impl->format->streams[impl->soundStream]) : NAN;
  impl->origin = std::isnan(videoStart) ? (std::isnan(soundStart) ? 0 : soundStart)
                 : std::isnan(soundStart) ? videoStart
                                          : std::min(videoStart, soundStart);

  impl->packet = av_packet_alloc();
  impl->decoded = av_frame_alloc();
  {
    std::lock_guard<std::mutex> lock(impl->problemMutex);
    impl->opening = false;
    if (!soundProblem.empty()) {
      if (!impl->openMessages.empty()) soundProblem += " (" + impl->openMessages + ")";
      ofLog(OF_LOG_WARNING, "ofVideoPlayer: the sound track of \"%s\" cannot be played: %s; the picture plays without it",
            path.c_str(), soundProblem.c_str());
      impl->openMessages.clear();
    }
  }

  impl_ = std::move(impl);
  quit_ = rewindRequested_ = endOfFile_ = false;
  frames_.clear();
  sound_.clear();
  thread_ = std::thread(&ofVideoDecoder::run, this);
  return true;
}

void ofVideoDecoder::close() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  impl_.reset();
  frames_.clear();
  spare_.clear();
  sound_.clear();
  width_ = height_ = outWidth_ = outHeight_ = 0;
  duration_ = frameRate_ = 0;
  frameCount_ = 0;
  soundRate_ = soundChannels_ = 0;
}

void ofVideoDecoder::rewind() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    rewindRequested_ = true;
    endOfFile_ = false;
    for (auto& frame : frames_) recycleLocked(std::move(frame));
    frames_.clear();
    sound_.clear();
  }
  wake_.notify_all();
}

bool ofVideoDecoder::takeFrameDue(double t, ofVideoFrame& out) {
  std::unique_ptr<ofVideoFrame> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!frames_.empty() && frames_.front()->time <= t) {
      if (due) recycleLocked(std::move(due));
      due = std::move(frames_.front());
      frames_.pop_front();
    }
    if (!due) return false;
    std::swap(out.rgba, due->rgba);  // the caller's old buffer becomes a spare
    out.time = due->time;
    out.index = due->index;
    recycleLocked(std::move(due));
  }
  wake_.notify_all();
  return true;
}

bool ofVideoDecoder::takeNextFrame(ofVideoFrame& out) {
  double first;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames_.empty()) return false;
    first = frames_.front()->time;
  }
  return takeFrameDue(first, out);  // only the decoder's thread adds frames
}

bool ofVideoDecoder::waitForFrame(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return !frames_.empty() || endOfFile_ || quit_; }) &&
         !frames_.empty();
}

size_t ofVideoDecoder::readSound(int16_t* out, size_t count, int64_t& position) {
  size_t n = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (soundChannels_ == 0) return 0;
    while (n < count && !sound_.empty()) {
      SoundPiece& piece = sound_.front();
      int64_t frames = int64_t(piece.samples.size() / soundChannels_);
      int64_t at = piece.start + int64_t(piece.used);
      if (position >= piece.start + frames) {  // already past it
        sound_.pop_front();
        continue;
      }
      if (position > at) {
        piece.used = size_t(position - piece.start);
        at = position;
      }
      if (position < at) {  // a hole before the piece: silence
        size_t silent = size_t(std::min<int64_t>(at - position, int64_t(count - n)));
        std::fill(out + n * soundChannels_, out + (n + silent) * soundChannels_, int16_t(0));
        n += silent;
        position += int64_t(silent);
        continue;
      }
      size_t take = size_t(std::min<int64_t>(piece.start + frames - at, int64_t(count - n)));
      std::copy(piece.samples.begin() + piece.used * soundChannels_,
                piece.samples.begin() + (piece.used + take) * soundChannels_, out + n * soundChannels_);
      piece.used += take;
      n += take;
      position += int64_t(take);
      if (piece.used * soundChannels_ >= piece.samples.size()) sound_.pop_front();
    }
  }
  wake_.notify_all();
  return n;
}

bool ofVideoDecoder::videoDrained() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return endOfFile_ && frames_.empty();
}

bool ofVideoDecoder::soundDrained() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return endOfFile_ && sound_.empty();
}

size_t ofVideoDecoder::soundFramesLocked() const {
  size_t frames = 0;
  for (const SoundPiece& piece : sound_) frames += piece.samples.size() / soundChannels_ - piece.used;
  return frames;
}

size_t ofVideoDecoder::framesWithin(size_t frames, size_t bytes) const {
  size_t frameBytes = size_t(outWidth_) * outHeight_ * 4;
  return std::max(kMinQueuedFrames, std::min(frames, bytes / std::max<size_t>(frameBytes, 1)));
}

size_t ofVideoDecoder::heldPictureBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return (frames_.size() + spare_.size()) * size_t(outWidth_) * outHeight_ * 4;
}

void ofVideoDecoder::recycleLocked(std::unique_ptr<ofVideoFrame> frame) {
  // Spares save reallocating, but count against the ceiling like queued
  // frames.
  if (frames_.size() + spare_.size() < framesWithin(kMaxQueuedFrames, kMaxQueuedBytes))
    spare_.push_back(std::move(frame));
}

bool ofVideoDecoder::wantsMoreLocked() const {
  if (frames_.size() < framesWithin(kQueuedFrames, kQueuedBytes)) return true;
  // Sound still low: read on even with a full picture queue, up to the
  // ceiling, so that a sound track stored behind its pictures cannot stall.
  if (soundChannels_ > 0 && frames_.size() < framesWithin(kMaxQueuedFrames, kMaxQueuedBytes) &&
      soundFramesLocked() < kSoundLowSeconds * soundRate_)
    return true;
  return false;
}

void ofVideoDecoder::run() {
  ofBecomeFrameLoopHelper();
  Impl& d = *impl_;
  threadImpl = impl_.get();
  const size_t soundCeiling = size_t(kSoundMaxSeconds * soundRate_);
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation = generation_;
  }

  auto pushFrame = [&](AVFrame* frame) {
    std::unique_ptr<ofVideoFrame> out;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!spare_.empty()) {
        out = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!out) out = std::make_unique<ofVideoFrame>();
    // The picture size (or format) may change within a stream, at a new
    // sequence header: the scaler follows, and every frame comes out at one
    // size, so the player's textures and pixels keep it. It is made again
    // only when the source changes, with the range and colours the frame
    // states, so that JPEG's full range is kept.
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    AVPixelFormat format = plainFormat(AVPixelFormat(frame->format), fullRange);
    int colours = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    if (frame->width != d.scalerWidth || frame->height != d.scalerHeight || format != d.scalerFormat ||
        fullRange != d.scalerFullRange || colours != d.scalerColours) {
      sws_freeContext(d.scaler);
      d.scaler = frame->width > 0 && frame->height > 0
                     ? sws_getContext(frame->width, frame->height, format, outWidth_, outHeight_,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr)
                     : nullptr;
      if (d.scaler) {
        const int* coefficients = sws_getCoefficients(colours);
        sws_setColorspaceDetails(d.scaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0,
                                 1 << 16, 1 << 16);
      }
      d.scalerWidth = frame->width;
      d.scalerHeight = frame->height;
      d.scalerFormat = format;
      d.scalerFullRange = fullRange;
      d.scalerColours = colours;
    }
    if (!d.scaler) {
      d.problem("a frame of " + std::to_string(frame->width) + " x " + std::to_string(frame->height) +
                " in a format that cannot be converted");
      std::lock_guard<std::mutex> lock(mutex_);
      recycleLocked(std::move(out));
      return;
    }
    out->rgba.resize(size_t(outWidth_) * outHeight_ * 4);
    uint8_t* planes[4] = {out->rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {outWidth_ * 4, 0, 0, 0};
    sws_scale(d.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    int64_t pts = frame->best_effort_timestamp;
    out->time = pts != AV_NOPTS_VALUE ? pts * av_q2d(d.base[0]) - d.origin
                : d.nextIndex == 0    ? 0
                                      : d.lastFrameTime + 1.0 / frameRate_;
    d.lastFrameTime = out->time;
    out->index = d.nextIndex++;
    {
      // At the ceiling (frames a packet or the end of the file releases at
      // once): wait for the player to take one rather than grow.
      std::unique_lock<std::mutex> lock(mutex_);
      const size_t ceiling = framesWithin(kMaxQueuedFrames, kMaxQueuedBytes);
      wake_.wait(lock, [&] { return quit_ || generation != generation_ || frames_.size() < ceiling; });
      if (quit_ || generation != generation_) return;  // ending, or decoded before a rewind
      frames_.push_back(std::move(out));
    }
    wake_.notify_all();  // play() may be waiting for the first frame
  };

  auto pushSound = [&](AVFrame* frame) {
    int room = swr_get_out_samples(d.resampler, frame->nb_samples);
    if (room <= 0) return;
    d.soundChunk.resize(size_t(room) * soundChannels_);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(d.soundChunk.data())};
    int got = swr_convert(d.resampler, out, room, const_cast<const uint8_t**>(frame->extended_data),
                          frame->nb_samples);
    if (got <= 0) return;
    // Placed by its own timestamp: a late start or a hole is left as a gap
    // that reads as silence.
    int64_t pts = frame->best_effort_timestamp;
    int64_t start = d.soundEnd == INT64_MIN ? 0 : d.soundEnd;
    if (pts != AV_NOPTS_VALUE) {
      int64_t stamped = std::llround((pts * av_q2d(d.base[1]) - d.origin) * soundRate_);
      if (d.soundEnd == INT64_MIN || std::llabs(stamped - d.soundEnd) > kSoundSnapSeconds * soundRate_)
        start = stamped;
    }
    d.soundEnd = start + got;
    SoundPiece piece;
    piece.start = start;
    piece.samples.assign(d.soundChunk.begin(), d.soundChunk.begin() + size_t(got) * soundChannels_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_) return;
    sound_.push_back(std::move(piece));
  };

  auto drain = [&](AVCodecContext* codec, bool isVideo) {
    while (avcodec_receive_frame(codec, d.decoded) == 0) {
      if (isVideo) pushFrame(d.decoded);
      else pushSound(d.decoded);
      av_frame_unref(d.decoded);
    }
  };

  // Closes up a jump of the file's clock: the shift makes the stream go on
  // from where it stood, and every stream takes the same shift.
  auto followTimestamps = [&](AVPacket* packet, int which) {
    AVRational base = d.base[which];
    int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (stamp != AV_NOPTS_VALUE) {
      int64_t us = av_rescale_q(stamp, base, AV_TIME_BASE_Q) + d.shiftUs;
      if (d.started[which]) {
        bool back = us < d.endUs[which] - kJumpBackUs;
        bool forward = us > d.endUs[which] + kJumpForwardUs && us > d.furthestUs + kJumpForwardUs;
        if (back || forward) {
          int64_t delta = d.endUs[which] - us;
          if (!d.reportedJump)
            ofLog(OF_LOG_WARNING,
                  "ofVideoPlayer: the timestamps of \"%s\" jump %s by %.2f s at %.2f s; playing on across the jump",
                  d.name.c_str(), back ? "back" : "forward", std::fabs(delta / 1e6),
                  d.endUs[which] / 1e6 - d.origin);
          d.reportedJump = true;
          d.shiftUs += delta;
          us += delta;
        }
      }
      int64_t length = packet->duration > 0 ? av_rescale_q(packet->duration, base, AV_TIME_BASE_Q) : 0;
      d.endUs[which] = us + length;
      d.started[which] = true;
      d.furthestUs = std::max(d.furthestUs, us + length);
    }
    if (d.shiftUs != 0) {
      int64_t shift = av_rescale_q(d.shiftUs, AV_TIME_BASE_Q, base);
      if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
      if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
    }
  };

  auto sendPacket = [&](AVCodecContext* codec, AVPacket* packet) {
    int result = avcodec_send_packet(codec, packet);  // a damaged packet only loses its frame
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
      d.problem(std::string(codec == d.video ? "its picture" : "its sound") + " cannot be decoded: " +
                avError(result));
  };

  auto startOver = [&] {
    // Formats whose clock may start over within the file are read again
    // from their first byte; the others seek to their first timestamp.
    bool byBytes = (d.format->iformat->flags & AVFMT_TS_DISCONT) &&
                   !(d.format->iformat->flags & AVFMT_NO_BYTE_SEEK);
    int64_t start = d.format->start_time != AV_NOPTS_VALUE ? d.format->start_time : 0;
    if (!byBytes || av_seek_frame(d.format, -1, 0, AVSEEK_FLAG_BYTE) < 0)
      if (av_seek_frame(d.format, -1, start, AVSEEK_FLAG_BACKWARD) < 0) av_seek_frame(d.format, -1, 0, AVSEEK_FLAG_BYTE);
    avcodec_flush_buffers(d.video);
    if (d.sound) avcodec_flush_buffers(d.sound);
    if (d.resampler) swr_init(d.resampler);
    d.nextIndex = 0;
    d.shiftUs = 0;
    d.furthestUs = INT64_MIN;
    d.started[0] = d.started[1] = false;
    d.soundEnd = INT64_MIN;
  };

  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] {
        return quit_ || rewindRequested_ ||
               (!endOfFile_ && wantsMoreLocked() && (soundCeiling == 0 || soundFramesLocked() < soundCeiling));
      });
      if (quit_) return;
      if (rewindRequested_) {
        rewindRequested_ = false;
        generation = generation_;
        lock.unlock();
        startOver();
        continue;
      }
    }
    int result = av_read_frame(d.format, d.packet);
    if (result < 0) {
      if (result != AVERROR_EOF) d.problem("reading stopped: " + avError(result));
      // End of the file (or an unreadable rest): flush what the decoders hold.
      avcodec_send_packet(d.video, nullptr);
      drain(d.video, true);
      if (d.sound) {
        avcodec_send_packet(d.sound, nullptr);
        drain(d.sound, false);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) endOfFile_ = true;
      }
      wake_.notify_all();
      continue;
    }
    if (d.packet->stream_index == d.videoStream) {
      followTimestamps(d.packet, 0);
      sendPacket(d.video, d.packet);
      drain(d.video, true);
    } else if (d.packet->stream_index == d.soundStream) {
      followTimestamps(d.packet, 1);
      sendPacket(d.sound, d.packet);
      drain(d.sound, false);
    }
    av_packet_unref(d.packet);
  }
}
