// Reading back recorded movies with independent tools: ffprobe for the
// container, ffmpeg for the decoded pictures.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

// Runs command-line media tools through the shell and turns what they print into values a test can
// compare. The probes build a command around the quoted path, pass it to runCommand and parse the
// captured standard output. Empty output gives an empty map or list rather than an error, so
// callers should check that something came back. The decoded pictures are plain byte vectors,
// which psnr can compare pair by pair.
inline std::string runCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

inline std::string shellQuote(const std::string& path) { return "'" + path + "'"; }

// Stream fields of the first video stream, as ffprobe names them.
inline std::map<std::string, std::string> probeStream(const std::string& path) {
  std::string text = runCommand(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "stream=codec_name,codec_tag_string,width,height,time_base,nb_frames,duration_ts,duration "
      "-of default=nw=1 " + shellQuote(path));
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    // Splits at the first '=' so that a value may contain another one: "width=640" is stored as
    // "640" under "width". Lines without '=' are skipped, and a repeated key keeps its last value.
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

struct PacketInfo {
  long duration;
  long size;
};

inline std::vector<PacketInfo> probePackets(const std::string& path) {
  std::string text = runCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                "packet=duration,size -of csv=p=0 " + shellQuote(path));
  std::vector<PacketInfo> packets;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    long duration = 0, size = 0;
    // Both numbers must parse: "512,2048" gives {512, 2048}, but "N/A,2048" matches nothing and is
    // dropped. The list can therefore be shorter than the number of packets.
    if (std::sscanf(line.c_str(), "%ld,%ld", &duration, &size) == 2)
      packets.push_back({duration, size});
  }
  return packets;
}

// Every frame of the movie decoded to packed RGB, top row first.
inline std::vector<std::vector<unsigned char>> decodeFrames(const std::string& path, int width,
                                                            int height) {
  std::string raw = runCommand("ffmpeg -v error -i " + shellQuote(path) +
                               " -f rawvideo -pix_fmt rgb24 -vsync passthrough -");
  size_t frameSize = static_cast<size_t>(width) * height * 3;
  std::vector<std::vector<unsigned char>> frames;
  // A partial frame at the end is dropped. At 4 x 2 a frame is 24 bytes, so 60 bytes of output
  // give two frames and leave 12 unused.
  for (size_t at = 0; at + frameSize <= raw.size(); at += frameSize)
    frames.emplace_back(raw.begin() + at, raw.begin() + at + frameSize);
  return frames;
}

inline double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  // Pictures that cannot be compared score 0, so a minimum-quality check fails instead of reading
  // past the shorter one.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) {
    double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  double mse = sum / a.size();
  // Identical pictures would divide by zero, so 99 stands for a perfect match. A mean squared
  // error of 65.025 gives 10 * log10(1000) = 30 dB.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

inline bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}


// Frames GStreamer's QuickTime demuxer hands on: -1 when it reads no stream.
inline int gstreamerFrames(const std::string& path) {
  std::string out = runCommand("gst-launch-1.0 filesrc location=" + shellQuote(path) +
                               " ! qtdemux ! fakesink silent=false -v 2>&1");
  // An error counts as failure only when no buffer arrived; one reported after some buffers still
  // returns their count. This needs stderr merged into the output by the command's 2>&1.
  if (out.find("chain") == std::string::npos &&
      out.find("ERROR") != std::string::npos)
    return -1;
  int n = 0;
  for (size_t at = out.find("chain"); at != std::string::npos; at = out.find("chain", at + 1)) n++;
  return n;
}

// mediainfo's video fields "format|width|height|frame count".
inline std::string mediainfoVideo(const std::string& path) {
  // The single quotes keep the shell from reading the '|' separators as pipes.
  std::string out = runCommand("mediainfo --Inform='Video;%Format%|%Width%|%Height%|%FrameCount%' " +
                               shellQuote(path));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
