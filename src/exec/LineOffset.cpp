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
  // Only a message that starts with the label of evaluated text carries its line.
  constexpr char label[] = "(eval):";
  constexpr int kLabel = sizeof label - 1;
  if (!message.startsWith(label)) return -1;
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
