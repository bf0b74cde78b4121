// The line of an error within a script, however many evaluations came before.
#include "TestMain.h"
#include "exec/LineOffset.h"
#include "store/RubyEval.h"

class TestLineOffset : public QObject {
  Q_OBJECT
 private slots:
  void parseErrorLine_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("line");
    QTest::newRow("runtime") << QByteArray("(eval):12:in `<main>': boom") << 12;
    QTest::newRow("syntax") << QByteArray("(eval):3: syntax error, unexpected end-of-input") << 3;
    QTest::newRow("no number") << QByteArray("(eval):x: boom") << -1;
    QTest::newRow("no colon") << QByteArray("(eval):12") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("plain message") << QByteArray("Invalid script ID") << -1;
    // A number at the same place after another label is no line of evaluated text.
    QTest::newRow("other label") << QByteArray("script:12: boom") << -1;
    QTest::newRow("file label") << QByteArray("/a/b.rb:7:in `x': boom") << -1;
    QTest::newRow("label not at the start") << QByteArray("x(eval):5: boom") << -1;
    QTest::newRow("label only") << QByteArray("(eval):") << -1;
  }
  void parseErrorLine() {
    QFETCH(QByteArray, message);
    QFETCH(int, line);
    QCOMPARE(LineOffset::ParseErrorLine(message), line);
  }

  void offsetIsMeasuredNotAssumed() {
    TRubyEval now;
    int offset = LineOffset::MeasureLineOffset(now);
    QVERIFY(offset >= 1);
    QVERIFY(!now.Succeeded());
    // Whatever the probe reads must be where the next evaluation's first line is.
    now.EvalString("raise 'first'");
    QCOMPARE(LineOffset::ParseErrorLine(now.ErrorMessage()), offset);
  }

  void errorOnThirdLine_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("raise") << QByteArray("a = 1\r\nb = 2\r\nraise 'boom'\r\nc = 3\r\n");
    QTest::newRow("syntax error") << QByteArray("a = 1\r\nb = 2\r\nc = (1 +\r\n");
    QTest::newRow("undefined method") << QByteArray("x = 1\ny = 2\nno_such_method_here\n");
    QTest::newRow("syntax error mid-file") << QByteArray("a = 1\nb = 2\nc = )\nd = 4\n");
  }
  void errorOnThirdLine() {
    QFETCH(QByteArray, script);
    TRubyEval other, now;
    // Earlier evaluations of any length must not shift the result.
    for (int i = 0; i < 3; ++i) other.EvalString("1\n2\n3\n4\n5\n");
    int offset = LineOffset::MeasureLineOffset(now);
    now.EvalString(script);
    QVERIFY(!now.Succeeded());
    QCOMPARE(LineOffset::ErrorLine(now.ErrorMessage(), offset), 3);
  }

  void carriedLinesToo() {
    // Evaluate() runs the lines joined by CR LF, as a script run does.
    TRubyEval now;
    now.Expression = QByteArrayList{"# one", "# two", "raise 'three'"};
    int offset = LineOffset::MeasureLineOffset(now);
    now.Evaluate();
    QCOMPARE(LineOffset::ErrorLine(now.ErrorMessage(), offset), 3);
  }

  void unreadableLine() {
    QCOMPARE(LineOffset::ErrorLine("Invalid script ID", 1), -1);
    // An offset past the reported line wraps by 16384.
    QCOMPARE(LineOffset::ErrorLine("(eval):1: x", 5), 1 + 1 - 5 + 16384);
  }
};

SCRIVEL_TEST_MAIN(TestLineOffset)
#include "test_lineoffset.moc"
