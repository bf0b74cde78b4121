#include "store/Ruby18Syntax.h"

#include <QRegularExpression>
#include <QStringList>

namespace Ruby18Syntax {
namespace {

// Everything works on Latin-1 views of the bytes: one character per byte, and
// the constructs are plain ASCII.

QString note(const char* form) {
  return QStringLiteral("Ruby 1.8 (used by RPG Maker XP) accepts %1; the embedded Ruby 3.1 does not.")
      .arg(QLatin1String(form));
}

// "(eval):12: syntax error, ..." -> 12 and the text after the location. Runtime
// errors ("(eval):12:in `foo': ...") and errors of nested evaluations do not match.
bool firstError(const QByteArray& message, int* line, QString* what) {
  static const QRegularExpression re(QStringLiteral("^[^:\\n]*:(\\d+): ([^\\n]*)"));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(message));
  if (!m.hasMatch()) return false;
  *line = m.captured(1).toInt();
  *what = m.captured(2).trimmed();
  return *line > 0;
}

// The first `count` lines of the script, without their line ends.
QStringList firstLines(const QByteArray& script, int count) {
  QStringList lines;
  qsizetype start = 0;
  while (lines.size() < count && start <= script.size()) {
    qsizetype end = script.indexOf('\n', start);
    if (end < 0) end = script.size();
    QByteArray line = script.mid(start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    lines << QString::fromLatin1(line);
    start = end + 1;
  }
  return lines;
}

int indentOf(const QString& line) {
  int i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i;
}

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c.unicode() >= 0x80; }

// Index of the quote that closes the string opened at `i` (or the line's end).
int skipString(const QString& s, int i) {
  const QChar quote = s[i];
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == quote) return i;
  }
  return int(s.size());
}

// Positions of `which` in code, not in strings or a trailing comment.
QList<int> codePositions(const QString& s, QChar which) {
  QList<int> found;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '\'' || s[i] == '"') i = skipString(s, i);
    else if (s[i] == '#') break;
    else if (s[i] == which) found << i;
  }
  return found;
}

// What lies between a bracket and its partner on the same line.
struct Group {
  bool closed = false;
  int commas = 0;  // at the group's own level
  bool arrow = false;
  bool trailingComma = false;
};

Group scanGroup(const QString& s, int open) {
  Group g;
  int depth = 0;
  QChar last;
  for (int i = open; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == '\'' || c == '"') {
      i = skipString(s, i);
      last = c;
      continue;
    }
    if (c == '#') break;
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        g.closed = true;
        g.trailingComma = last == ',';
        return g;
      }
    } else if (depth == 1 && c == ',') {
      ++g.commas;
    } else if (depth == 1 && c == '=' && i + 1 < s.size() && s[i + 1] == '>') {
      g.arrow = true;
    }
    if (!c.isSpace()) last = c;
  }
  return g;
}

// 1.8 refused an `else` without `rescue` only where a do-block holds it. The
// opener is the nearest line above at the same indentation.
bool elseEndsDoBlock(const QStringList& lines, int elseIndex) {
  static const QRegularExpression doOpener(QStringLiteral("\\bdo\\s*(\\|[^|]*\\|)?\\s*(#.*)?$"));
  const int indent = indentOf(lines[elseIndex]);
  for (int i = elseIndex - 1; i >= 0; --i) {
    const QString t = lines[i].trimmed();
    if (t.isEmpty() || t.startsWith('#')) continue;
    const int in = indentOf(lines[i]);
    if (in > indent) continue;
    return in == indent && doOpener.match(t).hasMatch();
  }
  return false;
}

// The keyword whose condition ends in the colon, with its example form.
QString colonNote(const QString& line, const QString& what) {
  struct Form {
    const char* keyword;
    const char* note;
  };
  static const Form forms[] = {
      {"when", "`when 1:` (a colon for `then`)"},       {"elsif", "`elsif x:` (a colon for `then`)"},
      {"if", "`if x:` (a colon for `then`)"},           {"unless", "`unless x:` (a colon for `then`)"},
      {"while", "`while x:` (a colon for `do`)"},       {"until", "`until x:` (a colon for `do`)"},
      {"for", "`for i in x:` (a colon for `do`)"},      {"rescue", "`rescue Error:` (a colon for `then`)"},
  };
  static const QRegularExpression atStart(QStringLiteral("^\\s*(when|elsif|if|unless|while|until|for|rescue)\\b"));
  static const QRegularExpression anywhere(QStringLiteral("\\b(when|elsif|if|unless|while|until|for|rescue)\\b"));
  QRegularExpressionMatch m = atStart.match(line);
  if (!m.hasMatch()) m = anywhere.match(line);
  QString keyword = m.hasMatch() ? m.captured(1)
                    : what.contains(QLatin1String("`do'")) ? QStringLiteral("while")
                    : what.contains(QLatin1String("','")) ? QStringLiteral("when")
                                                            : QStringLiteral("if");
  for (const Form& f : forms)
    if (keyword == QLatin1String(f.keyword)) return note(f.note);
  return {};
}

// {1, 2, 3, 4}: a Hash from a list, which 1.8 took when the count was even. A
// list that goes on past the line, or began above it, is given the benefit of
// the doubt.
bool hashListOfPairs(const QString& line) {
  for (int open : codePositions(line, '{')) {
    const Group g = scanGroup(line, open);
    if (!g.closed || g.commas == 0 || g.arrow) continue;
    if ((g.commas + (g.trailingComma ? 0 : 1)) % 2 != 0) return false;
  }
  return true;
}

