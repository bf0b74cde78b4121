#include "run/RunReport.h"

#include <QRegularExpression>

#include "store/Ruby18Syntax.h"

namespace RunReport {

namespace {
const QByteArray kLabel = "Section";

// "Section012:5: ..." at the start: the position and the line.
std::optional<std::pair<qint64, qint64>> leadingPlace(const QByteArray& text, const TNames& names,
                                                      qsizetype* restAt = nullptr) {
  const qsizetype colon = text.indexOf(':');
  if (colon < 0) return std::nullopt;
  const std::optional<qint64> position = names.PositionOf(text.left(colon));
  if (!position) return std::nullopt;
  qsizetype i = colon + 1;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == colon + 1 || i - colon > 10 || i >= text.size() || text[i] != ':') return std::nullopt;
  if (restAt) *restAt = (i + 1 < text.size() && text[i + 1] == ' ') ? i + 2 : i + 1;
  return std::make_pair(*position, text.mid(colon + 1, i - colon - 1).toLongLong());
}

QByteArray shown(const TEntry& e, const TNames& names) {
  const std::optional<qint64> position = names.PositionOf(e.Path);
  QByteArray out = (position ? names.NameOf(*position) : e.Path) + ":" + QByteArray::number(e.Line);
  if (!e.Method.isEmpty()) out += ":in `" + e.Method + "'";
  return out;
}
}  // namespace

std::optional<qint64> TNames::PositionOf(const QByteArray& path) const {
  if (!path.startsWith(kLabel) || path.size() == kLabel.size() || path.size() > kLabel.size() + 12) return std::nullopt;
  qint64 n = 0;
  for (qsizetype i = kLabel.size(); i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9') return std::nullopt;
    n = n * 10 + (path[i] - '0');
  }
  if (!m_names.contains(n) || LabelOf(n) != path) return std::nullopt;
  return n;
}

QByteArray TNames::NameOf(qint64 position) const {
  const QByteArray name = m_names.value(position);
  return name.isEmpty() ? "#" + QByteArray::number(position) : name;
}

QByteArray TNames::LabelOf(qint64 position) { return kLabel + QByteArray::number(position).rightJustified(3, '0'); }

QByteArray TNames::Named(const QByteArray& text) const {
  QByteArrayList lines = text.split('\n');
  for (QByteArray& line : lines) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) continue;
    if (const std::optional<qint64> p = PositionOf(line.left(colon));
        p && colon + 1 < line.size() && line[colon + 1] >= '0' && line[colon + 1] <= '9')
      line = NameOf(*p) + line.mid(colon);
  }
  return lines.join('\n');
}

QList<TEntry> Entries(const QList<TEntry>& raw, const QByteArray& driver) {
  static const QRegularExpression text(QStringLiteral("\\A(.*?):(\\d+)(?::in `(.*)')?\\z"),
                                       QRegularExpression::DotMatchesEverythingOption);
  QList<TEntry> out;
  for (TEntry e : raw) {
    if (e.Line < 0) {
      const QRegularExpressionMatch m = text.match(QString::fromLatin1(e.Path));
      if (m.hasMatch()) e = {m.captured(1).toLatin1(), m.captured(2).toLongLong(), m.captured(3).toLatin1()};
    }
    if (e.Path == driver) break;
    out << e;
  }
  return out;
}

std::pair<qint64, qint64> Place(const QList<TEntry>& entries, const TNames& names) {
  for (const TEntry& e : entries)
    if (const std::optional<qint64> p = names.PositionOf(e.Path)) return {*p, e.Line};
  return {-1, -1};
}

TError Error(const QByteArray& className, const QByteArray& rawMessage, const QList<TEntry>& entries,
             const TNames& names, const QByteArray& text) {
  TError out;
  QByteArray raw = rawMessage;
  if (raw.size() > kMessageBytes) raw = raw.left(kMessageBytes) + " ...";
  out.Class = className;
  std::tie(out.Position, out.Line) = Place(entries, names);
  // A syntax error carries its own place, in front of its message.
  qsizetype rest = 0;
  const std::optional<std::pair<qint64, qint64>> own = leadingPlace(raw, names, &rest);
  if (own && className == "SyntaxError") {
    std::tie(out.Position, out.Line) = *own;
    out.Where = names.NameOf(own->first) + ":" + QByteArray::number(own->second);
    out.Message = names.Named(raw.mid(rest));
  } else {
    out.Where = entries.isEmpty() ? QByteArray() : shown(entries.first(), names);
    out.Message = names.Named(raw);
  }
  out.Note = Ruby18Syntax::Note(raw, text).toUtf8();
  for (qsizetype i = 0; i < entries.size() && i < kTraceEntries; ++i) out.Trace << shown(entries[i], names);
  if (entries.size() > kTraceEntries)
    out.Trace << "... " + QByteArray::number(entries.size() - kTraceEntries) + " more";
  return out;
}

}  // namespace RunReport
