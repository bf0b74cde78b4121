// The window program's command line: help and version without a window, nothing
// taken that is not its own, and a path opened as the open dialog would open it.
#include <QMenu>
#include <QProcess>

#include "GuiFixture.h"
#include "TestMain.h"
#include "app/CommandLine.h"

namespace {

struct Run {
  int code = -1;
  QByteArray out, err;
};

// The built program without any display: creating a window would abort it.
Run scrivel(const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(SCRIVEL_PROGRAM), args);
  Run r;
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

}  // namespace

class TestCommandLine : public QObject {
  Q_OBJECT

 private slots:
  void answersWithoutAWindow_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");  // a prefix of standard output
    QTest::addColumn<QByteArray>("err");  // all of standard error
    const QByteArray version = "Scrivel " SCRIVEL_VERSION "\n";
    const QByteArray usage = "Usage: scrivel [options] [path]\n";
    const QByteArray hint = "Try 'scrivel --help'.\n";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QByteArray();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QByteArray();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QByteArray();
    QTest::newRow("-h before a path") << QStringList{"-h", "Game.rxproj"} << 0 << usage << QByteArray();
    QTest::newRow("Qt's -platform") << QStringList{"-platform", "offscreen"} << 2 << QByteArray()
                                    << "scrivel: Unknown option 'platform'.\n" + hint;
    QTest::newRow("Qt's -style=") << QStringList{"-style=fusion"} << 2 << QByteArray()
                                  << "scrivel: Unknown option 'style'.\n" + hint;
    QTest::newRow("Qt's -stylesheet") << QStringList{"-stylesheet", "x.qss", "Game.rxproj"} << 2 << QByteArray()
                                      << "scrivel: Unknown option 'stylesheet'.\n" + hint;
    QTest::newRow("two paths") << QStringList{"a/Game.rxproj", "b/Game.rxproj"} << 2 << QByteArray()
                               << "scrivel: one project at a time\n" + hint;
  }
  void answersWithoutAWindow() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const Run r = scrivel(args);
    QVERIFY2(r.code == code, r.err.constData());
    QVERIFY2(r.out.startsWith(out), r.out.constData());
    if (out.isEmpty()) QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err, err);
  }

  void helpNamesOnlyScrivelsOwnOptions() {
    const Run r = scrivel({"--help"});
    QVERIFY(r.out.contains("-v, --version"));
    QVERIFY(r.out.contains("path "));
    QVERIFY2(!r.out.contains("help-all") && !r.out.contains("<executable_name>"), r.out.constData());
  }

  void pathAfterDoubleDashMayStartWithADash() {
    const TCommandLine c = TCommandLine::Parse({"scrivel", "--", "-odd.rxproj"});
    QVERIFY(c.What == TCommandLine::Action::Start);
    QCOMPARE(c.Path, QStringLiteral("-odd.rxproj"));
    QVERIFY(TCommandLine::Parse({"scrivel"}).Path.isEmpty());
  }
};

