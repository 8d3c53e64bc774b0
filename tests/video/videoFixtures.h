// Small movies made with the ffmpeg command line for the player's tests, in
// a temporary data folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline void makeMovie(const std::string& path, const std::string& args) {
  if (std::filesystem::exists(path)) return;
  std::string command = "ffmpeg -nostdin -loglevel error -y " + args + " '" + path + ".tmp.mp4' && mv '" +
                        path + ".tmp.mp4' '" + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Builds the fixtures once per test binary into dir.
inline void makeVideoFixtures(const std::string& dir) {
  std::filesystem::create_directories(dir);
  const std::string h264 = " -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv444p ";
  // Frame n is grey n*4 (60 frames, 2 s at 30 fps): the picture tells which
  // frame is shown. Lossless coding keeps the greys exact.
  makeMovie(dir + "/count.mp4",
            "-f lavfi -i color=c=black:s=64x48:r=30:d=2,format=gray,geq=lum='N*4'" + h264);
  makeMovie(dir + "/count_sound.mp4",
            "-f lavfi -i color=c=black:s=64x48:r=30:d=2,format=gray,geq=lum='N*4' "
            "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -shortest" +
                h264 + "-c:a aac");
  // Four coloured quarters, to see orientation and stretching.
  makeMovie(dir + "/quadrants.mp4",
            "-f lavfi -i color=c=red:s=64x48:r=30:d=0.5,"
            "drawbox=x=32:y=0:w=32:h=24:c=lime:t=fill,drawbox=x=0:y=24:w=32:h=24:c=blue:t=fill,"
            "drawbox=x=32:y=24:w=32:h=24:c=white:t=fill" +
                h264);
  // A white flash at 1.0 s (frames 30 to 35) and a 1 kHz beep at the same
  // time in the sound track.
  makeMovie(dir + "/sync.mp4",
            "-f lavfi -i \"color=c=black:s=64x48:r=30:d=3,"
            "drawbox=x=0:y=0:w=64:h=48:c=white:t=fill:enable='between(n,30,35)'\" "
            "-f lavfi -i \"aevalsrc='if(between(t,1,1.2),0.8*sin(2*PI*1000*t),0)':s=44100:d=3\" "
            "-shortest" + h264 + "-c:a pcm_s16le -f mov");
  std::ofstream(dir + "/notamovie.mp4") << "this is not a movie\n";
}
