// FFmpeg side of the video player: demuxing, decoding, colour conversion to
// RGBA and sound resampling, on the decoder's own thread.
#include "ofVideoDecoder.h"

#include <algorithm>
#include <chrono>

#include "ofLog.h"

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

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}
}  // namespace

struct ofVideoDecoder::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  int videoStream = -1, soundStream = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  double videoStart = 0;  // time of the stream's first frame, seconds
  double videoBase = 0;   // seconds per time-base unit
  int64_t nextIndex = 0;
  bool reportedBadFrame = false;
  std::vector<int16_t> soundChunk;

  ~Impl() {
    av_frame_free(&decoded);
    av_packet_free(&packet);
    swr_free(&resampler);
    sws_freeContext(scaler);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    avformat_close_input(&format);
  }
};

ofVideoDecoder::ofVideoDecoder() = default;
ofVideoDecoder::~ofVideoDecoder() { close(); }

static AVCodecContext* openDecoder(AVStream* stream, int threads, std::string& error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    error = "no decoder for its codec";
    return nullptr;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, stream->codecpar);
  context->thread_count = threads;
  context->pkt_timebase = stream->time_base;
  int result = avcodec_open2(context, codec, nullptr);
  if (result < 0) {
    error = "cannot open its decoder: " + avError(result);
    avcodec_free_context(&context);
  }
  return context;
}

bool ofVideoDecoder::open(const std::string& path, bool decodeSound, std::string& error) {
  close();
  auto impl = std::make_unique<Impl>();
  int result = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = avError(result);
    return false;
  }
  result = avformat_find_stream_info(impl->format, nullptr);
  if (result < 0) {
    error = "cannot read its streams: " + avError(result);
    return false;
  }
  impl->videoStream = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (impl->videoStream < 0) {
    error = "no video stream";
    return false;
  }
  AVStream* vs = impl->format->streams[impl->videoStream];
  // Two decoding threads keep a 30 fps movie well ahead while three players
  // share the machine with the program's own drawing and recording.
  impl->video = openDecoder(vs, 2, error);
  if (!impl->video) return false;
  if (impl->video->width <= 0 || impl->video->height <= 0) {
    error = "video stream without a picture size";
    return false;
  }
  width_ = impl->video->width;
  height_ = impl->video->height;
  impl->videoBase = av_q2d(vs->time_base);
  impl->videoStart = vs->start_time != AV_NOPTS_VALUE ? vs->start_time * impl->videoBase : 0;
  AVRational rate = av_guess_frame_rate(impl->format, vs, nullptr);
  frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
  frameCount_ = vs->nb_frames;
  if (vs->duration != AV_NOPTS_VALUE) {
    duration_ = vs->duration * impl->videoBase;
  } else if (impl->format->duration != AV_NOPTS_VALUE) {
    duration_ = impl->format->duration / double(AV_TIME_BASE);
  }
  impl->scaler = sws_getContext(width_, height_, impl->video->pix_fmt, width_, height_,
                                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!impl->scaler) {
    error = "cannot convert its pixel format";
    return false;
  }

  soundRate_ = soundChannels_ = 0;
  if (decodeSound) {
    impl->soundStream = av_find_best_stream(impl->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (impl->soundStream >= 0) {
      std::string soundError;
      impl->sound = openDecoder(impl->format->streams[impl->soundStream], 1, soundError);
      if (impl->sound && impl->sound->sample_rate > 0) {
        soundRate_ = impl->sound->sample_rate;
        soundChannels_ = impl->sound->ch_layout.nb_channels == 1 ? 1 : 2;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, soundChannels_);
        if (swr_alloc_set_opts2(&impl->resampler, &outLayout, AV_SAMPLE_FMT_S16, soundRate_,
                                &impl->sound->ch_layout, impl->sound->sample_fmt,
                                impl->sound->sample_rate, 0, nullptr) < 0 ||
            swr_init(impl->resampler) < 0) {
          soundRate_ = soundChannels_ = 0;
        }
      }
      if (soundRate_ == 0) impl->soundStream = -1;  // the picture plays on without it
    }
  }
  impl->packet = av_packet_alloc();
  impl->decoded = av_frame_alloc();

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
  width_ = height_ = 0;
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

