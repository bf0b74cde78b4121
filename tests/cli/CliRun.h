#pragma once
// Running the built scrivel-cli as a user does, for the command-line tests.
#include <fcntl.h>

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

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>

extern char** environ;

// Runs scrivel-cli with arguments as bytes, also ones that are no UTF-8 (QProcess
// passes text).
inline Run cliBytes(const QByteArrayList& args) {
  Run r;
  QTemporaryDir outputs;
  const QByteArray out = QFile::encodeName(outputs.filePath("out")), err = QFile::encodeName(outputs.filePath("err"));
  QByteArrayList all = {QByteArray(SCRIVEL_CLI)};
  all += args;
  QList<char*> argv;
  for (QByteArray& a : all) argv << a.data();
  argv << nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0) return r;
  pid_t waited = 0;
  // The interpreter's timer interrupts the wait now and then.
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = readFile(QFile::decodeName(out));
  r.err = readFile(QFile::decodeName(err));
  return r;
}
#endif
