#include "run/RunnerStreams.h"

#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <thread>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace RunnerStreams {

#ifdef Q_OS_WIN
bool Split(TStreams* s) {
  s->frames = _dup(2);
  if (s->frames < 0 || _dup2(1, 2) != 0) return false;
  s->output = _dup(1);
  return s->output >= 0;
}

// An anonymous pipe tells only its reader what it holds: the order of output and
// frames is kept as closely as a short pause keeps it.
void WaitUntilRead(int, int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

int TakeOutput() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  const int frames = _dup(1);
  if (frames < 0 || _dup2(2, 1) != 0) return -1;
  return frames;
}

long ReadInput(char* buffer, long size) { return _read(0, buffer, unsigned(size)); }
#else
bool Split(TStreams* s) {
  s->frames = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (s->frames < 0 || dup2(1, 2) < 0) return false;
  s->output = fcntl(1, F_DUPFD_CLOEXEC, 3);
  return s->output >= 0;
}

int TakeOutput() {
  const int frames = fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (frames < 0 || dup2(2, 1) < 0) return -1;
  return frames;
}

long ReadInput(char* buffer, long size) {
  for (;;) {
    const ssize_t n = ::read(0, buffer, size_t(size));
    if (n >= 0 || errno != EINTR) return long(n);
  }
}

void WaitUntilRead(int pipe, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (auto pause = std::chrono::microseconds(50);; pause = std::min(pause * 2, std::chrono::microseconds(2000))) {
    int waiting = 0;
    // A pipe says on either end how much it holds.
    if (ioctl(pipe, FIONREAD, &waiting) != 0 || waiting <= 0) return;
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::sleep_for(pause);
  }
}
#endif

}  // namespace RunnerStreams
