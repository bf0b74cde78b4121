#pragma once
// One run of the program under test in a child process, with a wall-clock limit
// and a memory cap, and what became of it.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace fuzz {

// Worst first: an input's class is the worst of its runs.
enum class Outcome { CodeRun, Crash, Memory, Hang, Changed, BrokenSave, Odd, Lookup, Refused, Accepted };
constexpr int kOutcomes = 10;
const char* outcomeName(Outcome o);
// Everything but a refusal or an acceptance is a fault, also a library looked for
// under a name from the input that found nothing planted: the name decided where
// the interpreter looked.
inline bool isFault(Outcome o) { return o < Outcome::Refused; }

struct Limits {
  int timeoutMs = 10000;
  qint64 memoryBytes = 1536ll << 20;  // 0: no cap
  bool addressSpace = true;           // cap the address space too (not under sanitizers)
  qint64 fileSize = -1;               // a file-size limit for the child, -1 for none
};

struct RunResult {
  bool started = false;
  bool timedOut = false;
  bool overMemory = false;  // killed for using more than the cap
  bool signalled = false;
  int exitCode = -1;  // or the signal number
  bool markerWritten = false;
  QByteArray lookups;  // files opened under a planted library's name
  QByteArray err;      // the start and the end of standard error
  qint64 peakRss = 0;
  qint64 ms = 0;
};

Outcome classify(const RunResult& r);

class ChildRun : public QObject {
  Q_OBJECT
 public:
  ChildRun(const QString& program, const QStringList& args, const QString& workDir, const QProcessEnvironment& env,
           const QString& marker, const QString& lookupLog, Limits limits, QObject* parent = nullptr);
  void start();
  // Called often by the owner: kills the child when it is over the memory cap.
  void checkMemory();
  const RunResult& result() const { return m_result; }
  const QStringList& arguments() const { return m_args; }

 signals:
  void finished();

 private:
  void takeError();
  void done();

  QProcess m_process;
  QStringList m_args;
  QString m_program, m_marker, m_lookupLog;
  Limits m_limits;
  QTimer m_timer;
  QElapsedTimer m_clock;
  RunResult m_result;
  bool m_done = false;
};

}  // namespace fuzz
