#include "store/Ruby18Syntax.h"

#include <QRegularExpression>
#include <QStringList>

#include "store/SyntaxMessages.h"

namespace Ruby18Syntax {
namespace {

// Everything works on Latin-1 views of the bytes: one character per byte, and
// the constructs are plain ASCII.

struct TForm {
  const char* accepts;  // what Ruby 1.8 takes
  const char* instead;  // what both take
};

QString note(const TForm& f) {
  return QStringLiteral("Ruby 1.8 (used by RPG Maker XP) accepts %1; the embedded Ruby 3.1 does not. For both, %2.")
      .arg(QLatin1String(f.accepts), QLatin1String(f.instead));
}

const TForm kElse = {"`else` without `rescue` in a method or `begin` block",
                     "write the code of the `else` part after the body, without `else`"};
const TForm kHash = {"a Hash listed as `{key, value}`", "write `{key => value}`"};
const TForm kSpaced = {"`foo (1, 2)` with a space before the argument list", "write `foo(1, 2)`, without the space"};
const TForm kBlockParams = {"`{ |@x| }`, `{ |C| }` and other block parameters that are not local variables",
                            "write a local name and assign it in the block: `{ |x| @x = x }`"};
const TForm kRetry = {"`retry` outside `rescue`", "put a loop around the call that is to start again"};
const TForm kBreak = {"`break` outside a loop, failing only if the line runs",
                      "write `return`, or leave the line out: it fails whenever it runs"};
const TForm kNext = {"`next` outside a block, failing only if the line runs",
                     "write `return`, or leave the line out: it fails whenever it runs"};
const TForm kRedo = {"`redo` outside a loop, failing only if the line runs",
                     "leave the line out: it fails whenever it runs"};
const TForm kNumbered = {"`_1` to `_9` as variable names", "write another name, such as `v1`"};
const TForm kUnicodeEscape = {"`\\u` in a double-quoted string, read as `u` (as in `\"C:\\users\"`)",
                              "write `\\\\u` for a backslash and u, or `u`"};
const TForm kByteEscapes = {"escapes of single bytes (`\\x80` to `\\xff`) in a regular expression",
                            "write the characters themselves, or end the expression with `n` to match bytes"};
const TForm kNoUtf8 = {"bytes that are no UTF-8 in a string, a regular expression or a comment",
                       "write the characters as UTF-8 text"};

struct TColon {
  const char* keyword;
  TForm form;
};
const TColon kColons[] = {
    {"when", {"`when 1:` (a colon for `then`)", "write `when 1 then`"}},
    {"elsif", {"`elsif x:` (a colon for `then`)", "write `elsif x then`"}},
    {"if", {"`if x:` (a colon for `then`)", "write `if x then`"}},
    {"unless", {"`unless x:` (a colon for `then`)", "write `unless x then`"}},
    {"while", {"`while x:` (a colon for `do`)", "write `while x do`"}},
    {"until", {"`until x:` (a colon for `do`)", "write `until x do`"}},
    {"for", {"`for i in x:` (a colon for `do`)", "write `for i in x do`"}},
    {"rescue", {"`rescue Error:` (a colon for `then`)", "write `rescue Error then`"}},
};

QString latin(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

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
    if (s[i] == '\\')
      ++i;
    else if (s[i] == quote)
      return i;
  }
  return int(s.size());
}

// Positions of `which` in code, not in strings or a trailing comment.
QList<int> codePositions(const QString& s, QChar which) {
  QList<int> found;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '\'' || s[i] == '"')
      i = skipString(s, i);
    else if (s[i] == '#')
      break;
    else if (s[i] == which)
      found << i;
  }
  return found;
}