size_t ofVideoDecoder::readSound(int16_t* out, size_t count) {
  size_t n;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (soundChannels_ == 0) return 0;
    n = std::min(count, sound_.size() / soundChannels_);
    size_t samples = n * soundChannels_;
    std::copy(sound_.begin(), sound_.begin() + samples, out);
    sound_.erase(sound_.begin(), sound_.begin() + samples);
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

size_t ofVideoDecoder::framesWithin(size_t frames, size_t bytes) const {
  size_t frameBytes = size_t(width_) * height_ * 4;
  return std::max(kMinQueuedFrames, std::min(frames, bytes / std::max<size_t>(frameBytes, 1)));
}

size_t ofVideoDecoder::heldPictureBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return (frames_.size() + spare_.size()) * size_t(width_) * height_ * 4;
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
      sound_.size() < kSoundLowSeconds * soundRate_ * soundChannels_)
    return true;
  return false;
}

void ofVideoDecoder::run() {
  Impl& d = *impl_;
  const size_t soundCeiling = size_t(kSoundMaxSeconds * soundRate_ * soundChannels_);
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
    // sequence header: the converter follows each frame, and every frame
    // comes out at the movie's size, so the player's textures and pixels
    // keep one size.
    d.scaler = frame->width > 0 && frame->height > 0
                   ? sws_getCachedContext(d.scaler, frame->width, frame->height,
                                          AVPixelFormat(frame->format), width_, height_,
                                          AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr)
                   : nullptr;
    if (!d.scaler) {
      if (!d.reportedBadFrame)
        ofLog(OF_LOG_WARNING, "ofVideoPlayer: a frame of %d x %d in an unreadable format is skipped",
              frame->width, frame->height);
      d.reportedBadFrame = true;
      std::lock_guard<std::mutex> lock(mutex_);
      recycleLocked(std::move(out));
      return;
    }
    out->rgba.resize(size_t(width_) * height_ * 4);
    uint8_t* planes[4] = {out->rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width_ * 4, 0, 0, 0};
    sws_scale(d.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    int64_t pts = frame->best_effort_timestamp;
    out->time = pts != AV_NOPTS_VALUE ? pts * d.videoBase - d.videoStart
                                      : d.nextIndex / frameRate_;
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
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_) return;
    sound_.insert(sound_.end(), d.soundChunk.begin(), d.soundChunk.begin() + size_t(got) * soundChannels_);
  };

  auto drain = [&](AVCodecContext* codec, bool isVideo) {
    while (avcodec_receive_frame(codec, d.decoded) == 0) {
      if (isVideo) pushFrame(d.decoded);
      else pushSound(d.decoded);
      av_frame_unref(d.decoded);
    }
  };

  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] {
        return quit_ || rewindRequested_ ||
               (!endOfFile_ && wantsMoreLocked() &&
                (soundCeiling == 0 || sound_.size() < soundCeiling));
      });
      if (quit_) return;
      if (rewindRequested_) {
        rewindRequested_ = false;
        generation = generation_;
        lock.unlock();
        av_seek_frame(d.format, -1, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(d.video);
        if (d.sound) avcodec_flush_buffers(d.sound);
        if (d.resampler) swr_init(d.resampler);
        d.nextIndex = 0;
        continue;
      }
    }
    int result = av_read_frame(d.format, d.packet);
    if (result < 0) {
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
      avcodec_send_packet(d.video, d.packet);  // a damaged packet only loses its frame
      drain(d.video, true);
    } else if (d.packet->stream_index == d.soundStream) {
      avcodec_send_packet(d.sound, d.packet);
      drain(d.sound, false);
    }
    av_packet_unref(d.packet);
  }
}
