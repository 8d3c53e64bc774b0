// The particles' motion, one frame at a time: a scalar step that keeps the
// original arithmetic, and SSE2, AVX2 and AVX-512 kernels that give the same
// results bit for bit, the widest the processor has chosen at run time.
#include "particleStep.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// The step reads the arrays as packed pairs of floats.
static_assert(sizeof(ofVec2f) == 2 * sizeof(float), "ofVec2f must be two packed floats");

namespace {

struct StepFrame {
  float pointerX, pointerY;  // the pointer, in float
  float right, bottom;       // beyond these a particle wraps to 1
  float wrapLeft, wrapTop;   // where a particle beyond 0 wraps to
};

// One particle, in the order and the precision of the original arithmetic:
// the gravity addition in double precision, everything else in single.
inline void stepOne(ofVec2f& p, ofVec2f& v, const StepFrame& f) {
  v.y = static_cast<float>(static_cast<double>(v.y) + 0.05);
  p.x = p.x + v.x;
  p.y = p.y + v.y;
  v.x = v.x * 0.98f;
  v.y = v.y * 0.98f;
  float dx = f.pointerX - p.x;
  float dy = f.pointerY - p.y;
  float d = std::sqrt(dx * dx + dy * dy);
  if (d < 100.f) {
    if (d > 0.f) {
      dx = dx / d;
      dy = dy / d;
    }
    v.x = v.x - dx;
    v.y = v.y - dy;
  }
  if (p.x > f.right) {
    p.x = 1.f;
  } else if (p.x < 0.f) {
    p.x = f.wrapLeft;
  }
  if (p.y > f.bottom) {
    p.y = 1.f;
  } else if (p.y < 0.f) {
    p.y = f.wrapTop;
  }
}

#ifdef __SSE2__
inline __m128 select(__m128 mask, __m128 whenSet, __m128 otherwise) {
  return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

// Four particles at once with the same operations as stepOne: SSE's
// arithmetic, square root and conversions round exactly as the scalar ones,
// and both branches' values are computed and then selected.
inline void stepFour(ofVec2f* p, ofVec2f* v, const StepFrame& f) {
  float* pp = &p->x;
  float* vv = &v->x;
  __m128 p01 = _mm_loadu_ps(pp), p23 = _mm_loadu_ps(pp + 4);
  __m128 v01 = _mm_loadu_ps(vv), v23 = _mm_loadu_ps(vv + 4);
  __m128 x = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
  __m128 y = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
  __m128 vx = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(2, 0, 2, 0));
  __m128 vy = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(3, 1, 3, 1));

  const __m128d gravity = _mm_set1_pd(0.05);
  __m128d low = _mm_add_pd(_mm_cvtps_pd(vy), gravity);
  __m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(vy, vy)), gravity);
  vy = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));

  x = _mm_add_ps(x, vx);
  y = _mm_add_ps(y, vy);
  const __m128 damping = _mm_set1_ps(0.98f);
  vx = _mm_mul_ps(vx, damping);
  vy = _mm_mul_ps(vy, damping);

  __m128 dx = _mm_sub_ps(_mm_set1_ps(f.pointerX), x);
  __m128 dy = _mm_sub_ps(_mm_set1_ps(f.pointerY), y);
  __m128 squared = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
  // Most particles are far from the pointer: where all four squared
  // distances are at least 10001, every root is above 100 and the square
  // root and the divisions can be skipped.
  if (_mm_movemask_ps(_mm_cmplt_ps(squared, _mm_set1_ps(10001.f))) != 0) {
    __m128 d = _mm_sqrt_ps(squared);
    __m128 apart = _mm_cmpgt_ps(d, _mm_setzero_ps());
    __m128 near = _mm_cmplt_ps(d, _mm_set1_ps(100.f));
    dx = select(apart, _mm_div_ps(dx, d), dx);
    dy = select(apart, _mm_div_ps(dy, d), dy);
    vx = select(near, _mm_sub_ps(vx, dx), vx);
    vy = select(near, _mm_sub_ps(vy, dy), vy);
  }

  // Few particles cross an edge in a frame: the wrap is skipped unless one does.
  __m128 pastRight = _mm_cmpgt_ps(x, _mm_set1_ps(f.right));
  __m128 pastLeft = _mm_cmplt_ps(x, _mm_setzero_ps());
  __m128 pastBottom = _mm_cmpgt_ps(y, _mm_set1_ps(f.bottom));
  __m128 pastTop = _mm_cmplt_ps(y, _mm_setzero_ps());
  if (_mm_movemask_ps(_mm_or_ps(_mm_or_ps(pastRight, pastLeft), _mm_or_ps(pastBottom, pastTop)))) {
    const __m128 one = _mm_set1_ps(1.f);
    x = select(pastRight, one, select(pastLeft, _mm_set1_ps(f.wrapLeft), x));
    y = select(pastBottom, one, select(pastTop, _mm_set1_ps(f.wrapTop), y));
  }

  _mm_storeu_ps(pp, _mm_unpacklo_ps(x, y));
  _mm_storeu_ps(pp + 4, _mm_unpackhi_ps(x, y));
  _mm_storeu_ps(vv, _mm_unpacklo_ps(vx, vy));
  _mm_storeu_ps(vv + 4, _mm_unpackhi_ps(vx, vy));
}

