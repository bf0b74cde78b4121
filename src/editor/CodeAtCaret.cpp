#include "editor/CodeAtCaret.h"

#include "editor/CallTipReceiver.h"

namespace {
bool isWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isConstant(const QByteArray& t) { return !t.isEmpty() && t[0] >= 'A' && t[0] <= 'Z'; }

// The start of the constant path ending just before `end` ("A::B"), or -1.
int constantBefore(const QByteArray& line, int end, QByteArray* path) {
  int k = end;
  while (k > 0) {
    int w = k;
    while (w > 0 && isWord(line[w - 1])) --w;
    if (w == k || !isConstant(line.mid(w, k - w))) return -1;
    k = w;
    if (k >= 2 && line[k - 1] == ':' && line[k - 2] == ':' && k >= 3 && isWord(line[k - 3])) {
      k -= 2;
      continue;
    }
    break;
  }
  if (k > 0 && (isWord(line[k - 1]) || line[k - 1] == '.' || line[k - 1] == '@' || line[k - 1] == '$')) return -1;
  *path = line.mid(k, end - k);
  if (path->startsWith("::")) *path = path->mid(2);
  return k;
}
}  // namespace

TCodeAtCaret TCodeAtCaret::At(const QByteArray& line, int column) {
  TCodeAtCaret out;
  column = qBound(0, column, int(line.size()));
  int start = column, end = column;
  while (start > 0 && isWord(line[start - 1])) --start;
  while (end < line.size() && isWord(line[end])) ++end;
  // The caret just after a method's ? or !.
  if (start == end && start > 0 && (line[start - 1] == '?' || line[start - 1] == '!')) {
    end = start;
    start = end - 1;
    while (start > 0 && isWord(line[start - 1])) --start;
    if (start == end - 1) return out;
  }
  if (start == end || isDigit(line[start])) return out;
  if (end < line.size() && (line[end] == '?' || line[end] == '!') && !(end + 1 < line.size() && line[end + 1] == '='))
    ++end;
  // @x, @@x, $x
  if (start > 0 && line[start - 1] == '$') {
    --start;
  } else if (start > 0 && line[start - 1] == '@') {
    --start;
    if (start > 0 && line[start - 1] == '@') --start;
  }
  out.Name = line.mid(start, end - start);
  out.Start = start;
  out.End = end;
  if (out.Name[0] == '@' || out.Name[0] == '$') return out;

  int dot = start - 1;
  while (dot >= 0 && line[dot] == ' ') --dot;
  const bool afterDot = dot >= 0 && line[dot] == '.' && !(dot > 0 && line[dot - 1] == '.');
  const bool afterColons = dot >= 1 && line[dot] == ':' && line[dot - 1] == ':';
  if (!afterDot && !afterColons) return out;    // the call goes to self
  const int before = afterDot ? dot : dot - 1;  // where the receiver ends
  int r = before;
  while (r > 0 && line[r - 1] == ' ') --r;
  QByteArray word;
  for (int w = r; w > 0 && isWord(line[w - 1]);) word.prepend(line[--w]);
  if (word == "self" && (r - 4 == 0 || !(isWord(line[r - 5]) || line[r - 5] == '.'))) {
    out.Receiver = EReceiver::Self;
    return out;
  }
  // Foo.new.bar, Foo.new(1, 2).bar
  int k = r;
  if (k > 0 && line[k - 1] == ')') {
    int depth = 0;
    for (--k; k >= 0; --k) {
      if (line[k] == ')') ++depth;
      if (line[k] == '(' && --depth == 0) break;
    }
  }
  if (k >= 4 && line.mid(k - 4, 4) == ".new") {
    QByteArray path;
    if (constantBefore(line, k - 4, &path) >= 0) {
      out.Receiver = EReceiver::Object;
      out.Class = path;
      return out;
    }
  }
  // Foo.bar, Foo::bar, "".bar, [].bar
  QByteArray path;
  if (constantBefore(line, r, &path) >= 0) {
    out.Receiver = EReceiver::ClassItself;
    out.Class = path;
    return out;
  }
  const TCallReceiver literal = TCallReceiver::Before(line, start);
  if (!literal.className.isEmpty() && !literal.isConstant) {
    out.Receiver = EReceiver::Object;
    out.Class = literal.className;
    return out;
  }
  out.Receiver = EReceiver::Unknown;
  return out;
}
