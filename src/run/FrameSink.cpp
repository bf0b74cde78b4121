#include "run/FrameSink.h"

#include <QtGlobal>
#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {
long long currentPid() {
#ifdef Q_OS_WIN
  return _getpid();
#else
  return getpid();
#endif
}
constexpr int kOutputWaitMs = 5000;
}  // namespace

TFrameSink::TFrameSink(const RunnerStreams::TStreams& streams, const char* preamble)
    : m_streams(streams), m_pid(currentPid()) {
  Write(preamble);
}

bool TFrameSink::Original() const { return currentPid() == m_pid; }

void TFrameSink::Write(const QByteArray& frame) {
  if (m_gone || !Original()) return;
  // Output written before the frame arrives before it, output written after it
  // arrives after it (a child without an output of its own has nothing to keep in order).
  const bool ordered = m_streams.output >= 0;
  if (ordered) RunnerStreams::WaitUntilRead(m_streams.output, kOutputWaitMs);
  const char* p = frame.constData();
  qsizetype left = frame.size();
  while (left > 0) {
#ifdef Q_OS_WIN
    const int n = _write(m_streams.frames, p, unsigned(qMin<qsizetype>(left, 1 << 20)));
#else
    const ssize_t n = ::write(m_streams.frames, p, size_t(left));
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_gone = true;  // the reader went away: the run is over for it
      return;
    }
    p += n;
    left -= n;
  }
  if (ordered) RunnerStreams::WaitUntilRead(m_streams.frames, kOutputWaitMs);
}
