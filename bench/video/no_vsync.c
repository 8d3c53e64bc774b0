/* Preloaded into a real program to see what its frame work allows without
 * vertical sync: the program's request for a swap interval is ignored. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

typedef void (*proc_fn)(void);
typedef proc_fn (*lookup_fn)(const unsigned char*);

static int ignore_interval(unsigned interval) {
  (void)interval;
  return 0;
}

proc_fn glXGetProcAddressARB(const unsigned char* name) {
  static lookup_fn real;
  if (!real) real = (lookup_fn)dlsym(RTLD_NEXT, "glXGetProcAddressARB");
  if (strcmp((const char*)name, "glXSwapIntervalMESA") == 0) return (proc_fn)ignore_interval;
  return real(name);
}
