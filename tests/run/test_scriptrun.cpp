// Runs through the real runner process: what scripts print comes back in order
// whatever prints it, errors name the script and line they happened in, and
// nothing a script does (ending, replacing or copying its process, signals, the
// environment, the working folder, endless loops, memory) reaches this process:
// the run ends and says how.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "RunFixture.h"
#include "TestMain.h"
#include "run/RunTexts.h"
#include "run/RunnerPlatform.h"

namespace {
bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestScriptRun : public QObject {
  Q_OBJECT
  QTemporaryDir* dir = nullptr;

  QString folder() const { return dir->path(); }
  TRunRecord run(const QList<std::pair<QByteArray, QByteArray>>& scripts, const TRunLimits& limits = {}) {
    return RunAndWait(folder(), Scripts(scripts), limits);
  }

 private slots:
  void init() { dir = new QTemporaryDir; }
  void cleanup() {
    delete dir;
    dir = nullptr;
  }

  // Every way a script writes shows, in the order written, and the run reports
  // its start before the first script.
  void outputEveryWay() {
    const TRunRecord r = run({{"Out",
                               "p 1\nputs 'two'\nprint \"three\\n\"\npp({a: 1})\n$stdout.write(\"four\\n\")\n"
                               "STDOUT.puts 'five'\nSTDERR.puts 'six'\n$stderr.write(\"seven\\n\")\nwarn 'eight'\n"
                               "$stdout << \"nine\\n\"\nsystem('echo ten')\nSTDOUT.printf(\"%d\\n\", 11)\n"
                               "$stdout.print 'é😀'\n"}});
    QCOMPARE(EndName(r.outcome.End), "Completed");
    QVERIFY(r.ready);
    QVERIFY(r.outcome.StartupMs >= 0);
    QCOMPARE(r.began, QList<qint64>{0});
    QCOMPARE(r.output, QByteArray("1\ntwo\nthree\n{:a=>1}\nfour\nfive\nsix\nseven\neight\nnine\nten\n11\né😀"));
  }

  // The game's Ruby ignores `coding:` comments: a script that names an encoding
  // Ruby 3.1 cannot read source in, or one it does not know, runs as it does there.
  void codingCommentsAreIgnored() {
    const TRunRecord r =
        run({{"Wide", "# coding: utf-16le\nprint \"wide\\n\"\n"},
             {"Unknown", "# -*- coding: klingon -*-\nprint \"unknown\\n\"\n"},
             {"Shebang", "#!/usr/bin/ruby\n# encoding: cp1252\nprint __ENCODING__ == Encoding::BINARY\n"}});
    QCOMPARE(EndName(r.outcome.End), "Completed");
    QCOMPARE(r.output, QByteArray("wide\nunknown\ntrue"));
  }

  // Reopening or closing the standard streams (a debug console does) changes
  // nothing: the output still shows, and no file appears in the project.
  void standardStreamsStay() {
    const TRunRecord r = run({{"Console",
                               "$stdout.reopen('CONOUT$', 'w')\nSTDOUT.reopen('CONOUT$')\nSTDERR.close\n$stderr.close\n"
                               "STDIN.reopen('CONOUT$')\np :still_shown\nwarn 'warned'\n"}});
    QCOMPARE(EndName(r.outcome.End), "Completed");
    QCOMPARE(r.output, QByteArray(":still_shown\nwarned\n"));
    QVERIFY(!QFile::exists(dir->filePath("CONOUT$")));
  }

  // Each script runs under its own label: an error in a method of an earlier
  // script names that script and line, with the whole backtrace; warnings name
  // their script.
  void errorsNameTheirScript() {
    const TRunRecord r = run({{"Defs", "class Thing\n  def go\n    raise ArgumentError, 'deep'\n  end\nend\n"},
                              {"Warns", "x = 1\nif x = 2 then end\np __FILE__\n"},
                              {"", "\n\nThing.new.go\n"},
                              {"Never", "p :never\n"}});
    QCOMPARE(EndName(r.outcome.End), "Failed");
    const TRunError& e = r.outcome.Error;
    QCOMPARE(e.Position, 0);
    QCOMPARE(e.Line, 3);
    QCOMPARE(e.Class, QByteArray("ArgumentError"));
    QCOMPARE(e.Message, QByteArray("deep"));
    QCOMPARE(e.Where, QByteArray("Defs:3:in `go'"));
    QCOMPARE(e.Trace, (QByteArrayList{"Defs:3:in `go'", "#2:3:in `<main>'"}));
    QCOMPARE(r.began, (QList<qint64>{0, 1, 2}));
    QCOMPARE(r.output,
             QByteArray("Warns:2: warning: found `= literal' in conditional, should be ==\n\"Section001\"\n"));
  }

  void lineEndsAsTheEditorCounts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("LF") << QByteArray("a = 1\nb = 2\nraise 'x'\n");
    QTest::newRow("CR LF") << QByteArray("a = 1\r\nb = 2\r\nraise 'x'\r\n");
    QTest::newRow("CR") << QByteArray("a = 1\rb = 2\rraise 'x'\r");
    QTest::newRow("syntax error") << QByteArray("a = 1\r\nb = 2\r\nc = )\r\n");
  }
  void lineEndsAsTheEditorCounts() {
    QFETCH(QByteArray, text);
    const TRunRecord r = run({{"First", "x = 1\n"}, {"Third", text}});
    QCOMPARE(EndName(r.outcome.End), "Failed");
    QCOMPARE(r.outcome.Error.Position, 1);
    QCOMPARE(r.outcome.Error.Line, 3);
  }

