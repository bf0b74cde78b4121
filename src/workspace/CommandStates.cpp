#include "workspace/CommandStates.h"

#include <QAction>
#include <QListWidget>

#include "ui/Commands.h"
#include "workspace/Project.h"
#include "workspace/ScriptList.h"
#include "workspace/ScriptTabs.h"

TWorkspaceFacts GatherFacts(const TWorkspaceParts& parts) {
  TWorkspaceFacts f;
  f.dataModelReady = parts.dataModelReady;
  if (const TProject* p = parts.project) {
    f.projectOpen = p->IsOpen();
    f.openedViaProjectFile = !p->ProjectDir.isEmpty();
  }
  if (const TScriptListPanel* l = parts.list) {
    f.listModified = l->ListModified;
    f.listCanUndo = l->History.CanUndo();
    f.listCanRedo = l->History.CanRedo();
    f.listUndoesReplace = l->NextUndoIsReplace();
    const int selected = l->Selected();
    f.canMoveUp = selected > 0;
    f.canMoveDown = selected >= 0 && selected + 1 < l->ScriptList->count();
  }
  if (const TScriptTabs* t = parts.tabs) {
    f.scriptTabs = int(t->OpenScriptIds().size());
    f.shownTabModified = t->ShownTabModified();
    f.anyTabModified = t->AnyModified();
  }
  return f;
}

void UpdateCommandStates(const TActions& a, const TWorkspaceFacts& f) {
  auto set = [&a](Cmd c, bool on) { a[c]->setEnabled(on); };
  set(Cmd::OpenProject, f.dataModelReady);
  set(Cmd::CloseProject, f.projectOpen);
  set(Cmd::SaveProject, f.listModified || f.anyTabModified);
  set(Cmd::ExportScripts, f.projectOpen);
  set(Cmd::ImportScripts, f.projectOpen);
  set(Cmd::CheckAll, f.projectOpen);
  set(Cmd::ExecuteAll, f.projectOpen);
  // The launch commands stay enabled (their own keys act even while they are hidden)
  // and show only for a project opened through its project file.
  set(Cmd::OpenGame, true);
  set(Cmd::RunGame, true);
  a[Cmd::OpenGame]->setVisible(f.projectOpen && f.openedViaProjectFile);
  a[Cmd::RunGame]->setVisible(f.projectOpen && f.openedViaProjectFile);

  set(Cmd::SaveList, f.listModified);
  set(Cmd::ReloadList, f.listModified);
  set(Cmd::ListUndo, f.projectOpen && f.listCanUndo);
  set(Cmd::ListRedo, f.projectOpen && f.listCanRedo);
  set(Cmd::UndoReplace, f.projectOpen && f.listUndoesReplace);
  set(Cmd::MoveUp, f.projectOpen && f.canMoveUp);
  set(Cmd::MoveDown, f.projectOpen && f.canMoveDown);

  set(Cmd::NextScript, f.scriptTabs >= 2);
  set(Cmd::PreviousScript, f.scriptTabs >= 2);
  set(Cmd::SaveScript, f.shownTabModified);
  set(Cmd::CloseScript, f.scriptTabs >= 1);
  set(Cmd::SaveAll, f.anyTabModified);
  set(Cmd::CloseAll, f.scriptTabs >= 1);
  // The index of the code: what the caret is on, what the shown script or the
  // collection defines.
  set(Cmd::GotoDefinition, f.scriptTabs >= 1);
  set(Cmd::FindUses, f.scriptTabs >= 1);
  set(Cmd::Outline, f.scriptTabs >= 1);
  set(Cmd::GotoSymbol, f.projectOpen);
  set(Cmd::NavigateBack, f.projectOpen);
}
