#include "store/ScriptIndex.h"

namespace {
using Kind = TCodeSymbol::EKind;
constexpr int kMaxNumber = 1 << 30;

std::optional<int> number(const char* at, qsizetype size) {
  if (size < 1 || size > 10) return std::nullopt;
  qint64 n = 0;
  for (qsizetype i = 0; i < size; ++i) {
    if (at[i] < '0' || at[i] > '9') return std::nullopt;
    n = n * 10 + (at[i] - '0');
  }
  if (n > kMaxNumber) return std::nullopt;
  return int(n);
}
std::optional<int> number(const QByteArray& field) { return number(field.constData(), field.size()); }

std::optional<Kind> kindOf(const QByteArray& k) {
  if (k.size() != 1) return std::nullopt;
  switch (k[0]) {
    case 'c': return Kind::Class;
    case 'm': return Kind::Module;
    case 'd': return Kind::Method;
    case 's': return Kind::SingletonMethod;
    case 'a': return Kind::Attribute;
    case 'l': return Kind::Alias;
    case 'k': return Kind::Constant;
    case 'g': return Kind::Global;
    case 'i': return Kind::Include;
    default: return std::nullopt;
  }
}
}  // namespace

QByteArray TCodeSymbol::Path() const { return Owner.isEmpty() ? Name : Owner + "::" + Name; }

std::optional<TScriptIndex> TScriptIndex::Read(const QByteArray& symbols, const QByteArray& uses) {
  TScriptIndex out;
  if (!symbols.isEmpty()) {
    for (const QByteArray& line : symbols.split('\n')) {
      const QList<QByteArray> f = line.split('\t');
      if (f.size() != 7) return std::nullopt;
      const std::optional<Kind> kind = kindOf(f[0]);
      const std::optional<int> at = number(f[3]), column = number(f[4]), end = number(f[5]);
      if (!kind || f[1].isEmpty() || !at || *at < 1 || !column || !end || *end < *at) return std::nullopt;
      out.Symbols.append({*kind, f[1], f[2], *at, *column, *end, f[6]});
    }
  }
  // name line column, again and again, one space between
  const char* p = uses.constData();
  const char* const stop = p + uses.size();
  auto word = [&p, stop]() {
    const char* from = p;
    while (p < stop && *p != ' ') ++p;
    const QByteArrayView w(from, p - from);
    if (p < stop) ++p;
    return w;
  };
  while (p < stop) {
    const QByteArrayView name = word();
    const QByteArrayView line = word(), column = word();
    const std::optional<int> l = number(line.data(), line.size()), c = number(column.data(), column.size());
    if (name.isEmpty() || !l || *l < 1 || !c) return std::nullopt;
    out.Uses[name.toByteArray()].append({*l, *c});
  }
  return out;
}
