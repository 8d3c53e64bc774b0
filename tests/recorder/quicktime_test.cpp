// The QuickTime layer under the recorder: the result codes the recorder's
// messages show, and the guards that keep a caller's buffers intact.
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "QtInternal.h"
#include "QtMovieFile.h"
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

namespace {
struct Size {
  int w, h;
};
// Odd sizes, sizes below and across the 32-pixel vector width, and a window.
const Size kSizes[] = {{1, 1}, {2, 3}, {17, 9}, {33, 31}, {64, 16}, {95, 47}, {1023, 767}};

// Smooth colour ramps with a little noise on top: every channel and every
// position carries information.
std::vector<unsigned char> testPicture(int w, int h, long pitch) {
  std::vector<unsigned char> rgb(static_cast<size_t>(pitch) * h);
  srand(w * 131 + h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned char* p = &rgb[y * pitch + x * 3];
      p[0] = static_cast<unsigned char>((x * 255) / std::max(1, w - 1) / 2 + rand() % 8);
      p[1] = static_cast<unsigned char>((y * 255) / std::max(1, h - 1) / 2 + rand() % 8);
      p[2] = static_cast<unsigned char>(((x + y) * 7) % 192 + rand() % 8);
    }
  return rgb;
}
}  // namespace

// The frame's colour conversion agrees with libjpeg-turbo's own: luma
// exactly, chroma (averaged over 2x2 before or after converting) within one.
TEST(QuickTimeLayer, ColourConversionAgreesWithLibjpeg) {
  tjhandle tj = tjInitCompress();
  for (const Size& s : kSizes) {
    long pitch = s.w * 3 + 5;  // rows not packed, as in a pixel map
    auto rgb = testPicture(s.w, s.h, pitch);
    int cw = (s.w + 1) / 2, ch = (s.h + 1) / 2;
    std::vector<unsigned char> y(s.w * s.h), cb(cw * ch), cr(cw * ch);
    qt::rgbTo420(rgb.data(), s.w, s.h, pitch, y.data(), s.w, cb.data(), cr.data(), cw);

    // libjpeg-turbo's planes are padded to even sizes.
    int yw = tjPlaneWidth(0, s.w, TJSAMP_420), yh = tjPlaneHeight(0, s.h, TJSAMP_420);
    int rw = tjPlaneWidth(1, s.w, TJSAMP_420), rh = tjPlaneHeight(1, s.h, TJSAMP_420);
    std::vector<unsigned char> ry(yw * yh), rcb(rw * rh), rcr(rw * rh);
    unsigned char* planes[3] = {ry.data(), rcb.data(), rcr.data()};
    int strides[3] = {yw, rw, rw};
    ASSERT_EQ(tjEncodeYUVPlanes(tj, rgb.data(), s.w, static_cast<int>(pitch), s.h, TJPF_RGB,
                                planes, strides, TJSAMP_420, 0),
              0);
    int lumaOff = 0, chromaOff = 0;
    for (int j = 0; j < s.h; j++)
      for (int i = 0; i < s.w; i++) lumaOff += y[j * s.w + i] != ry[j * yw + i];
    for (int j = 0; j < ch; j++)
      for (int i = 0; i < cw; i++)
        chromaOff += std::abs(cb[j * cw + i] - rcb[j * rw + i]) > 1 ||
                     std::abs(cr[j * cw + i] - rcr[j * rw + i]) > 1;
    EXPECT_EQ(lumaOff, 0) << s.w << "x" << s.h;
    EXPECT_EQ(chromaOff, 0) << s.w << "x" << s.h;
  }
  tjDestroy(tj);
}

