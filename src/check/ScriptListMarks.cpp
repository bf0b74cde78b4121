#include "check/ScriptListMarks.h"

#include <QListWidget>
#include <QPixmap>

#include "check/ProblemsCheck.h"
#include "editor/SciProblemMarks.h"
#include "ui/Messages.h"

namespace {
using Kind = TSyntaxProblem::EKind;
constexpr int kSize = 10;  // an entry is 13 pixels high

QIcon iconOf(Kind k) { return QIcon(QPixmap::fromImage(TSciProblemMarks::Symbol(k, kSize))); }

QIcon clear() {
  QPixmap none(kSize, kSize);
  none.fill(Qt::transparent);
  return QIcon(none);
}
}  // namespace

TScriptListMarks::TScriptListMarks(QListWidget* list, const TProblemsCheck& check, QObject* parent)
    : QObject(parent),
      List(list),
      Check(check),
      m_error(iconOf(Kind::Error)),
      m_note(iconOf(Kind::Ruby18)),
      m_none(clear()) {
  List->setIconSize(QSize(kSize, kSize));
  connect(&Check, &TProblemsCheck::Changed, this, &TScriptListMarks::update);
}

QString TScriptListMarks::Tooltip(const TScriptProblems& s) {
  if (!s.Failure.isEmpty()) return FormatMessage(Msg::CheckNotDone, s.Failure);
  if (s.Problems.isEmpty()) return {};
  const TSyntaxProblem& first = s.Problems.first();
  const QString text = FormatMessage(Msg::ProblemOnLine, {QString::number(first.Line), TSciProblemMarks::Text(first)});
  if (s.Problems.size() == 1) return text;
  return text + QLatin1Char('\n') + FormatMessage(Msg::ProblemsMore, QString::number(s.Problems.size() - 1));
}

void TScriptListMarks::update() {
  const QList<TScriptProblems>& scripts = Check.Scripts();
  for (int i = 0; i < List->count(); ++i) {
    QListWidgetItem* item = List->item(i);
    const TScriptProblems* s = i < scripts.size() ? &scripts[i] : nullptr;
    bool error = false, note = false;
    if (s)
      for (const TSyntaxProblem& p : s->Problems) (p.Kind == Kind::Error ? error : note) = true;
    const QIcon& icon = error ? m_error : note ? m_note : m_none;
    if (item->icon().cacheKey() != icon.cacheKey()) item->setIcon(icon);
    const QString tip = s ? Tooltip(*s) : QString();
    if (item->toolTip() != tip) item->setToolTip(tip);
  }
}
