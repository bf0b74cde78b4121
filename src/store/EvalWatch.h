#pragma once
// Bounds for work in the interpreter that may run long (a search, a script run).
#include <functional>

struct TEvalWatch {
  int timeLimitMs = 0;              // 0: no limit
  std::function<bool()> keepGoing;  // called on the calling thread about every 50 ms (up to
                                    // 100 ms while Ruby computes); false stops the work.
                                    // It must not use the interpreter itself.
};
enum class TEvalStop { None, TimedOut, Stopped };
