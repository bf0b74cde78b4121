// Real projects' scripts, all but the last, run in order against the stand-in game
// library, as running all scripts does. Each row needs an interpreter of its own
// (the scripts of one project redefine the classes of another), so CTest runs
// every row in its own process.
#include "TestMain.h"
#include "exec/LineOffset.h"
#include "exec/NullRgss.h"
#include "store/Expressions.h"
#include "store/Ruby18Syntax.h"
#include "store/RubyEval.h"
#include "store/RubyWrapper.h"

class TestFixtureRuns : public QObject {
  Q_OBJECT
 private slots:
  void runAllButLast_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("stopsIn");  // script name; empty: runs to the end
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("message");  // the start of the error after its location
    QTest::addColumn<bool>("noted");          // the error display adds the Ruby 1.8 note
    QTest::newRow("rmxp105-default") << "rmxp105-default" << QByteArray() << -1 << QByteArray() << false;
    QTest::newRow("reverseworld") << "reverseworld" << QByteArray() << -1 << QByteArray() << false;
    // Runs in the game; the embedded Ruby refuses its `else` without `rescue`.
    QTest::newRow("nf-testbed") << "nf-testbed" << QByteArray("SBABS 1") << 738
                                << QByteArray("else without rescue is useless") << true;
    // A script the game could not load either.
    QTest::newRow("rpganimation") << "rpganimation" << QByteArray("") << 2
                                  << QByteArray("syntax error, unexpected ':'") << false;
    // The game's Ruby brings Win32API, which the stand-in library does not have.
    QTest::newRow("essentials") << "essentials-gen5-v17.2" << QByteArray("Win32API") << 3
                                << QByteArray("wrong number of arguments (given 4, expected 0)") << false;
  }
  void runAllButLast() {
    static int rows = 0;
    if (++rows > 1) QSKIP("each project needs a fresh interpreter: run one row per process");
    QFETCH(QString, fixture);
    QFETCH(QByteArray, stopsIn);
    QFETCH(int, line);
    QFETCH(QByteArray, message);
    QFETCH(bool, noted);

    TRubyEval RGSS, RPG, now;
    NullRgss::Load(RGSS, RPG);
    QVERIFY2(RGSS.Succeeded() && RPG.Succeeded(), (RGSS.ErrorMessage() + RPG.ErrorMessage()).constData());

    // The names and texts, taken out of Ruby before any script runs.
    const QString path = QStringLiteral(SCRIVEL_FIXTURES "/%1/Data/Scripts.rxdata").arg(fixture);
    now.EvalString("require 'zlib'; $fixture_scripts = Marshal.load(File.binread(" + QuoteRubyPath(path) +
                   ")).map { |_, name, code| [name, Zlib::Inflate.inflate(code)] }");
    QVERIFY2(now.Succeeded(), now.ErrorMessage().constData());
    QList<QByteArray> names, texts;
    const RubyValue records = RubyWrapper::ReadGlobal("fixture_scripts");
    for (long i = 0, n = RubyWrapper::ArrayLength(records); i < n; ++i) {
      names << RubyWrapper::StringBytes(RubyWrapper::ArrayElement(RubyWrapper::ArrayElement(records, i), 0));
      texts << RubyWrapper::StringBytes(RubyWrapper::ArrayElement(RubyWrapper::ArrayElement(records, i), 1));
    }
    RubyWrapper::AssignGlobal("fixture_scripts", RubyWrapper::Nil());
    QVERIFY(texts.size() > 1);

    int ran = 0;
    for (; ran < texts.size() - 1; ++ran) {
      const int offset = LineOffset::MeasureLineOffset(now);
      now.EvalString(texts[ran]);
      if (now.Succeeded()) continue;
      const QByteArray error = now.ErrorMessage();
      const int at = LineOffset::ErrorLine(error, offset);
      const QString note = Ruby18Syntax::Note(error, texts[ran]);
      qInfo("%s stops in script %d \"%s\", line %d: %s%s%s", qPrintable(fixture), ran, names[ran].constData(), at,
            error.split('\n').first().constData(), note.isEmpty() ? "" : "\n  ", qPrintable(note));
      QVERIFY2(!stopsIn.isNull(), error.constData());
      QCOMPARE(names[ran], stopsIn);
      QCOMPARE(at, line);
      QVERIFY2(error.mid(error.indexOf(": ") + 2).startsWith(message), error.constData());
      QCOMPARE(!note.isEmpty(), noted);
      return;
    }
    qInfo("%s: all %d scripts but the last ran", qPrintable(fixture), ran);
    QVERIFY2(stopsIn.isNull(), "ran to the end");
  }
};

SCRIVEL_TEST_MAIN(TestFixtureRuns)
#include "test_fixtureruns.moc"
