#pragma once
// Ruby programs that other parts of Scrivel carry (the runner's stand-in game
// library and driver), in the one interpreter of the process: each evaluated from
// its resource under its file name, so backtraces name it, and then called through
// the functions of its modules with values made through the C interface, never
// with Ruby source made from data.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "store/EvalValue.h"

namespace RubyProgram {

// Evaluates the program at a resource path under its label; false, with Ruby's
// message, when it is not there or fails.
bool Evaluate(const QString& resource, const QByteArray& label, QByteArray* error = nullptr);

// What a call passes: bytes (a binary String), an integer, or nil.
using TArg = std::variant<QByteArray, qint64, std::nullptr_t>;
// receiver.method(args...), the receiver a constant path ("ScrivelRun",
// "ScrivelRun::NAMES"); its result as an EvalValue, none (and Ruby's message) when it
// raised or left otherwise.
std::optional<EvalValue> Call(const char* receiver, const char* method, const QList<TArg>& args = {},
                              QByteArray* error = nullptr);

}  // namespace RubyProgram
