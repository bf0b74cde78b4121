#include "ChildRun.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <csignal>

namespace fuzz {

namespace {

constexpr qsizetype kErrHead = 48 * 1024;
constexpr qsizetype kErrTail = 16 * 1024;

bool mentions(const QByteArray& err, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (err.contains(w)) return true;
  return false;
}

}  // namespace

const char* outcomeName(Outcome o) {
  static const char* names[] = {"code run",    "crash",    "memory over the cap", "hang",    "resave changed a value",
                                "broken save", "odd exit", "library lookup",      "refused", "accepted"};
  return names[int(o)];
}

Outcome classify(const RunResult& r) {
  if (r.markerWritten) return Outcome::CodeRun;
  if (r.overMemory || mentions(r.err, {"failed to allocate memory", "NoMemoryError", "std::bad_alloc",
                                       "memory exhausted", "Cannot allocate memory", "out of memory"}))
    return Outcome::Memory;
  if (r.timedOut) return Outcome::Hang;
  if (!r.started || r.signalled || mentions(r.err, {"[BUG]", "AddressSanitizer", "runtime error:"}))
    return r.started ? Outcome::Crash : Outcome::Odd;
  if (!r.lookups.isEmpty()) return Outcome::Lookup;
  if (r.exitCode == 0) return Outcome::Accepted;
  if (r.exitCode == 1 && !r.err.trimmed().isEmpty()) return Outcome::Refused;
  return Outcome::Odd;
}

ChildRun::ChildRun(const QString& program, const QStringList& args, const QString& workDir,
                   const QProcessEnvironment& env, const QString& marker, const QString& lookupLog, Limits limits,
                   QObject* parent)
    : QObject(parent), m_args(args), m_program(program), m_marker(marker), m_lookupLog(lookupLog), m_limits(limits) {
  m_process.setWorkingDirectory(workDir);
  m_process.setProcessEnvironment(env);
  m_process.setStandardOutputFile(QProcess::nullDevice());
  m_process.setStandardInputFile(QProcess::nullDevice());
  const Limits l = limits;
  // Runs in the child between fork and exec: system calls only.
  m_process.setChildProcessModifier([l] {
    // A child outlives no fuzz run, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (l.addressSpace && l.memoryBytes > 0) {
      struct rlimit as = {rlim_t(l.memoryBytes), rlim_t(l.memoryBytes)};
      setrlimit(RLIMIT_AS, &as);
    }
    if (l.fileSize >= 0) {
      // A full disk: writes fail instead of the signal ending the program.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit fs = {rlim_t(l.fileSize), rlim_t(l.fileSize)};
      setrlimit(RLIMIT_FSIZE, &fs);
    }
  });
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_result.timedOut = true;
    m_process.kill();
  });
  connect(&m_process, &QProcess::readyReadStandardError, this, &ChildRun::takeError);
  connect(&m_process, &QProcess::finished, this, &ChildRun::done);
  connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) done();
  });
}

void ChildRun::start() {
  m_clock.start();
  m_process.start(m_program, m_args);
  m_timer.start(m_limits.timeoutMs);
}

void ChildRun::takeError() {
  const QByteArray more = m_process.readAllStandardError();
  QByteArray& e = m_result.err;
  if (e.size() < kErrHead) {
    e += more;
    return;
  }
  // Past the head only the latest part is kept, after a mark.
  static const QByteArray cut = "\n[...]\n";
  const qsizetype at = e.indexOf(cut, kErrHead - 1);
  QByteArray tail = (at < 0 ? QByteArray() : e.mid(at + cut.size())) + more;
  if (tail.size() > kErrTail) tail = tail.right(kErrTail);
  e = e.left(at < 0 ? e.size() : at) + cut + tail;
}

void ChildRun::checkMemory() {
  if (m_done || m_limits.memoryBytes <= 0 || m_process.state() != QProcess::Running) return;
  QFile statm(QStringLiteral("/proc/%1/statm").arg(m_process.processId()));
  if (!statm.open(QIODevice::ReadOnly)) return;
  const QList<QByteArray> f = statm.readAll().split(' ');
  if (f.size() < 2) return;
  const qint64 rss = f[1].toLongLong() * sysconf(_SC_PAGESIZE);
  m_result.peakRss = qMax(m_result.peakRss, rss);
  if (rss > m_limits.memoryBytes) {
    m_result.overMemory = true;
    m_process.kill();
  }
}

void ChildRun::done() {
  if (m_done) return;
  m_done = true;
  m_timer.stop();
  takeError();
  m_result.ms = m_clock.elapsed();
  m_result.started = m_process.error() != QProcess::FailedToStart;
  m_result.signalled =
      m_result.started && m_process.exitStatus() == QProcess::CrashExit && !m_result.timedOut && !m_result.overMemory;
  m_result.exitCode = m_process.exitCode();
  m_result.markerWritten = QFile::exists(m_marker);
  QFile lookups(m_lookupLog);
  if (lookups.open(QIODevice::ReadOnly)) m_result.lookups = lookups.read(4096);
  emit finished();
}

}  // namespace fuzz
