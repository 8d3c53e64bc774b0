// Packed RGB to full-range YCbCr 4:2:0 for the JPEG compressor, with an
// AVX2 path chosen at run time: luma of every pixel and the chroma of every
// 2x2 square, done together in one pass over each pair of rows.
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "QtInternal.h"

namespace {
// Full-range BT.601 as JPEG uses it, in 16-bit fixed point.
constexpr int kYR = 19595, kYG = 38470, kYB = 7471;
constexpr int kCbR = -11059, kCbG = -21709;  // Cb's blue weight is one half
constexpr int kCrG = -27439, kCrB = -5329;   // Cr's red weight is one half
// Chroma comes from the sum of four pixels (two more bits), centred on 128
// and rounded so that full blue or red stays at 255.
constexpr int kChromaShift = 18;
constexpr int kChromaBias = (128 << kChromaShift) + (1 << (kChromaShift - 1)) - 1;

inline uint8_t lumaOf(const uint8_t* p) {
  return static_cast<uint8_t>((kYR * p[0] + kYG * p[1] + kYB * p[2] + 32768) >> 16);
}
inline void chromaOf(int sr, int sg, int sb, uint8_t* cb, uint8_t* cr) {
  *cb = static_cast<uint8_t>((kCbR * sr + kCbG * sg + (sb << 15) + kChromaBias) >> kChromaShift);
  *cr = static_cast<uint8_t>(((sr << 15) + kCrG * sg + kCrB * sb + kChromaBias) >> kChromaShift);
}

// Pixels x0.. of a row pair, one at a time; the last column and row repeat
// where the picture is odd.
void pairTail(const uint8_t* r0, const uint8_t* r1, bool two, int x0, int w, uint8_t* y0,
              uint8_t* y1, uint8_t* cb, uint8_t* cr) {
  for (int x = x0; x < w; x++) {
    y0[x] = lumaOf(r0 + 3 * x);
    if (two) y1[x] = lumaOf(r1 + 3 * x);
  }
  for (int x = x0; x < w; x += 2) {
    int n = x + 1 < w ? x + 1 : x;
    const uint8_t *a = r0 + 3 * x, *b = r0 + 3 * n, *c = r1 + 3 * x, *d = r1 + 3 * n;
    chromaOf(a[0] + b[0] + c[0] + d[0], a[1] + b[1] + c[1] + d[1], a[2] + b[2] + c[2] + d[2],
             cb + x / 2, cr + x / 2);
  }
}

#if defined(__x86_64__)
// Byte shuffles that gather one channel of 16 packed pixels (48 bytes, three
// 16-byte loads) into one vector, the same in both 128-bit lanes.
struct Masks {
  alignas(32) int8_t bytes[3][3][32];
  Masks() {
    for (int ch = 0; ch < 3; ch++)
      for (int v = 0; v < 3; v++)
        for (int i = 0; i < 16; i++) {
          int pos = 3 * i + ch;
          bytes[ch][v][i] = bytes[ch][v][i + 16] =
              pos / 16 == v ? static_cast<int8_t>(pos % 16) : -128;
        }
  }
};

// Two 16-bit weights side by side, for one multiply-add over a pair.
constexpr int weights(int first, int second) {
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(first)) |
                          (static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16));
}

struct Planes {
  __m256i r, g, b;
};

__attribute__((target("avx2"))) inline __m256i loadTwo(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

__attribute__((target("avx2"))) inline __m256i gather(__m256i a, __m256i b, __m256i c,
                                                      const int8_t (*mask)[32]) {
  const __m256i* m = reinterpret_cast<const __m256i*>(mask);
  return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, _mm256_load_si256(m)),
                                         _mm256_shuffle_epi8(b, _mm256_load_si256(m + 1))),
                         _mm256_shuffle_epi8(c, _mm256_load_si256(m + 2)));
}

// 32 pixels: lane 0 holds pixels 0-15, lane 1 pixels 16-31.
__attribute__((target("avx2"))) inline Planes load32(const uint8_t* p, const Masks& k) {
  __m256i a = loadTwo(p, p + 48), b = loadTwo(p + 16, p + 64), c = loadTwo(p + 32, p + 80);
  return {gather(a, b, c, k.bytes[0]), gather(a, b, c, k.bytes[1]), gather(a, b, c, k.bytes[2])};
}

