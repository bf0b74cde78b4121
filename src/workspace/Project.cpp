#include "workspace/Project.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "store/Backups.h"
#include "store/FileFingerprint.h"
#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/CloseTabForm.h"
#include "workspace/FileChangeBar.h"
#include "workspace/IniFile.h"
#include "workspace/ScriptFileGuard.h"
#include "workspace/ScriptList.h"
#include "workspace/TabHooks.h"

void RunCommand(QAction* command) {
  if (command && command->isEnabled()) command->trigger();
}

TProject::TProject(TScriptStore* store, TScriptListPanel* list, TTabHooks* tabs, TCloseTabForm* closeTabForm,
                   const TActions& actions, Wiring wiring)
    : Store(store),
      List(list),
      Tabs(tabs),
      CloseTabForm(closeTabForm),
      Actions(actions),
      W(wiring),
      Guard(new TScriptFileGuard(this)) {
  connect(Actions[Cmd::OpenProject], &QAction::triggered, this, &TProject::OpenProjectExecute);
  connect(Actions[Cmd::CloseProject], &QAction::triggered, this, &TProject::CloseProjectExecute);
  connect(Actions[Cmd::SaveProject], &QAction::triggered, this, &TProject::SaveProjectExecute);
  connect(Actions[Cmd::SaveList], &QAction::triggered, this, &TProject::SaveListExecute);
  connect(Actions[Cmd::ReloadList], &QAction::triggered, this, &TProject::ReloadListExecute);
  connect(Guard, &TScriptFileGuard::NoticeChanged, this, &TProject::ShowNotice);
  if (W.ChangeBar) {
    connect(W.ChangeBar, &TFileChangeBar::Reload, this, &TProject::ReloadFromDisk);
    connect(W.ChangeBar, &TFileChangeBar::KeepMine, this, &TProject::KeepMine);
    connect(W.ChangeBar, &TFileChangeBar::SaveAgain, this, &TProject::SaveAgain);
  }
}

QString TProject::FileName() const { return QFileInfo(ScriptsPath).fileName(); }

bool TProject::NotRepresentable(const QString& path) {
  return path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
}

void TProject::ShowNotice() {
  // What the window read or last wrote may now exist nowhere else: it is kept
  // before the bar shows.
  if (Guard->Current() != TScriptFileGuard::Notice::None && !Guard->KnownBytes().isEmpty()) {
    NoticeKeptError.clear();
    NoticeKept = TBackups(ScriptsPath).KeepBytes(Guard->KnownBytes(), Guard->KnownTime(), &NoticeKeptError);
  }
  if (W.ChangeBar)
    W.ChangeBar->ShowNotice(Guard->Current(), Guard->CurrentCause(), FileName(), QFileInfo(ScriptsPath).isDir());
}

QString TProject::KeptSentence(const std::optional<int>& number, const QString& why) const {
  if (!number || *number == 0) return FormatMessage(Msg::NotKeptAsBackup, why);
  return QString::fromUtf8(Msg::KeptAsBackup)
      .arg(*number)
      .arg(QDir::toNativeSeparators(TBackups(ScriptsPath).Folder()), QDir::toNativeSeparators(ScriptsPath));
}

std::optional<int> TProject::KeepWindowVersion(QString* why) {
  const auto dump = Store->DumpWithTexts(Tabs->UnsavedTexts());
  if (!dump) {
    if (why) *why = QString::fromUtf8(dump.Message);
    return std::nullopt;
  }
  return TBackups(ScriptsPath).KeepBytes(dump.Value, QDateTime::currentDateTime(), why);
}

QString TProject::LoadFailureText() const {
  const QFileInfo info(ScriptsPath);
  if (!ScriptsPath.isEmpty() && !info.exists() && !info.isSymLink())
    return FormatMessage(Msg::ReloadMissing, QDir::toNativeSeparators(ScriptsPath));
  if (!ScriptsPath.isEmpty() && !info.isFile())
    return FormatMessage(Msg::ReloadNotAFile, QDir::toNativeSeparators(ScriptsPath));
  return QString::fromUtf8(Msg::LoadFailed);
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
  // Opening it would open another file, or none; the open project stays.
  if (NotRepresentable(path)) {
    Messages::Show(FormatMessage(Msg::PathNotText, QDir::toNativeSeparators(path)));
    return;
  }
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
  QByteArray bytes;
  const TFileFingerprint held = TFileFingerprint::Of(ScriptsPath, &bytes, TScriptFileGuard::MaxBytes);
  const auto loaded = Store->Load(QFile::encodeName(ScriptsPath), TScriptStore::Ids::FreshForDuplicates);
  if (!loaded) return false;
  const int renumbered = loaded.Value.Renumbered;
  Guard->Read(ScriptsPath, held, bytes);
  if (!loaded.Value.LeftBehindNote.isEmpty())
    Messages::Show(FormatMessage(Msg::LeftBehindCopies, loaded.Value.LeftBehindNote));
  if (!List->ReloadScriptList(-1)) return false;
  // Scripts that got new ids differ from the file until the list is saved.
  List->CollectionReplaced(renumbered > 0);
  if (renumbered > 0) Messages::Show(FormatMessage(Msg::DuplicateIdsReplaced, QString::number(renumbered)));
  return true;
}

