#include "workspace/Project.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "store/Backups.h"
#include "store/Expressions.h"
#include "store/FileFingerprint.h"
#include "store/RubyEval.h"
#include "workspace/CloseTabForm.h"
#include "workspace/FileChangeBar.h"
#include "workspace/IniFile.h"
#include "workspace/ScriptFileGuard.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/ScriptList.h"
#include "workspace/TabHooks.h"

void RunCommand(QAction* command) {
  if (command && command->isEnabled()) command->trigger();
}

TProject::TProject(TRubyEval* ruby, TScriptListPanel* list, TTabHooks* tabs, TCloseTabForm* closeTabForm,
                   const TActions& actions, Wiring wiring)
    : Ruby(ruby),
      List(list),
      Tabs(tabs),
      CloseTabForm(closeTabForm),
      Actions(actions),
      W(wiring),
      Guard(new TScriptFileGuard(this)) {
  connect(Actions[Cmd::OpenProject], &QAction::triggered, this, &TProject::OpenProjectExecute);
  connect(Actions[Cmd::CloseProject], &QAction::triggered, this, &TProject::CloseProjectExecute);
  connect(Actions[Cmd::SaveProject], &QAction::triggered, this, &TProject::SaveProjectExecute);
  connect(Guard, &TScriptFileGuard::NoticeChanged, this, &TProject::ShowNotice);
  if (W.ChangeBar) {
    connect(W.ChangeBar, &TFileChangeBar::Reload, this, &TProject::ReloadFromDisk);
    connect(W.ChangeBar, &TFileChangeBar::KeepMine, this, &TProject::KeepMine);
    connect(W.ChangeBar, &TFileChangeBar::SaveAgain, this, &TProject::SaveAgain);
  }
}

QString TProject::FileName() const { return QFileInfo(ScriptsPath).fileName(); }

void TProject::ShowNotice() {
  if (W.ChangeBar) W.ChangeBar->ShowNotice(Guard->Current(), FileName());
}

QString TProject::FindIgnoringCase(const QString& dir, const QString& relative) {
  const QString exact = dir + relative;
  if (QFileInfo::exists(exact)) return exact;
  QString found = dir;
  const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    if (part == QLatin1String(".") || part == QLatin1String("..")) {
      found = QDir::cleanPath(found + QLatin1Char('/') + part) + QLatin1Char('/');
      continue;
    }
    const QDir here(found);
    QString match;
    if (QFileInfo::exists(found + part)) {
      match = part;
    } else {
      const QStringList entries = here.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      for (const QString& e : entries)
        if (e.compare(part, Qt::CaseInsensitive) == 0) {
          match = e;
          break;
        }
    }
    if (match.isEmpty()) return exact;  // not there in any case: the path as written
    found += match + QLatin1Char('/');
  }
  found.chop(1);
  return found;
}

QString TProject::ScriptsPathOf(const QString& projectDir) {
  QByteArray value = ReadIniFile(projectDir + QStringLiteral("Game.ini"), "Game", "Scripts", "Data\\Scripts.rxdata");
  // The value is a Windows path in the system's code page.
  QString relative = QFile::decodeName(value);
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return FindIgnoringCase(projectDir, relative);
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
    Guard->Stop();
    ProjectOpened(false, false);
  }
}

bool TProject::ReloadScripts() {
  // Taken before the read: a change while reading shows as a change afterwards.
  const TFileFingerprint held = TFileFingerprint::Of(ScriptsPath);
  const qint64 renumbered = Ruby->EvalString(Expr::LoadScripts(ScriptsPath)).toInteger();
  if (!Ruby->Succeeded()) return false;
  Guard->Read(ScriptsPath, held);
  if (!List->ReloadScriptList(-1)) return false;
  // Scripts that got new ids differ from the file until the list is saved.
  List->CollectionReplaced(renumbered > 0);
  if (renumbered > 0) Messages::Show(FormatMessage(Msg::DuplicateIdsReplaced, QString::number(renumbered)));
  return true;
}

bool TProject::WriteScripts() {
  // Nothing is written over another program's version without the user's word.
  if (Guard->ChangedOnDisk() &&
      Messages::Dialog(Messages::Kind::Warning, Messages::Buttons::YesNo,
                       FormatMessage(Msg::OverwriteQuestion, FileName()), Messages::No) != Messages::Yes)
    return false;
  KeepBackup();
  Ruby->EvalString(Expr::SaveScripts(ScriptsPath));
  if (!Ruby->Succeeded()) {
    Messages::Show(FormatMessage(Msg::SaveFailed, Ruby->ErrorMessage()));
    return false;
  }
  Guard->Written();
  return true;
}

void TProject::KeepBackup() {
  QString why;
  if (TBackups(ScriptsPath).Keep(&why) || BackupFailureShown) return;
  BackupFailureShown = true;
  Messages::Show(FormatMessage(Msg::BackupFailed, why));
}

void TProject::ReloadFromDisk() {
  if (!IsOpen()) return;
  const bool unsaved = List->ListModified || List->NameModified || Tabs->AnyTabModified();
  if (unsaved && Messages::Dialog(Messages::Kind::Confirmation, Messages::Buttons::YesNo,
                                  FormatMessage(Msg::ReloadDropsChanges, FileName())) != Messages::Yes)
    return;
  List->ReloadFromFile(true);
}

void TProject::KeepMine() { Guard->KeepMine(); }

void TProject::SaveAgain() {
  if (!IsOpen()) return;
  // The button is the answer to the question a save would ask.
  Guard->KeepMine();
  // The whole collection goes to the file, as a list save writes it; what the tabs
  // hold unsaved stays unsaved until the user saves it.
  if (WriteScripts()) List->ScriptListChanged(false);
}

void TProject::ProjectOpened(bool opened, bool /*viaProjectFile: ProjectDir tells*/) {
  W.ControlsPanel->setVisible(opened);
  W.MMScriptList->setVisible(opened);
  W.MMScripttabs->setVisible(opened);
  emit StateChanged();
}

void TProject::CloseProjectExecute() {
  // A name typed but not applied is an unsaved change of the list like any other.
  if (List->ListModified || List->NameModified) {
    const int answer = CloseTabForm->Execute(QStringLiteral("the script list"));
    if (answer == TCloseTabForm::CancelResult) return;
    if (answer == TCloseTabForm::SaveResult) {
      if (List->NameModified && !List->SaveName(false, List->LastListIndex)) return;
      RunCommand(Actions[Cmd::SaveList]);
      // A save that failed keeps the project open: closing would drop the changes.
      if (List->ListModified) return;
    }
    List->NameModified = false;
  }
  RunCommand(Actions[Cmd::CloseAll]);
  if (!Tabs->TabsHoldOnlyPlaceholder()) return;

  List->Clear();
  List->ScriptListChanged(false);
  ProjectDir.clear();
  ScriptsPath.clear();
  Guard->Stop();
  ProjectOpened(false, false);
}

void TProject::SaveProjectExecute() {
  RunCommand(Actions[Cmd::SaveList]);
  // A list save that was cancelled or failed ends the project's save: one question,
  // one message.
  if (List->ListModified) return;
  RunCommand(Actions[Cmd::SaveAll]);
}
