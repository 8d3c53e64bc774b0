/* Preloaded into a real program: writes the time of every buffer swap
 * (seconds on the monotonic clock, one a line) to the file named by
 * FRAME_TIMES, so that a benchmark sees frame rates second by second. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*swap_fn)(void*, unsigned long);

void glXSwapBuffers(void* display, unsigned long drawable) {
  static swap_fn real;
  static FILE* out;
  if (!real) {
    real = (swap_fn)dlsym(RTLD_NEXT, "glXSwapBuffers");
    const char* name = getenv("FRAME_TIMES");
    if (name) {
      out = fopen(name, "w");
      if (out) setvbuf(out, NULL, _IOLBF, 0);
    }
  }
  real(display, drawable);
  if (out) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    fprintf(out, "%.6f\n", t.tv_sec + t.tv_nsec / 1e9);
  }
}