bool TProject::WriteScripts() {
  LastKept = 0;
  // A folder (or anything but a file) in its place is not replaced: that is said
  // before any question.
  if (const QFileInfo info(ScriptsPath); (info.exists() || info.isSymLink()) && !info.isFile()) {
    Messages::Show(FormatMessage(Msg::SaveOverNonFile, QDir::toNativeSeparators(ScriptsPath)));
    return false;
  }
  // Nothing is written over another program's version without the user's word.
  if (Guard->ChangedOnDisk() &&
      Messages::Dialog(Messages::Kind::Warning, Messages::Buttons::YesNo,
                       FormatMessage(Msg::OverwriteQuestion, FileName()), Messages::No) != Messages::Yes)
    return false;
  LastKept = KeepBackup();
  const auto saved = Store->Save(QFile::encodeName(ScriptsPath));
  if (!saved) {
    Messages::Show(FormatMessage(Msg::SaveFailed, saved.Message));
    return false;
  }
  Guard->Written();
  return true;
}

int TProject::KeepBackup() {
  QString why;
  const std::optional<int> kept = TBackups(ScriptsPath).Keep(&why);
  if (kept) return *kept;
  if (!BackupFailureShown) {
    BackupFailureShown = true;
    Messages::Show(FormatMessage(Msg::BackupFailed, why));
  }
  return 0;
}

void TProject::ReloadFromDisk() {
  if (!IsOpen()) return;
  // A file that is not there any more is not read: nothing is dropped.
  if (const QFileInfo info(ScriptsPath); !info.isFile()) {
    Messages::Show(LoadFailureText());
    return;
  }
  const bool unsaved = List->ListModified || List->NameModified || Tabs->AnyTabModified();
  const bool ours = Guard->Current() == TScriptFileGuard::Notice::Overwritten;
  if (unsaved || ours) {
    // Unsaved changes exist only in the window: kept now, with them. Scrivel's last
    // save was kept when the change was seen.
    QString why = NoticeKeptError;
    const std::optional<int> kept = unsaved ? KeepWindowVersion(&why) : NoticeKept;
    const QString where = KeptSentence(kept, why);
    const QString question = QString::fromUtf8(unsaved ? Msg::ReloadDropsChanges : Msg::ReloadDropsOurSave);
    if (Messages::Dialog(Messages::Kind::Confirmation, Messages::Buttons::YesNo, question.arg(FileName(), where),
                         Messages::No) != Messages::Yes)
      return;
  }
  ReloadFromFile(true);
}

bool TProject::ReloadFromFile(bool dropTabEdits) {
  List->NameModified = false;  // the names come back from the file
  if (!ReloadScripts()) {
    Messages::Show(LoadFailureText());
    return false;
  }
  for (const ScriptId id : Tabs->OpenScriptIds())
    if (!Store->Contains(id)) Tabs->CloseScriptDocument(id);
  // The file may hold other texts than the tabs show, when another program wrote it.
  Tabs->ReloadScriptTexts(dropTabEdits);
  Tabs->RefreshTabNames();  // a rename the reload undid leaves no tab behind with the old name
  return true;
}

void TProject::SaveListExecute() {
  if (WriteScripts()) List->ScriptListChanged(false);
}

void TProject::ReloadListExecute() {
  // It may drop unsaved changes: Enter keeps them.
  if (Messages::Dialog(Messages::Kind::Confirmation, Messages::Buttons::YesNo, QString::fromUtf8(Msg::ReloadQuestion),
                       Messages::No) != Messages::Yes)
    return;
  ReloadFromFile(false);
}

void TProject::KeepMine() {
  if (!IsOpen()) return;
  Guard->KeepMine();
  List->ScriptListChanged(true);
}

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
