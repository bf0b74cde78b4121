#include "store/ReplaceRows.h"

namespace {
bool blank(char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); }

const std::shared_ptr<const TReplaceRows::Data>& emptyData() {
  static const std::shared_ptr<const TReplaceRows::Data> none = std::make_shared<TReplaceRows::Data>();
  return none;
}

// Pieces of a row's lines from..to, the matches' stretches (or replacements) marked;
// the white space at both ends goes unless it is part of a marked piece.
void addPiece(QList<TReplaceRows::TPiece>* out, QByteArrayView text, bool marked) {
  if (text.isEmpty() && !marked) return;
  out->append({text.toByteArray(), marked});
}

void trimPieces(QList<TReplaceRows::TPiece>* pieces) {
  while (!pieces->isEmpty() && !pieces->first().Marked) {
    QByteArray& t = pieces->first().Text;
    qsizetype i = 0;
    while (i < t.size() && blank(t[i])) ++i;
    t.remove(0, i);
    if (!t.isEmpty()) break;
    pieces->removeFirst();
  }
  while (!pieces->isEmpty() && !pieces->last().Marked) {
    QByteArray& t = pieces->last().Text;
    qsizetype i = t.size();
    while (i > 0 && blank(t[i - 1])) --i;
    t.truncate(i);
    if (!t.isEmpty()) break;
    pieces->removeLast();
  }
}
}  // namespace

TReplaceRows::TReplaceRows() : m_data(emptyData()) {}
TReplaceRows::TReplaceRows(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

qsizetype TReplaceRows::Count() const { return qsizetype(m_data->Rows.size()); }
bool TReplaceRows::Capped() const { return m_data->Capped; }
qsizetype TReplaceRows::MatchCount() const { return qsizetype(m_data->Matches.size()); }
const TReplaceRows::TRow& TReplaceRows::Row(qsizetype row) const { return m_data->Rows[size_t(row)]; }
QByteArrayView TReplaceRows::Name(qsizetype row) const { return m_data->Scripts[Row(row).Script].Name; }
QByteArrayView TReplaceRows::IdText(qsizetype row) const { return m_data->Scripts[Row(row).Script].Id; }
std::optional<ScriptId> TReplaceRows::Id(qsizetype row) const { return ScriptIdOf(Row(row).Script); }
qsizetype TReplaceRows::ScriptCount() const { return qsizetype(m_data->Scripts.size()); }
QByteArrayView TReplaceRows::ScriptName(qsizetype script) const { return m_data->Scripts[size_t(script)].Name; }
QByteArrayView TReplaceRows::ScriptIdText(qsizetype script) const { return m_data->Scripts[size_t(script)].Id; }
std::optional<ScriptId> TReplaceRows::ScriptIdOf(qsizetype script) const {
  return ScriptId::Parse(ScriptIdText(script).toByteArray());
}
QByteArrayView TReplaceRows::ScriptText(qsizetype script) const { return m_data->Scripts[size_t(script)].Text; }
const QList<TReplaceRows::TDamaged>& TReplaceRows::Damaged() const { return m_data->Damaged; }

QByteArrayView TReplaceRows::Lines(qsizetype row) const {
  const TRow& r = Row(row);
  return ScriptText(r.Script).sliced(r.LineStart, r.LineEnd - r.LineStart);
}

QList<TReplaceRows::TEdit> TReplaceRows::Edits(qsizetype row) const {
  const TRow& r = Row(row);
  QList<TEdit> out;
  out.reserve(r.Count);
  for (quint32 i = r.First; i < r.First + r.Count; ++i) {
    const TMatch& m = m_data->Matches[i];
    out.append({qsizetype(m.Start), qsizetype(m.End), m_data->Replacements.mid(m.With, m.WithSize)});
  }
  return out;
}

int TReplaceRows::Start(qsizetype row) const {
  const TRow& r = Row(row);
  return int(m_data->Matches[r.First].Start - r.LineStart);
}

int TReplaceRows::End(qsizetype row) const {
  // Within the first line: a match over a line feed is selected to that line's end.
  const TRow& r = Row(row);
  const QByteArrayView lines = Lines(row);
  const qsizetype feed = lines.indexOf('\n');
  const qsizetype end = m_data->Matches[r.First].End - r.LineStart;
  return int(feed >= 0 && end > feed ? feed : end);
}

QList<TReplaceRows::TPiece> TReplaceRows::Before(qsizetype row) const {
  const TRow& r = Row(row);
  const QByteArrayView text = ScriptText(r.Script);
  QList<TPiece> out;
  qsizetype at = r.LineStart;
  for (quint32 i = r.First; i < r.First + r.Count; ++i) {
    const TMatch& m = m_data->Matches[i];
    addPiece(&out, text.sliced(at, m.Start - at), false);
    addPiece(&out, text.sliced(m.Start, m.End - m.Start), true);
    at = m.End;
  }
  addPiece(&out, text.sliced(at, r.LineEnd - at), false);
  trimPieces(&out);
  return out;
}

QList<TReplaceRows::TPiece> TReplaceRows::After(qsizetype row) const {
  const TRow& r = Row(row);
  const QByteArrayView text = ScriptText(r.Script);
  QList<TPiece> out;
  qsizetype at = r.LineStart;
  for (quint32 i = r.First; i < r.First + r.Count; ++i) {
    const TMatch& m = m_data->Matches[i];
    addPiece(&out, text.sliced(at, m.Start - at), false);
    addPiece(&out, QByteArrayView(m_data->Replacements).sliced(m.With, m.WithSize), true);
    at = m.End;
  }
  addPiece(&out, text.sliced(at, r.LineEnd - at), false);
  trimPieces(&out);
  return out;
}

QByteArray TReplaceRows::Replaced(qsizetype script, const QList<qsizetype>& rows) const {
  const QByteArrayView text = ScriptText(script);
  QByteArray out;
  out.reserve(text.size());
  qsizetype at = 0;
  for (const qsizetype row : rows) {
    const TRow& r = Row(row);
    if (qsizetype(r.Script) != script) continue;
    for (quint32 i = r.First; i < r.First + r.Count; ++i) {
      const TMatch& m = m_data->Matches[i];
      if (qsizetype(m.Start) < at) continue;  // rows out of order: never twice over one stretch
      out.append(text.sliced(at, m.Start - at));
      out.append(QByteArrayView(m_data->Replacements).sliced(m.With, m.WithSize));
      at = m.End;
    }
  }
  out.append(text.sliced(at));
  return out;
}
