#include "workspace/ScriptFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "store/Backups.h"
#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"
#include "workspace/ScriptList.h"
#include "workspace/TabHooks.h"

namespace {
TScriptFiles::Chooser g_chooser;

}  // namespace

void TScriptFiles::SetChooser(Chooser chooser) { g_chooser = std::move(chooser); }

TScriptFiles::TScriptFiles(const Parts& parts, const TActions& actions, QObject* parent)
    : QObject(parent), P(parts), Actions(actions) {
  connect(Actions[Cmd::ExportScripts], &QAction::triggered, this, &TScriptFiles::ExportScriptsExecute);
  connect(Actions[Cmd::ImportScripts], &QAction::triggered, this, &TScriptFiles::ImportScriptsExecute);
}

QString TScriptFiles::chooseFolder(const char* title) {
  QString start = LastFolder;
  if (start.isEmpty())
    start = P.Project->ProjectDir.isEmpty() ? QFileInfo(P.Project->ScriptsPath).absolutePath() : P.Project->ProjectDir;
  QString chosen;
  if (g_chooser) {
    chosen = g_chooser(QString::fromUtf8(title));
  } else {
    TOpenDlg::KeepQtSettingsAway();
    chosen = QFileDialog::getExistingDirectory(P.Window, QString::fromUtf8(title), start);
  }
  // A name the dialog could not give as it is would be another folder, or none.
  if (TProject::NotRepresentable(chosen)) {
    Messages::Show(FormatMessage(Msg::PathNotText, QDir::toNativeSeparators(chosen)));
    return {};
  }
  if (!chosen.isEmpty()) LastFolder = chosen;
  return chosen;
}

bool TScriptFiles::anythingUnsaved() const {
  return P.List->ListModified || P.List->NameModified || P.Tabs->AnyTabModified();
}

// As closing the project saves: a typed name, the list, then every tab (the file
// holds them all, so saving the tabs alone would write the list too without saying
// so). False when something stayed unsaved (a failure was shown).
bool TScriptFiles::saveEverything() {
  if (P.List->NameModified && !P.List->SaveName(false, P.List->LastListIndex)) return false;
  RunCommand(Actions[Cmd::SaveList]);
  RunCommand(Actions[Cmd::SaveAll]);
  return !anythingUnsaved();
}

void TScriptFiles::ExportScriptsExecute() {
  if (!Actions[Cmd::ExportScripts]->isEnabled()) return;
  P.List->SettlePendingName();
  if (P.Tabs->AnyTabModified()) {
    const int answer = Messages::Dialog(Messages::Kind::Confirmation, Messages::Buttons::YesNoCancel,
                                        QString::fromUtf8(Msg::ExportUnsavedTabs));
    if (answer == Messages::Cancel) return;
    if (answer == Messages::Yes && !saveEverything()) return;  // the save failed and said so
  }
  const QString dir = chooseFolder(Msg::ExportFolderTitle);
  if (dir.isEmpty()) return;
  const auto counts = P.Store->Export(QFile::encodeName(dir));
  if (!counts) {
    Messages::Show(FormatMessage(Msg::ExportFailed, counts.Message));
    return;
  }
  QString done =
      FormatMessage(Msg::ExportDone, {QString::number(counts.Value.Scripts), QDir::toNativeSeparators(dir),
                                      QString::number(counts.Value.Written), QString::number(counts.Value.Removed)});
  if (P.List->ListModified) done += QString::fromUtf8(Msg::ExportHoldsUnsavedList);
  Messages::Show(done);
}

void TScriptFiles::ImportScriptsExecute() {
  if (!Actions[Cmd::ImportScripts]->isEnabled()) return;
  const QString dir = chooseFolder(Msg::ImportFolderTitle);
  if (dir.isEmpty()) return;
  const QByteArray folder = QFile::encodeName(dir);
  // The manifest is read once before any question, so a folder that cannot be
  // imported is said before anything is saved.
  const auto unlisted = P.Store->Unlisted(folder);
  if (!unlisted) {
    Messages::Show(FormatMessage(Msg::ImportFailed, unlisted.Message));
    return;
  }
  bool addNew = false;
  if (!unlisted.Value.isEmpty()) {
    QStringList names;
    for (const QByteArray& n : unlisted.Value) names << QString::fromUtf8(n);
    if (Messages::Dialog(Messages::Kind::Confirmation, Messages::Buttons::YesNo,
                         FormatMessage(Msg::ImportUnlisted, {names.join(QLatin1Char('\n'))})) != Messages::Yes)
      return;
    addNew = true;
  }
  // The import replaces unsaved changes as it replaces everything: kept as a
  // backup first, and only when the user says so.
  QString keptChanges;
  if (anythingUnsaved()) {
    P.List->SettlePendingName();
    if (Messages::Dialog(Messages::Kind::Confirmation, Messages::Buttons::YesNo,
                         FormatMessage(Msg::ImportUnsaved, {QDir::toNativeSeparators(P.Project->ScriptsPath)}),
                         Messages::No) != Messages::Yes)
      return;
    QString why;
    const std::optional<int> kept = P.Project->KeepWindowVersion(&why);
    if (!kept) {
      Messages::Show(FormatMessage(Msg::ImportNotKept, why));
      return;
    }
    keptChanges = keptAs(Msg::ImportKeptChanges, *kept);
  }
  const auto counts = P.Store->Import(folder, addNew);
  if (!counts) {
    Messages::Show(FormatMessage(Msg::ImportFailed, counts.Message));
    return;
  }
  if (!P.Project->WriteScripts()) {
    // Not written (the user was told): the collection goes back to what it was.
    P.Store->RestoreReplaced();
    return;
  }
  P.Store->ForgetReplaced();
  followTheFile();
  const QString keptFile =
      P.Project->LastBackup() > 0 ? keptAs(Msg::ImportKeptFile, P.Project->LastBackup()) : QString();
  Messages::Show(
      FormatMessage(Msg::ImportDone, {QString::number(counts.Value.Scripts), QDir::toNativeSeparators(dir),
                                      QString::number(counts.Value.Edited), QString::number(counts.Value.Added)}) +
      keptFile + keptChanges);
}

QString TScriptFiles::keptAs(const char* text, int number) const {
  return FormatMessage(text,
                       {QString::number(number), QDir::toNativeSeparators(TBackups(P.Project->ScriptsPath).Folder()),
                        QDir::toNativeSeparators(P.Project->ScriptsPath)});
}

// The list and the tabs follow the file just written: tabs of scripts that are gone
// close, the others show the new text (their unsaved edits were saved or dropped
// before), as a change an undo takes back.
void TScriptFiles::followTheFile() { P.Project->ReloadFromFile(true); }
