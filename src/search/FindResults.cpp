#include "search/FindResults.h"

#include <QCollator>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <numeric>

#include "store/RubyWrapper.h"

namespace {
// The numbers of a row are decimal texts the search made itself.
int number(const QByteArray& text) { return text.toInt(); }
}  // namespace

TFindRowView TFindRowList::Row(qsizetype index) const {
  const TFindResult& r = m_rows[index];
  return {r.name, r.context, r.id, r.line, r.start, r.end};
}

void TFindResultsModel::SetRows(std::unique_ptr<TFindRows> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  m_order.resize(size_t(m_rows->Count()));
  std::iota(m_order.begin(), m_order.end(), 0);
  endResetModel();
}

QString TFindResultsModel::Text(int row, int index) const {
  const TFindRowView r = Row(row);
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

QStringList TFindResultsModel::ScriptNames() const {
  QStringList names;
  QByteArrayView last;
  bool any = false;
  // The rows of one script follow each other in the search's order.
  for (qsizetype i = 0, n = m_rows->Count(); i < n; ++i) {
    const QByteArrayView name = m_rows->Row(i).name;
    if (any && name == last) continue;
    any = true;
    last = name;
    names << QString::fromUtf8(name);
  }
  names.removeDuplicates();
  return names;
}

int TFindResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_order.size()); }

int TFindResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TFindResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(m_order.size())) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return Text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole && index.column() == LineColumn)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  return {};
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

void TFindResultsModel::sort(int column, Qt::SortOrder order) {
  const size_t n = m_order.size();
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  std::vector<int> searchRows;  // the search's row of each kept index
  searchRows.reserve(size_t(persistent.size()));
  for (const QModelIndex& i : persistent) searchRows.push_back(m_order[size_t(i.row())]);

  std::iota(m_order.begin(), m_order.end(), 0);
  // Keys once per row; alike keys keep the search's order, either way round.
  auto sortBy = [&](const auto& key) {
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
      return order == Qt::AscendingOrder ? key[size_t(a)] < key[size_t(b)] : key[size_t(b)] < key[size_t(a)];
    });
  };
  if (column == ScriptColumn) {
    // Names compare as people read them (ignoring case, numbers by value); each name is
    // ranked once, as rows of a script share it.
    QHash<QByteArray, int> rank;
    std::vector<QByteArray> distinct;
    for (size_t i = 0; i < n; ++i) {
      const QByteArray name = m_rows->Row(qsizetype(i)).name.toByteArray();
      if (!rank.contains(name)) {
        rank.insert(name, 0);
        distinct.push_back(name);
      }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(distinct.begin(), distinct.end(), [&](const QByteArray& a, const QByteArray& b) {
      return collator.compare(QString::fromUtf8(a), QString::fromUtf8(b)) < 0;
    });
    for (size_t i = 0; i < distinct.size(); ++i) rank[distinct[i]] = int(i);
    std::vector<int> key(n);
    for (size_t i = 0; i < n; ++i) key[i] = rank.value(m_rows->Row(qsizetype(i)).name.toByteArray());
    sortBy(key);
  } else if (column == LineColumn) {
    std::vector<int> key(n);
    for (size_t i = 0; i < n; ++i) key[i] = m_rows->Row(qsizetype(i)).line;
    sortBy(key);
  } else if (column == ContextColumn) {
    std::vector<QString> key(n);
    for (size_t i = 0; i < n; ++i) key[i] = QString::fromUtf8(m_rows->Row(qsizetype(i)).context).toCaseFolded();
    sortBy(key);
  }

  // The selection stays with its rows.
  std::vector<int> listRow(n);
  for (size_t i = 0; i < n; ++i) listRow[size_t(m_order[i])] = int(i);
  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (qsizetype i = 0; i < persistent.size(); ++i)
    moved << index(listRow[size_t(searchRows[size_t(i)])], persistent[i].column());
  changePersistentIndexList(persistent, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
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
