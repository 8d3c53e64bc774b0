// The QuickTime layer under the recorder: the result codes the recorder's
// messages show, and the guards that keep a caller's buffers intact.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "QuickTimeCompat.h"
#include "movie_probe.h"

TEST(QuickTimeLayer, CodecQualityMapsLinearlyOntoJpegQuality) {
  struct Case {
    CodecQ codecQ;
    int jpeg;
  } cases[] = {{1024, 100}, {768, 75}, {512, 50}, {256, 25}, {0, 1}, {5, 1}, {1023, 100}};
  for (auto& c : cases) EXPECT_EQ(jpegQualityOf(c.codecQ), c.jpeg) << c.codecQ;
}

TEST(QuickTimeLayer, PathToFileSpecResultCodes) {
  TempFolder dir;
  std::ofstream(dir / "there.mov") << "x";
  struct Case {
    std::string path;
    OSErr result;
  } cases[] = {
      {dir / "there.mov", noErr},
      {dir / "new.mov", fnfErr},  // fine: the file is about to be made
      {dir / "missing/new.mov", dirNFErr},
      {dir / "there.mov/new.mov", dirNFErr},
      {dir.path(), bdNamErr},
      {"", bdNamErr},
      {dir.path() + std::string(1100, 'a'), bdNamErr},
  };
  for (auto& c : cases) {
    FSSpec spec;
    std::vector<char> path(c.path.begin(), c.path.end());
    path.push_back('\0');
    EXPECT_EQ(NativePathNameToFSSpec(path.data(), &spec, 0), c.result) << c.path;
  }
}

TEST(QuickTimeLayer, CompressionNeverWritesPastTheDestinationHandle) {
  Rect rect;
  MacSetRect(&rect, 0, 0, 64, 64);
  GWorldPtr world = nullptr;
  ASSERT_EQ(NewGWorld(&world, 24, &rect, nullptr, nullptr, 0), noErr);
  PixMapHandle pm = GetGWorldPixMap(world);
  unsigned char* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
  int stride = (**pm).rowBytes & 0x3FFF;
  for (int y = 0; y < 64; y++)  // noise: a large JPEG
    for (int x = 0; x < 64 * 3; x++) base[y * stride + x] = static_cast<unsigned char>(rand());

  Handle desc = NewHandle(4);
  Handle small = NewHandle(300);
  std::memset(*small, 0x5a, 300);
  EXPECT_EQ(CompressImage(pm, &rect, codecMaxQuality, FOUR_CHAR_CODE("jpeg"),
                          reinterpret_cast<ImageDescriptionHandle>(desc), *small),
            codecErr);

  // A destination the size of the raw picture holds it; the description
  // tells its size.
  long capacity = 0;
  ASSERT_EQ(GetMaxCompressionSize(pm, &rect, 0, codecHighQuality, FOUR_CHAR_CODE("raw "),
                                  anyCodec, &capacity),
            noErr);
  EXPECT_EQ(capacity, 64 * 64 * 3);
  Handle enough = NewHandle(capacity);
  ASSERT_EQ(CompressImage(pm, &rect, codecHighQuality, FOUR_CHAR_CODE("jpeg"),
                          reinterpret_cast<ImageDescriptionHandle>(desc), *enough),
            noErr);
  const ImageDescription& d = **reinterpret_cast<ImageDescriptionHandle>(desc);
  EXPECT_EQ(d.cType, FOUR_CHAR_CODE("jpeg"));
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.depth, 24);
  EXPECT_GT(d.dataSize, 300);
  EXPECT_LE(d.dataSize, capacity);
  EXPECT_EQ(static_cast<unsigned char>((*enough)[0]), 0xFF);  // JPEG start of image
  EXPECT_EQ(static_cast<unsigned char>((*enough)[1]), 0xD8);

  DisposeHandle(small);
  DisposeHandle(enough);
  DisposeHandle(desc);
  DisposeGWorld(world);
}

TEST(QuickTimeLayer, DisposedWorldIsNeverCurrent) {
  Rect rect;
  MacSetRect(&rect, 0, 0, 8, 8);
  GWorldPtr world = nullptr;
  ASSERT_EQ(NewGWorld(&world, 24, &rect, nullptr, nullptr, 0), noErr);
  SetGWorld(world, nullptr);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  EXPECT_EQ(port, world);
  DisposeGWorld(world);
  GetGWorld(&port, &device);
  EXPECT_EQ(port, nullptr);
  SetGWorld(world, nullptr);  // a stale saved world
  GetGWorld(&port, &device);
  EXPECT_EQ(port, nullptr);
}

TEST(QuickTimeLayer, MovieFilesNeedTheToolboxStarted) {
  TempFolder dir;
  FSSpec spec;
  std::string path = dir / "a.mov";
  NativePathNameToFSSpec(path.data(), &spec, 0);
  short ref = 0;
  Movie movie = nullptr;
  closeQuicktime();
  EXPECT_EQ(CreateMovieFile(&spec, 0, smCurrentScript, createMovieFileDeleteCurFile, &ref, &movie),
            movieToolboxUninitialized);
  initializeQuicktime();
  ASSERT_EQ(CreateMovieFile(&spec, 0, smCurrentScript, createMovieFileDeleteCurFile, &ref, &movie),
            noErr);
  // Without the delete flag an existing file is kept.
  short ref2 = 0;
  Movie movie2 = nullptr;
  EXPECT_EQ(CreateMovieFile(&spec, 0, smCurrentScript, 0, &ref2, &movie2), dupFNErr);
  EXPECT_EQ(CloseMovieFile(ref), noErr);
  DisposeMovie(movie);
  closeQuicktime();
}