// Frames of any size come back from an independent decoder at their size, as
// close to what was compressed as libjpeg-turbo's own compression of them.
TEST(QuickTimeLayer, CompressedFramesDecodeAtEverySize) {
  tjhandle decoder = tjInitDecompress(), encoder = tjInitCompress();
  for (const Size& s : kSizes) {
    Rect rect;
    MacSetRect(&rect, 0, 0, static_cast<short>(s.w), static_cast<short>(s.h));
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 24, &rect, nullptr, nullptr, 0), noErr);
    PixMapHandle pm = GetGWorldPixMap(world);
    int stride = (**pm).rowBytes & 0x3FFF;
    auto source = testPicture(s.w, s.h, s.w * 3);
    for (int y = 0; y < s.h; y++)
      std::memcpy(GetPixBaseAddr(pm) + y * stride, &source[y * s.w * 3], s.w * 3);
    long capacity = 0;
    ASSERT_EQ(GetMaxCompressionSize(pm, &rect, 0, codecMaxQuality, FOUR_CHAR_CODE("jpeg"),
                                    anyCodec, &capacity),
              noErr);
    Handle desc = NewHandle(4);
    Handle data = NewHandle(capacity);
    ASSERT_EQ(CompressImage(pm, &rect, codecMaxQuality, FOUR_CHAR_CODE("jpeg"),
                            reinterpret_cast<ImageDescriptionHandle>(desc), *data),
              noErr);
    long size = (**reinterpret_cast<ImageDescriptionHandle>(desc)).dataSize;

    int w = 0, h = 0, sub = -1, colours = -1;
    auto* jpeg = reinterpret_cast<unsigned char*>(*data);
    ASSERT_EQ(tjDecompressHeader3(decoder, jpeg, size, &w, &h, &sub, &colours), 0);
    EXPECT_EQ(w, s.w);
    EXPECT_EQ(h, s.h);
    EXPECT_EQ(sub, TJSAMP_420);
    std::vector<unsigned char> decoded(s.w * s.h * 3);
    ASSERT_EQ(tjDecompress2(decoder, jpeg, size, decoded.data(), s.w, 0, s.h, TJPF_RGB, 0), 0);
    double fidelity = psnr(decoded, source);

    unsigned char* own = nullptr;
    unsigned long ownSize = 0;
    ASSERT_EQ(tjCompress2(encoder, source.data(), s.w, 0, s.h, TJPF_RGB, &own, &ownSize,
                          TJSAMP_420, 100, 0),
              0);
    ASSERT_EQ(tjDecompress2(decoder, own, ownSize, decoded.data(), s.w, 0, s.h, TJPF_RGB, 0), 0);
    tjFree(own);
    EXPECT_GE(fidelity, psnr(decoded, source) - 0.2) << s.w << "x" << s.h;

    DisposeHandle(data);
    DisposeHandle(desc);
    DisposeGWorld(world);
  }
  tjDestroy(decoder);
  tjDestroy(encoder);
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

namespace {
// Size of the first movie atom at the top level of the file: the index in
// force.
int64_t indexInForce(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
           (uint32_t(uint8_t(d[at + 2])) << 8) | uint8_t(d[at + 3]);
  };
  for (size_t at = 0; at + 8 <= d.size();) {
    uint64_t size = be32(at);
    if (d.compare(at + 4, 4, "moov") == 0) return static_cast<int64_t>(size);
    if (size == 1) size = (uint64_t(be32(at + 8)) << 32) | be32(at + 12);
    if (size < 8) return -1;  // the open mdat runs to the end
    at += size;
  }
  return -1;
}
}  // namespace

// A sample is written against the size its index will have, told from the
// tables' counts: the count must give the size the index really has, through
// every change of the tables' shape (one size for all samples, then a size
// each; the sync list; new durations; new chunks where the index moves to a
// larger room).
TEST(QuickTimeLayer, IndexSizeToldFromTheCountsIsTheSizeWritten) {
  TempFolder dir;
  std::string path = dir / "sizes.mov";
  qt::setIndexInterval(0);  // the index written here only
  qt::MovieFile::setFirstSlot(1024);
  initializeQuicktime();
  FSSpec spec;
  NativePathNameToFSSpec(path.data(), &spec, 0);
  short ref = 0;
  Movie movie = nullptr;
  ASSERT_EQ(CreateMovieFile(&spec, 0, smCurrentScript, createMovieFileDeleteCurFile, &ref, &movie),
            noErr);
  Track track = NewMovieTrack(movie, 64 << 16, 48 << 16, 0);
  Media media = NewTrackMedia(track, VideoMediaType, 600, nullptr, 0);
  Handle data = NewHandle(600);
  std::memset(*data, 0x55, 600);
  Handle description = NewHandle(sizeof(ImageDescription));
  ImageDescription d = {};
  d.idSize = sizeof d;
  d.cType = FOUR_CHAR_CODE("jpeg");
  d.width = 64;
  d.height = 48;
  d.depth = 24;
  std::memcpy(*description, &d, sizeof d);

  auto check = [&](const char* moment) {
    int64_t told = qt::movieIndexSize(movie);
    ASSERT_EQ(qt::writeMovieIndex(movie), 0) << moment;
    EXPECT_EQ(told, indexInForce(path)) << moment;
  };
  check("no sample");
  auto add = [&](int count, int size, int duration, short flags) {
    for (int i = 0; i < count; i++)
      ASSERT_EQ(AddMediaSample(media, data, 0, size, duration,
                               reinterpret_cast<SampleDescriptionHandle>(description), 1, flags,
                               nullptr),
                noErr);
  };
  add(1, 300, 20, 0);
  check("one sample");
  add(40, 300, 20, 0);
  check("samples of one size");
  add(1, 301, 20, 0);
  check("a size of its own");
  add(30, 250, 40, 0);
  check("a second duration");
  add(1, 250, 40, mediaSampleNotSync);
  check("a sample that is not a sync sample");
  for (int i = 0; i < 600; i++) {
    add(1, 200 + i % 97, 20 + (i / 50) % 2, (i % 7 == 0) ? mediaSampleNotSync : 0);
    if (i % 53 == 0) check("along the way");
  }
  check("after the index moved to larger rooms");
  EXPECT_EQ(CloseMovieFile(ref), noErr);
  DisposeMovie(movie);
  DisposeHandle(data);
  DisposeHandle(description);
  qt::MovieFile::setFirstSlot(0);
  qt::setIndexInterval(0.5);
}