// Opening the path given on the command line, in the real main window.
class TestOpenArgument : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;

  void openArgument(const QString& path) { TCommandLine::Parse({"scrivel", path}).OpenPathIn(form); }

 private slots:
  void init() {
    tmp = new QTemporaryDir;
    answers = TAnswers();
    answers.Install();
    form = new TMainForm;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
  }
  void cleanup() {
    answers.closeAnswers = {TCloseTabForm::DiscardResult};
    form->Project->CloseProjectExecute();
    delete form;
    form = nullptr;
    TAnswers::Uninstall();
    delete tmp;
  }

  void opensAsTheDialogWould_data() {
    QTest::addColumn<QString>("path");     // below the fixtures, or with "tmp:" below a temporary folder
    QTest::addColumn<QString>("workdir");  // for a relative path
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("scripts");  // the opened file below the fixtures; empty: nothing opened
    QTest::addColumn<bool>("viaProject");
    const QString failed = QString::fromUtf8(Msg::LoadFailed);
    const QString notNamed = QString::fromUtf8(Msg::NotNamedScripts);
    const QString missing = QString::fromUtf8(Msg::ScriptsFileMissing);
    const QString scripts = "rmxp105-default/Data/Scripts.rxdata";
    QTest::newRow("project file") << "rmxp105-default/Game.rxproj" << "" << QStringList{} << scripts << true;
    QTest::newRow("script file") << scripts << "" << QStringList{} << scripts << false;
    QTest::newRow("relative project file") << "Game.rxproj" << "rmxp105-default" << QStringList{} << scripts << true;
    QTest::newRow("relative script file") << "Data/Scripts.rxdata" << "rmxp105-default" << QStringList{} << scripts
                                          << false;
    QTest::newRow("missing project file") << "tmp:gone/Game.rxproj" << "" << QStringList{failed} << "" << false;
    QTest::newRow("missing script file") << "tmp:gone/Scripts.rxdata" << "" << QStringList{failed} << "" << false;
    QTest::newRow("project folder") << "rmxp105-default" << "" << QStringList{failed} << "" << false;
    QTest::newRow("folder named Scripts.rxdata") << "tmp:Scripts.rxdata/" << "" << QStringList{failed} << "" << false;
    QTest::newRow("project without script file") << "tmp:empty/Game.rxproj" << "" << QStringList{missing, failed}
                                                 << "" << false;
    QTest::newRow("other name, answered No") << "tmp:notes.txt" << "" << QStringList{notNamed, failed} << ""
                                             << false;
    QTest::newRow("unreadable script file") << "tmp:locked/Scripts.rxdata" << "" << QStringList{failed} << ""
                                            << false;
  }
  void opensAsTheDialogWould() {
    QFETCH(QString, path);
    QFETCH(QString, workdir);
    QFETCH(QStringList, messages);
    QFETCH(QString, scripts);
    QFETCH(bool, viaProject);
    if (path.startsWith("tmp:")) {
      path = tmp->filePath(path.mid(4));
      if (path.endsWith('/')) {
        QVERIFY(QDir().mkpath(path));
      } else {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (!path.contains("/gone/")) {
          QFile f(path);
          QVERIFY(f.open(QIODevice::WriteOnly));
          f.write(path.contains("/locked/") ? ReadAll(FixturePath("rmxp105-default/Data/Scripts.rxdata"))
                                            : QByteArray("RPGXP 1.05"));
        }
      }
      if (path.contains("/locked/")) {
        QVERIFY(QFile::setPermissions(path, QFile::Permissions()));
        if (QFileInfo(path).isReadable()) QSKIP("this user reads every file");
      }
    } else if (workdir.isEmpty()) {
      path = FixturePath(path);
    }
    const QString before = QDir::currentPath();
    if (!workdir.isEmpty()) QVERIFY(QDir::setCurrent(FixturePath(workdir)));
    openArgument(path);
    QDir::setCurrent(before);

    QCOMPARE(answers.texts(), messages);
    QCOMPARE(answers.dialogRuns, 0);
    if (scripts.isEmpty()) {
      QVERIFY(form->Project->ScriptsPath.isEmpty());
      QVERIFY(form->Project->ProjectDir.isEmpty());
      QVERIFY(!form->ControlsPanel->isVisible());
      QVERIFY(Entries(form).isEmpty());
    } else {
      QCOMPARE(form->Project->ScriptsPath, FixturePath(scripts));
      QCOMPARE(form->Project->ProjectDir, viaProject ? FixturePath("rmxp105-default") + "/" : QString());
      QCOMPARE(Entries(form).size(), 90);
      QCOMPARE(form->Action(Cmd::RunGame)->isVisible(), viaProject);
    }
  }

  void openProjectWithUnsavedListIsAskedAbout_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("cancel keeps the old project") << int(TCloseTabForm::CancelResult);
    QTest::newRow("discard opens the new one") << int(TCloseTabForm::DiscardResult);
  }
  void openProjectWithUnsavedListIsAskedAbout() {
    QFETCH(int, answer);
    const QString file = OpenFixtureCopy(form, answers, *tmp, "rmxp105-default");
    form->ListPanel->Select(1);
    form->Action(Cmd::Insert)->trigger();
    answers.clear();
    answers.closeAnswers = {answer};
    openArgument(FixturePath("nf-testbed/Game.rxproj"));
    QCOMPARE(answers.questions.size(), 1);
    QVERIFY(answers.shown.isEmpty());
    if (answer == TCloseTabForm::CancelResult) {
      QCOMPARE(form->Project->ScriptsPath, file);
      QCOMPARE(Entries(form).size(), 91);
    } else {
      QCOMPARE(form->Project->ScriptsPath, FixturePath("nf-testbed/Data/Scripts.rxdata"));
      QCOMPARE(Entries(form).size(), 110);
    }
  }
};

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  QApplication app(argc, argv);
  TestCommandLine commandLine;
  TestOpenArgument openArgument;
  int failed = QTest::qExec(&commandLine, argc, argv);
  failed += QTest::qExec(&openArgument, argc, argv);
  return failed;
}
#include "test_commandline.moc"
