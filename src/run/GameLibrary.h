#pragma once
// The stand-in game library that scripts run against: the game's modules and
// classes with methods that do nothing, the RPG data classes, an inert Win32API,
// and the game's functions for its data files. Each part is a Ruby program of its
// own, evaluated under its file name, so backtraces name it.
#include <QByteArray>
#include <QStringList>

namespace GameLibrary {

// The parts in the order they are evaluated (the data classes build on the game
// library's Table, Color and Sprite).
const QStringList& Parts();
// Evaluates every part into the interpreter; false at the first that fails, with
// its message.
bool Load(QByteArray* error = nullptr);
// Evaluates one program the runner carries (":/run/" + name) under its name.
bool Evaluate(const QString& name, QByteArray* error = nullptr);

}  // namespace GameLibrary
