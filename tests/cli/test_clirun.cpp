// scrivel-cli run: the scripts of a file run as the window runs them, so a game
// project's CI catches load-time errors: output on standard output, the first
// error as "name:line: message" (and the 1.8 note) on standard error, exit 1.
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "CliRun.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"

namespace {
QString copyFixture(const QTemporaryDir& tmp, const QString& name) {
  const QString src = QStringLiteral(SCRIVEL_FIXTURES "/") + name;
  const QString dst = tmp.filePath(name);
  QDirIterator it(src, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  QDir().mkpath(dst);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileInfo().isDir())
      QDir().mkpath(dst + path.mid(src.size()));
    else
      QFile::copy(path, dst + path.mid(src.size()));
  }
  return dst;
}
}  // namespace

class TestCliRun : public QObject {
  Q_OBJECT
  TRubyEval m_ruby;
  QTemporaryDir m_tmp;

  // A project folder with these scripts (name, text) in Data/Scripts.rxdata, the
  // last one Main; returns the script file.
  QString project(const QString& name, const QList<std::pair<QByteArray, QByteArray>>& scripts) {
    QDir().mkpath(m_tmp.filePath(name + "/Data"));
    QByteArray records;
    for (qsizetype i = 0; i < scripts.size(); ++i)
      records += "[" + QByteArray::number(100 + i) + ", " + QuoteRubyString(scripts[i].first) +
                 ", Zlib::Deflate.deflate(" + QuoteRubyString(scripts[i].second) + ")],";
    const QString file = m_tmp.filePath(name + "/Data/Scripts.rxdata");
    m_ruby.EvalString("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump([" + records + "]))");
    return m_ruby.Succeeded() ? file : QString();
  }

 private slots:
  void initTestCase() {
    m_ruby.EvalString("require 'zlib'");
    QVERIFY(m_ruby.Succeeded());
  }