#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define PARTICLES_WIDE 1

// The wider steps below run on processors that have AVX2 or AVX-512, chosen
// at run time, and leave the arrays interleaved as they lie (x, y, x, y, ...)
// so that the step, damping, distance and wrap need no shuffles: every lane
// does what stepOne does to its coordinate, with its own axis's pointer
// coordinate, edge and wrap target. Only the y speeds are gathered, for the
// gravity addition in double precision. FMA is never enabled: a fused
// dx*dx + dy*dy would round differently from stepOne.
//
// The push and the wrap concern a few particles in a frame, scattered at
// random through the arrays. The first pass does gravity, step and damping
// over a block and notes the groups that may need a push or a wrap; the
// second pass finishes only those, while the block is still in cache. The
// push reads the position before the wrap, as the order requires.

// A block of 512 particles: 8 KB of the two arrays, in the first-level cache
// for the second pass.
const std::size_t stepBlock = 512;

// How far ahead the first pass asks for the arrays, in bytes: the hardware
// prefetcher alone leaves the step waiting on the second-level cache.
const std::uintptr_t prefetchAhead = 4096;

inline const char* ahead(const float* at) {
  // As an address: past the end of the arrays it is only a hint.
  return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(at) + prefetchAhead);
}

// The frame's values in eight lanes (four interleaved particles), each lane
// with its own axis's.
struct Frame8 {
  __m256 pointer, edge, wrapTo;
};

__attribute__((target("avx2"))) Frame8 frame8(const StepFrame& frame) {
  Frame8 f;
  f.pointer = _mm256_setr_ps(frame.pointerX, frame.pointerY, frame.pointerX, frame.pointerY,
                             frame.pointerX, frame.pointerY, frame.pointerX, frame.pointerY);
  f.edge = _mm256_setr_ps(frame.right, frame.bottom, frame.right, frame.bottom, frame.right,
                          frame.bottom, frame.right, frame.bottom);
  f.wrapTo = _mm256_setr_ps(frame.wrapLeft, frame.wrapTop, frame.wrapLeft, frame.wrapTop,
                            frame.wrapLeft, frame.wrapTop, frame.wrapLeft, frame.wrapTop);
  return f;
}

