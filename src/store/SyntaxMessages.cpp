#include "store/SyntaxMessages.h"

namespace SyntaxMessages {
namespace {

// "label:12: what" -> 12 and what; the label as given, or any when it is empty.
bool errorLine(const QByteArray& line, const QByteArray& label, int* number, QByteArray* what) {
  qsizetype colon = -1;
  if (label.isEmpty()) {
    colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).contains('\n')) return false;
  } else {
    if (!line.startsWith(label) || line.size() <= label.size() || line[label.size()] != ':') return false;
    colon = label.size();
  }
  qsizetype i = colon + 1;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == colon + 1 || i - colon > 10 || !line.mid(i).startsWith(": ")) return false;
  *number = line.mid(colon + 1, i - colon - 1).toInt();
  *what = line.mid(i + 2);
  return *number > 0;
}

// "   ^~~" or "...   ^": the caret's place and length; none for any other line.
bool caretLine(const QByteArray& line, bool* ellipsis, int* at, int* length) {
  QByteArray l = line;
  if (l.endsWith('\r')) l.chop(1);
  *ellipsis = l.startsWith("...");
  const qsizetype from = *ellipsis ? 3 : 0;
  const qsizetype caret = l.indexOf('^', from);
  if (caret < 0) return false;
  for (qsizetype i = from; i < caret; ++i)
    if (l[i] != ' ' && l[i] != '\t') return false;
  qsizetype end = caret + 1;
  while (end < l.size() && l[end] == '~') ++end;
  for (qsizetype i = end; i < l.size(); ++i)
    if (l[i] != ' ') return false;
  *at = int(caret - from);
  *length = int(end - caret);
  return true;
}

// Where the quoted piece of a line starts in the line itself: Ruby shows a window
// of a long line, with "..." on the sides it cut.
int placeOf(QByteArray quoted, bool cutBefore, const QByteArray& line) {
  if (quoted.endsWith('\r')) quoted.chop(1);
  if (cutBefore) {
    if (!quoted.startsWith("...")) return -1;
    quoted.remove(0, 3);
  }
  if (!cutBefore && line.startsWith(quoted)) return 0;
  qsizetype at = line.indexOf(quoted);
  if (at < 0 && quoted.endsWith("...")) {
    quoted.chop(3);
    at = cutBefore ? line.indexOf(quoted) : (line.startsWith(quoted) ? 0 : -1);
  }
  return int(at);
}

}  // namespace

QList<QByteArray> Lines(const QByteArray& script, int count) {
  QList<QByteArray> lines;
  qsizetype start = 0;
  while (lines.size() < count && start <= script.size()) {
    qsizetype end = script.indexOf('\n', start);
    if (end < 0) end = script.size();
    QByteArray line = script.mid(start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    lines << line;
    start = end + 1;
  }
  return lines;
}

QList<TError> Parse(const QByteArray& message, const QByteArray& label, const QByteArray& script) {
  const QList<QByteArray> parts = message.split('\n');
  QList<TError> errors;
  QByteArray own = label;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    TError e;
    if (!errorLine(parts[i], own, &e.Line, &e.What)) continue;
    if (own.isEmpty()) own = parts[i].left(parts[i].indexOf(':'));
    if (e.What.endsWith('\r')) e.What.chop(1);
    bool cut = false;
    int at = 0, length = 0, line = 0;
    QByteArray what;
    if (i + 2 < parts.size() && !errorLine(parts[i + 1], own, &line, &what) &&
        caretLine(parts[i + 2], &cut, &at, &length)) {
      const QList<QByteArray> lines = Lines(script, e.Line);
      const int place = lines.size() == e.Line ? placeOf(parts[i + 1], cut, lines.last()) : -1;
      if (place >= 0) {
        e.Start = place + at;
        e.End = e.Start + length;
      }
      i += 2;
    }
    errors << e;
  }
  return errors;
}

}  // namespace SyntaxMessages
