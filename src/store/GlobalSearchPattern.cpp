#include "store/GlobalSearchPattern.h"

QByteArray GlobalSearchPattern(const QString& text, bool regex, bool caseSensitive) {
  const QByteArray t = text.toUtf8();
  // In a regular expression only what would end the literal or start an
  // interpolation is escaped; plain text also loses every metacharacter.
  const QByteArray special = regex ? QByteArray("#/") : QByteArray("\\^$[.*+{?|()#/");
  QByteArray out;
  out.reserve(t.size() * 2 + 3);
  out += '/';
  for (qsizetype i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (regex && c == '\\' && i + 1 < t.size()) {
      // The user's own escape pair stays as typed: "\#" and "\/" already are
      // escapes, and escaping their second half would turn "\#{" into an
      // interpolation.
      out += c;
      out += t[++i];
      continue;
    }
    if (special.contains(c)) out += '\\';
    out += c;
  }
  out += '/';
  if (!caseSensitive) out += 'i';
  return out;
}
