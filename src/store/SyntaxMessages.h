#pragma once
// The parser's error message read as data: each error's line, the stretch of the
// line it points at (Ruby quotes the line and puts a caret under the place, cut
// short with "..." on long lines) and its text.
#include <QByteArray>
#include <QList>

namespace SyntaxMessages {

struct TError {
  int Line = 0;     // 1-based
  int Start = -1;   // bytes in the line; -1 when the parser pointed nowhere
  int End = -1;     // past the last byte pointed at
  QByteArray What;  // the message without its place
};

// The errors in order. Each starts a line of its own with `label`, the line number
// and ": "; an empty label takes the first line's, whatever it is. `script` is the
// text that was compiled, where the quoted lines are looked up.
QList<TError> Parse(const QByteArray& message, const QByteArray& label, const QByteArray& script);

// The script's lines (without their ends) up to and including line `count`.
QList<QByteArray> Lines(const QByteArray& script, int count);

}  // namespace SyntaxMessages
