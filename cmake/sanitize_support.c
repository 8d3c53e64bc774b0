/* Linked into every target of the sanitized build (SUITE_SANITIZE) only. */
#include <dlfcn.h>

/* What every sanitized program needs to run at all, even outside
   tools/sanitize (the test discovery of the build runs them too):
   FreeImage's own clean-up at exit frees memory it took with new;
   the gaze scripts run the programs under stdbuf, which preloads its
   library ahead of the sanitizer's. */
const char* __asan_default_options(void) {
  return "alloc_dealloc_mismatch=0:verify_asan_link_order=0";
}

#ifdef SUITE_GL_DRIVER
/* Mesa unloads its GL driver before the leak check at exit; the check then
   cannot tell the driver's allocations from ours, nor suppress them by
   library. Opening the driver once more with RTLD_NODELETE keeps it mapped
   to the end. */
__attribute__((constructor)) static void keepGlDriver(void) {
  dlopen(SUITE_GL_DRIVER, RTLD_LAZY | RTLD_NODELETE);
}
#endif
