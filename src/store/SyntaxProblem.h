#pragma once
// One problem the syntax check found in a script, as every part that shows it
// reads it (ScriptCheck makes them).
#include <QByteArray>
#include <QString>

struct TSyntaxProblem {
  enum class EKind {
    Error,     // refused by the game's Ruby 1.8 as well
    Ruby18,    // a construct Ruby 1.8 accepts: Note says what to write instead
    FollowOn,  // the parser's next complaint after a noted construct it could not read past
  };
  EKind Kind = EKind::Error;
  int Line = 1;    // 1-based, lines as the editor counts them
  int Start = -1;  // bytes within the line; -1 when Ruby gave no place (the whole line)
  int End = -1;
  QByteArray Message;  // the parser's, without its place
  QString Note;
  QString Brief;  // the note, short, for one line of the status bar
  int After = 0;  // for a follow-on: the line of the construct it follows

  bool operator==(const TSyntaxProblem&) const = default;
};
