#include "exec/ScriptExecution.h"

#include <QAction>

#include "exec/EvalResultsForm.h"
#include "exec/SaveFirst.h"
#include "store/DataModelGuard.h"
#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "store/RubyWrapper.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/Navigation.h"

namespace {
// A Ruby value that only the window side holds, kept from the collector.
struct KeptValue {
  RubyValue value = 0;
  KeptValue() { RubyWrapper::Protect(&value); }
  ~KeptValue() { RubyWrapper::Unprotect(&value); }
  KeptValue(const KeptValue&) = delete;
  KeptValue& operator=(const KeptValue&) = delete;
};

void reportChangedCollection(bool intact) {
  if (!intact) Messages::Show(QString::fromUtf8(Msg::CollectionRestored));
}
}  // namespace

TScriptExecution::TScriptExecution(TRubyEval& ruby, TNavigation& navigation, TEvalResultsForm& results,
                                   const TActions& actions, QObject* parent)
    : QObject(parent), Ruby(ruby), Navigation(navigation), Results(results), Actions(actions) {
  connect(Actions[Cmd::Execute], &QAction::triggered, this, &TScriptExecution::ExecuteExecute);
  connect(Actions[Cmd::ExecuteAll], &QAction::triggered, this, &TScriptExecution::ExecuteAllExecute);
}

void TScriptExecution::ExecuteExecute() {
  if (!Actions[Cmd::Execute]->isEnabled()) return;
  const auto id = Navigation.CurrentScript();
  if (!id) return;  // only the placeholder shows
  if (Ruby.EvalString(Expr::IsMain(*id)).toBool()) {
    Messages::Show(QString::fromUtf8(Msg::MainNotExecutable));
    return;
  }
  const QByteArray text = Navigation.CurrentScriptText();
  int result = TEvalResultsForm::CancelResult;
  bool intact = true;
  {
    TDataModelGuard guard(Ruby);
    result = Results.RunCurrentScript(text);
    RubyWrapper::ClearOutput();
    intact = guard.Restore();
  }
  reportChangedCollection(intact);
  if (result == TEvalResultsForm::OkResult) Navigation.GotoLine(*id, qMax(1, Results.ErrorLine), 0, 0);
}

void TScriptExecution::ExecuteAllExecute() {
  if (!Actions[Cmd::ExecuteAll]->isEnabled()) return;
  if (!SaveFirst::Ask(Actions)) return;
  KeptValue scripts;
  scripts.value = Ruby.EvalRaw(Expr::InflateScripts());
  if (!Ruby.Succeeded()) {  // a damaged script text: the message names the script
    Messages::Dialog(Messages::Kind::Error, Messages::Buttons::Ok,
                     FormatMessage(Msg::ScriptsNotReadable, Ruby.ErrorMessage()));
    return;
  }
  int result = TEvalResultsForm::CancelResult;
  bool intact = true;
  {
    TDataModelGuard guard(Ruby);
    result = Results.RunAllScripts(scripts.value);
    RubyWrapper::ClearOutput();
    intact = guard.Restore();
  }
  reportChangedCollection(intact);
  if (result != TEvalResultsForm::OkResult) return;
  if (const auto id = ScriptId::Parse(Results.ErrorScriptId))
    Navigation.GotoLine(*id, qMax(1, Results.ErrorLine), 0, 0);
}
