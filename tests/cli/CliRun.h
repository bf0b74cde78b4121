#pragma once
// Running the built scrivel-cli as a user does, for the command-line tests.
#include <QFile>
#include <QProcess>
#include <QStringList>

struct Run {
  int code = -1;  // -1: it crashed or did not finish
  QByteArray out, err;
};

// cache: the cache folder the run sees (XDG_CACHE_HOME), when given.
inline Run cli(const QStringList& args, const QString& cache = {}) {
  QProcess p;
  if (!cache.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", cache);
    p.setProcessEnvironment(env);
  }
  p.start(QStringLiteral(SCRIVEL_CLI), args);
  Run r;
  if (!p.waitForFinished(120000)) return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
