#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <functional>
#include <stdexcept>

#include "store/EvalValue.h"
#include "store/EvalWatch.h"
#include "store/RubyWrapper.h"

// Raised on the window side by a failed evaluation when Exceptions is set.
class ERubyEval : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One client of the shared interpreter: evaluates text, keeps the status and the
// error message of its own last evaluation.
class TRubyEval : public QObject {
  Q_OBJECT
 public:
  explicit TRubyEval(QObject* owner = nullptr);

  // The program this instance carries, as lines of bytes; Evaluate runs them
  // joined by CR LF.
  QByteArrayList Expression;
  bool Exceptions = false;

  void setExpressionFromFile(const QString& path);  // e.g. a resource ":/store/ruby/bounds.rb"
  // The file name that errors and backtraces give for the text this instance
  // evaluates; "(eval)" unless set.
  void SetLabel(const QByteArray& label) { m_label = label; }

  EvalValue EvalString(const QByteArray& source);
  // As EvalString, but hands back the Ruby value itself (nil on failure) for a caller
  // that keeps it: protect it (RubyWrapper::Protect) before evaluating anything else.
  RubyValue EvalRaw(const QByteArray& source);
  EvalValue Evaluate();
  // Evaluations that the watch can stop. A stopped one fails with a message that
  // says why; what it did until then (globals, methods, output) stays.
  EvalValue EvalString(const QByteArray& source, const TEvalWatch& watch);
  EvalValue Evaluate(const TEvalWatch& watch);
  bool Succeeded() const { return m_status == 0; }
  QByteArray ErrorMessage() const { return m_errorMessage; }
  // Why the last evaluation through this instance was stopped, if it was.
  TEvalStop StopReason() const { return m_stop; }

 private:
  // Evaluates under protection (and the watch, if any); sets status, message and
  // stop reason.
  RubyValue run(const QByteArray& source, const TEvalWatch* watch);
  RubyValue runWatched(const QByteArray& source, const TEvalWatch& watch);
  RubyValue failWithCurrentError(int state);  // the interpreter's current exception; gives nil
  void failWith(RubyValue error);
  void failWith(const QByteArray& message);

  int m_status = 0;
  QByteArray m_label = "(eval)";
  QByteArray m_errorMessage;
  TEvalStop m_stop = TEvalStop::None;
};
