#pragma once
// Every problem of the collection as rows for the Problems view: script, line and
// what is wrong, in list order and then line order. A script that could not be
// checked is a row of its own.
#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include "store/ScriptId.h"
#include "store/SyntaxProblem.h"

struct TScriptProblems;

struct TProblemRow {
  ScriptId Id{0};
  int Position = 0;
  QString Script;  // as the list names it; one without a name by its position
  int Line = 0;    // 0: the script as a whole
  int Start = -1;
  int End = -1;
  TSyntaxProblem::EKind Kind = TSyntaxProblem::EKind::Error;
  QString Text;
};

class TProblemsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ScriptColumn, LineColumn, MessageColumn, ColumnCount };

  explicit TProblemsModel(QObject* parent = nullptr);

  void SetScripts(const QList<TScriptProblems>& scripts);
  const TProblemRow& Row(int row) const { return m_rows[row]; }
  int Errors() const { return m_errors; }
  int Notes() const { return m_notes; }
  int Unchecked() const { return m_unchecked; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QList<TProblemRow> m_rows;
  int m_errors = 0, m_notes = 0, m_unchecked = 0;
  QIcon m_error, m_note, m_followOn;
};
