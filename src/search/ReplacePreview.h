#pragma once
// The preview of a replace in Global Find: a tree of the scripts with their rows,
// each row its line as it is and as it will be with the replaced parts marked, and a
// check box per row and per script (all checked at first). The rows stay in the
// replace's packed buffer and their texts are made when shown, so tens of thousands
// stay quick. What is checked becomes the replace to carry out (Checked).
#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

#include "store/ReplaceRows.h"

class TScriptReplace;

class TReplacePreviewModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum Column { WhereColumn, BeforeColumn, AfterColumn, ColumnCount };
  // The pieces of a line (QList<TReplaceRows::TPiece> as a QVariant), for the delegate.
  static constexpr int PiecesRole = Qt::UserRole + 1;

  using QAbstractItemModel::QAbstractItemModel;

  void SetRows(TReplaceRows rows);
  const TReplaceRows& Rows() const { return m_rows; }
  // The replace's row of a line row; -1 for a script's row.
  qsizetype Row(const QModelIndex& index) const;
  // The script a row is in (its index among the scripts searched); -1 for none.
  qsizetype Script(const QModelIndex& index) const;

  qsizetype CheckedReplacements() const { return m_checkedMatches; }
  qsizetype CheckedScripts() const { return m_checkedScripts; }
  bool IsChecked(qsizetype row) const { return m_checked[size_t(row)] != 0; }
  // "N replacements in M scripts", of what is checked.
  QString Summary() const;
  // The checked rows of one script, in order.
  QList<qsizetype> CheckedRows(qsizetype script) const;
  // The scripts with checked rows, by their index among the scripts searched.
  QList<qsizetype> CheckedScriptList() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  void CheckedChanged();

 private:
  struct Group {
    qsizetype script, first, count;  // its rows in the replace
    qsizetype checkedRows = 0;
    qsizetype matches = 0, checkedMatches = 0;
  };
  void setRowChecked(size_t group, qsizetype row, bool on);
  static QString shown(const QList<TReplaceRows::TPiece>& pieces);

  TReplaceRows m_rows;
  std::vector<Group> m_groups;
  std::vector<quint32> m_groupOf;  // row -> its group
  std::vector<char> m_checked;
  qsizetype m_checkedMatches = 0, m_checkedScripts = 0;
};

// Draws a line's pieces, the marked ones on a coloured ground: red for what goes,
// green for what comes.
class TMarkedLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