// The first place of a whole word in code, -1 when there is none.
int wordAt(const QString& s, const QString& word) {
  for (int i = 0; i + word.size() <= s.size(); ++i) {
    if (s[i] == '\'' || s[i] == '"') {
      i = skipString(s, i);
      continue;
    }
    if (s[i] == '#') break;
    if (s.mid(i, word.size()) != word) continue;
    const bool before =
        i > 0 && (isIdentChar(s[i - 1]) || s[i - 1] == '@' || s[i - 1] == '$' || s[i - 1] == ':' || s[i - 1] == '.');
    const int end = i + int(word.size());
    const bool after = end < s.size() && (isIdentChar(s[end]) || s[end] == '?' || s[end] == '!');
    if (!before && !after) return i;
  }
  return -1;
}

// What lies between a bracket and its partner on the same line.
struct Group {
  bool closed = false;
  int close = -1;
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
        g.close = i;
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

// The opening bracket of the innermost group of `kind` around `at`, -1 when none.
int openerAround(const QString& s, int at, QChar open) {
  int depth = 0;
  for (int i = qMin(at, int(s.size())) - 1; i >= 0; --i) {
    const QChar c = s[i];
    if (c == ')' || c == ']' || c == '}')
      ++depth;
    else if (c == '(' || c == '[' || c == '{') {
      if (depth == 0) return c == open ? i : -1;
      --depth;
    }
  }
  return -1;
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

// The keyword whose condition ends in the colon: the last one before it, else
// the first on the line, else what the message expects.
const TForm* colonForm(const QString& line, int column, const QString& what) {
  static const QRegularExpression keyword(QStringLiteral("\\b(when|elsif|if|unless|while|until|for|rescue)\\b"));
  QString found;
  for (auto it = keyword.globalMatch(column >= 0 ? line.left(column) : line); it.hasNext();) {
    found = it.next().captured(1);
    if (column < 0) break;
  }
  if (found.isEmpty())
    found = what.contains(QLatin1String("`do'"))  ? QStringLiteral("while")
            : what.contains(QLatin1String("','")) ? QStringLiteral("when")
                                                  : QStringLiteral("if");
  for (const TColon& c : kColons)
    if (found == QLatin1String(c.keyword)) return &c.form;
  return nullptr;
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

// Is a call that starts after `prefix` at the start of a command? There 1.8 took
// `name (a, b)` as all of the command's arguments; elsewhere the parenthesis was
// the argument list as if there were no space.
bool commandPosition(QString prefix) {
  while (!prefix.isEmpty() && prefix.back().isSpace()) prefix.chop(1);
  if (prefix.isEmpty()) return true;
  static const QRegularExpression keywordBefore(
      QStringLiteral("\\b(if|unless|elsif|while|until|and|or|not|then|do|else|begin)$"));
  if (keywordBefore.match(prefix).hasMatch()) return true;
  const QChar c = prefix.back();
  if (c == '|') return prefix.size() < 2 || prefix[prefix.size() - 2] != '|';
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
          if (s[j] == ']' || s[j] == ')')
            ++depth;
          else if ((s[j] == '[' || s[j] == '(') && --depth == 0)
            break;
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

// After a command's parenthesised arguments only the statement's end may follow.
bool statementEndsAfter(const QString& s, int close) {
  static const QRegularExpression rest(
      QStringLiteral("^\\s*($|;|#|\\}|\\b(if|unless|while|until|rescue|and|or|do|end)\\b|\\{)"));
  return rest.match(s.mid(close + 1)).hasMatch();
}

// A call with a space between its name and the parenthesis at `p`, as 1.8 read
// it: the parenthesis held its arguments. `commas`: what the 3.1 error was about
// (a list of several, or one in an operand).
bool spacedCall(const QString& line, int p, bool several) {
  static const QStringList keywords = {"if",    "unless", "while",  "until",    "and",   "or",     "not",  "return",
                                       "when",  "elsif",  "case",   "in",       "then",  "do",     "else", "begin",
                                       "end",   "rescue", "ensure", "defined?", "class", "module", "def",  "next",
                                       "break", "redo",   "retry",  "alias",    "undef"};
  if (p <= 0 || p >= line.size() || line[p] != '(' || (line[p - 1] != ' ' && line[p - 1] != '\t')) return false;
  int q = p - 1;
  while (q >= 0 && (line[q] == ' ' || line[q] == '\t')) --q;
  if (q < 0) return false;
  const int nameEnd = q + 1;
  if (line[q] == '?' || line[q] == '!') --q;
  int nameStart = q + 1;
  while (nameStart > 0 && isIdentChar(line[nameStart - 1])) --nameStart;
  if (nameStart > q || line[nameStart].isDigit()) return false;
  if (keywords.contains(line.mid(nameStart, nameEnd - nameStart))) return false;
  if (nameStart > 0 && (line[nameStart - 1] == '@' || line[nameStart - 1] == '$' || line[nameStart - 1] == ':'))
    return false;  // a variable or a symbol, not a call
  const Group g = scanGroup(line, p);
  if (several && g.closed && g.commas == 0) return false;
  if (!commandPosition(line.left(receiverStart(line, nameStart)))) return true;
  // At a command's start 1.8 took `(...)` as all the arguments: several of them,
  // and nothing but the statement's end after them.
  return several && (!g.closed || statementEndsAfter(line, g.close));
}

// The parenthesis a spaced-call error is about: the one the parser pointed at,
// the spaced group around the place it pointed at, or (pointing nowhere) the first
// spaced call on the line.
int spacedParen(const QString& line, int column, bool several) {
  if (column >= 0 && column < line.size() && line[column] == '(')
    return spacedCall(line, column, several) ? column : -1;
  if (column >= 0) {
    for (int at = column; (at = openerAround(line, at, '(')) >= 0;)
      if (spacedCall(line, at, several)) return at;
    return -1;
  }
  for (int p : codePositions(line, '('))
    if (spacedCall(line, p, several)) return p;
  return -1;
}

// The parameter between block pipes at `column` ({ |a, @b| ... }), as its start
// and end; none when `column` is not inside a block's parameters.
std::optional<std::pair<int, int>> blockParameter(const QString& line, int column) {
  int open = -1;
  for (int i = column - 1; i >= 0; --i) {
    if (line[i] == '|') {
      open = i;
      break;
    }
    if (line[i] == '{' || line[i] == '}' || line[i] == ';') return std::nullopt;
  }
  if (open < 0) return std::nullopt;
  QString before = line.left(open);
  while (!before.isEmpty() && before.back().isSpace()) before.chop(1);
  if (!before.endsWith('{') && !QRegularExpression(QStringLiteral("\\bdo$")).match(before).hasMatch())
    return std::nullopt;
  int start = column;
  while (start > open + 1 && line[start - 1] != ',' && line[start - 1] != ' ' && line[start - 1] != '*') --start;
  int end = column;
  int depth = 0;
  for (; end < line.size(); ++end) {
    const QChar c = line[end];
    if (c == '[' || c == '(')
      ++depth;
    else if ((c == ']' || c == ')') && depth > 0)
      --depth;
    else if (depth == 0 && (c == ',' || c == '|' || c == ' '))
      break;
  }
  if (end >= line.size() || end <= start) return std::nullopt;
  return std::make_pair(start, end);
}

// A local name of the same length for a parameter: @a -> _a, $g -> _g, C -> c.
QByteArray localName(const QString& param) {
  QByteArray out = param.toLatin1();
  for (char& c : out)
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
  if (!out.isEmpty()) {
    if (out[0] >= 'A' && out[0] <= 'Z') out[0] = char(out[0] - 'A' + 'a');
    if (out[0] >= '0' && out[0] <= '9') out[0] = '_';
  }
  return out;
}

// The bytes of a line that are no UTF-8, as a stretch from the first to the last.
std::optional<std::pair<int, int>> nonUtf8(const QByteArray& line) {
  int first = -1, last = -1;
  for (int i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n > 0 && i + n <= line.size() && QByteArrayView(line.constData() + i, n).isValidUtf8()) {
      i += n;
      continue;
    }
    if (first < 0) first = i;
    last = ++i;
  }
  if (first < 0) return std::nullopt;
  return std::make_pair(first, last);
}

// Whether `at` lies inside a double-quoted string of the line.
bool inDoubleQuotes(const QString& s, int at) {
  for (int i = 0; i < at && i < s.size(); ++i) {
    if (s[i] == '#') return false;
    if (s[i] != '\'' && s[i] != '"') continue;
    const int close = skipString(s, i);
    if (s[i] == '"' && at > i && at < close) return true;
    i = close;
  }
  return false;
}

QString brief(const TForm& f) {
  return QStringLiteral("Ruby 1.8 only: %1; for both, %2.").arg(QLatin1String(f.accepts), QLatin1String(f.instead));
}

TFinding found(const TForm& form, int start = -1, int end = -1) {
  TFinding f;
  f.Note = note(form);
  f.Brief = brief(form);
  f.Start = start;
  f.End = end;
  return f;
}

TFinding withRewrite(TFinding f, int column, int length, const QByteArray& text) {
  if (column >= 0) f.Rewrite = TRewrite{column, length, text};
  return f;
}

// The space between a call's name and its parenthesis at `p`, which 3.1 reads
// without it as 1.8 did.
TFinding spacedFinding(const QString& line, int p) {
  if (p < 0) return {};
  int q = p;
  while (q > 0 && (line[q - 1] == ' ' || line[q - 1] == '\t')) --q;
  return withRewrite(found(kSpaced, q, p + 1), q, p - q, QByteArray());
}

// A keyword that fails only where its line runs: noted, and made `nil` for the check.
TFinding jump(const TForm& form, const QString& line, const char* keyword) {
  const QString word = QLatin1String(keyword);
  const int at = wordAt(line, word);
  TFinding f = found(form, at, at < 0 ? -1 : at + int(word.size()));
  return withRewrite(f, at, int(word.size()), QByteArray("nil").leftJustified(word.size(), ' '));
}

}  // namespace

TFinding Examine(const QByteArray& whatBytes, const QList<QByteArray>& lineBytes, int column) {
  const QString what = latin(whatBytes).trimmed();
  QStringList lines;
  for (const QByteArray& l : lineBytes) lines << latin(l);
  if (lines.isEmpty()) lines << QString();
  const QString line = lines.last();
  const int index = int(lines.size()) - 1;
  if (column >= line.size()) column = -1;

  if (what == QLatin1String("else without rescue is useless")) {
    if (!line.isEmpty() && elseEndsDoBlock(lines, index)) return {};
    const int at = wordAt(line, QStringLiteral("else"));
    return withRewrite(found(kElse, at, at < 0 ? -1 : at + 4), at, 4, "    ");
  }

  static const QRegularExpression colonThen(QStringLiteral("^syntax error, unexpected ':', expecting `(then|do)'"));
  if (colonThen.match(what).hasMatch()) {
    const TForm* form = colonForm(line, column, what);
    if (!form) return {};
    if (column < 0 || line[column] != ':') return found(*form);
    return withRewrite(found(*form, column, column + 1), column, 1, ";");
  }

  if (what.startsWith(QLatin1String("syntax error, unexpected ',', expecting =>"))) {
    if (!hashListOfPairs(line)) return {};
    if (column < 0 || line[column] != ',') return found(kHash);
    const bool spaced = column + 1 < line.size() && line[column + 1] == ' ';
    return withRewrite(found(kHash, column, column + 1), column, spaced ? 2 : 1, "=>");
  }

  static const QRegularExpression blockParam(QStringLiteral(
      "^(formal argument cannot be an? (instance|global|class) variable|formal argument cannot be a constant|"
      "syntax error, unexpected ('\\.'|'\\['|`self'), expecting '\\|')"));
  if (blockParam.match(what).hasMatch()) {
    if (column < 0) {
      static const QRegularExpression params(QStringLiteral("(\\{|\\bdo)\\s*\\|[^|]*[@$.\\[A-Z][^|]*\\|"));
      return params.match(line).hasMatch() && !what.contains(QLatin1String("constant")) ? found(kBlockParams)
                                                                                        : TFinding();
    }
    const auto param = blockParameter(line, column);
    if (!param) return {};
    const QString text = line.mid(param->first, param->second - param->first);
    return withRewrite(found(kBlockParams, param->first, param->second), param->first, int(text.size()),
                       localName(text));
  }

  if (what == QLatin1String("Invalid retry")) return jump(kRetry, line, "retry");
  if (what == QLatin1String("Invalid break")) return jump(kBreak, line, "break");
  if (what == QLatin1String("Invalid next")) return jump(kNext, line, "next");
  if (what == QLatin1String("Invalid redo")) return jump(kRedo, line, "redo");

  static const QRegularExpression numbered(QStringLiteral(
      "^(_\\d is reserved for numbered parameter|ordinary parameter is defined|Can't assign to numbered parameter "
      "_\\d|numbered parameter is already used)"));
  if (numbered.match(what).hasMatch()) {
    static const QRegularExpression name(QStringLiteral("(?<![\\w@$:.])_[1-9](?!\\w)"));
    const QRegularExpressionMatch m = name.match(line);
    if (!m.hasMatch()) return found(kNumbered);
    const int at = int(m.capturedStart());
    return withRewrite(found(kNumbered, at, at + 2), at, 1, "v");
  }

  if (what == QLatin1String("invalid Unicode escape")) {
    // The parser points past the `\u`.
    int at = -1;
    for (int i = (column < 0 ? int(line.size()) : column) - 1; i >= 1 && at < 0; --i)
      if (line[i] == 'u' && line[i - 1] == '\\') at = i - 1;
    if (at < 0 || (at > 0 && line[at - 1] == '\\') || !inDoubleQuotes(line, at)) return {};
    return withRewrite(found(kUnicodeEscape, at, at + 2), at, 2, "\\\\u");
  }

  static const QRegularExpression byteEscapes(QStringLiteral("^invalid multibyte escape: /(.*)/$"));
  if (const QRegularExpressionMatch m = byteEscapes.match(what); m.hasMatch()) {
    const QString source = m.captured(1);
    const int at = source.isEmpty() ? -1 : int(line.indexOf(source));
    if (at < 0) return found(kByteEscapes);
    // For the check the expression keeps its length with nothing in it to refuse.
    return withRewrite(found(kByteEscapes, at, at + int(source.size())), at, int(source.size()),
                       QByteArray(source.size(), 'x'));
  }

  if (what == QLatin1String("invalid multibyte char (UTF-8)")) {
    const auto bad = nonUtf8(lineBytes.isEmpty() ? QByteArray() : lineBytes.last());
    if (!bad) return {};
    QByteArray text = lineBytes.last().mid(bad->first, bad->second - bad->first);
    for (char& c : text)
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return withRewrite(found(kNoUtf8, bad->first, bad->second), bad->first, int(text.size()), text);
  }

  if (what.startsWith(QLatin1String("syntax error, unexpected ( arg"))) {
    return spacedFinding(line, spacedParen(line, column, false));
  }
  if (what.startsWith(QLatin1String("syntax error, unexpected")))
    return spacedFinding(line, spacedParen(line, column, true));
  return {};
}

QString Note(const QByteArray& message, const QByteArray& script) {
  const QList<SyntaxMessages::TError> errors = SyntaxMessages::Parse(message, {}, script);
  if (errors.isEmpty()) return {};
  const SyntaxMessages::TError& e = errors.first();
  // Out of the script's range the message alone decides where it can.
  QList<QByteArray> lines = SyntaxMessages::Lines(script, e.Line);
  if (lines.size() != e.Line) lines.clear();
  return Examine(e.What, lines, lines.isEmpty() ? -1 : e.Start).Note;
}

}  // namespace Ruby18Syntax
