#include "store/SearchRows.h"

#include "store/SearchRowsData.h"

namespace {
// What Ruby's strip takes off a line: NUL and white space.
bool blank(char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); }

const std::shared_ptr<const TSearchRows::Data>& emptyData() {
  static const std::shared_ptr<const TSearchRows::Data> none = std::make_shared<TSearchRows::Data>();
  return none;
}
}  // namespace

TSearchRows::TSearchRows() : m_data(emptyData()) {}
TSearchRows::TSearchRows(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

TSearchRows TSearchRows::Of(const QList<TScriptText>& scripts, std::vector<TRow> rows) {
  auto data = std::make_shared<Data>();
  for (const TScriptText& s : scripts) data->Owned << s.Name << s.Id << s.Text;
  // Views into the kept copies, which nothing changes from here on.
  for (qsizetype i = 0; i + 2 < data->Owned.size(); i += 3)
    data->Scripts.push_back(
        {QByteArrayView(data->Owned[i]), QByteArrayView(data->Owned[i + 1]), QByteArrayView(data->Owned[i + 2])});
  data->Rows = std::move(rows);
  return TSearchRows(std::move(data));
}

qsizetype TSearchRows::Count() const { return qsizetype(m_data->Rows.size()); }
bool TSearchRows::Capped() const { return m_data->Capped; }
const TSearchRows::TRow& TSearchRows::Row(qsizetype row) const { return m_data->Rows[size_t(row)]; }
QByteArrayView TSearchRows::Name(qsizetype row) const { return m_data->Scripts[Row(row).Script].Name; }
QByteArrayView TSearchRows::IdText(qsizetype row) const { return m_data->Scripts[Row(row).Script].Id; }
std::optional<ScriptId> TSearchRows::Id(qsizetype row) const { return ScriptId::Parse(IdText(row).toByteArray()); }
qsizetype TSearchRows::ScriptCount() const { return qsizetype(m_data->Scripts.size()); }
QByteArrayView TSearchRows::ScriptName(qsizetype script) const { return m_data->Scripts[size_t(script)].Name; }
const QList<TSearchRows::TDamaged>& TSearchRows::Damaged() const { return m_data->Damaged; }

QByteArray TSearchRows::Context(qsizetype row) const {
  const TRow& r = Row(row);
  const QByteArrayView line = m_data->Scripts[r.Script].Text.sliced(r.LineStart, r.LineEnd - r.LineStart);
  // The marks are no white space, so only what stands before and after them is trimmed.
  qsizetype from = 0, to = line.size();
  while (from < qsizetype(r.Start) && blank(line[from])) ++from;
  while (to > qsizetype(r.End) && blank(line[to - 1])) --to;
  QByteArray out;
  out.reserve(to - from + 2);
  out.append(line.sliced(from, r.Start - from));
  out.append('>');
  out.append(line.sliced(r.Start, r.End - r.Start));
  out.append('<');
  out.append(line.sliced(r.End, to - r.End));
  return out;
}
