#pragma once
// While a run lives, the scripts it runs cannot end the program they run in,
// replace it with another program, copy it, or leave handlers behind that take it
// over later: those calls end the run with an error instead (run_guards.rb, put in
// place before every run). When the run ends, the threads its scripts started are
// stopped, the collector is on again and the standard streams are the program's
// own once more.
#include "store/RubyEval.h"

class TRunGuard {
 public:
  TRunGuard();
  ~TRunGuard();
  TRunGuard(const TRunGuard&) = delete;
  TRunGuard& operator=(const TRunGuard&) = delete;

 private:
  TRubyEval m_eval;  // its own, so the run's evaluator keeps the run's error
};
