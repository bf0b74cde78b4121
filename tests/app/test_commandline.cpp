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
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;

  void openArgument(const QString& path) { TCommandLine::Parse({"scrivel", path}).OpenPathIn(form); }

  // Paths are below the fixtures (as the working folder sees them, links
  // resolved, when physical), or with "tmp:" below a temporary folder.
  QString resolve(const QString& where, bool physical = false) const {
    if (where.isEmpty()) return {};
    QString path = tmp->filePath(where.mid(4));
    if (!where.startsWith("tmp:"))
      path = physical ? QFileInfo(FixturePath({})).canonicalFilePath() + '/' + where : FixturePath(where);
    return where.endsWith('/') && !path.endsWith('/') ? path + '/' : path;
  }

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

  // --- opening the path given on the command line, in the real main window ---
  void init() { StartWindowTest(tmp, answers, form); }
  void cleanup() { EndWindowTest(tmp, form); }

  void opensAsTheDialogWould_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("made");     // what the test puts there first
    QTest::addColumn<QString>("workdir");  // for a relative path
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("opened");      // ScriptsPath afterwards; empty: nothing opened
    QTest::addColumn<QString>("projectDir");  // ProjectDir afterwards
    const QString failed = QString::fromUtf8(Msg::LoadFailed);
    const QString notNamed = QString::fromUtf8(Msg::NotNamedScripts);
    const QString missing = QString::fromUtf8(Msg::ScriptsFileMissing);
    const QString project = "rmxp105-default/Game.rxproj";
    const QString scripts = "rmxp105-default/Data/Scripts.rxdata";
    const QString folder = "rmxp105-default/";
    const QStringList none;
    QTest::newRow("project file") << project << ""
                                  << "" << none << scripts << folder;
    QTest::newRow("script file") << scripts << ""
                                 << "" << none << scripts << "";
    QTest::newRow("relative project file") << "Game.rxproj"
                                           << "" << folder << none << scripts << folder;
    QTest::newRow("relative script file") << "Data/Scripts.rxdata"
                                          << "" << folder << none << scripts << "";
    // The path reaches Ruby only as a quoted string.
    const QString odd = "tmp:a\"#{raise 'x'}\\/Scripts.rxdata";
    QTest::newRow("quotes, interpolation and backslash in the path") << odd << "scripts"
                                                                     << "" << none << odd << "";
    QTest::newRow("missing project file") << "tmp:gone/Game.rxproj"
                                          << ""
                                          << "" << QStringList{failed} << ""
                                          << "";
    QTest::newRow("missing script file") << "tmp:gone/Scripts.rxdata"
                                         << ""
                                         << "" << QStringList{failed} << ""
                                         << "";
    QTest::newRow("project folder") << "rmxp105-default"
                                    << ""
                                    << "" << QStringList{failed} << ""
                                    << "";
    QTest::newRow("folder named Scripts.rxdata") << "tmp:Scripts.rxdata"
                                                 << "folder"
                                                 << "" << QStringList{failed} << ""
                                                 << "";
    QTest::newRow("project without script file") << "tmp:Game.rxproj"
                                                 << "project"
                                                 << "" << QStringList{missing, failed} << ""
                                                 << "";
    QTest::newRow("other name, answered No") << "tmp:notes.txt"
                                             << "project"
                                             << "" << QStringList{notNamed, failed} << ""
                                             << "";
    QTest::newRow("unreadable script file") << "tmp:Scripts.rxdata"
                                            << "locked scripts"
                                            << "" << QStringList{failed} << ""
                                            << "";
  }
  void opensAsTheDialogWould() {
    QFETCH(QString, path);
    QFETCH(QString, made);
    QFETCH(QString, workdir);
    QFETCH(QStringList, messages);
    QFETCH(QString, opened);
    QFETCH(QString, projectDir);
    const bool relative = !workdir.isEmpty();
    if (relative) {
      workdir = FixturePath(workdir);
    } else {
      path = resolve(path);
    }
    if (made == "folder") {
      QVERIFY(QDir().mkpath(path));
    } else if (!made.isEmpty()) {
      QVERIFY(QDir().mkpath(QFileInfo(path).path()));
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(made.endsWith("scripts") ? ReadAll(FixturePath("rmxp105-default/Data/Scripts.rxdata"))
                                       : QByteArray("RPGXP 1.05"));
      f.close();
      if (made == "locked scripts") {
        QVERIFY(QFile::setPermissions(path, QFile::Permissions()));
        if (QFileInfo(path).isReadable()) QSKIP("this user reads every file");
      }
    }
    const QString before = QDir::currentPath();
    if (relative) QVERIFY(QDir::setCurrent(workdir));
    openArgument(path);
    QDir::setCurrent(before);

    QCOMPARE(answers.texts(), messages);
    QCOMPARE(answers.dialogRuns, 0);
    QCOMPARE(form->Project->ScriptsPath, resolve(opened, relative));
    QCOMPARE(form->Project->ProjectDir, resolve(projectDir, relative));
    QCOMPARE(form->ControlsPanel->isVisible(), !opened.isEmpty());
    QCOMPARE(Entries(form).size(), opened.isEmpty() ? 0 : 90);
    QCOMPARE(form->Action(Cmd::RunGame)->isVisible(), !projectDir.isEmpty());
  }

  void aPathThatIsNoTextIsRefused() {
    // Given as bytes that are no UTF-8; read as text the path would name the other
    // file beside it, whose name holds U+FFFD.
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    const QString lossy = dir + QString::fromUtf8("/Data/Scripts\xef\xbf\xbd.rxdata");
    QVERIFY(QFile::copy(dir + "/Data/Scripts.rxdata", lossy));
    QByteArray given = QFile::encodeName(dir) + "/Data/Scripts\xfe.rxdata";
    char program[] = "scrivel";
    char* argv[] = {program, given.data(), nullptr};
    const TCommandLine c = TCommandLine::FromProgram(2, argv);
    QVERIFY(c.What == TCommandLine::Action::Start);
    QVERIFY(!c.PathIsText);
    c.OpenPathIn(form);
    QCOMPARE(answers.texts(), QStringList{FormatMessage(Msg::PathNotText, dir + "/Data/Scripts\\xFE.rxdata")});
    QVERIFY(!form->Project->IsOpen());
    // The same path as the dialog gives it, as text.
    answers.clear();
    openArgument(QFile::decodeName(QFile::encodeName(dir) + "/Dat\xe1/Scripts.rxdata"));
    QCOMPARE(answers.texts(),
             QStringList{FormatMessage(Msg::PathNotText, dir + QString::fromUtf8("/Dat\xef\xbf\xbd/Scripts.rxdata"))});
    QVERIFY(!form->Project->IsOpen());
    // A name that truly holds U+FFFD is text: it opens.
    answers.clear();
    QVERIFY(QDir().rename(dir + "/Data", dir + QString::fromUtf8("/Dat\xef\xbf\xbd")));
    openArgument(dir + QString::fromUtf8("/Dat\xef\xbf\xbd/Scripts.rxdata"));
    QVERIFY2(answers.texts().isEmpty(), qPrintable(answers.texts().join('|')));
    QVERIFY(form->Project->IsOpen());
    // Plain arguments are text.
    char plain[] = "Game.rxproj";
    char* plainArgv[] = {program, plain, nullptr};
    QVERIFY(TCommandLine::FromProgram(2, plainArgv).PathIsText);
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

SCRIVEL_GUI_TEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
