// What the runner reports of a script's error, from the facts Ruby gives: the
// script and line it names, and the texts with every script's label given as its
// name.
#include "TestMain.h"
#include "run/RunReport.h"

using namespace RunReport;
Q_DECLARE_METATYPE(QList<RunReport::TEntry>)

namespace {
TNames names() {
  TNames n;
  n.Add(0, "Defs");
  n.Add(2, "Caller");
  n.Add(5, "Scene: Title");  // a colon in a name changes nothing
  n.Add(77, "");
  n.Add(1200, "Late");
  return n;
}
}  // namespace

class TestRunReport : public QObject {
  Q_OBJECT
 private slots:
  void labels_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qint64>("position");  // -1: no script of the run
    QTest::newRow("three digits") << QByteArray("Section002") << qint64(2);
    QTest::newRow("four digits") << QByteArray("Section1200") << qint64(1200);
    QTest::newRow("not zero-padded") << QByteArray("Section2") << qint64(-1);
    QTest::newRow("not in the run") << QByteArray("Section003") << qint64(-1);
    QTest::newRow("library") << QByteArray("rgss.rb") << qint64(-1);
    QTest::newRow("suffix") << QByteArray("Section002x") << qint64(-1);
    QTest::newRow("bare") << QByteArray("Section") << qint64(-1);
  }
  void labels() {
    QFETCH(QByteArray, path);
    QFETCH(qint64, position);
    QCOMPARE(names().PositionOf(path).value_or(-1), position);
    if (position >= 0) QCOMPARE(TNames::LabelOf(position), path);
  }

  void namesInTexts() {
    const TNames n = names();
    QCOMPARE(n.NameOf(77), QByteArray("#77"));
    QCOMPARE(n.Named("Section000:4: warning: already initialized constant X\n"
                     "Section002:1: warning: previous definition of X was here\n"
                     "Section077:9: warning: x\nSection003:1: not ours\nSection000 without a line\n"),
             QByteArray("Defs:4: warning: already initialized constant X\nCaller:1: warning: previous definition of "
                        "X was here\n#77:9: warning: x\nSection003:1: not ours\nSection000 without a line\n"));
  }

  void errors_data() {
    QTest::addColumn<QByteArray>("klass");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QList<TEntry>>("entries");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<QByteArray>("where");
    QTest::addColumn<QByteArray>("shownMessage");
    QTest::addColumn<QByteArrayList>("trace");
    QTest::newRow("in a method of an earlier script")
        << QByteArray("RuntimeError") << QByteArray("deep")
        << QList<TEntry>{{"Section000", 3, "helper"}, {"Section002", 2, "<main>"}} << qint64(0) << qint64(3)
        << QByteArray("Defs:3:in `helper'") << QByteArray("deep")
        << QByteArrayList{"Defs:3:in `helper'", "Caller:2:in `<main>'"};
    QTest::newRow("raised in the game library")
        << QByteArray("ArgumentError") << QByteArray("wrong number of arguments (given 0, expected 4)")
        << QList<TEntry>{{"rgss.rb", 95, "initialize"}, {"Section005", 4, "new"}, {"Section005", 4, "<main>"}}
        << qint64(5) << qint64(4) << QByteArray("rgss.rb:95:in `initialize'")
        << QByteArray("wrong number of arguments (given 0, expected 4)")
        << QByteArrayList{"rgss.rb:95:in `initialize'", "Scene: Title:4:in `new'", "Scene: Title:4:in `<main>'"};
    QTest::newRow("syntax error") << QByteArray("SyntaxError")
                                  << QByteArray("Section077:7: syntax error, unexpected end-of-input\n  foo(\n     ^")
                                  << QList<TEntry>{} << qint64(77) << qint64(7) << QByteArray("#77:7")
                                  << QByteArray("syntax error, unexpected end-of-input\n  foo(\n     ^")
                                  << QByteArrayList{};
    QTest::newRow("syntax error of a script's own eval")
        << QByteArray("SyntaxError") << QByteArray("(eval):1: syntax error, unexpected end-of-input")
        << QList<TEntry>{{"Section002", 5, "eval"}, {"Section002", 5, "<main>"}} << qint64(2) << qint64(5)
        << QByteArray("Caller:5:in `eval'") << QByteArray("(eval):1: syntax error, unexpected end-of-input")
        << QByteArrayList{"Caller:5:in `eval'", "Caller:5:in `<main>'"};
    QTest::newRow("a later script's label in a message")
        << QByteArray("NameError") << QByteArray("Section000:2: see here") << QList<TEntry>{{"Section002", 1, ""}}
        << qint64(2) << qint64(1) << QByteArray("Caller:1") << QByteArray("Defs:2: see here")
        << QByteArrayList{"Caller:1"};
    QTest::newRow("no script in the backtrace")
        << QByteArray("RuntimeError") << QByteArray("x") << QList<TEntry>{{"rgss.rb", 3, "f"}, {"Section003", 1, ""}}
        << qint64(-1) << qint64(-1) << QByteArray("rgss.rb:3:in `f'") << QByteArray("x")
        << QByteArrayList{"rgss.rb:3:in `f'", "Section003:1"};
  }
  void errors() {
    QFETCH(QByteArray, klass);
    QFETCH(QByteArray, message);
    QFETCH(QList<TEntry>, entries);
    QFETCH(qint64, position);
    QFETCH(qint64, line);
    QFETCH(QByteArray, where);
    QFETCH(QByteArray, shownMessage);
    QFETCH(QByteArrayList, trace);
    const TError e = Error(klass, message, entries, names(), "x\n");
    QCOMPARE(e.Position, position);
    QCOMPARE(e.Line, line);
    QCOMPARE(e.Class, klass);
    QCOMPARE(e.Where, where);
    QCOMPARE(e.Message, shownMessage);
    QCOMPARE(e.Trace, trace);
    QVERIFY(e.Note.isEmpty());
  }

  // Entries as text are split; the driver's frames and all outside them go.
  void entriesFromText() {
    const QList<TEntry> got = Entries({{"Section000:4:in `x'", -1, ""},
                                       {"rgss.rb:9", -1, ""},
                                       {"C:/games/lib.rb:12:in `y'", -1, ""},
                                       {"run_script.rb", 60, "eval"},
                                       {"Section002", 1, "<main>"}},
                                      "run_script.rb");
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[0].Path, QByteArray("Section000"));
    QCOMPARE(got[0].Line, 4);
    QCOMPARE(got[0].Method, QByteArray("x"));
    QCOMPARE(got[1].Path, QByteArray("rgss.rb"));
    QCOMPARE(got[1].Method, QByteArray());
    QCOMPARE(got[2].Path, QByteArray("C:/games/lib.rb"));
    QCOMPARE(got[2].Line, 12);
  }

  void longTracesAndMessagesAreCut() {
    QList<TEntry> deep;
    for (int i = 0; i < kTraceEntries + 50; ++i) deep << TEntry{"Section000", 2, "f"};
    const TError e = Error("SystemStackError", QByteArray(kMessageBytes + 10, 'm'), deep, names(), "");
    QCOMPARE(e.Trace.size(), kTraceEntries + 1);
    QCOMPARE(e.Trace.last(), QByteArray("... 50 more"));
    QCOMPARE(e.Message.size(), kMessageBytes + 4);
    QVERIFY(e.Message.endsWith(" ..."));
  }

  // A construct Ruby 1.8 accepts gets its note, told from the script as it ran.
  void ruby18Note() {
    const QByteArray text = "def f\n  x\nelse\n  y\nend\n";
    const TError e = Error("SyntaxError", "Section000:3: else without rescue is useless", {}, names(), text);
    QCOMPARE(e.Where, QByteArray("Defs:3"));
    QVERIFY2(e.Note.startsWith("Ruby 1.8 (used by RPG Maker XP) accepts"), e.Note.constData());
    QVERIFY(Error("SyntaxError", "Section000:3: syntax error, unexpected end", {}, names(), text).Note.isEmpty());
  }
};

SCRIVEL_TEST_MAIN(TestRunReport)
#include "test_runreport.moc"