// Gravity, step and damping of eight particles. Returns whether any of them
// may be within 100 of the pointer or is beyond an edge.
__attribute__((target("avx2"), always_inline)) inline bool moveEight(float* pp, float* vv,
                                                                     const Frame8& f) {
  __m256 p03 = _mm256_loadu_ps(pp), p47 = _mm256_loadu_ps(pp + 8);
  __m256 v03 = _mm256_loadu_ps(vv), v47 = _mm256_loadu_ps(vv + 8);

  // The lanes hold y0 y1 y4 y5 | y2 y3 y6 y7; the unpacks below put each
  // back beside its own x.
  __m256 vy = _mm256_shuffle_ps(v03, v47, _MM_SHUFFLE(3, 1, 3, 1));
  const __m256d gravity = _mm256_set1_pd(0.05);
  __m256d low = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(vy)), gravity);
  __m256d high = _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(vy, 1)), gravity);
  vy = _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
  v03 = _mm256_blend_ps(v03, _mm256_unpacklo_ps(vy, vy), 0xAA);
  v47 = _mm256_blend_ps(v47, _mm256_unpackhi_ps(vy, vy), 0xAA);

  p03 = _mm256_add_ps(p03, v03);
  p47 = _mm256_add_ps(p47, v47);
  const __m256 damping = _mm256_set1_ps(0.98f);
  v03 = _mm256_mul_ps(v03, damping);
  v47 = _mm256_mul_ps(v47, damping);
  _mm256_storeu_ps(pp, p03);
  _mm256_storeu_ps(pp + 8, p47);
  _mm256_storeu_ps(vv, v03);
  _mm256_storeu_ps(vv + 8, v47);

  // Within 100 of the pointer only if both |dx| and |dy| are below 101
  // (from 101 on the root is 101 at least).
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 box = _mm256_set1_ps(101.f);
  unsigned close =
      static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(
          _mm256_and_ps(_mm256_sub_ps(f.pointer, p03), magnitude), box, _CMP_LT_OQ))) |
      static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(
          _mm256_and_ps(_mm256_sub_ps(f.pointer, p47), magnitude), box, _CMP_LT_OQ)))
          << 8;
  const __m256 zero = _mm256_setzero_ps();
  __m256 out = _mm256_or_ps(
      _mm256_or_ps(_mm256_cmp_ps(p03, f.edge, _CMP_GT_OQ), _mm256_cmp_ps(p03, zero, _CMP_LT_OQ)),
      _mm256_or_ps(_mm256_cmp_ps(p47, f.edge, _CMP_GT_OQ), _mm256_cmp_ps(p47, zero, _CMP_LT_OQ)));
  return ((close & (close >> 1) & 0x5555u) | static_cast<unsigned>(_mm256_movemask_ps(out))) != 0;
}

// The push, then the wrap, of eight particles that moveEight has moved,
// exactly as stepOne does them.
__attribute__((target("avx2"))) void finishEight(float* pp, float* vv, const Frame8& f) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 radius = _mm256_set1_ps(100.f);
  const __m256 one = _mm256_set1_ps(1.f);
  for (int half = 0; half < 16; half += 8) {
    __m256 p = _mm256_loadu_ps(pp + half);
    __m256 d = _mm256_sub_ps(f.pointer, p);
    __m256 squared = _mm256_mul_ps(d, d);
    // dx*dx + dy*dy in the x lane, dy*dy + dx*dx in the y lane: the same sum.
    __m256 r = _mm256_sqrt_ps(
        _mm256_add_ps(squared, _mm256_permute_ps(squared, _MM_SHUFFLE(2, 3, 0, 1))));
    d = _mm256_blendv_ps(d, _mm256_div_ps(d, r), _mm256_cmp_ps(r, zero, _CMP_GT_OQ));
    __m256 v = _mm256_loadu_ps(vv + half);
    v = _mm256_blendv_ps(v, _mm256_sub_ps(v, d), _mm256_cmp_ps(r, radius, _CMP_LT_OQ));
    _mm256_storeu_ps(vv + half, v);

    __m256 past = _mm256_cmp_ps(p, f.edge, _CMP_GT_OQ);
    __m256 before = _mm256_cmp_ps(p, zero, _CMP_LT_OQ);
    p = _mm256_blendv_ps(_mm256_blendv_ps(p, f.wrapTo, before), one, past);
    _mm256_storeu_ps(pp + half, p);
  }
}

