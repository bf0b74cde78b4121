// Playtest and Open in RPGXP from the real main window, with stand-ins for wine
// and xdg-open first on the PATH that write down how they were started.
#include "GuiFixture.h"
#include "TestMain.h"
#include "editor/Scintilla.h"
#include "exec/GameLauncher.h"
#include "workspace/ScriptTabs.h"

namespace {
// What a stand-in wrote: its working folder, then one argument per line.
QStringList record(const QString& file) {
  QStringList lines = QString::fromUtf8(ReadAll(file)).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}
QString canonical(const QString& dir) { return QDir(dir).canonicalPath(); }
}  // namespace

class TestGameLaunch : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  QByteArray path;
  QString bin;      // the stand-ins
  QString records;  // what they write

  QAction* cmd(Cmd c) { return form->Action(c); }
  QString recordOf(const char* program) { return records + "/" + program + ".txt"; }
  void standIn(const char* program) {
    const QString file = bin + "/" + program;
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n{ pwd -P; for a in \"$@\"; do echo \"$a\"; done; } > \"" + recordOf(program).toUtf8() +
            ".part\"\nmv \"" + recordOf(program).toUtf8() + ".part\" \"" + recordOf(program).toUtf8() + "\"\n");
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
  }
  // A copy of a fixture project, with a Game.exe, opened through a project file.
  QString openProject(const QString& projectFile = QStringLiteral("Game.rxproj")) {
    const QString dir = CopyFixture(*tmp, QStringLiteral("rmxp105-default"), QStringLiteral("My Game"));
    QFile(dir + "/Game.exe").open(QIODevice::WriteOnly);
    if (projectFile != QStringLiteral("Game.rxproj")) QFile::copy(dir + "/Game.rxproj", dir + "/" + projectFile);
    answers.chosenFile = dir + "/" + projectFile;
    form->Project->OpenProjectExecute();
    return dir;
  }
  // Launches are not waited for: give a stand-in time to write, or to not write.
  bool started(const char* program) {
    QTest::qWait(0);
    for (int i = 0; i < 500 && !QFile::exists(recordOf(program)); ++i) QTest::qWait(20);
    return QFile::exists(recordOf(program));
  }
  bool notStarted(const char* program) {
    QTest::qWait(300);
    return !QFile::exists(recordOf(program));
  }

 private slots:
  void init() {
    tmp = new QTemporaryDir;
    bin = tmp->filePath("bin");
    records = tmp->filePath("records");
    QDir().mkpath(bin);
    QDir().mkpath(records);
    standIn("wine");
    standIn("xdg-open");
    path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + path);
    answers = TAnswers();
    answers.Install();
    form = ShowMainWindow();
  }
  void cleanup() {
    CloseMainWindow(form);
    qputenv("PATH", path);
    delete tmp;
  }

  void playtestStartsTheGameInDebugMode() {
    const QString dir = openProject();
    QVERIFY(cmd(Cmd::RunGame)->isVisible());
    cmd(Cmd::RunGame)->trigger();
    QVERIFY(started("wine"));
    QCOMPARE(record(recordOf("wine")), (QStringList{canonical(dir), dir + "/Game.exe", "debug"}));
    QVERIFY(answers.shown.isEmpty());
  }

  void playtestAsksToSaveFirst_data() {
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel") << int(Messages::Cancel) << false << false;
    QTest::newRow("no") << int(Messages::No) << true << false;
    QTest::newRow("yes") << int(Messages::Yes) << true << true;
  }
  void playtestAsksToSaveFirst() {
    QFETCH(int, reply);
    QFETCH(bool, starts);
    QFETCH(bool, saved);
    const QString dir = openProject();
    const QByteArray before = ReadAll(dir + "/Data/Scripts.rxdata");
    form->ListPanel->Select(3);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_Return);
    form->Script->SetLines("# edited\n");
    QVERIFY(cmd(Cmd::SaveProject)->isEnabled());
    answers.boxAnswers = {reply};
    cmd(Cmd::RunGame)->trigger();
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::SaveBeforeExecuting)});
    QCOMPARE(answers.shown[0].buttons, Messages::Buttons::YesNoCancel);
    QVERIFY(starts ? started("wine") : notStarted("wine"));
    QCOMPARE(ReadAll(dir + "/Data/Scripts.rxdata") != before, saved);
  }

  // The project file's own name does not matter: the editor gets Game.rxproj.
  void openInTheEditorHandsGameRxprojToTheDesktop() {
    const QString dir = openProject(QStringLiteral("Other Name.rxproj"));
    QVERIFY(cmd(Cmd::OpenGame)->isVisible());
    form->ListPanel->Select(3);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_Return);
    form->Script->SetLines("# edited\n");
    cmd(Cmd::OpenGame)->trigger();
    QVERIFY(started("xdg-open"));
    QCOMPARE(record(recordOf("xdg-open")), (QStringList{canonical(dir), dir + "/Game.rxproj"}));
    QVERIFY(answers.shown.isEmpty());  // no save question
  }

  // What cannot start is said, instead of nothing happening.
  void failuresAreReported_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("removed");  // a stand-in or a project file
    QTest::addColumn<QString>("message");
    QTest::newRow("no wine") << int(Cmd::RunGame) << "bin/wine" << QString::fromUtf8(Msg::WineNeeded);
    QTest::newRow("no Game.exe") << int(Cmd::RunGame) << "My Game/Game.exe"
                                 << "%1/Game.exe does not exist, so it cannot be started.";
    QTest::newRow("no Game.rxproj") << int(Cmd::OpenGame) << "My Game/Game.rxproj"
                                    << "%1/Game.rxproj does not exist, so it cannot be started.";
    QTest::newRow("no xdg-open") << int(Cmd::OpenGame) << "bin/xdg-open"
                                 << "%1/Game.rxproj could not be started.";
  }
  void failuresAreReported() {
    QFETCH(int, command);
    QFETCH(QString, removed);
    QFETCH(QString, message);
    const QString dir = openProject(QStringLiteral("Project.rxproj"));
    QVERIFY(QFile::remove(tmp->filePath(removed)));
    // Nothing else on the PATH stands in for the removed one.
    qputenv("PATH", QFile::encodeName(bin));
    cmd(Cmd(command))->trigger();
    if (message.contains("%1")) message = message.arg(QDir::toNativeSeparators(dir));
    QCOMPARE(answers.texts(), QStringList{message});
    QCOMPARE(answers.shown[0].kind, Messages::Kind::Error);
    QVERIFY(notStarted("wine") && notStarted("xdg-open"));
  }

  // A script file opened by itself has no project folder: the commands are hidden,
  // and their keys start nothing from wherever the program happens to be.
  void nothingStartsWithoutAProjectFolder() {
    const QString dir = CopyFixture(*tmp, QStringLiteral("rmxp105-default"));
    QFile(dir + "/Game.exe").open(QIODevice::WriteOnly);
    answers.chosenFile = dir + "/Data/Scripts.rxdata";
    form->Project->OpenProjectExecute();
    QVERIFY(form->Project->IsOpen());
    QVERIFY(!cmd(Cmd::RunGame)->isVisible() && !cmd(Cmd::OpenGame)->isVisible());
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QDir::setCurrent(cwd);
    QVERIFY(notStarted("wine") && notStarted("xdg-open"));
    QVERIFY(answers.shown.isEmpty());
  }
};

SCRIVEL_GUI_TEST_MAIN(TestGameLaunch)
#include "test_gamelaunch.moc"