  // The scripts see the project folder, the game's library and nothing of the
  // editor: not its environment, not the data model.
  void whatAScriptSees() {
    QFile ini(dir->filePath("Game.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Game]\r\nTitle=Hello\r\n");
    ini.close();
    QFile lib(dir->filePath("extra.rb"));
    QVERIFY(lib.open(QIODevice::WriteOnly));
    lib.write("$extra = :loaded\n");
    lib.close();
    qputenv("SCRIVEL_TEST_SECRET", "1");
    qputenv("RUBYOPT", "-rnonexistent_library_xyz");
    const TRunRecord r = run({{"Look",
                               "p Dir.pwd\np File.read('Game.ini').lines[1].chomp\nload 'extra.rb'\np $extra\n"
                               "p ENV.key?('SCRIVEL_TEST_SECRET'), ENV.keys.grep(/\\ARUBY/)\n"
                               "p ENV['TMPDIR'] == ScrivelGameData.save_folder, File.directory?(ENV['TMPDIR'])\n"
                               "p defined?(get_script), $scripts\n"}});
    qunsetenv("SCRIVEL_TEST_SECRET");
    qunsetenv("RUBYOPT");
    QCOMPARE(EndName(r.outcome.End), "Completed");
    QCOMPARE(r.output, QByteArray("\"" + QFile::encodeName(QDir(folder()).canonicalPath()) +
                                  "\"\n\"Title=Hello\"\n:loaded\nfalse\n[]\ntrue\ntrue\nnil\nnil\n"));
  }

  // File names come in the locale the editor was given, as text.
  void fileNamesInTheLocale() {
    const QString odd = dir->filePath(QStringLiteral("Odd ü $x"));
    QVERIFY(QDir().mkpath(odd));
    qputenv("LC_ALL", "C.UTF-8");
    const TRunRecord r = RunAndWait(odd, Scripts({{"Where", "p Dir.pwd.encoding, File.basename(Dir.pwd)\n"}}));
    qunsetenv("LC_ALL");
    QCOMPARE(EndName(r.outcome.End), "Completed");
    QCOMPARE(r.output, QByteArray("#<Encoding:UTF-8>\n\"Odd ü $x\"\n"));
  }

  // What save_data writes lives in the run's own folder, which is gone after the
  // run; the project gets nothing.
  void savedDataGoesWithTheRun() {
    const TRunRecord r = run({{"Save",
                               "save_data({hp: 5}, 'Data/Save1.rxdata')\np load_data('Data/Save1.rxdata')\n"
                               "print ScrivelGameData.save_folder\n"}});
    QCOMPARE(EndName(r.outcome.End), "Completed");
    const QByteArrayList lines = r.output.split('\n');
    QCOMPARE(lines.value(0), QByteArray("{:hp=>5}"));
    const QString saved = QFile::decodeName(lines.value(1));
    QVERIFY(!saved.isEmpty());
    QVERIFY(!saved.startsWith(QDir(folder()).canonicalPath()));
    QVERIFY(!QFileInfo::exists(saved));
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }

  // A script that ends, replaces, copies or signals its process ends only the
  // runner; the run says how. A group-wide kill does not reach this process.
  void scriptsEndOnlyTheRunner_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("status");  // exit status or signal; -1: any
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("kill -9 of itself") << QByteArray("p :before\nProcess.kill(:KILL, Process.pid)\np :after\n")
                                       << "Killed" << 9 << QByteArray(":before\n");
    QTest::newRow("kill -9 by another program")
        << QByteArray("system('kill', '-9', Process.pid.to_s)\np :after\n") << "Killed" << 9 << QByteArray();
    QTest::newRow("TERM to the whole group")
        << QByteArray("Process.kill(:TERM, 0)\nsleep 5\n") << "Killed" << 15 << QByteArray();
    QTest::newRow("trapped TERM") << QByteArray(
                                         "trap('TERM') { puts 'caught' }\nProcess.kill(:TERM, Process.pid)\n"
                                         "sleep 0.2\np :on\n")
                                  << "Completed" << 0 << QByteArray("caught\n:on\n");
    QTest::newRow("exit") << QByteArray("\nexit\n") << "Exited" << 0 << QByteArray();
    QTest::newRow("exit with a status") << QByteArray("exit 3\n") << "Exited" << 3 << QByteArray();
    QTest::newRow("abort") << QByteArray("abort 'bye'\n") << "Exited" << 1 << QByteArray("bye\n");
    QTest::newRow("exit!") << QByteArray("p :x\nexit!(4)\n") << "Ended" << 4 << QByteArray(":x\n");
    QTest::newRow("exec") << QByteArray("exec 'true'\n") << "Ended" << 0 << QByteArray();
    QTest::newRow("fork with a block") << QByteArray("Process.wait(fork { puts 'child' })\np :parent\n") << "Completed"
                                       << 0 << QByteArray("child\n:parent\n");
    QTest::newRow("crash") << QByteArray("Process.kill(:SEGV, Process.pid)\n") << "Killed" << -1 << QByteArray();
    QTest::newRow("at_exit never runs") << QByteArray("at_exit { puts 'late' }\np :done\n") << "Completed" << 0
                                        << QByteArray(":done\n");
    QTest::newRow("main thread killed") << QByteArray("Thread.main.kill\n") << "Exited" << 0 << QByteArray();
    QTest::newRow("garbage on every descriptor")
        << QByteArray(
               "(3..40).each { |fd| IO.for_fd(fd, autoclose: false).syswrite(\"out x\\n\") rescue nil }\n"
               "sleep 0.2\n")
        << "Broken" << -1 << QByteArray();
  }
  void scriptsEndOnlyTheRunner() {
    QFETCH(QByteArray, script);
    QFETCH(QString, end);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    const QString cwd = QDir::currentPath();
    const QByteArray path = qgetenv("PATH");
    const TRunRecord r = run({{"First", "p :first\n"}, {"Second", script}, {"Third", "p :third\n"}});
    QCOMPARE(r.finished, 1);
    QCOMPARE(QString::fromLatin1(EndName(r.outcome.End)), end);
    if (status >= 0) QCOMPARE(end == "Exited" || end == "Ended" || end == "Killed" ? r.outcome.Status : 0, status);
    if (end == "Killed" && status < 0)
      QVERIFY2(r.outcome.Status == SIGSEGV || r.outcome.Status == SIGABRT,
               qPrintable(QString::number(r.outcome.Status)));
    if (end == "Completed")
      QCOMPARE(r.output, ":first\n" + output + ":third\n");
    else if (!output.isEmpty())
      QVERIFY2(r.output.startsWith(":first\n" + output), r.output.constData());
    if (end != "Completed" && end != "Broken") QCOMPARE(r.outcome.Running, 1);
    if (end == "Exited") {
      QCOMPARE(r.outcome.Error.Position, 1);
      QCOMPARE(r.outcome.Error.Line, script.startsWith('\n') ? 2 : 1);
    }
    QVERIFY(!TScriptRun::Describe(r.outcome, {}).isEmpty() || end == "Completed" || end == "Failed");
    QCOMPARE(QDir::currentPath(), cwd);
    QCOMPARE(qgetenv("PATH"), path);
  }

