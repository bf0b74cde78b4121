#pragma once
// Where a runner's frames go, each after all output written before it and before
// all output written after it. A copy of the process that a script made (fork)
// writes none.
#include <QByteArray>

#include "run/RunnerStreams.h"

class TFrameSink {
 public:
  // Writes `preamble` first (the runner's, unless another child's).
  explicit TFrameSink(const RunnerStreams::TStreams& streams, const char* preamble = Preamble);
  // Writes all of it, or nothing more once the reader is gone.
  void Write(const QByteArray& frame);
  // False in a copy of the process: it leaves the run to the original.
  bool Original() const;
  // What the report starts with; what comes before it on the same stream is not
  // the runner's (the system's own messages at start-up).
  static constexpr const char* Preamble = "scrivel-runner 1\n";

 private:
  RunnerStreams::TStreams m_streams;
  long long m_pid;
  bool m_gone = false;
};
