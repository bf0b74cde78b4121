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
    case 'c':
      return Kind::Class;
    case 'm':
      return Kind::Module;
    case 'd':
      return Kind::Method;
    case 's':
      return Kind::SingletonMethod;
    case 'a':
      return Kind::Attribute;
    case 'l':
      return Kind::Alias;
    case 'k':
      return Kind::Constant;
    case 'g':
      return Kind::Global;
    case 'i':
      return Kind::Include;
    default:
      return std::nullopt;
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
  // The names, one space between, a NUL, then two little-endian 32-bit numbers a
  // use: its line and its column.
  if (uses.isEmpty()) return out;
  const qsizetype nul = uses.indexOf('\0');
  if (nul < 0) return std::nullopt;
  const QByteArrayView names(uses.constData(), nul);
  const QByteArrayView places(uses.constData() + nul + 1, uses.size() - nul - 1);
  if (places.size() % 8 != 0) return std::nullopt;
  const qsizetype count = places.size() / 8;
  if (count == 0) return names.isEmpty() ? std::optional<TScriptIndex>(out) : std::nullopt;
  auto numberAt = [&places](qsizetype at) {
    const auto* b = reinterpret_cast<const uchar*>(places.data()) + at;
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
  };
  qsizetype from = 0;
  for (qsizetype i = 0; i < count; ++i) {
    qsizetype to = i + 1 == count ? names.size() : names.indexOf(' ', from);
    if (to < 0) return std::nullopt;  // fewer names than places
    const QByteArrayView name = names.sliced(from, to - from);
    const quint32 line = numberAt(i * 8), column = numberAt(i * 8 + 4);
    if (name.isEmpty() || name.contains(' ') || line < 1 || line > quint32(kMaxNumber) || column > quint32(kMaxNumber))
      return std::nullopt;
    out.Uses[name.toByteArray()].append({int(line), int(column)});
    from = to + 1;
  }
  return out;
}
