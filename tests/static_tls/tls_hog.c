/* A library with 1 KiB of initial-exec thread-local storage, as another
   extension module imported before ours may have. Opened with dlopen, it
   takes that much of the spare static TLS that glibc keeps for such
   libraries, which our module must then still find room in
   (tests/test_static_tls.py). */
#include <stddef.h>

#define HOG_BYTES 1024

__thread char hog[HOG_BYTES] __attribute__((tls_model("initial-exec")));

/* Touches the block through the initial-exec model (which marks the library
   for static TLS) and tells its size. */
__attribute__((visibility("default"))) size_t tls_hog_bytes(void) {
  hog[HOG_BYTES - 1] = 1;
  return sizeof hog;
}