  // The environment and the working folder a script changes are its run's own.
  void environmentAndFolderStayTheRunners() {
    const QString cwd = QDir::currentPath();
    const TRunRecord r = run({{"Clear", "ENV.clear\nDir.chdir('/')\np Dir.pwd, ENV.size\n"}, {"Next", "p Dir.pwd\n"}});
    QCOMPARE(EndName(r.outcome.End), "Completed");
    QCOMPARE(r.output, QByteArray("\"/\"\n0\n\"/\"\n"));
    QCOMPARE(QDir::currentPath(), cwd);
    QVERIFY(!qgetenv("PATH").isEmpty());
  }

  // A copy of the process that a script leaves running is ended with the run.
  void copiesLeftBehindEnd() {
    const TRunRecord r = run({{"Fork",
                               "pid = fork\nif pid.nil?\n  File.write('copy.pid', Process.pid.to_s)\n  loop {}\nend\n"
                               "sleep 0.1 until File.exist?('copy.pid')\n"
                               "File.write('spawned.pid', spawn('sleep 1000').to_s)\np :left\n"}});
    QCOMPARE(EndName(r.outcome.End), "Completed");
    QCOMPARE(r.output, QByteArray(":left\n"));
    const qint64 copy = readFile(dir->filePath("copy.pid")).toLongLong();
    const qint64 spawned = readFile(dir->filePath("spawned.pid")).toLongLong();
    QVERIFY(copy > 0 && spawned > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!alive(copy) && !alive(spawned), 10000);
  }