// Steps the particles eight at a time; returns how many it stepped.
__attribute__((target("avx2"))) std::size_t stepByEight(ofVec2f* positions, ofVec2f* velocities,
                                                        std::size_t count, const StepFrame& frame) {
  const Frame8 f = frame8(frame);
  float* pp = &positions->x;
  float* vv = &velocities->x;
  const std::size_t whole = count - count % 8;
  for (std::size_t start = 0; start < whole; start += stepBlock) {
    std::size_t end = whole - start < stepBlock ? whole : start + stepBlock;
    // Where the groups to finish start, in floats. Every group is written to
    // the next free place and kept only if it needs finishing, so that the
    // first pass does not branch on the data.
    std::size_t toFinish[stepBlock / 8 + 1];
    std::size_t noted = 0;
    for (std::size_t i = 2 * start; i < 2 * end; i += 16) {
      _mm_prefetch(ahead(pp + i), _MM_HINT_T0);
      _mm_prefetch(ahead(vv + i), _MM_HINT_T0);
      bool needs = moveEight(pp + i, vv + i, f);
      toFinish[noted] = i;
      noted += needs;
    }
    for (std::size_t k = 0; k < noted; k++) finishEight(pp + toFinish[k], vv + toFinish[k], f);
  }
  return whole;
}

// GCC 12's AVX-512 headers trip its own uninitialised-value warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// moveEight for sixteen particles with AVX-512: twice the width, and eight
// y speeds go to double precision in one conversion.
__attribute__((target("avx512f"), always_inline)) inline bool moveSixteen(float* pp, float* vv,
                                                                          __m512 pointer,
                                                                          __m512i edge) {
  __m512 p0 = _mm512_loadu_ps(pp), p1 = _mm512_loadu_ps(pp + 16);
  __m512 v0 = _mm512_loadu_ps(vv), v1 = _mm512_loadu_ps(vv + 16);

  // The sixteen y speeds in order, gathered from both halves, then each
  // put back beside its own x.
  const __m512i odd =
      _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  const __m512i besideX =
      _mm512_setr_epi32(0, 16, 2, 17, 4, 18, 6, 19, 8, 20, 10, 21, 12, 22, 14, 23);
  __m512 vy = _mm512_permutex2var_ps(v0, odd, v1);
  const __m512d gravity = _mm512_set1_pd(0.05);
  __m256 low =
      _mm512_cvtpd_ps(_mm512_add_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(vy)), gravity));
  __m256 high = _mm512_cvtpd_ps(_mm512_add_pd(
      _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(vy), 1))),
      gravity));
  v0 = _mm512_permutex2var_ps(v0, besideX, _mm512_castps256_ps512(low));
  v1 = _mm512_permutex2var_ps(v1, besideX, _mm512_castps256_ps512(high));

  p0 = _mm512_add_ps(p0, v0);
  p1 = _mm512_add_ps(p1, v1);
  const __m512 damping = _mm512_set1_ps(0.98f);
  v0 = _mm512_mul_ps(v0, damping);
  v1 = _mm512_mul_ps(v1, damping);
  _mm512_storeu_ps(pp, p0);
  _mm512_storeu_ps(pp + 16, p1);
  _mm512_storeu_ps(vv, v0);
  _mm512_storeu_ps(vv + 16, v1);

  // Within 100 of the pointer only if both |dx| and |dy| are below 101, as
  // in moveEight. Beyond an edge, as bits: a float from +0 up to the edge has
  // bits from 0 up to the edge's; anything else (negative, -0, beyond, NaN)
  // has larger unsigned bits. -0 is noted in vain: the second pass leaves it.
  const __m512 box = _mm512_set1_ps(101.f);
  unsigned close =
      _mm512_cmp_ps_mask(_mm512_abs_ps(_mm512_sub_ps(pointer, p0)), box, _CMP_LT_OQ) |
      static_cast<unsigned>(
          _mm512_cmp_ps_mask(_mm512_abs_ps(_mm512_sub_ps(pointer, p1)), box, _CMP_LT_OQ))
          << 16;
  unsigned out = _mm512_cmpgt_epu32_mask(_mm512_castps_si512(p0), edge) |
                 _mm512_cmpgt_epu32_mask(_mm512_castps_si512(p1), edge);
  return ((close & (close >> 1) & 0x55555555u) | out) != 0;
}