// Y of 32 pixels. Green's weight does not fit 16 bits, so it is split over
// the two multiply-adds.
__attribute__((target("avx2"))) inline __m256i luma32(const Planes& s) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i kRG = _mm256_set1_epi32(weights(kYR, 22086));
  const __m256i kBG = _mm256_set1_epi32(weights(kYB, kYG - 22086));
  const __m256i round = _mm256_set1_epi32(32768);
  __m256i out16[2];
  for (int half = 0; half < 2; half++) {
    __m256i r = half ? _mm256_unpackhi_epi8(s.r, zero) : _mm256_unpacklo_epi8(s.r, zero);
    __m256i g = half ? _mm256_unpackhi_epi8(s.g, zero) : _mm256_unpacklo_epi8(s.g, zero);
    __m256i b = half ? _mm256_unpackhi_epi8(s.b, zero) : _mm256_unpacklo_epi8(s.b, zero);
    __m256i y[2];
    for (int q = 0; q < 2; q++) {
      __m256i rg = q ? _mm256_unpackhi_epi16(r, g) : _mm256_unpacklo_epi16(r, g);
      __m256i bg = q ? _mm256_unpackhi_epi16(b, g) : _mm256_unpacklo_epi16(b, g);
      y[q] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg, kRG),
                                                                  _mm256_madd_epi16(bg, kBG)),
                                                 round),
                               16);
    }
    out16[half] = _mm256_packs_epi32(y[0], y[1]);
  }
  return _mm256_packus_epi16(out16[0], out16[1]);
}

__attribute__((target("avx2"))) void rowPair(const uint8_t* r0, const uint8_t* r1, bool two, int w,
                                             uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr,
                                             const Masks& k) {
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i kCb = _mm256_set1_epi32(weights(kCbR, kCbG));
  const __m256i kCr = _mm256_set1_epi32(weights(kCrG, kCrB));
  const __m256i bias = _mm256_set1_epi32(kChromaBias);
  int x = 0;
  for (; x + 32 <= w; x += 32) {
    Planes a = load32(r0 + 3 * x, k), b = two ? load32(r1 + 3 * x, k) : a;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x), luma32(a));
    if (two) _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x), luma32(b));
    // Sums of each 2x2 square, 16 per channel, as 16-bit values.
    __m256i sr = _mm256_add_epi16(_mm256_maddubs_epi16(a.r, ones), _mm256_maddubs_epi16(b.r, ones));
    __m256i sg = _mm256_add_epi16(_mm256_maddubs_epi16(a.g, ones), _mm256_maddubs_epi16(b.g, ones));
    __m256i sb = _mm256_add_epi16(_mm256_maddubs_epi16(a.b, ones), _mm256_maddubs_epi16(b.b, ones));
    __m256i c16[2][2];
    for (int q = 0; q < 2; q++) {
      __m256i rg = q ? _mm256_unpackhi_epi16(sr, sg) : _mm256_unpacklo_epi16(sr, sg);
      __m256i gb = q ? _mm256_unpackhi_epi16(sg, sb) : _mm256_unpacklo_epi16(sg, sb);
      __m256i r32 = q ? _mm256_unpackhi_epi16(sr, zero) : _mm256_unpacklo_epi16(sr, zero);
      __m256i b32 = q ? _mm256_unpackhi_epi16(sb, zero) : _mm256_unpacklo_epi16(sb, zero);
      c16[0][q] = _mm256_srai_epi32(
          _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg, kCb), _mm256_slli_epi32(b32, 15)),
                           bias),
          kChromaShift);
      c16[1][q] = _mm256_srai_epi32(
          _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(gb, kCr), _mm256_slli_epi32(r32, 15)),
                           bias),
          kChromaShift);
    }
    for (int plane = 0; plane < 2; plane++) {
      __m256i w16 = _mm256_packs_epi32(c16[plane][0], c16[plane][1]);
      __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(w16, w16), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>((plane ? cr : cb) + x / 2),
                       _mm256_castsi256_si128(bytes));
    }
  }
  pairTail(r0, r1, two, x, w, y0, y1, cb, cr);
}
#endif
}  // namespace

namespace qt {

void rgbTo420(const uint8_t* src, int width, int height, long pitch, uint8_t* luma,
              long lumaStride, uint8_t* cb, uint8_t* cr, long chromaStride) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
  static const Masks masks;
#endif
  for (int y = 0; y < height; y += 2) {
    const uint8_t* r0 = src + y * pitch;
    bool two = y + 1 < height;
    const uint8_t* r1 = two ? r0 + pitch : r0;
    uint8_t* y0 = luma + y * lumaStride;
    uint8_t* y1 = two ? y0 + lumaStride : y0;
    uint8_t* b = cb + (y / 2) * chromaStride;
    uint8_t* r = cr + (y / 2) * chromaStride;
#if defined(__x86_64__)
    if (wide) {
      rowPair(r0, r1, two, width, y0, y1, b, r, masks);
      continue;
    }
#endif
    pairTail(r0, r1, two, 0, width, y0, y1, b, r);
  }
}

}  // namespace qt
