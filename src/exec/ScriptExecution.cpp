#include "exec/ScriptExecution.h"

#include <QAction>

#include "exec/EvalResultsForm.h"
#include "exec/SaveFirst.h"
#include "run/ScriptRun.h"
#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/Navigation.h"
#include "workspace/Project.h"

TScriptExecution::TScriptExecution(TRubyEval& ruby, TNavigation& navigation, TEvalResultsForm& results,
                                   const TActions& actions, const TProject& project, QObject* parent)
    : QObject(parent), Ruby(ruby), Navigation(navigation), Results(results), Actions(actions), Project(project) {
  connect(Actions[Cmd::Execute], &QAction::triggered, this, &TScriptExecution::ExecuteExecute);
  connect(Actions[Cmd::ExecuteAll], &QAction::triggered, this, &TScriptExecution::ExecuteAllExecute);
  connect(&Results, &TEvalResultsForm::JumpRequested, this,
          [this](ScriptId id, int line) { Navigation.GotoLine(id, qMax(1, line), 0, 0); });
  // A run belongs to the project it was started in.
  connect(&Project, &TProject::StateChanged, this, [this] {
    if (!Project.IsOpen()) Results.Stop();
  });
}

QString TScriptExecution::RunFolder() const {
  return Project.ProjectDir.isEmpty() ? TScriptRun::ProjectFolderOf(Project.ScriptsPath) : Project.ProjectDir;
}

void TScriptExecution::ExecuteExecute() {
  if (!Actions[Cmd::Execute]->isEnabled()) return;
  const auto id = Navigation.CurrentScript();
  if (!id) return;  // only the placeholder shows
  if (Ruby.EvalString(Expr::IsMain(*id)).toBool()) {
    Messages::Show(QString::fromUtf8(Msg::MainNotExecutable));
    return;
  }
  TEvalResultsForm::Script script{*id, {}};
  script.Run.Position = qMax<qint64>(0, Ruby.EvalString(Expr::ScriptPosition(*id)).toInteger());
  script.Run.Name = Ruby.EvalString(Expr::GetScriptName(*id)).toBytes();
  script.Run.Text = Navigation.CurrentScriptText();
  Results.Run(RunFolder(), {script}, true);
}

void TScriptExecution::ExecuteAllExecute() {
  if (!Actions[Cmd::ExecuteAll]->isEnabled()) return;
  if (!SaveFirst::Ask(Actions)) return;
  const QList<EvalValue> flat = Ruby.EvalString(Expr::InflatedScriptsFlat()).toArray();
  if (!Ruby.Succeeded()) {  // a damaged script text: the message names the script
    Messages::Dialog(Messages::Kind::Error, Messages::Buttons::Ok,
                     FormatMessage(Msg::ScriptsNotReadable, Ruby.ErrorMessage()));
    return;
  }
  QList<TEvalResultsForm::Script> scripts;
  const qsizetype count = flat.size() / 3;
  for (qsizetype i = 0; i + 1 < count; ++i) {
    const std::optional<ScriptId> id = ScriptId::Parse(flat[3 * i].toBytes());
    if (!id) continue;
    scripts.append({*id, {i, flat[3 * i + 1].toBytes(), flat[3 * i + 2].toBytes()}});
  }
  Results.Run(RunFolder(), scripts, false);
}