  // Where each fixture stops, with the exit status and the error as the window has it.
  void fixtures_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArrayList>("err");  // the first lines of standard error
    QTest::newRow("rmxp105-default") << "rmxp105-default" << 0 << QByteArrayList{};
    QTest::newRow("reverseworld") << "reverseworld" << 0 << QByteArrayList{};
    QTest::newRow("nf-testbed")
        << "nf-testbed" << 1
        << QByteArrayList{"SBABS 1:738: else without rescue is useless",
                          "SBABS 1:738: note: Ruby 1.8 (used by RPG Maker XP) accepts `else` without `rescue` in a "
                          "method or `begin` block; the embedded Ruby 3.1 does not. For both, write the code of the "
                          "`else` part after the body, without `else`."};
    QTest::newRow("rpganimation") << "rpganimation" << 1
                                  << QByteArrayList{"#77:2: syntax error, unexpected ':', expecting `end'"};
    QTest::newRow("essentials")
        << "essentials-gen5-v17.2" << 1
        << QByteArrayList{
               "scrivel-cli: note: Win32API is a stand-in here: scripts can make and call one, but nothing "
               "is called and every call returns 0.",
               "AnimatedBitmapWrapper:196: superclass mismatch for class AnimatedSpriteWrapper",
               "    from AnimatedBitmapWrapper:196:in `<main>'"};
  }
  void fixtures() {
    QFETCH(QString, fixture);
    QFETCH(int, code);
    QFETCH(QByteArrayList, err);
    QTemporaryDir tmp;
    const Run r = cli({"run", copyFixture(tmp, fixture) + "/Data/Scripts.rxdata"});
    qInfo("%s: exit %d\n%s", qPrintable(fixture), r.code, r.err.constData());
    QCOMPARE(r.code, code);
    QByteArrayList lines = r.err.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QCOMPARE(lines.mid(0, err.size()), err);
    if (fixture.startsWith("essentials"))
      QVERIFY(r.out.startsWith("MiscData:124: warning: already initialized constant MetadataHome\n"));
  }

  // Output on standard output as it comes; the error with its backtrace, each
  // frame in the script it is in.
  void outputAndError() {
    const QString file =
        project("p1", {{"Defs", "def helper\n  x = 1\n  raise 'deep'\nend\n"},
                       {"Out", "p 1\nputs 'two'\n$stderr.puts 'three'\nSTDOUT.write(\"four\\n\")\np Dir.pwd\n"},
                       {"Caller", "\nhelper\n"},
                       {"Main", "loop {}\n"}});
    const Run r = cli({"run", file});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, "1\ntwo\nthree\nfour\n\"" + QFile::encodeName(QDir(m_tmp.filePath("p1")).canonicalPath()) + "\"\n");
    QCOMPARE(r.err, QByteArray("Defs:3: deep\n    from Defs:3:in `helper'\n    from Caller:2:in `<main>'\n"));
  }

  // --script runs the one script alone, as Execute does.
  void oneScript_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("by name") << QStringList{"--script", "Second"} << 0 << QByteArray(":second\n") << QByteArray();
    QTest::newRow("unnamed, by position")
        << QStringList{"--script", "#2"} << 1 << QByteArray()
        << QByteArray("#2:1: uninitialized constant Defined\n    from #2:1:in `<main>'\n");
    QTest::newRow("no such script") << QStringList{"--script", "Nothing"} << 1 << QByteArray()
                                    << QByteArray("scrivel-cli: No script is named 'Nothing'.\n");
    QTest::newRow("Main") << QStringList{"--script", "Main"} << 1 << QByteArray()
                          << QByteArray("scrivel-cli: Main cannot be executed. Try testplaying the game.\n");
    QTest::newRow("all") << QStringList{"--all"} << 0 << QByteArray(":first\n:second\n:defined\n") << QByteArray();
  }
  void oneScript() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const QString file = project("p2", {{"First", "p :first\nclass Defined; end\n"},
                                        {"Second", "p :second\n"},
                                        {"", "p :defined if Defined\n"},
                                        {"Main", "loop {}\n"}});
    const Run r = cli(QStringList{"run"} + args + QStringList{file});
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, out);
    QCOMPARE(r.err, err);
  }

  // How a run that did not end on its own is told.
  void endings_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("time limit") << QByteArray("loop {}\n") << QStringList{"--timeout", "0.5"}
                                << QByteArray(
                                       "scrivel-cli: The script did not finish within 0.5 seconds and was "
                                       "stopped. (while 'Ending' ran)\n");
    QTest::newRow("killed") << QByteArray("Process.kill(:KILL, Process.pid)\n") << QStringList{}
                            << QByteArray(
                                   "scrivel-cli: The runner was ended by signal 9 (Killed). (while 'Ending' ran)\n");
    QTest::newRow("exit") << QByteArray("\nexit 3\n") << QStringList{}
                          << QByteArray("Ending:2: The script ended the run: exit with status 3.\n");
  }
  void endings() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, err);
    const QString file = project("p3", {{"Ending", script}, {"Main", "m\n"}});
    const Run r = cli(QStringList{"run"} + options + QStringList{file});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, err);
  }

  void wrongCalls_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no file") << QStringList{"run"};
    QTest::newRow("two choices") << QStringList{"run", "--all", "--script", "A", "f"};
    QTest::newRow("script without a name") << QStringList{"run", "f", "--script"};
    QTest::newRow("bad timeout") << QStringList{"run", "--timeout", "x", "f"};
  }
  void wrongCalls() {
    QFETCH(QStringList, args);
    QCOMPARE(cli(args).code, 2);
  }

  // Ctrl+C ends the run at once, and its runner with it.
  void ctrlCStopsTheRun() {
    const QString file =
        project("p4", {{"Spin", "File.write('runner.pid', Process.pid.to_s)\nloop {}\n"}, {"Main", "m\n"}});
    const QString pidFile = m_tmp.filePath("p4/runner.pid");
    QProcess p;
    p.start(QStringLiteral(SCRIVEL_CLI), {"run", file});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(readFile(pidFile).toLongLong() > 0, 30000);
    const pid_t runner = pid_t(readFile(pidFile).toLongLong());
    QElapsedTimer t;
    t.start();
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(10000));
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(p.exitCode(), 130);
    QCOMPARE(p.readAllStandardError(), QByteArray("scrivel-cli: The run was stopped (Ctrl+C).\n"));
    QTRY_VERIFY_WITH_TIMEOUT(::kill(runner, 0) != 0, 5000);
  }
};

SCRIVEL_TEST_MAIN(TestCliRun)
#include "test_clirun.moc"