// stepByEight for sixteen at a time.
__attribute__((target("avx512f"))) std::size_t stepBySixteen(ofVec2f* positions,
                                                             ofVec2f* velocities,
                                                             std::size_t count,
                                                             const StepFrame& frame) {
  const Frame8 f = frame8(frame);
  const __m512 pointer = _mm512_broadcast_f32x4(_mm256_castps256_ps128(f.pointer));
  const __m512i edge =
      _mm512_castps_si512(_mm512_broadcast_f32x4(_mm256_castps256_ps128(f.edge)));
  float* pp = &positions->x;
  float* vv = &velocities->x;
  const std::size_t whole = count - count % 16;
  for (std::size_t start = 0; start < whole; start += stepBlock) {
    std::size_t end = whole - start < stepBlock ? whole : start + stepBlock;
    std::size_t toFinish[stepBlock / 16 + 1];
    std::size_t noted = 0;
    for (std::size_t i = 2 * start; i < 2 * end; i += 32) {
      _mm_prefetch(ahead(pp + i), _MM_HINT_T0);
      _mm_prefetch(ahead(pp + i + 16), _MM_HINT_T0);
      _mm_prefetch(ahead(vv + i), _MM_HINT_T0);
      _mm_prefetch(ahead(vv + i + 16), _MM_HINT_T0);
      bool needs = moveSixteen(pp + i, vv + i, pointer, edge);
      toFinish[noted] = i;
      noted += needs;
    }
    for (std::size_t k = 0; k < noted; k++) {
      finishEight(pp + toFinish[k], vv + toFinish[k], f);
      finishEight(pp + toFinish[k] + 16, vv + toFinish[k] + 16, f);
    }
  }
  return whole;
}

#pragma GCC diagnostic pop
#endif

int widestStep = 3;  // see limitStepWidth

}  // namespace

void limitStepWidth(int widest) { widestStep = widest; }

void stepParticles(ofVec2f* positions, ofVec2f* velocities, std::size_t count, int pointerX,
                   int pointerY, int width, int height) {
  StepFrame f;
  f.pointerX = static_cast<float>(pointerX);
  f.pointerY = static_cast<float>(pointerY);
  f.right = static_cast<float>(width);
  f.bottom = static_cast<float>(height);
  f.wrapLeft = static_cast<float>(width - 1);
  f.wrapTop = static_cast<float>(height - 1);
  std::size_t i = 0;
#ifdef __SSE2__
  // Damping takes the horizontal speed of a particle that is never pushed
  // into subnormal numbers after about 4000 frames, where it would stay for
  // good and make every step several times slower. Results below the normal
  // range are flushed to zero instead: a difference under 1e-38 pixels.
  const unsigned int savedMode = _mm_getcsr();
  _mm_setcsr(savedMode | _MM_FLUSH_ZERO_ON);
#ifdef PARTICLES_WIDE
  // The sixteen-wide edge test compares bits, which needs edges from +0 up.
  const bool bySixteen =
      widestStep >= 3 && width >= 0 && height >= 0 && __builtin_cpu_supports("avx512f");
  const bool byEight = !bySixteen && widestStep >= 2 && __builtin_cpu_supports("avx2");
  if (bySixteen || byEight) {
    // Loads and stores that do not straddle cache lines: the first few
    // particles alone, up to where the positions start a line.
    std::size_t lead =
        (64 - reinterpret_cast<std::uintptr_t>(positions) % 64) % 64 / sizeof(ofVec2f);
    for (; i < lead && i < count; i++) stepOne(positions[i], velocities[i], f);
    i += bySixteen ? stepBySixteen(positions + i, velocities + i, count - i, f)
                   : stepByEight(positions + i, velocities + i, count - i, f);
  }
#endif
  if (widestStep >= 1)
    for (; i + 4 <= count; i += 4) stepFour(positions + i, velocities + i, f);
#endif
  for (; i < count; i++) stepOne(positions[i], velocities[i], f);
#ifdef __SSE2__
  _mm_setcsr(savedMode);
#endif
}
