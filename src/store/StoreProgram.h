#pragma once
// The store's Ruby program: the files of the module ScrivelStore, which the store
// carries, put into the interpreter once per process, before the first collection.
#include <ruby.h>

#include <QByteArray>
#include <QStringList>

namespace StoreProgram {

// The program's files in the order they go in (each builds on those before it).
const QStringList& Files();
// Starts the interpreter and puts the program in, once; false (and why, the same
// every time) when it could not be.
bool Ensure(QByteArray* error = nullptr);
// The module ScrivelStore; only after Ensure succeeded.
VALUE Module();

}  // namespace StoreProgram
