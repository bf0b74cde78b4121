#pragma once
// The list of definitions to jump to: the outline of the shown script, every class
// and method of the collection (go to symbol), or the definitions a name has when
// there are several. Typing filters the list (every word typed must be in a row,
// in any case), Up and Down choose, Enter or a double click jumps. One dialog for
// all three; it hides once a row is chosen or on Esc.
#include <QAbstractTableModel>
#include <QDialog>

#include "store/CodeIndex.h"

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTreeView;

class TSymbolRows : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { NameColumn, ScriptColumn, LineColumn, ColumnCount };
  using QAbstractTableModel::QAbstractTableModel;
  void SetRows(QList<TCodeIndex::TDefinition> rows);
  const TCodeIndex::TDefinition& Row(int row) const { return m_rows[row]; }
  // How a definition reads in the list: "Owner#name(params)", "Owner.name(params)",
  // "class A::B < Base", "module M", "Owner#name (attr_reader)", "alias new old".
  static QString Text(const TCodeSymbol& symbol);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QList<TCodeIndex::TDefinition> m_rows;
  QList<QString> m_texts;
};

class TSymbolPicker : public QDialog {
  Q_OBJECT
 public:
  explicit TSymbolPicker(QWidget* mainWindow);

  // Shows the rows in the order given, the filter empty, the first row chosen.
  void Pick(const QString& title, QList<TCodeIndex::TDefinition> rows);
  // The rows the filter lets through now, as the list shows them.
  QStringList Shown() const;

  QLabel* CountLbl;
  QLineEdit* FilterEdit;
  QTreeView* List;
  TSymbolRows* Rows;

 signals:
  void Chosen(const TCodeIndex::TDefinition& definition);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void filter(const QString& text);
  void choose();
  void showCount();
  QSortFilterProxyModel* m_filter;
  bool m_placed = false;
};
