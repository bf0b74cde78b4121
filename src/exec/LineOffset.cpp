#include "exec/LineOffset.h"

#include "store/RubyEval.h"

namespace LineOffset {

int MeasureLineOffset(TRubyEval& eval) {
  // A lone closing parenthesis is a syntax error on the probe's own first line, so
  // the error names the line where an evaluation starts. Nothing that a script
  // defines can change how it parses.
  eval.EvalString(")");
  return ParseErrorLine(eval.ErrorMessage());
}

int ParseErrorLine(const QByteArray& message) {
  // The label of evaluated text, "(eval):", is seven characters.
  constexpr int kLabel = 7;
  if (message.size() <= kLabel) return -1;
  int colon = message.indexOf(':', kLabel);
  if (colon < 0) return -1;
  bool ok = false;
  int line = message.mid(kLabel, colon - kLabel).toInt(&ok, 10);
  return ok ? line : -1;
}

int ErrorLine(const QByteArray& message, int offset) {
  int e = ParseErrorLine(message);
  if (e == -1) return -1;
  int line = e + 1 - offset;
  if (line < 0) line += 16384;
  return line;
}

}  // namespace LineOffset
