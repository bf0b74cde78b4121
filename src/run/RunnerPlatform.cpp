#include "run/RunnerPlatform.h"

#include "run/ScriptRun.h"

#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace RunnerPlatform {

QProcessEnvironment Environment(const QString& temp) {
  const QProcessEnvironment host = QProcessEnvironment::systemEnvironment();
  QProcessEnvironment env;
  auto keep = [&](const QString& name) {
    if (host.contains(name)) env.insert(name, host.value(name));
  };
  for (const QString& name : host.keys())
    if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") || name.startsWith(QLatin1String("LC_")))
      keep(name);
#if defined(__SANITIZE_ADDRESS__)
  // A sanitizer build's runner needs its options as the editor had them.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) keep(QString::fromLatin1(name));
#endif
#ifdef Q_OS_WIN
  // Windows finds the program's libraries through PATH.
  for (const char* name : {"PATH", "PATHEXT", "SystemRoot", "WINDIR", "COMSPEC"}) keep(QString::fromLatin1(name));
  env.insert(QStringLiteral("TEMP"), temp);
  env.insert(QStringLiteral("TMP"), temp);
#else
  env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
  env.insert(QStringLiteral("TMPDIR"), temp);
#endif
  return env;
}

bool MemoryCapped() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

#ifdef Q_OS_WIN
void Prepare(QProcess&, const TRunLimits&) {}
void EndGroup(qint64) {}
QString SignalName(int signal) { return QStringLiteral("status %1").arg(signal); }
QString ProgramName() { return QStringLiteral("scrivel-cli.exe"); }
#else
void Prepare(QProcess& process, const TRunLimits& limits) {
  const rlim_t memory = MemoryCapped() && limits.MemoryBytes > 0 ? rlim_t(limits.MemoryBytes) : 0;
  // Processes the scripts leave behind stop on their own as well, once they have
  // used a little more processor time than the run may take.
  const rlim_t cpu = limits.TimeLimitMs > 0 ? rlim_t(limits.TimeLimitMs / 1000 + 5) : 0;
  // Runs in the child between fork and exec: system calls only.
  process.setChildProcessModifier([memory, cpu] {
    setpgid(0, 0);
#ifdef Q_OS_LINUX
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // A crash leaves no core file in the project folder.
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (memory) {
      struct rlimit as = {memory, memory};
      setrlimit(RLIMIT_AS, &as);
    }
    if (cpu) {
      struct rlimit seconds = {cpu, cpu + 2};
      setrlimit(RLIMIT_CPU, &seconds);
    }
  });
}

void EndGroup(qint64 pid) {
  if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
}

QString SignalName(int signal) {
  const char* name = strsignal(signal);
  return name ? QString::fromLocal8Bit(name) : QStringLiteral("unknown");
}

QString ProgramName() { return QStringLiteral("scrivel-cli"); }
#endif

}  // namespace RunnerPlatform
