/* The two calls that GCC 12's static C++ runtime makes and glibc 2.31
 * lacks, for programs built against Debian 11 with -static-libstdc++.
 *
 * __libc_single_threaded (glibc 2.32): the runtime skips atomic reference
 * counts while it is non-zero. Zero always takes the atomic path, which is
 * right whether or not threads run.
 * arc4random (glibc 2.36): std::random_device's default source; the kernel's
 * getrandom (glibc 2.25) gives the same quality. */
#include <errno.h>
#include <stdint.h>
#include <sys/random.h>

char __libc_single_threaded = 0;

uint32_t arc4random(void) {
  uint32_t value;
  while (getrandom(&value, sizeof value, 0) != (ssize_t)sizeof value) {
    /* Interrupted or not yet seeded: try again, as glibc's own does. */
  }
  return value;
}
