#include "workspace/Project.h"

#include <QAction>
#include <QFileInfo>
#include <QWidget>

#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "workspace/CloseTabForm.h"
#include "workspace/IniFile.h"
#include "workspace/Messages.h"
#include "workspace/ScriptList.h"
#include "workspace/TabHooks.h"

void RunCommand(QAction* command) {
  if (command && command->isEnabled()) command->trigger();
}

TProject::TProject(TRubyEval* ruby, TScriptListPanel* list, TTabHooks* tabs, TCloseTabForm* closeTabForm,
                   Wiring wiring)
    : Ruby(ruby), List(list), Tabs(tabs), CloseTabForm(closeTabForm), W(wiring) {}

QString TProject::ScriptsPathOf(const QString& projectDir) {
  QByteArray value = ReadIniFile(projectDir + QStringLiteral("Game.ini"), "Game", "Scripts", "Data\\Scripts.rxdata");
  // The value is a Windows path in the system's code page.
  QString relative = QFile::decodeName(value);
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return projectDir + relative;
}

void TProject::OpenProjectExecute() {
  CloseProjectExecute();
  if (!ScriptsPath.isEmpty()) return;
  if (!OpenDlg.Execute(W.Window)) return;
  OpenPath(OpenDlg.FileName);
}

void TProject::OpenPath(const QString& path) {
  if (!ScriptsPath.isEmpty()) {
    CloseProjectExecute();
    if (!ScriptsPath.isEmpty()) return;
  }
  const QFileInfo info(path);
  const QString chosen = info.absoluteFilePath();
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : name.mid(dot);

  bool viaProjectFile = false;
  if (!info.isFile()) {
    // The dialog offers only existing files; a path given from elsewhere may be
    // missing or a folder: no path, only the loading message below.
  } else if (ext == ProjectExt) {
    viaProjectFile = true;
    ProjectDir = info.absolutePath() + QLatin1Char('/');
    ScriptsPath = ScriptsPathOf(ProjectDir);
    if (!QFileInfo(ScriptsPath).isFile()) {
      ScriptsPath.clear();
      ProjectDir.clear();
      Messages::Dialog(Messages::Kind::Error, Messages::Buttons::Ok, QString::fromUtf8(Msg::ScriptsFileMissing));
    }
  } else if (name == ScriptsFileName) {
    ScriptsPath = chosen;
  } else if (Messages::Dialog(Messages::Kind::Warning, Messages::Buttons::YesNo,
                              QString::fromUtf8(Msg::NotNamedScripts)) == Messages::Yes) {
    ScriptsPath = chosen;
  }

  if (!ScriptsPath.isEmpty() && ReloadScripts()) {
    ProjectOpened(true, viaProjectFile);
  } else {
    Messages::Show(QString::fromUtf8(Msg::LoadFailed));
    ScriptsPath.clear();
    ProjectDir.clear();
    ProjectOpened(false, false);
  }
}

bool TProject::ReloadScripts() {
  Ruby->EvalString(Expr::LoadScripts(ScriptsPath));
  if (!Ruby->Succeeded()) return false;
  return List->ReloadScriptList(-1);
}

void TProject::ProjectOpened(bool opened, bool viaProjectFile) {
  W.OpenGame->setVisible(opened && viaProjectFile);
  W.RunGame->setVisible(opened && viaProjectFile);
  W.ControlsPanel->setVisible(opened);
  W.CloseProject->setEnabled(opened);
  W.ExecuteAll->setEnabled(opened);
  W.MMScriptList->setVisible(opened);
  W.MMScripttabs->setVisible(opened);
}

void TProject::CloseProjectExecute() {
  if (List->ListModified) {
    const int answer = CloseTabForm->Execute(QStringLiteral("the script list"));
    if (answer == TCloseTabForm::CancelResult) return;
    if (answer == TCloseTabForm::SaveResult) {
      RunCommand(W.SaveList);
      // A save that failed keeps the project open: closing would drop the changes.
      if (List->ListModified) return;
    }
  }
  RunCommand(W.CloseAll);
  if (!Tabs->TabsHoldOnlyPlaceholder()) return;

  List->Clear();
  List->ScriptListChanged(false);
  ProjectDir.clear();
  ScriptsPath.clear();
  ProjectOpened(false, false);
}

void TProject::SaveProjectExecute() {
  RunCommand(W.SaveList);
  RunCommand(W.SaveAll);
}
