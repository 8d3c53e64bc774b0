/* Preloaded into a real program to count its buffer swaps: prints the frame
 * rate over the run to standard error when the program ends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

typedef void (*swap_fn)(void*, unsigned long);

static long swaps;
static double first, last;

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  static swap_fn real;
  if (!real) real = (swap_fn)dlsym(RTLD_NEXT, "glXSwapBuffers");
  real(display, drawable);
  last = now();
  if (swaps++ == 10) first = last; /* skip start-up frames */
}

__attribute__((destructor)) static void report(void) {
  if (swaps > 20 && last > first)
    fprintf(stderr, "swap_counter: %.1f frames per second over %.1f s\n",
            (swaps - 11) / (last - first), last - first);
}
