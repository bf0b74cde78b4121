#include "exec/RunGuard.h"

#include <QFile>

#include "store/RubyWrapper.h"

namespace {

QByteArray resource(const char* path) {
  QFile f(QString::fromLatin1(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr int kCleanupLimitMs = 3000;

}  // namespace

TRunGuard::TRunGuard() {
  static const QByteArray guards = resource(":/exec/run_guards.rb");
  // A script that put its own objects there would take the output of every later
  // run, and of the program's own evaluations.
  RubyWrapper::RestoreStandardStreams();
  m_eval.EvalString(guards);
}

TRunGuard::~TRunGuard() {
  static const QByteArray cleanup = resource(":/exec/run_cleanup.rb");
  // Bounded: what the scripts did to threads may keep them from ending.
  TEvalWatch watch;
  watch.timeLimitMs = kCleanupLimitMs;
  m_eval.EvalString(cleanup, watch);
  RubyWrapper::RestoreStandardStreams();
}
