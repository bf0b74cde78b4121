// Preloaded into the program under test: notes every file it opens whose name
// ends in one of the planted library names, so a lookup shows even where no
// planted library can be reached. Plain C calls only.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);

OpenFn realOpen() {
  static OpenFn f = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  return f;
}

bool endsWith(const char* path, size_t len, const char* name, size_t n) {
  return n > 0 && len >= n && memcmp(path + len - n, name, n) == 0;
}

void note(const char* path) {
  const char* names = getenv("SCRIVEL_FUZZ_LOOKUP_NAMES");  // separated by ':'
  const char* log = getenv("SCRIVEL_FUZZ_LOOKUP_LOG");
  if (!path || !names || !log || !realOpen()) return;
  const size_t len = strlen(path);
  for (const char* p = names; *p;) {
    const char* end = strchr(p, ':');
    const size_t n = end ? size_t(end - p) : strlen(p);
    if (endsWith(path, len, p, n)) {
      const int fd = realOpen()(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        ssize_t w = write(fd, path, len);
        w = write(fd, "\n", 1);
        (void)w;
        close(fd);
      }
      return;
    }
    if (!end) break;
    p = end + 1;
  }
}

}  // namespace

// Notes the path, then calls the library's own function. The mode argument is
// there only when a file may be created.
#define SCRIVEL_FORWARD(name, Fn, ...)                                               \
  va_list ap;                                                                        \
  va_start(ap, flags);                                                               \
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0; \
  va_end(ap);                                                                        \
  note(path);                                                                        \
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));                     \
  return real(__VA_ARGS__, mode)

extern "C" {
int open(const char* path, int flags, ...) { SCRIVEL_FORWARD("open", OpenFn, path, flags); }
int open64(const char* path, int flags, ...) { SCRIVEL_FORWARD("open64", OpenFn, path, flags); }
int openat(int dir, const char* path, int flags, ...) { SCRIVEL_FORWARD("openat", OpenAtFn, dir, path, flags); }
int openat64(int dir, const char* path, int flags, ...) { SCRIVEL_FORWARD("openat64", OpenAtFn, dir, path, flags); }
}
