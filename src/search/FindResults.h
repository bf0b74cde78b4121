#pragma once
// The rows of a global search, as a model for a list view that asks for the rows it
// shows, when it shows them: no widget item per row, so a hundred thousand rows
// stay quick to fill, to scroll, to sort and to read out by a screen reader. The
// rows are read through a small interface, whatever holds them.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <memory>
#include <vector>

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

// A row as the rows' holder hands it out; the views stay valid while it holds them.
struct TFindRowView {
  QByteArrayView name, context, id;
  int line = 0, start = 0, end = 0;
};

// What holds the rows of one search.
class TFindRows {
 public:
  virtual ~TFindRows() = default;
  virtual qsizetype Count() const = 0;
  virtual TFindRowView Row(qsizetype index) const = 0;
};

// Rows held one by one, as the search made them.
class TFindRowList : public TFindRows {
 public:
  explicit TFindRowList(QList<TFindResult> rows) : m_rows(std::move(rows)) {}
  qsizetype Count() const override { return m_rows.size(); }
  TFindRowView Row(qsizetype index) const override;

 private:
  QList<TFindResult> m_rows;
};

class TFindResultsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ScriptColumn, LineColumn, ContextColumn, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  // Replaces every row at once; they show in the search's order.
  void SetRows(std::unique_ptr<TFindRows> rows);
  void SetRows(QList<TFindResult> rows) { SetRows(std::make_unique<TFindRowList>(std::move(rows))); }
  // A row as the list shows it now (sorted or not).
  TFindRowView Row(int row) const { return m_rows->Row(m_order[row]); }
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
  std::unique_ptr<TFindRows> m_rows = std::make_unique<TFindRowList>(QList<TFindResult>());
  std::vector<int> m_order;  // list row -> the search's row
};

// Reads the rows of the last search from $results, at most limit of them, and
// clears it; a row whose shape is not six Strings is left out. total: how many
// rows the search made.
QList<TFindResult> TakeSearchResults(qsizetype limit, qsizetype* total);
// The scripts the last search passed over because their text is damaged, one line
// each ("name (id N)"), read from $damaged_scripts, which is cleared.
QStringList TakeDamagedScripts();
