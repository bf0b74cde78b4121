// The fuzz program's reader of Marshal streams and its comparison of values:
// what it reports is only as true as these.
#include <QDirIterator>

#include "MarshalTree.h"
#include "MarshalValue.h"
#include "ResaveCheck.h"
#include "TestMain.h"
#include "store/RubyEval.h"

using namespace fuzz;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestFuzzParts : public QObject {
  Q_OBJECT
  TRubyEval m_ruby;
  EncodingNames m_enc;

  // Ruby's own dump of a value made here (our own data, nothing loaded).
  QByteArray dump(const QByteArray& expr) {
    const EvalValue v = m_ruby.EvalString("Marshal.dump((" + expr + "))");
    if (!m_ruby.Succeeded()) qWarning("%s", m_ruby.ErrorMessage().constData());
    return v.toBytes();
  }
  MGraph graph(const QByteArray& bytes) {
    auto doc = parseMarshal(bytes);
    if (!doc) return {};
    auto g = loadValues(*doc, m_enc);
    return g ? *g : MGraph{};
  }

 private slots:
  void initTestCase() {
    m_enc = EncodingNames::fromInterpreter();
    QVERIFY(m_enc.find("utf-8").has_value());
    QCOMPARE(*m_enc.find("binary"), QByteArray("ASCII-8BIT"));
  }

  void fixturesReadBackByteForByte_data() {
    QTest::addColumn<QString>("file");
    QDirIterator it(QStringLiteral(SCRIVEL_FIXTURES), {"*.rxdata"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      QTest::newRow(qPrintable(f.mid(f.indexOf("fixtures/") + 9))) << f;
    }
  }
  void fixturesReadBackByteForByte() {
    QFETCH(QString, file);
    const QByteArray bytes = readFile(file);
    QString why;
    auto doc = parseMarshal(bytes, &why);
    QVERIFY2(doc, qPrintable(why));
    QVERIFY(serialize(*doc) == bytes);
    QVERIFY(doc->trailer.isEmpty());
  }

  void loaderNumbersObjectsAsRuby() {
    const MGraph g = graph(dump(
        "s = 'été'.force_encoding('UTF-8'); a = [1]; "
        "[s, s, 'x'.encode('Shift_JIS'), 'y'.b, 'z'.force_encoding('US-ASCII'), 2**70, -(2**40), 1.5, a, a, "
        "[nil, true, false], :sym, :sym, s]"));
    QVERIFY(g.root >= 0);
    const std::vector<int>& k = g.values[size_t(g.root)].kids;
    QCOMPARE(k.size(), size_t(14));
    auto at = [&](int i) -> const MValue& { return g.values[size_t(k[size_t(i)])]; };
    QCOMPARE(k[0], k[1]);
    QCOMPARE(k[0], k[13]);  // linked after Bignums, Floats and Arrays were numbered
    QCOMPARE(at(0).encoding, QByteArray("UTF-8"));
    QCOMPARE(at(2).encoding, QByteArray("Shift_JIS"));
    QVERIFY(at(3).encoding.isEmpty());
    QCOMPARE(at(4).encoding, QByteArray("US-ASCII"));
    QCOMPARE(at(5).kind, MValue::Integer);
    QCOMPARE(at(5).bytes, QByteArray("+") + QByteArray(8, '\0') + '\x40');
    QCOMPARE(at(6).bytes.left(1), QByteArray("-"));
    QCOMPARE(at(7).number, 1.5);
    QCOMPARE(k[8], k[9]);
    QCOMPARE(at(10).kids.size(), size_t(3));
    QCOMPARE(at(12).bytes, QByteArray("sym"));
  }

  void comparison_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("encoding");
    QTest::newRow("same") << dump("[[1, 'a'.b, 'z'.b]]") << dump("[[1, 'a'.b, 'z'.b]]") << false << false;
    QTest::newRow("UTF-8 mark dropped") << dump("['é'.force_encoding('UTF-8')]") << dump("['é'.b]") << false << true;
    QTest::newRow("other encoding") << dump("['x'.encode('Shift_JIS')]") << dump("['x'.encode('EUC-JP')]") << false << true;
    QTest::newRow("record grew") << dump("[[1, 'a'.b]]") << dump("[[1, 'a'.b, nil]]") << true << false;
    QTest::newRow("bytes differ") << dump("[[1, 'a'.b]]") << dump("[[1, 'b'.b]]") << true << false;
    QTest::newRow("sharing is no value") << dump("x = [1]; [x, x]") << dump("[[1], [1]]") << false << false;
    QTest::newRow("cycles alike") << dump("a = []; a << a; a") << dump("b = [[]]; b[0] = b; b") << false << false;
    QTest::newRow("Bignum off by one") << dump("[2**40]") << dump("[2**40 + 1]") << true << false;
    QTest::newRow("Bignum form of 12") << QByteArray("\x04\x08l+\x06\x0c\x00", 7) << dump("12") << false << false;
    QTest::newRow("negative zero") << dump("[0.0]") << dump("[-0.0]") << true << false;
    QTest::newRow("Integer became String") << dump("[1]") << dump("['1']") << true << false;
  }
  void comparison() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, value);
    QFETCH(bool, encoding);
    const MGraph a = graph(before), b = graph(after);
    QVERIFY(a.root >= 0 && b.root >= 0);
    const Difference d = compareValues(a, b);
    QVERIFY2(d.value == value, qPrintable(d.where));
    QVERIFY2(d.encoding == encoding, qPrintable(d.where));
  }

  void resaveVerdicts_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("resaved");
    QTest::addColumn<int>("verdict");
    const QByteArray dup = dump("[[5, 'A'.b, 'a'.b], [5, 'B'.b, 'b'.b]]");
    QTest::newRow("kept") << dup << dup << int(ResaveVerdict::Same);
    QTest::newRow("duplicate id renumbered") << dup << dump("[[5, 'A'.b, 'a'.b], [77, 'B'.b, 'b'.b]]") << int(ResaveVerdict::Same);
    QTest::newRow("first of the duplicates renumbered")
        << dup << dump("[[77, 'A'.b, 'a'.b], [5, 'B'.b, 'b'.b]]") << int(ResaveVerdict::Changed);
    QTest::newRow("duplicate id became a String") << dup << dump("[[5, 'A'.b, 'a'.b], ['5', 'B'.b, 'b'.b]]") << int(ResaveVerdict::Changed);
    QTest::newRow("unique id changed") << dump("[[5, 'A'.b, 'a'.b], [6, 'B'.b, 'b'.b]]") << dup << int(ResaveVerdict::Changed);
    QTest::newRow("mark dropped") << dump("[[5, 'é'.force_encoding('UTF-8'), 'a'.b]]") << dump("[[5, 'é'.b, 'a'.b]]")
                                  << int(ResaveVerdict::EncodingChanged);
    QTest::newRow("resave not Marshal") << dup << QByteArray("\x04\x08[") << int(ResaveVerdict::Changed);
    QTest::newRow("input not followed") << QByteArray("\x04\x08@\x06") << dup << int(ResaveVerdict::Unchecked);
  }
  void resaveVerdicts() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, resaved);
    QFETCH(int, verdict);
    const ResaveVerdict v = checkResave(input, resaved, m_enc);
    QVERIFY2(int(v.kind) == verdict, qPrintable(v.detail));
  }

};

SCRIVEL_TEST_MAIN(TestFuzzParts)
#include "test_fuzzparts.moc"
