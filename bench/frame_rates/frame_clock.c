/* Preloaded into a real program: counts its buffer swaps over a measured
 * stretch and splits the frame time of the drawing thread into
 *   renderer: wall time inside the calls where llvmpipe does or waits for
 *     the drawing: the buffer swap (it draws the frame's pixels there and
 *     hands them to the X server), the window read-backs, the calls that
 *     wait for drawing still under way (clears, framebuffer copies and
 *     switches, texture bindings and uploads, glFinish), the draw calls
 *     (glEnd, glDrawArrays, glDrawElements: it shades the vertices there,
 *     in this thread), and every other GL call (wrappers written by
 *     gl_calls.py): Mesa gathers vertices there, and a change of state
 *     makes it draw those gathered since. The per-vertex calls (glVertex,
 *     glColor, glTexCoord and their kind) are timed one in 16, at random,
 *     and counted 16 times: timing each of particle_field's 100,000 a frame
 *     would cost more than they take;
 *   cpu: the thread's own CPU time outside those calls (the program, the
 *     toolkit, the recorder's copy);
 *   the rest: neither (the frame limiter's sleep, waits for the recorder's
 *     worker, time the machine's load kept the thread off a core).
 * Once the stretch is over it writes one line to $FRAME_CLOCK_OUT:
 *   frames <n> seconds <s> fps <f> swap_ms <ms> readback_ms <ms> waits_ms <ms>
 *   draw_ms <ms> calls_ms <ms> cpu_ms <ms>
 * (per frame). Counting waits until the file named by $FRAME_CLOCK_GO
 * exists (when it is set: the script's keys have been pressed), then
 * FRAME_CLOCK_SKIP (default 1) more seconds; FRAME_CLOCK_SECONDS (default
 * 5) are measured. */
#define _GNU_SOURCE
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void (*swap_fn)(void*, unsigned long);
typedef void (*read_fn)(int, int, int, int, unsigned, unsigned, void*);
typedef void (*clear_fn)(unsigned);
typedef void (*blit_fn)(int, int, int, int, int, int, int, int, unsigned, unsigned);
typedef void* (*proc_fn)(const unsigned char*);
typedef void (*end_fn)(void);
typedef void (*arrays_fn)(unsigned, int, int);
typedef void (*elements_fn)(unsigned, int, unsigned, const void*);
typedef void (*bind_fn)(unsigned, unsigned);
typedef void (*plain_fn)(void);
typedef void (*subimage_fn)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
typedef void (*image_fn)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);

static double go = -1, start = -1, start_cpu;
static long frames;
static double in_swap, in_read, in_other, in_draw, in_calls, cpu_inside;
static int reported;

