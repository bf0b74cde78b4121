#include "workspace/IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {
// A file saved as UTF-16 (with its byte-order mark) is read as UTF-8 bytes.
QByteArray normalised(const QByteArray& contents) {
  if (contents.startsWith("\xEF\xBB\xBF")) return contents.mid(3);
  if (contents.startsWith("\xFF\xFE") || contents.startsWith("\xFE\xFF")) {
    auto enc = contents.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    QStringDecoder dec(enc);
    return QString(dec(contents.mid(2))).toUtf8();
  }
  return contents;
}

QByteArray unquoted(const QByteArray& v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.mid(1, v.size() - 2);
  return v;
}

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

QByteArray ReadIniBytes(const QByteArray& contents, const QByteArray& section, const QByteArray& key,
                        const QByteArray& defaultValue) {
  const QByteArray text = normalised(contents);
  bool inSection = false;
  qsizetype pos = 0;
  while (pos <= text.size()) {
    qsizetype end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    const QByteArray line = text.mid(pos, end - pos).trimmed();
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

    if (line.isEmpty() || line.startsWith(';')) continue;
    if (line.startsWith('[')) {
      qsizetype close = line.indexOf(']');
      QByteArray name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
      inSection = sameName(name, section);
      continue;
    }
    if (!inSection) continue;
    qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    if (sameName(line.left(eq).trimmed(), key)) return unquoted(line.mid(eq + 1).trimmed());
  }
  return defaultValue;
}

QByteArray ReadIniFile(const QString& fileName, const QByteArray& section, const QByteArray& key,
                       const QByteArray& defaultValue) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return defaultValue;
  return ReadIniBytes(f.readAll(), section, key, defaultValue);
}
