#include "exec/GameLauncher.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "exec/SaveFirst.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/Project.h"

namespace {

// The one place where platforms differ. Windows starts Game.exe itself and opens
// a document with its registered program. Elsewhere Game.exe runs through Wine,
// and a document goes to xdg-open where there is one: Qt's own way does nothing on
// some platforms (and says so only on the console). Returns an empty text on
// success, else what to tell the user.
QString startOnPlatform(const QString& dir, const QString& file, const QStringList& arguments, bool document) {
  const QString path = dir + file;
  const QString failed = FormatMessage(Msg::LaunchFailed, QDir::toNativeSeparators(path));
#ifdef Q_OS_WIN
  if (document) return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? QString() : failed;
  return QProcess::startDetached(path, arguments, dir) ? QString() : failed;
#else
  if (document) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? QString() : failed;
    return QProcess::startDetached(opener, {path}, dir) ? QString() : failed;
  }
  const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
  if (wine.isEmpty()) return QString::fromUtf8(Msg::WineNeeded);
  return QProcess::startDetached(wine, QStringList{path} + arguments, dir) ? QString() : failed;
#endif
}

// Only a file of the project's folder is started: with no folder (no project, or a
// script file opened by itself) there is nothing of the user's to start.
void start(const QString& dir, const QString& file, const QStringList& arguments, bool document) {
  if (dir.isEmpty()) return;
  QString problem;
  if (!QFileInfo(dir + file).isFile())
    problem = FormatMessage(Msg::LaunchMissing, QDir::toNativeSeparators(dir + file));
  else
    problem = startOnPlatform(dir, file, arguments, document);
  if (!problem.isEmpty()) Messages::Dialog(Messages::Kind::Error, Messages::Buttons::Ok, problem);
}

}  // namespace

TGameLauncher::TGameLauncher(const TProject& project, const TActions& actions, QObject* parent)
    : QObject(parent), Project(project), Actions(actions) {
  connect(Actions[Cmd::RunGame], &QAction::triggered, this, &TGameLauncher::RunGameExecute);
  connect(Actions[Cmd::OpenGame], &QAction::triggered, this, &TGameLauncher::OpenGameExecute);
}

void TGameLauncher::RunGameExecute() {
  if (!Actions[Cmd::RunGame]->isEnabled() || Project.ProjectDir.isEmpty()) return;
  if (!SaveFirst::Ask(Actions)) return;
  start(Project.ProjectDir, GameProgram, {GameArgument}, false);
}

void TGameLauncher::OpenGameExecute() {
  if (!Actions[Cmd::OpenGame]->isEnabled()) return;
  start(Project.ProjectDir, EditorProject, {}, true);
}
