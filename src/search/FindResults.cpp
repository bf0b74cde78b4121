#include "search/FindResults.h"

#include <QCollator>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <numeric>

void TFindResultsModel::SetRows(TSearchRows rows) {
  beginResetModel();
  m_rows = std::move(rows);
  m_order.resize(size_t(m_rows.Count()));
  std::iota(m_order.begin(), m_order.end(), 0);
  endResetModel();
}

QString TFindResultsModel::Text(int row, int index) const {
  const qsizetype r = Row(row);
  switch (index) {
    case 0:
      return QString::fromUtf8(m_rows.Name(r));
    case 1:
      return QString::number(m_rows.Line(r));
    case 2:
      return QString::fromUtf8(m_rows.Context(r));
    case 3:
      return QString::fromLatin1(m_rows.IdText(r));
    case 4:
      return QString::number(m_rows.Start(r));
    case 5:
      return QString::number(m_rows.End(r));
    default:
      return {};
  }
}

QStringList TFindResultsModel::ScriptNames() const {
  QStringList names;
  // The rows of one script follow each other in the search's order.
  qsizetype last = -1;
  for (qsizetype i = 0, n = m_rows.Count(); i < n; ++i) {
    const qsizetype script = m_rows.Row(i).Script;
    if (script == last) continue;
    last = script;
    names << QString::fromUtf8(m_rows.ScriptName(script));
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
    case ScriptColumn:
      return QStringLiteral("Script");
    case LineColumn:
      return QStringLiteral("Line");
    case ContextColumn:
      return QStringLiteral("Context");
    default:
      return {};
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
      const QByteArray name = m_rows.Name(qsizetype(i)).toByteArray();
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
    for (size_t i = 0; i < n; ++i) key[i] = rank.value(m_rows.Name(qsizetype(i)).toByteArray());
    sortBy(key);
  } else if (column == LineColumn) {
    std::vector<int> key(n);
    for (size_t i = 0; i < n; ++i) key[i] = m_rows.Line(qsizetype(i));
    sortBy(key);
  } else if (column == ContextColumn) {
    std::vector<QString> key(n);
    for (size_t i = 0; i < n; ++i) key[i] = QString::fromUtf8(m_rows.Context(qsizetype(i))).toCaseFolded();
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
