/* Preloaded into a real program: counts its buffer swaps over a measured
 * stretch and times what the renderer does inside the swap (llvmpipe draws
 * the frame's pixels there) and inside the window read-backs. Once the
 * stretch is over it writes one line to $FRAME_CLOCK_OUT:
 *   frames <n> seconds <s> fps <f> swap_ms <per frame> readback_ms <per frame>
 * Counting waits until the file named by $FRAME_CLOCK_GO exists (when it is
 * set: the script's keys have been pressed), then FRAME_CLOCK_SKIP (default
 * 1) more seconds; FRAME_CLOCK_SECONDS (default 5) are measured. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*swap_fn)(void*, unsigned long);
typedef void (*read_fn)(int, int, int, int, unsigned, unsigned, void*);

static double go = -1, start = -1;
static long frames;
static double in_swap, in_read;
static int reported;

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static double setting(const char* name, double fallback) {
  const char* value = getenv(name);
  return value && *value ? atof(value) : fallback;
}

static void report(double end) {
  const char* path = getenv("FRAME_CLOCK_OUT");
  FILE* out = path ? fopen(path, "w") : stderr;
  if (!out) return;
  double seconds = end - start;
  fprintf(out, "frames %ld seconds %.3f fps %.2f swap_ms %.3f readback_ms %.3f\n", frames, seconds,
          frames / seconds, frames ? in_swap * 1e3 / frames : 0, frames ? in_read * 1e3 / frames : 0);
  if (out != stderr) fclose(out);
}

void glReadPixels(int x, int y, int w, int h, unsigned format, unsigned type, void* data) {
  static read_fn real;
  if (!real) real = (read_fn)dlsym(RTLD_NEXT, "glReadPixels");
  double t = now();
  real(x, y, w, h, format, type, data);
  if (start >= 0 && !reported) in_read += now() - t;
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  static swap_fn real;
  if (!real) real = (swap_fn)dlsym(RTLD_NEXT, "glXSwapBuffers");
  double before = now();
  real(display, drawable);
  double after = now();
  if (reported) return;
  if (go < 0) {
    const char* file = getenv("FRAME_CLOCK_GO");
    if (!file || access(file, F_OK) == 0) go = after;
    return;
  }
  if (start < 0) {
    /* The stretch starts at a swap: the frames counted are whole. */
    if (after - go >= setting("FRAME_CLOCK_SKIP", 1)) {
      start = after;
      in_read = 0;
    }
    return;
  }
  frames++;
  in_swap += after - before;
  if (after - start >= setting("FRAME_CLOCK_SECONDS", 5)) {
    reported = 1;
    report(after);
  }
}
