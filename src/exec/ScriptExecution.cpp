#include "exec/ScriptExecution.h"

#include <QAction>

#include "exec/EvalResultsForm.h"
#include "exec/SaveFirst.h"
#include "run/ScriptRun.h"
#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/Navigation.h"
#include "workspace/Project.h"

TScriptExecution::TScriptExecution(TScriptStore& store, TNavigation& navigation, TEvalResultsForm& results,
                                   const TActions& actions, const TProject& project, QObject* parent)
    : QObject(parent), Store(store), Navigation(navigation), Results(results), Actions(actions), Project(project) {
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
  if (Store.IsMain(*id)) {
    Messages::Show(QString::fromUtf8(Msg::MainNotExecutable));
    return;
  }
  TEvalResultsForm::Script script{*id, {}};
  script.Run.Position = qMax(0, Store.PositionOf(*id));
  script.Run.Name = Store.Name(*id).value_or(QByteArray());
  script.Run.Text = Navigation.CurrentScriptText();
  Results.Run(RunFolder(), {script}, true);
}

void TScriptExecution::ExecuteAllExecute() {
  if (!Actions[Cmd::ExecuteAll]->isEnabled()) return;
  if (!SaveFirst::Ask(Actions)) return;
  const auto all = Store.Scripts();
  if (!all) {  // a damaged script text: the message names the script
    Messages::Dialog(Messages::Kind::Error, Messages::Buttons::Ok, FormatMessage(Msg::ScriptsNotReadable, all.Message));
    return;
  }
  QList<TEvalResultsForm::Script> scripts;
  for (qsizetype i = 0; i + 1 < all.Value.size(); ++i) {
    const TScriptStore::TScript& s = all.Value[i];
    if (s.Id) scripts.append({*s.Id, {i, s.Name, s.Text}});
  }
  Results.Run(RunFolder(), scripts, false);
}
