#include "editor/CallTipReceiver.h"

#include <QFile>
#include <QRegularExpression>

namespace {
bool isIdent(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool isDigits(const QByteArray& t) {
  if (t.isEmpty()) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// The index of the bracket that opens the one closing at i, -1 when there is none
// on the line.
int opening(const QByteArray& line, int i, char open, char close) {
  int depth = 0;
  for (; i >= 0; --i) {
    if (line[i] == close) ++depth;
    if (line[i] == open && --depth == 0) return i;
  }
  return -1;
}
}  // namespace

TCallReceiver TCallReceiver::Before(const QByteArray& line, int at) {
  int i = at - 1;
  if (i < 0) return {};
  if (line[i] == '.') {
    if (i > 0 && line[i - 1] == '.') return {};  // a range's dots
    --i;
  } else if (line[i] == ':' && i > 0 && line[i - 1] == ':') {
    i -= 2;  // Foo::bar(
  } else {
    return {};  // no receiver
  }
  if (i < 0) return {};
  const char c = line[i];
  if (c == '"' || c == '\'') return {"String", false};
  if (c == ']') {
    const int open = opening(line, i, '[', ']');
    if (open < 0) return {};
    // Right after a name, a call or a bracket it is an element of something.
    if (open > 0 && (isIdent(line[open - 1]) || QByteArray(")]}\"'").contains(line[open - 1]))) return {};
    return {"Array", false};
  }
  if (c == '}') {
    int k = opening(line, i, '{', '}') - 1;
    if (k < -1) return {};
    while (k >= 0 && line[k] == ' ') --k;
    // After an operator or an opening bracket a brace is a Hash; after a call, a block.
    if (k < 0 || QByteArray("=(,[{|&!?:;+<>").contains(line[k])) return {"Hash", false};
    return {};
  }
  if (!isIdent(c)) return {};
  int k = i;
  while (k >= 0) {
    if (isIdent(line[k])) {
      --k;
    } else if (line[k] == ':' && k > 0 && line[k - 1] == ':') {
      k -= 2;
    } else {
      break;
    }
  }
  QByteArray token = line.mid(k + 1, i - k);
  const char before = k >= 0 ? line[k] : '\0';
  if (isDigits(token)) {
    if (before == '.' && k > 0 && line[k - 1] >= '0' && line[k - 1] <= '9') return {"Float", false};
    return before == '.' || isIdent(before) ? TCallReceiver() : TCallReceiver{"Fixnum", false};
  }
  if (before == ':' && !token.startsWith("::")) return {"Symbol", false};
  if (before == '@' || before == '$' || before == '.') return {};  // a variable or a call's result
  if (token.startsWith("::")) token = token.mid(2);
  static const QRegularExpression constant(QStringLiteral("^[A-Z][A-Za-z0-9_]*(::[A-Z][A-Za-z0-9_]*)*$"));
  if (!constant.match(QString::fromLatin1(token)).hasMatch()) return {};
  return {token, true};
}

TClassTable TClassTable::FromText(const QString& text) {
  TClassTable table;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.section(QLatin1Char('#'), 0, 0).trimmed();
    if (line.isEmpty()) continue;
    // The colon after the name, not one of a "::".
    static const QRegularExpression single(QStringLiteral("(?<!:):(?!:)"));
    const qsizetype colon = line.indexOf(single);
    if (colon < 0) continue;
    const QStringList kindAndName = line.left(colon).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (kindAndName.size() != 2) continue;
    Entry e;
    e.module = kindAndName[0] == QLatin1String("module");
    for (const QString& a : line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
      e.ancestors << a.toLatin1();
    table.m_entries.insert(kindAndName[1].toLatin1(), e);
  }
  return table;
}

const TClassTable& TClassTable::Program() {
  static const TClassTable table = [] {
    QFile f(QStringLiteral(":/editor/calltips/classes.txt"));
    return FromText(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
  }();
  return table;
}

QByteArrayList TClassTable::Chain(const TCallReceiver& r) const {
  if (r.className.isEmpty()) return {};
  QByteArrayList chain{r.className};
  const auto it = m_entries.constFind(r.className);
  const bool known = it != m_entries.constEnd();
  if (known) chain << it->ancestors;
  // The class itself answers what every class (or module) does before what every
  // object does.
  if (r.isConstant) {
    chain.removeAll("Object");
    chain.removeAll("Kernel");
    if (!known || !it->module) chain << "Class";
    chain << "Module";
  }
  chain << "Object"
        << "Kernel";
  QByteArrayList once;
  for (const QByteArray& c : chain)
    if (!once.contains(c)) once << c;
  return once;
}
