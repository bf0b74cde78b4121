#include "search/FindResults.h"

#include <QStringList>

#include "store/RubyWrapper.h"

namespace {
// The numbers of a row are decimal texts the search made itself.
int number(const QByteArray& text) { return text.toInt(); }
}  // namespace

void TFindResultsModel::SetRows(QList<TFindResult> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

QString TFindResultsModel::Text(int row, int index) const {
  const TFindResult& r = m_rows[row];
  switch (index) {
    case 0: return QString::fromUtf8(r.name);
    case 1: return QString::number(r.line);
    case 2: return QString::fromUtf8(r.context);
    case 3: return QString::fromLatin1(r.id);
    case 4: return QString::number(r.start);
    case 5: return QString::number(r.end);
    default: return {};
  }
}

int TFindResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TFindResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TFindResultsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size()) return {};
  return Text(index.row(), index.column());
}

QVariant TFindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case ScriptColumn: return QStringLiteral("Script");
    case LineColumn: return QStringLiteral("Line");
    case ContextColumn: return QStringLiteral("Context");
    default: return {};
  }
}

QList<TFindResult> TakeSearchResults(qsizetype limit, qsizetype* total) {
  namespace R = RubyWrapper;
  const RubyValue rows = R::ReadGlobal("results");
  *total = R::ArrayLength(rows);
  const long n = long(qMin(*total, limit));
  QList<TFindResult> out;
  out.reserve(n);
  // The rows of one script share its name String: read it once.
  RubyValue lastName = R::Nil();
  QByteArray name;
  for (long i = 0; i < n; ++i) {
    const RubyValue row = R::ArrayElement(rows, i);
    if (R::ArrayLength(row) != 6) continue;
    RubyValue texts[6];
    bool strings = true;
    for (long f = 0; f < 6; ++f) {
      texts[f] = R::ArrayElement(row, f);
      strings = strings && R::IsString(texts[f]);
    }
    if (!strings) continue;
    if (texts[0] != lastName) {
      name = R::StringBytes(texts[0]);
      lastName = texts[0];
    }
    out.append({name, number(R::StringBytes(texts[1])), R::StringBytes(texts[2]), R::StringBytes(texts[3]),
                number(R::StringBytes(texts[4])), number(R::StringBytes(texts[5]))});
  }
  R::AssignGlobal("results", R::Nil());
  return out;
}

QStringList TakeDamagedScripts() {
  namespace R = RubyWrapper;
  const RubyValue damaged = R::ReadGlobal("damaged_scripts");
  QStringList out;
  for (long i = 0, n = R::ArrayLength(damaged); i < n; ++i) {
    const RubyValue d = R::ArrayElement(damaged, i);
    out << QStringLiteral("%1 (id %2)")
               .arg(QString::fromUtf8(R::StringBytes(R::ArrayElement(d, 0))),
                    QString::fromLatin1(R::StringBytes(R::ArrayElement(d, 1))));
  }
  R::AssignGlobal("damaged_scripts", R::Nil());
  return out;
}
