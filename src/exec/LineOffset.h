#pragma once
// Finding the line of an error within the script that was run. The interpreter may
// number the lines of an evaluation from wherever earlier evaluations left off, so
// the start is measured right before each run.
#include <QByteArray>

class TRubyEval;

namespace LineOffset {

// The line number the interpreter gives to the first line of the next evaluation
// through `eval`; -1 if it cannot be read.
int MeasureLineOffset(TRubyEval& eval);

// The line number in an error message of evaluated text ("(eval):12: ..."), or -1.
int ParseErrorLine(const QByteArray& message);

// The 1-based line within the script of an error message, given the offset measured
// before the script ran; -1 when the message carries no line.
int ErrorLine(const QByteArray& message, int offset);

}  // namespace LineOffset
