// The fuzz program's reader of Marshal streams, its comparison of values and its
// sorting of outcomes: what it reports is only as true as these.
#include <QDirIterator>

#include "ChildRun.h"
#include "HandMade.h"
#include "MarshalTree.h"
#include "MarshalValue.h"
#include "Mutator.h"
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

  void handMadeInputsReadBack() {
    int read = 0;
    for (const HandMade& h : handMadeInputs()) {
      if (auto doc = parseMarshal(h.bytes)) {
        QVERIFY2(serialize(*doc) == h.bytes, qPrintable(h.name));
        ++read;
      }
    }
    QVERIFY(read > 100);
  }

  void loaderNumbersObjectsAsRuby() {
    const MGraph g =
        graph(dump("s = 'été'.force_encoding('UTF-8'); a = [1]; "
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

  void sharedArraysStayShared() {
    const QByteArray bytes = "\x04\x08" + sharedArrays(0, 40, MNode::string("x"));
    const MGraph g = graph(bytes);
    QVERIFY(g.root >= 0);
    QVERIFY(g.values.size() < 50);
    int v = g.root;
    for (int level = 0; level < 40; ++level) {
      const MValue& a = g.values[size_t(v)];
      QCOMPARE(a.kind, MValue::Array);
      QCOMPARE(a.kids[0], a.kids[1]);
      v = a.kids[0];
    }
    QCOMPARE(g.values[size_t(v)].bytes, QByteArray("x"));
    QVERIFY(!compareValues(g, g).any());
  }

  void comparison_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("encoding");
    QTest::newRow("same") << dump("[[1, 'a'.b, 'z'.b]]") << dump("[[1, 'a'.b, 'z'.b]]") << false << false;
    QTest::newRow("UTF-8 mark dropped") << dump("['é'.force_encoding('UTF-8')]") << dump("['é'.b]") << false << true;
    QTest::newRow("other encoding") << dump("['x'.encode('Shift_JIS')]") << dump("['x'.encode('EUC-JP')]") << false
                                    << true;
    QTest::newRow("record grew") << dump("[[1, 'a'.b]]") << dump("[[1, 'a'.b, nil]]") << true << false;
    QTest::newRow("bytes differ") << dump("[[1, 'a'.b]]") << dump("[[1, 'b'.b]]") << true << false;
    QTest::newRow("sharing is no value") << dump("x = [1]; [x, x]") << dump("[[1], [1]]") << false << false;
    QTest::newRow("cycles alike") << dump("a = []; a << a; a") << dump("b = [[]]; b[0] = b; b") << false << false;
    QTest::newRow("Bignum off by one") << dump("[2**40]") << dump("[2**40 + 1]") << true << false;
    QTest::newRow("Bignum form of 12") << QByteArray("\x04\x08l+\x06\x0c\x00", 7) << dump("12") << false << false;
    QTest::newRow("negative zero") << dump("[0.0]") << dump("[-0.0]") << true << false;
    QTest::newRow("instance variable appeared")
        << dump("[[1]]") << dump("a = [1]; a.instance_variable_set(:@marks, 1); [a]") << true << false;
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
    QTest::newRow("duplicate id renumbered")
        << dup << dump("[[5, 'A'.b, 'a'.b], [77, 'B'.b, 'b'.b]]") << int(ResaveVerdict::Same);
    QTest::newRow("first of the duplicates renumbered")
        << dup << dump("[[77, 'A'.b, 'a'.b], [5, 'B'.b, 'b'.b]]") << int(ResaveVerdict::Changed);
    QTest::newRow("shared record renumbered apart")
        << dump("r = [5, 'A'.b, 'a'.b]; [r, r, r]") << dump("[[5, 'A'.b, 'a'.b], [8, 'A'.b, 'a'.b], [9, 'A'.b, 'a'.b]]")
        << int(ResaveVerdict::Same);
    QTest::newRow("duplicate id became a String")
        << dup << dump("[[5, 'A'.b, 'a'.b], ['5', 'B'.b, 'b'.b]]") << int(ResaveVerdict::Changed);
    QTest::newRow("unique id changed") << dump("[[5, 'A'.b, 'a'.b], [6, 'B'.b, 'b'.b]]") << dup
                                       << int(ResaveVerdict::Changed);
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

  void outcomes_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("flags");  // 1 timed out, 2 over memory, 4 signal, 8 marker
    QTest::addColumn<int>("outcome");
    QTest::newRow("accepted") << 0 << QByteArray() << 0 << int(Outcome::Accepted);
    QTest::newRow("refused") << 1 << QByteArray("scrivel-cli: Error loading\nbad") << 0 << int(Outcome::Refused);
    QTest::newRow("failure without a word") << 1 << QByteArray() << 0 << int(Outcome::Odd);
    QTest::newRow("wrong call") << 2 << QByteArray("usage:") << 0 << int(Outcome::Odd);
    QTest::newRow("signal") << 11 << QByteArray() << 4 << int(Outcome::Crash);
    QTest::newRow("interpreter bug") << 1 << QByteArray("[BUG] Segmentation fault") << 0 << int(Outcome::Crash);
    QTest::newRow("sanitizer") << 1 << QByteArray("==1==ERROR: AddressSanitizer: heap-use-after-free") << 0
                               << int(Outcome::Crash);
    QTest::newRow("time limit") << 9 << QByteArray() << 1 << int(Outcome::Hang);
    QTest::newRow("killed for memory") << 9 << QByteArray() << 2 << int(Outcome::Memory);
    QTest::newRow("NoMemoryError") << 1 << QByteArray("x\nfailed to allocate memory") << 0 << int(Outcome::Memory);
    QTest::newRow("bad_alloc") << 6 << QByteArray("what(): std::bad_alloc") << 4 << int(Outcome::Memory);
    QTest::newRow("marker, even accepted") << 0 << QByteArray() << 8 << int(Outcome::CodeRun);
  }
  void outcomes() {
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(int, flags);
    QFETCH(int, outcome);
    RunResult r;
    r.started = true;
    r.exitCode = exitCode;
    r.err = err;
    r.timedOut = flags & 1;
    r.overMemory = flags & 2;
    r.signalled = flags & 4;
    r.markerWritten = flags & 8;
    QCOMPARE(int(classify(r)), outcome);
  }

  void mutantsDependOnSeedAndIndexOnly() {
    const QString f = QStringLiteral(SCRIVEL_FIXTURES "/rmxp105-default/Data/Scripts.rxdata");
    auto doc = parseMarshal(readFile(f));
    QVERIFY(doc);
    std::vector<Base> bases{{"default", *doc, true}};
    for (const HandMade& h : handMadeInputs())
      if (!h.name.contains("bomb"))
        if (auto d = parseMarshal(h.bytes)) bases.push_back({h.name, *d, false});
    const Mutator a(bases), b(bases);
    int differ = 0;
    for (quint64 i = 0; i < 40; ++i) {
      QCOMPARE(a.make(5, i).bytes, b.make(5, i).bytes);
      if (a.make(5, i).bytes != a.make(6, i).bytes) ++differ;
    }
    QVERIFY(differ > 30);
  }
};

SCRIVEL_TEST_MAIN(TestFuzzParts)
#include "test_fuzzparts.moc"
