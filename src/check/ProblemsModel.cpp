#include "check/ProblemsModel.h"

#include <QPixmap>

#include "check/ProblemsCheck.h"
#include "editor/SciProblemMarks.h"
#include "ui/Messages.h"

namespace {
using Kind = TSyntaxProblem::EKind;
QIcon iconOf(Kind k) { return QIcon(QPixmap::fromImage(TSciProblemMarks::Symbol(k, 12))); }
}  // namespace

TProblemsModel::TProblemsModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_error(iconOf(Kind::Error)),
      m_note(iconOf(Kind::Ruby18)),
      m_followOn(iconOf(Kind::FollowOn)) {}

void TProblemsModel::SetScripts(const QList<TScriptProblems>& scripts) {
  QList<TProblemRow> rows;
  int errors = 0, notes = 0, unchecked = 0;
  for (int position = 0; position < scripts.size(); ++position) {
    const TScriptProblems& s = scripts[position];
    TProblemRow row;
    row.Id = s.Id;
    row.Position = position;
    row.Script = s.Name.isEmpty() ? QStringLiteral("#%1").arg(position) : QString::fromUtf8(s.Name);
    if (!s.Failure.isEmpty()) {
      row.Text = QString::fromUtf8(Msg::CheckNotDone).arg(s.Failure);
      rows << row;
      ++unchecked;
      continue;
    }
    for (const TSyntaxProblem& p : s.Problems) {
      row.Line = p.Line;
      row.Start = p.Start;
      row.End = p.End;
      row.Kind = p.Kind;
      row.Text = TSciProblemMarks::Text(p);
      // Two errors of one line told alike (a construct used twice) are one row.
      if (!rows.isEmpty() && rows.last().Id == row.Id && rows.last().Line == row.Line && rows.last().Kind == row.Kind &&
          rows.last().Text == row.Text)
        continue;
      rows << row;
      (p.Kind == Kind::Error ? errors : notes) += 1;
    }
  }
  beginResetModel();
  m_rows = std::move(rows);
  m_errors = errors;
  m_notes = notes;
  m_unchecked = unchecked;
  endResetModel();
}

int TProblemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TProblemsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TProblemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const TProblemRow& r = m_rows[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == ScriptColumn) return r.Script;
      if (index.column() == LineColumn) return r.Line > 0 ? QVariant(r.Line) : QVariant();
      if (index.column() == MessageColumn) return r.Text;
      return {};
    case Qt::ToolTipRole:
      return index.column() == MessageColumn ? QVariant(r.Text) : QVariant();
    case Qt::DecorationRole:
      if (index.column() != ScriptColumn) return {};
      return r.Kind == Kind::Error ? m_error : r.Kind == Kind::Ruby18 ? m_note : m_followOn;
    default:
      return {};
  }
}

QVariant TProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case ScriptColumn:
      return QStringLiteral("Script");
    case LineColumn:
      return QStringLiteral("Line");
    case MessageColumn:
      return QStringLiteral("Message");
    default:
      return {};
  }
}