static double clock_of(clockid_t id) {
  struct timespec t;
  clock_gettime(id, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
static double now(void) { return clock_of(CLOCK_MONOTONIC); }
static double cpu(void) { return clock_of(CLOCK_THREAD_CPUTIME_ID); }
static int counting(void) { return start >= 0 && !reported; }

static double setting(const char* name, double fallback) {
  const char* value = getenv(name);
  return value && *value ? atof(value) : fallback;
}

/* Times one renderer call that may wait for the drawing under way into
 * *total; its CPU time is not ours. The thread's CPU clock is dear (a
 * system call, over a microsecond on a virtual machine), so it is read
 * only around the calls that wait. A call made from inside another one is
 * not counted twice. */
static __thread int calls_depth;
#define TIMED(total, call)                                \
  do {                                                    \
    int on_ = counting() && calls_depth == 0;             \
    double t_ = on_ ? now() : 0, c_ = on_ ? cpu() : 0;    \
    calls_depth++;                                        \
    call;                                                 \
    calls_depth--;                                        \
    if (on_) {                                            \
      *(total) += now() - t_;                             \
      cpu_inside += cpu() - c_;                           \
    }                                                     \
  } while (0)

/* Times one of the other renderer calls, which do not wait, into *total by
 * the wall clock alone; that time is taken as spent on this thread's CPU
 * (where one of them does wait, our CPU reads that much low). The work is
 * done out of line: gl_calls.c holds a thousand wrappers of this. */
static __attribute__((noinline)) int wall_begin(double* t) {
  int on = counting() && calls_depth == 0;
  *t = on ? now() : 0;
  calls_depth++;
  return on;
}
static __attribute__((noinline)) void wall_end(int on, double t, double* total) {
  calls_depth--;
  if (!on) return;
  double spent = now() - t;
  *total += spent;
  cpu_inside += spent;
}
#define TIMED_WALL(total, call)            \
  do {                                     \
    double t_;                             \
    int on_ = wall_begin(&t_);             \
    call;                                  \
    wall_end(on_, t_, (total));            \
  } while (0)
#define TIMED_CALL(call) TIMED_WALL(&in_calls, call)

/* One per-vertex call in 16, drawn at random (so that no rhythm of Mesa's
 * own, such as a vertex buffer filling every so many calls, is missed or
 * hit every time), timed by the wall clock and counted 16 times. */
static __thread unsigned sample_state = 2463534242u;
/* What one reading of the clock adds to a stretch it measures, taken off
 * every sample: counted 16 times, it would outweigh a glVertex2f. */
static double clock_cost = -1;
static double clock_reading(void) {
  if (clock_cost < 0) {
    double least = 1;
    for (int round = 0; round < 32; round++) {
      double t = now();
      for (int i = 0; i < 64; i++) (void)now();
      double each = (now() - t) / 65;
      if (each < least) least = each;
    }
    clock_cost = least;
  }
  return clock_cost;
}
static __attribute__((noinline)) int sample_begin(double* t) {
  sample_state ^= sample_state << 13;
  sample_state ^= sample_state >> 17;
  sample_state ^= sample_state << 5;
  int on = (sample_state & 15) == 0 && counting() && calls_depth == 0;
  *t = on ? now() : 0;
  return on;
}
static __attribute__((noinline)) void sample_end(int on, double t) {
  if (!on) return;
  double spent = 16 * (now() - t - clock_reading());
  in_calls += spent;
  cpu_inside += spent;
}
#define SAMPLED_CALL(call)             \
  do {                                 \
    double t_;                         \
    int on_ = sample_begin(&t_);       \
    call;                              \
    sample_end(on_, t_);               \
  } while (0)

static void* real_proc(const char* name);
#include "gl_calls.c"

static void report(double end, double end_cpu) {
  const char* path = getenv("FRAME_CLOCK_OUT");
  FILE* out = path ? fopen(path, "w") : stderr;
  if (!out) return;
  double n = frames ? frames : 1, seconds = end - start;
  fprintf(out,
          "frames %ld seconds %.3f fps %.2f swap_ms %.3f readback_ms %.3f waits_ms %.3f "
          "draw_ms %.3f calls_ms %.3f cpu_ms %.3f\n",
          frames, seconds, frames / seconds, in_swap * 1e3 / n, in_read * 1e3 / n,
          in_other * 1e3 / n, in_draw * 1e3 / n, in_calls * 1e3 / n,
          (end_cpu - start_cpu - cpu_inside) * 1e3 / n);
  if (out != stderr) fclose(out);
}

void glClear(unsigned mask) {
  static clear_fn real;
  if (!real) real = (clear_fn)dlsym(RTLD_NEXT, "glClear");
  TIMED(&in_other, real(mask));
}

void glEnd(void) {
  static end_fn real;
  if (!real) real = (end_fn)dlsym(RTLD_NEXT, "glEnd");
  TIMED_WALL(&in_draw, real());
}

void glDrawArrays(unsigned mode, int first, int count) {
  static arrays_fn real;
  if (!real) real = (arrays_fn)dlsym(RTLD_NEXT, "glDrawArrays");
  TIMED_WALL(&in_draw, real(mode, first, count));
}

void glDrawElements(unsigned mode, int count, unsigned type, const void* indices) {
  static elements_fn real;
  if (!real) real = (elements_fn)dlsym(RTLD_NEXT, "glDrawElements");
  TIMED_WALL(&in_draw, real(mode, count, type, indices));
}

static blit_fn real_blit;
static void timed_blit(int a, int b, int c, int d, int e, int f, int g, int h, unsigned mask,
                       unsigned filter) {
  TIMED(&in_other, real_blit(a, b, c, d, e, f, g, h, mask, filter));
}

static bind_fn real_bind;
static void timed_bind(unsigned target, unsigned framebuffer) {
  TIMED(&in_other, real_bind(target, framebuffer));
}

/* GLEW reaches the framebuffer calls through these. */
static void* wrap(const unsigned char* name, void* proc) {
  if (!proc) return proc;
  if (strcmp((const char*)name, "glBlitFramebuffer") == 0) {
    real_blit = (blit_fn)proc;
    return (void*)timed_blit;
  }
  if (strcmp((const char*)name, "glBindFramebuffer") == 0) {
    real_bind = (bind_fn)proc;
    return (void*)timed_bind;
  }
  for (size_t i = 0; i < sizeof timed_calls / sizeof timed_calls[0]; i++)
    if (strcmp((const char*)name, timed_calls[i].name) == 0) {
      if (!*timed_calls[i].real) *timed_calls[i].real = proc;
      return timed_calls[i].wrapper;
    }
  return proc;
}

void glBindTexture(unsigned target, unsigned texture) {
  static bind_fn real;
  if (!real) real = (bind_fn)dlsym(RTLD_NEXT, "glBindTexture");
  TIMED(&in_other, real(target, texture));
}

void glFinish(void) {
  static plain_fn real;
  if (!real) real = (plain_fn)dlsym(RTLD_NEXT, "glFinish");
  TIMED(&in_other, real());
}

void glTexSubImage2D(unsigned target, int level, int x, int y, int w, int h, unsigned format,
                     unsigned type, const void* data) {
  static subimage_fn real;
  if (!real) real = (subimage_fn)dlsym(RTLD_NEXT, "glTexSubImage2D");
  TIMED(&in_other, real(target, level, x, y, w, h, format, type, data));
}

void glTexImage2D(unsigned target, int level, int internal, int w, int h, int border,
                  unsigned format, unsigned type, const void* data) {
  static image_fn real;
  if (!real) real = (image_fn)dlsym(RTLD_NEXT, "glTexImage2D");
  TIMED(&in_other, real(target, level, internal, w, h, border, format, type, data));
}

static proc_fn real_get_proc;
void* glXGetProcAddressARB(const unsigned char* name) {
  if (!real_get_proc) real_get_proc = (proc_fn)dlsym(RTLD_NEXT, "glXGetProcAddressARB");
  return wrap(name, real_get_proc(name));
}
void* glXGetProcAddress(const unsigned char* name) {
  static proc_fn real;
  if (!real) real = (proc_fn)dlsym(RTLD_NEXT, "glXGetProcAddress");
  return wrap(name, real(name));
}

/* The real function behind a wrapper of gl_calls.c. */
static void* real_proc(const char* name) {
  void* proc = dlsym(RTLD_NEXT, name);
  if (proc) return proc;
  if (!real_get_proc) real_get_proc = (proc_fn)dlsym(RTLD_NEXT, "glXGetProcAddressARB");
  return real_get_proc((const unsigned char*)name);
}

void glReadPixels(int x, int y, int w, int h, unsigned format, unsigned type, void* data) {
  static read_fn real;
  if (!real) real = (read_fn)dlsym(RTLD_NEXT, "glReadPixels");
  TIMED(&in_read, real(x, y, w, h, format, type, data));
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  static swap_fn real;
  if (!real) real = (swap_fn)dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (counting()) frames++;
  TIMED(&in_swap, real(display, drawable));
  double after = now();
  if (reported) return;
  if (go < 0) {
    const char* file = getenv("FRAME_CLOCK_GO");
    if (!file || access(file, F_OK) == 0) go = after;
    return;
  }
  if (start < 0) {
    /* The stretch starts right after a swap: the frames counted are whole. */
    if (after - go >= setting("FRAME_CLOCK_SKIP", 1)) {
      in_swap = in_read = in_other = in_draw = in_calls = cpu_inside = 0;
      start = now();
      start_cpu = cpu();
    }
    return;
  }
  if (after - start >= setting("FRAME_CLOCK_SECONDS", 5)) {
    reported = 1;
    report(after, cpu());
  }
}