// Is a call that starts after `prefix` in the place of a command, where 1.8 took
// `name (a, b)` as the arguments of name?
bool commandPosition(QString prefix) {
  while (!prefix.isEmpty() && prefix.back().isSpace()) prefix.chop(1);
  if (prefix.isEmpty()) return true;
  static const QRegularExpression keywordBefore(
      QStringLiteral("\\b(return|if|unless|elsif|while|until|and|or|not|then|do|else|begin)$"));
  if (keywordBefore.match(prefix).hasMatch()) return true;
  const QChar c = prefix.back();
  const QChar before = prefix.size() > 1 ? prefix[prefix.size() - 2] : QChar();
  if (c == '=') return before != '=' && before != '!' && before != '<' && before != '>';
  if (c == '|') return before != '|';
  return c == '(' || c == ';' || c == '{';
}

// Steps back over a receiver chain such as `self.contents.` or `$a[0].b(1).`.
int receiverStart(const QString& s, int k) {
  while (k > 0 && (s[k - 1] == '.' || (k > 1 && s[k - 1] == ':' && s[k - 2] == ':'))) {
    k -= s[k - 1] == '.' ? 1 : 2;
    for (;;) {
      if (k > 0 && (s[k - 1] == ']' || s[k - 1] == ')')) {
        int depth = 0;
        int j = k - 1;
        for (; j >= 0; --j) {
          if (s[j] == ']' || s[j] == ')') ++depth;
          else if ((s[j] == '[' || s[j] == '(') && --depth == 0) break;
        }
        if (j < 0) return k;
        k = j;
        continue;
      }
      int j = k;
      while (j > 0 && (isIdentChar(s[j - 1]) || s[j - 1] == '@' || s[j - 1] == '$')) --j;
      if (j == k) return k;
      k = j;
      if (k == 0 || (s[k - 1] != ']' && s[k - 1] != ')')) break;
    }
  }
  return k;
}

bool spacedArgumentList(const QString& line) {
  static const QStringList keywords = {
      "if",    "unless", "while", "until", "and",    "or",    "not",   "return", "when",   "elsif",
      "case",  "in",     "then",  "do",    "else",   "begin", "end",   "rescue", "ensure", "defined?",
      "class", "module", "def",   "next",  "break",  "redo",  "retry", "alias",  "undef"};
  for (int p : codePositions(line, '(')) {
    if (p == 0 || (line[p - 1] != ' ' && line[p - 1] != '\t')) continue;
    int q = p - 1;
    while (q >= 0 && (line[q] == ' ' || line[q] == '\t')) --q;
    if (q < 0) continue;
    const int nameEnd = q + 1;
    if (line[q] == '?' || line[q] == '!') --q;
    int nameStart = q + 1;
    while (nameStart > 0 && isIdentChar(line[nameStart - 1])) --nameStart;
    if (nameStart > q || line[nameStart].isDigit()) continue;
    if (keywords.contains(line.mid(nameStart, nameEnd - nameStart))) continue;
    if (nameStart > 0 && (line[nameStart - 1] == '@' || line[nameStart - 1] == '$' || line[nameStart - 1] == ':'))
      continue;  // a variable or a symbol, not a call
    if (!commandPosition(line.left(receiverStart(line, nameStart)))) continue;
    if (scanGroup(line, p).commas > 0) return true;
  }
  return false;
}

}  // namespace

QString Note(const QByteArray& message, const QByteArray& script) {
  int lineNo = 0;
  QString what;
  if (!firstError(message, &lineNo, &what)) return {};
  const QStringList lines = firstLines(script, lineNo);
  const QString line = lines.size() == lineNo ? lines.last() : QString();

  if (what == QLatin1String("else without rescue is useless")) {
    if (!line.isEmpty() && elseEndsDoBlock(lines, lineNo - 1)) return {};
    return note("`else` without `rescue` in a method or `begin` block");
  }
  static const QRegularExpression colonThen(QStringLiteral("^syntax error, unexpected ':', expecting `(then|do)'"));
  if (colonThen.match(what).hasMatch()) return colonNote(line, what);
  if (what.startsWith(QLatin1String("syntax error, unexpected ',', expecting =>")))
    return hashListOfPairs(line) ? note("a Hash listed as `{key, value}`") : QString();
  static const QRegularExpression blockParam(QStringLiteral(
      "^(formal argument cannot be an? (instance|global|class) variable|"
      "syntax error, unexpected ('\\.'|'\\['|`self'), expecting '\\|')"));
  static const QRegularExpression blockParams(QStringLiteral("(\\{|\\bdo)\\s*\\|[^|]*[@$.\\[][^|]*\\|"));
  if (blockParam.match(what).hasMatch())
    return blockParams.match(line).hasMatch() ? note("`{ |@x| }` and other block parameters that are not local variables")
                                              : QString();
  if (what == QLatin1String("Invalid retry")) return note("`retry` outside `rescue`");
  static const QRegularExpression jump(QStringLiteral("^Invalid (break|next|redo)$"));
  const QRegularExpressionMatch j = jump.match(what);
  if (j.hasMatch()) {
    if (j.captured(1) == QLatin1String("break")) return note("`break` outside a loop, failing only if the line runs");
    if (j.captured(1) == QLatin1String("next")) return note("`next` outside a block, failing only if the line runs");
    return note("`redo` outside a loop, failing only if the line runs");
  }
  static const QRegularExpression numbered(QStringLiteral("^_\\d is reserved for numbered parameter"));
  if (numbered.match(what).hasMatch()) return note("`_1` to `_9` as variable names");
  if (what.startsWith(QLatin1String("syntax error, unexpected")) && spacedArgumentList(line))
    return note("`foo (1, 2)` with a space before the argument list");
  return {};
}

}  // namespace Ruby18Syntax
