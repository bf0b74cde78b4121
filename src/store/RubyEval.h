#pragma once
#include <QByteArray>
#include <QObject>
#include <QByteArrayList>
#include <stdexcept>

#include "store/EvalValue.h"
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

  void setExpressionFromFile(const QString& path);  // e.g. a resource ":/store/data_model.rb"

  EvalValue EvalString(const QByteArray& source);
  // As EvalString, but hands back the Ruby value itself (nil on failure) for a caller
  // that keeps it: protect it (RubyWrapper::Protect) before evaluating anything else.
  RubyValue EvalRaw(const QByteArray& source);
  EvalValue Evaluate();
  bool Succeeded() const { return m_status == 0; }
  QByteArray ErrorMessage() const { return m_errorMessage; }

 private:
  // Evaluates under protection; sets the status and the message.
  RubyValue run(const QByteArray& source);

  int m_status = 0;
  QByteArray m_errorMessage;
};
