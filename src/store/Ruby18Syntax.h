#pragma once
// Game scripts are written for the game's Ruby 1.8, and some use syntax that the
// embedded Ruby 3.1 refuses. When a run or a syntax check stops on such a line,
// the error display adds a note that says what to write instead, so nobody sets
// out to fix a script that works in the game. Genuine errors get no note.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace Ruby18Syntax {

// `Length` bytes of a line from `Column` on become `Text`.
struct TRewrite {
  int Column = 0;
  int Length = 0;
  QByteArray Text;
};

// What one error of the embedded Ruby's parser is, told from the line it names.
struct TFinding {
  // What Ruby 1.8 accepts and what to write for both; empty for a genuine error.
  QString Note;
  // The same, short, for a line of the status bar.
  QString Brief;
  // Where on the line the construct is (bytes), when the parser did not point there.
  int Start = -1;
  int End = -1;
  // The construct as Ruby 3.1 writes it, on the same line, where there is such a
  // form: a check goes on past it to the errors behind.
  std::optional<TRewrite> Rewrite;
};

// `what`: the parser's message without its place, its first line; `lines`: the
// script's lines up to the error's (the last), without their line ends; `column`:
// the byte the parser pointed at, -1 when it pointed nowhere.
TFinding Examine(const QByteArray& what, const QList<QByteArray>& lines, int column);

// The note for the first error of `message` (the interpreter's error text) as it
// falls on its line of `script` (the text that was evaluated); empty when the
// error is not one of the constructs Ruby 1.8 accepts.
QString Note(const QByteArray& message, const QByteArray& script);

}  // namespace Ruby18Syntax
