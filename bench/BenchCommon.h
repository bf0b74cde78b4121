#pragma once
// What the benchmark programs share: the median of timed rounds, and the figures
// of a plain ruby process that does the same work the straightforward way.
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

// Milliseconds, the median of `rounds` runs of op; before runs untimed ahead of each.
inline double MedianMs(int rounds, const std::function<void()>& op, const std::function<void()>& before = {}) {
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    if (before) before();
    QElapsedTimer timer;
    timer.start();
    op();
    t.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Runs the ruby binary on a program text with arguments; the program prints
// "operation milliseconds" lines. Empty when there is no ruby.
inline std::map<QString, double> PlainRubyFigures(const QString& script, const QStringList& arguments) {
  std::map<QString, double> out;
  const QString ruby = QStandardPaths::findExecutable("ruby");
  if (ruby.isEmpty()) return out;
  QProcess p;
  p.start(ruby, QStringList{"--disable-gems", "-e", script, "--"} + arguments);
  p.waitForFinished(-1);
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() >= 2) out[QString::fromLatin1(parts[0])] = parts[1].toDouble();
  }
  if (out.empty()) std::fprintf(stderr, "plain ruby: %s\n", p.readAllStandardError().constData());
  return out;
}
