#pragma once
// The rows of a global search, as a model for a list view that asks for the rows it
// shows, when it shows them: no widget item per row, so a hundred thousand rows
// stay quick to fill, to scroll, to sort and to read out by a screen reader. The
// rows stay in the search's packed buffer; a row's texts are made when shown.
#include <QAbstractTableModel>
#include <vector>

#include "store/SearchRows.h"

class TFindResultsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ScriptColumn, LineColumn, ContextColumn, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  // Replaces every row at once; they show in the search's order.
  void SetRows(TSearchRows rows);
  const TSearchRows& Rows() const { return m_rows; }
  // The search's row of a row as the list shows it now (sorted or not).
  qsizetype Row(int row) const { return m_order[size_t(row)]; }
  // A row's text by its index 0 to 5, decoded from UTF-8.
  QString Text(int row, int index) const;
  // The names of the scripts the rows are in, once each.
  QStringList ScriptNames() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // By script name (alike names by the search's order), line number or marked line;
  // column -1 puts the search's order back.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  TSearchRows m_rows;
  std::vector<int> m_order;  // list row -> the search's row
};
