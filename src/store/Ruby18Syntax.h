#pragma once
// Game scripts are written for the game's Ruby 1.8, and some use syntax that the
// embedded Ruby 3.1 refuses. When a run or a syntax check stops on such a line,
// the error display adds a note, so nobody sets out to fix a script that works in
// the game. Genuine errors get no note.
#include <QByteArray>
#include <QString>

namespace Ruby18Syntax {

// The note for the first error of `message` (the interpreter's error text) as it
// falls on its line of `script` (the text that was evaluated); empty when the
// error is not one of the constructs Ruby 1.8 accepts.
QString Note(const QByteArray& message, const QByteArray& script);

}  // namespace Ruby18Syntax
