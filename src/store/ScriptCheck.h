#pragma once
// The syntax check of one script, as the editor, the script list, the Problems
// view and scrivel-cli check show it: the text is compiled by the embedded Ruby
// and never run, read as the game reads it (UTF-8, `coding:` comments ignored as
// Ruby 1.8 ignores them), and every error comes with its place and kind. A
// construct that Ruby 1.8 accepts is noted with what to write instead, and the
// check goes on past it (as 3.1 would read the same code) to the errors behind.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "store/SyntaxProblem.h"

class TScriptCheck {
 public:
  TScriptCheck();
  // The checker's Ruby part is in place; Check reports that it is not otherwise.
  bool Ready() const { return m_ready; }
  QByteArray StartError() const { return m_startError; }

  // The text's problems in line order; none when it compiles.
  QList<TSyntaxProblem> Check(const QByteArray& text);

  // The text as it is compiled: a lone carriage return ends a line (as in the
  // editor), and the `coding` of a comment in the first two lines is spelt so that
  // the parser takes it for no magic comment. Every byte keeps its place.
  static QByteArray Prepared(const QByteArray& text);

  // A bound on the compiles of one check (each construct read past costs one).
  static constexpr int MaxPasses = 100;

 private:
  std::optional<QByteArray> compile(const QByteArray& text);

  QByteArray m_label;
  bool m_ready = false;
  QByteArray m_startError;
};
