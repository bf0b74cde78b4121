// The framed format between the editor and its runner: any bytes cross whole, in
// pieces of any size; what does not parse, or is past the bounds, is refused.
#include "TestMain.h"
#include "run/RunFrames.h"

using namespace RunFrames;

class TestRunFrames : public QObject {
  Q_OBJECT
 private slots:
  void roundTrip_data() {
    QTest::addColumn<QByteArrayList>("fields");
    QTest::newRow("tag only") << QByteArrayList{};
    QTest::newRow("empty field") << QByteArrayList{""};
    QTest::newRow("bytes of every kind") << QByteArrayList{QByteArray("a\0b\nc\r\n\xff", 9), "2 3\n4\n", "\n"};
    QTest::newRow("big") << QByteArrayList{QByteArray(300000, 'x'), "y"};
  }
  void roundTrip() {
    QFETCH(QByteArrayList, fields);
    const QByteArray wire = Encode("script", fields) + Encode("end");
    // Fed whole, and one byte at a time.
    for (int piece : {int(wire.size()), 1, 7}) {
      TReader r;
      QList<QByteArrayList> got;
      for (qsizetype i = 0; i < wire.size(); i += piece) {
        r.Feed(wire.mid(i, piece));
        while (auto f = r.Next()) got << *f;
      }
      QVERIFY(!r.Broken());
      QCOMPARE(got.size(), 2);
      QCOMPARE(got[0], QByteArrayList{"script"} + fields);
      QCOMPARE(got[1], QByteArrayList{"end"});
      QVERIFY(!r.Pending());
    }
  }

  void refused_data() {
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("no count") << QByteArray("out\n");
    QTest::newRow("tag not letters") << QByteArray("Out 0\n");
    QTest::newRow("long tag") << QByteArray("abcdefghijklmnopq 0\n");
    QTest::newRow("negative count") << QByteArray("out -1\n");
    QTest::newRow("count not decimal") << QByteArray("out 0x1\n");
    QTest::newRow("leading zero") << QByteArray("out 01\n1\na\n");
    QTest::newRow("length not decimal") << QByteArray("out 1\n+1\na\n");
    QTest::newRow("field without its end") << QByteArray("out 1\n1\nab\n");
    QTest::newRow("header without end") << QByteArray(200, 'a');
    QTest::newRow("over the bound") << QByteArray("out 1\n2000\n");
    QTest::newRow("fields past the bound") << QByteArray("out 3\n600\n") + QByteArray(600, 'a') + "\n600\n";
  }
  void refused() {
    QFETCH(QByteArray, wire);
    TReader r(1000);
    r.Feed(wire);
    QVERIFY(!r.Next());
    QVERIFY(r.Broken());
    // Nothing more is read once broken.
    r.Feed(Encode("done"));
    QVERIFY(!r.Next());
  }

  void incompleteIsNotBroken() {
    const QByteArray wire = Encode("error", {"3", "12", "boom"});
    TReader r;
    r.Feed(wire.left(wire.size() - 1));
    QVERIFY(!r.Next());
    QVERIFY(!r.Broken());
    QVERIFY(r.Pending());
    r.Feed(wire.right(1));
    QCOMPARE(r.Next(), std::optional<QByteArrayList>(QByteArrayList{"error", "3", "12", "boom"}));
  }

  void numbers_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("zero") << QByteArray("0") << qint64(0) << true;
    QTest::newRow("minus one") << QByteArray("-1") << qint64(-1) << true;
    QTest::newRow("big") << QByteArray("123456789012") << qint64(123456789012) << true;
    QTest::newRow("empty") << QByteArray() << qint64(0) << false;
    QTest::newRow("minus zero") << QByteArray("-0") << qint64(0) << false;
    QTest::newRow("plus") << QByteArray("+1") << qint64(0) << false;
    QTest::newRow("space") << QByteArray(" 1") << qint64(0) << false;
    QTest::newRow("too long") << QByteArray("1234567890123456789") << qint64(0) << false;
  }
  void numbers() {
    QFETCH(QByteArray, field);
    QFETCH(qint64, value);
    QFETCH(bool, ok);
    const std::optional<qint64> n = ParseNumber(field);
    QCOMPARE(n.has_value(), ok);
    if (ok) QCOMPARE(*n, value);
  }
};

SCRIVEL_TEST_MAIN(TestRunFrames)
#include "test_runframes.moc"
