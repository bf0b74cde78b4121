#pragma once
// A run through the real runner (scrivel-cli runner), recorded whole.
#include <QElapsedTimer>
#include <QtTest>
#include <functional>

#include "run/ScriptRun.h"

struct TRunRecord {
  bool ready = false;
  QList<qint64> began;
  QByteArray output;
  QStringList notices;
  int finished = 0;
  TRunOutcome outcome;
  qint64 ms = 0;
};

// scripts: name and text, at positions 0, 1, ... unless given.
inline QList<TRunScript> Scripts(const QList<std::pair<QByteArray, QByteArray>>& scripts) {
  QList<TRunScript> out;
  for (qsizetype i = 0; i < scripts.size(); ++i) out.append({i, scripts[i].first, scripts[i].second});
  return out;
}

// Runs and waits for the end (generous: a busy machine); `started` is called once
// the first script has begun, with the run.
inline TRunRecord RunAndWait(const QString& folder, const QList<TRunScript>& scripts, const TRunLimits& limits = {},
                             const std::function<void(TScriptRun&)>& started = {}) {
  TScriptRun::SetRunnerProgram(QStringLiteral(SCRIVEL_CLI));
  TRunRecord r;
  TScriptRun run;
  QObject::connect(&run, &TScriptRun::Ready, [&] { r.ready = true; });
  QObject::connect(&run, &TScriptRun::ScriptBegan, [&](qint64 p) {
    r.began << p;
    if (started && r.began.size() == 1) started(run);
  });
  QObject::connect(&run, &TScriptRun::Output, [&](const QByteArray& b) { r.output += b; });
  QObject::connect(&run, &TScriptRun::Notice, [&](const QString& n) { r.notices << n; });
  QObject::connect(&run, &TScriptRun::Finished, [&](const TRunOutcome& o) {
    ++r.finished;
    r.outcome = o;
  });
  QElapsedTimer t;
  t.start();
  run.Start(folder, scripts, limits);
  if (!run.WaitForFinished(120000)) qWarning("the run did not end");
  r.ms = t.elapsed();
  return r;
}

inline const char* EndName(TRunEnd e) {
  static const char* names[] = {"Completed", "Failed", "Exited",     "Stopped", "TimedOut",
                                "Killed",    "Ended",  "NotStarted", "Broken"};
  return names[int(e)];
}
