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
  // Half a second each of red 1024x608, green 320x240, blue 1920x1080 and
  // white 32x32, joined into one H.264 stream: each segment brings its own
  // sequence header with its size.
  if (!std::filesystem::exists(dir + "/sizes.mp4")) {
    const char* segments[] = {"red:s=1024x608", "lime:s=320x240", "blue:s=1920x1080", "white:s=32x32"};
    std::string command = "cd '" + dir + "' && ";
    for (int i = 0; i < 4; i++)
      command += std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=") + segments[i] +
                 ":r=30:d=0.5 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f h264 part" +
                 std::to_string(i) + ".h264 && ";
    command += "cat part0.h264 part1.h264 part2.h264 part3.h264 > sizes.h264 && "
               "ffmpeg -nostdin -loglevel error -y -framerate 30 -i sizes.h264 -c copy sizes.tmp.mp4 && "
               "mv sizes.tmp.mp4 sizes.mp4 && rm part?.h264 sizes.h264";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Two seconds of 1920x1080 with sound: 8 MB a decoded frame.
  makeMovie(dir + "/large_sound.mp4",
            "-f lavfi -i testsrc2=s=1920x1080:r=30:d=2 -f lavfi -i sine=frequency=440:sample_rate=44100:d=2 "
            "-shortest -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac");
  std::ofstream(dir + "/notamovie.mp4") << "this is not a movie\n";
}
