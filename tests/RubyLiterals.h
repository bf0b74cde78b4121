#pragma once
// Ruby literals for the Ruby that tests write themselves (to make fixture files and
// to read them back independently of the store).
#include <QByteArray>
#include <QFile>
#include <QString>

// A double-quoted Ruby literal that evaluates to exactly these bytes.
inline QByteArray QuoteRubyString(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size() + text.size() / 16 + 2);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '#':
        out += "\\#";
        break;
      // The parser reads CR LF in source as LF, even inside a literal.
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

inline QByteArray QuoteRubyPath(const QString& path) { return QuoteRubyString(QFile::encodeName(path)); }
inline QByteArray QuoteRubyPath(const QByteArray& nativePath) { return QuoteRubyString(nativePath); }