  void endlessScriptsAreStopped_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("loop") << QByteArray("loop {}\n");
    QTest::newRow("sleep") << QByteArray("sleep\n");
    QTest::newRow("every signal trapped") << QByteArray(
        "%w[TERM INT HUP QUIT USR1 USR2].each { |s| trap(s) {} }\nloop do\n  begin\n    sleep\n  rescue Exception\n  "
        "end\nend\n");
    QTest::newRow("in a thread, joined") << QByteArray("Thread.new { loop {} }.join\n");
  }
  void endlessScriptsAreStopped() {
    QFETCH(QByteArray, script);
    TRunLimits limits;
    limits.TimeLimitMs = 500;
    const TRunRecord r = run({{"Spin", script}}, limits);
    QCOMPARE(EndName(r.outcome.End), "TimedOut");
    QCOMPARE(r.outcome.Running, 0);
    QCOMPARE(TScriptRun::Describe(r.outcome, limits),
             QStringLiteral("The script did not finish within 0.5 seconds and was stopped."));
    QVERIFY2(r.ms < 20000, qPrintable(QString::number(r.ms)));
  }

  void stopEndsTheRun() {
    QElapsedTimer t;
    const TRunRecord r = RunAndWait(folder(), Scripts({{"Spin", "loop {}\n"}}), {}, [&](TScriptRun& run) {
      t.start();
      run.Stop();
    });
    QCOMPARE(EndName(r.outcome.End), "Stopped");
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(r.outcome.Running, 0);
  }

  void memoryIsCapped() {
    if (!RunnerPlatform::MemoryCapped()) QSKIP("no memory cap in a sanitizer build");
    TRunLimits limits;
    limits.MemoryBytes = qint64(512) << 20;
    const TRunRecord r = run({{"Big", "s = 'x' * (700 << 20)\np s.size\n"}}, limits);
    QCOMPARE(EndName(r.outcome.End), "Failed");
    QCOMPARE(r.outcome.Error.Class, QByteArray("NoMemoryError"));
    // Ruby raises it without a backtrace: the script is known, not the line.
    QCOMPARE(r.outcome.Error.Position, 0);
  }

  // Used at all, the stand-in Win32API is noted once per run.
  void win32ApiIsNotedOnce() {
    const TRunRecord r = run({{"One", "A = Win32API.new('user32', 'GetSystemMetrics', 'I', 'I')\np A.call(0)\n"},
                              {"Two", "p Win32API.new('kernel32', 'Sleep', 'L', 'V').Call(5)\n"}});
    QCOMPARE(EndName(r.outcome.End), "Completed");
    QCOMPARE(r.output, QByteArray("0\n0\n"));
    QCOMPARE(r.notices, QStringList{QString::fromUtf8(RunText::Win32ApiStandIn)});
  }

  // What the runner reports comes after the output written before it, however
  // much there is: the note on Win32API after the first script's output, the
  // second script's start after it too.
  void reportKeepsItsPlaceInTheOutput() {
    TScriptRun::SetRunnerProgram(QStringLiteral(SCRIVEL_CLI));
    TScriptRun run;
    QList<QByteArray> events;
    qsizetype bytes = 0;
    QObject::connect(&run, &TScriptRun::Output, [&](const QByteArray& b) { bytes += b.size(); });
    QObject::connect(&run, &TScriptRun::Notice,
                     [&](const QString&) { events << "notice " + QByteArray::number(bytes); });
    QObject::connect(&run, &TScriptRun::ScriptBegan,
                     [&](qint64 p) { events << "begin " + QByteArray::number(p) + " " + QByteArray::number(bytes); });
    run.Start(folder(),
              Scripts({{"Lots", "4.times { $stdout.write('x' * 100_000) }\nWin32API.new('a', 'b', 'c', 'd')\n"},
                       {"After", "print 'y'\n"}}));
    QVERIFY(run.WaitForFinished(60000));
    QCOMPARE(events, (QList<QByteArray>{"begin 0 0", "notice 400000", "begin 1 400000"}));
    QCOMPARE(bytes, 400001);
  }

  // Scripts of the game's time redefine core methods; the report does not depend
  // on them.
  void coreMethodsRedefinedByScripts() {
    const TRunRecord r = run({{"Shims",
                               "class Array; def first(*) false end; def map(*) nil end; def size; 0 end; end\n"
                               "class String; def bytesize; 0 end; def gsub(*) '' end; end\n"
                               "class Exception; def backtrace; nil end; end\n"
                               "def format(*) 'x' end\nx = 1\nif x = 2 then end\n"},
                              {"Boom", "\nraise 'boom'\n"}});
    QCOMPARE(EndName(r.outcome.End), "Failed");
    QCOMPARE(r.outcome.Error.Position, 1);
    QCOMPARE(r.outcome.Error.Line, 2);
    QCOMPARE(r.outcome.Error.Message, QByteArray("boom"));
    QCOMPARE(r.output, QByteArray("Shims:6: warning: found `= literal' in conditional, should be ==\n"));
  }

  void runnerThatCannotStart() {
    TRunRecord r;
    {
      TScriptRun run;
      TScriptRun::SetRunnerProgram(dir->filePath("no-such-runner"));
      QObject::connect(&run, &TScriptRun::Finished, [&](const TRunOutcome& o) {
        ++r.finished;
        r.outcome = o;
      });
      run.Start(folder(), Scripts({{"A", "p 1\n"}}));
      QVERIFY(run.WaitForFinished(30000));
    }
    TScriptRun::SetRunnerProgram(QStringLiteral(SCRIVEL_CLI));
    QCOMPARE(r.finished, 1);
    QCOMPARE(EndName(r.outcome.End), "NotStarted");
    QVERIFY2(r.outcome.Detail.contains("no-such-runner"), r.outcome.Detail.constData());
  }

  // A new run stops the one going on; each gets its own end.
  void aNewRunStopsTheOld() {
    TScriptRun::SetRunnerProgram(QStringLiteral(SCRIVEL_CLI));
    TScriptRun run;
    QList<TRunEnd> ends;
    QObject::connect(&run, &TScriptRun::Finished, [&](const TRunOutcome& o) { ends << o.End; });
    run.Start(folder(), Scripts({{"Spin", "loop {}\n"}}));
    QTRY_VERIFY_WITH_TIMEOUT(run.Running(), 5000);
    run.Start(folder(), Scripts({{"Quick", "p 1\n"}}));
    QVERIFY(run.WaitForFinished(60000));
    QCOMPARE(ends, (QList<TRunEnd>{TRunEnd::Stopped, TRunEnd::Completed}));
  }
};

SCRIVEL_TEST_MAIN(TestScriptRun)
#include "test_scriptrun.moc"
