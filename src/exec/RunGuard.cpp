#include "exec/RunGuard.h"

#include <QFile>
#include <QtGlobal>

#include <atomic>

#include "store/RubyWrapper.h"

#ifdef Q_OS_UNIX
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

QByteArray resource(const char* path) {
  QFile f(QString::fromLatin1(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::atomic<bool> g_inRun{false};
constexpr int kCleanupLimitMs = 3000;

#ifdef Q_OS_UNIX
// A copy of the process made during a run (IO.popen("-") and other roads to fork
// that no guard names) would go on as a second editor on the same windows and
// files; it ends before it does anything.
void childOfRun() {
  if (g_inRun.load()) _exit(127);
}
void watchForks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  pthread_atfork(nullptr, nullptr, childOfRun);
}
#else
void watchForks() {}
#endif

}  // namespace

TRunGuard::TRunGuard() {
  static const QByteArray guards = resource(":/exec/run_guards.rb");
  watchForks();
  // A script that put its own objects there would take the output of every later
  // run, and of the program's own evaluations.
  RubyWrapper::RestoreStandardStreams();
  m_eval.EvalString(guards);
  g_inRun = true;
}

TRunGuard::~TRunGuard() {
  static const QByteArray cleanup = resource(":/exec/run_cleanup.rb");
  g_inRun = false;
  // Bounded: what the scripts did to threads may keep them from ending.
  TEvalWatch watch;
  watch.timeLimitMs = kCleanupLimitMs;
  m_eval.EvalString(cleanup, watch);
  RubyWrapper::RestoreStandardStreams();
}
