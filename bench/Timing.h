#pragma once
// How the benchmark programs time an operation: run it a number of rounds and keep
// the fastest, the middle and the slowest.
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

struct TTimes {
  double min, median, max;  // milliseconds
};

inline TTimes Measure(int rounds, const std::function<void()>& op) {
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    op();
    t.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2], t.back()};
}
