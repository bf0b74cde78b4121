#pragma once
// The rows of a global search, as a model for a list view: filled in one block from
// what the data model's search left in $results, and shown without one widget item
// per row, so tens of thousands of rows stay quick.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <optional>

#include "store/ScriptId.h"

// One row: six texts in the search's order (name, line, marked line, id, start and
// end offset); the numbers kept as numbers.
struct TFindResult {
  QByteArray name;
  int line = 0;
  QByteArray context;
  QByteArray id;
  int start = 0;
  int end = 0;
};

class TFindResultsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ScriptColumn, LineColumn, ContextColumn, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  // Replaces every row at once.
  void SetRows(QList<TFindResult> rows);
  const TFindResult& Row(int row) const { return m_rows[row]; }
  // A row's text by its index 0 to 5, decoded from UTF-8.
  QString Text(int row, int index) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QList<TFindResult> m_rows;
};

// Reads the rows of the last search from $results, at most limit of them, and
// clears it; a row whose shape is not six Strings is left out. total: how many
// rows the search made.
QList<TFindResult> TakeSearchResults(qsizetype limit, qsizetype* total);
// The scripts the last search passed over because their text is damaged, one line
// each ("name (id N)"), read from $damaged_scripts, which is cleared.
QStringList TakeDamagedScripts();
