// The library planted where an encoding library could be looked for: loading it
// leaves a marker. Plain C calls only; it must work inside any process.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void scrivelFuzzCanaryLoaded() {
  const char* marker = getenv("SCRIVEL_FUZZ_MARKER");
  if (!marker || !*marker) return;
  const int fd = open(marker, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  static const char text[] = "canary library loaded\n";
  ssize_t written = write(fd, text, sizeof text - 1);
  (void)written;
  close(fd);
}
