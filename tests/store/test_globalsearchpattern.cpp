// The Regexp literal built from the global search input, checked by what it
// matches in the interpreter.
#include "TestMain.h"
#include "store/GlobalSearchPattern.h"
#include "store/RubyEval.h"

class TestGlobalSearchPattern : public QObject {
  Q_OBJECT
 private slots:
  void literal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("literal");
    QTest::newRow("plain dot") << "a.b" << false << false << QByteArray("/a\\.b/i");
    QTest::newRow("plain all specials") << "\\^$[.*+{?|()#/" << false << true
                                        << QByteArray("/\\\\\\^\\$\\[\\.\\*\\+\\{\\?\\|\\(\\)\\#\\//");
    QTest::newRow("regex dot") << "a.b" << true << true << QByteArray("/a.b/");
    QTest::newRow("regex hash and slash") << "#{x}/y" << true << false << QByteArray("/\\#{x}\\/y/i");
    QTest::newRow("regex own escapes") << "\\#{x}\\/" << true << true << QByteArray("/\\#{x}\\//");
    QTest::newRow("non-ASCII") << QString::fromUtf8("스크립트") << false << false
                               << QByteArray("/\xec\x8a\xa4\xed\x81\xac\xeb\xa6\xbd\xed\x8a\xb8/i");
  }
  void literal() {
    QFETCH(QString, text);
    QFETCH(bool, regex);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, literal);
    QCOMPARE(GlobalSearchPattern(text, regex, caseSensitive), literal);
  }

  void matches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<bool>("found");
    QTest::newRow("plain a.b finds a.b") << "a.b" << false << false << QByteArray("x a.b y") << true;
    QTest::newRow("plain a.b not axb") << "a.b" << false << false << QByteArray("x axb y") << false;
    QTest::newRow("plain lone paren") << "(" << false << false << QByteArray("f(x)") << true;
    QTest::newRow("plain interpolation text") << "#{x}" << false << true << QByteArray("\"#{x}\"") << true;
    QTest::newRow("plain #$ and #@") << "#$a #@b" << false << true << QByteArray("#$a #@b") << true;
    QTest::newRow("plain slashes") << "/a/" << false << true << QByteArray("x /a/ y") << true;
    QTest::newRow("plain backslash") << "a\\n" << false << true << QByteArray("a\\n") << true;
    QTest::newRow("plain case-insensitive") << "DEF" << false << false << QByteArray("def x") << true;
    QTest::newRow("plain case-sensitive") << "DEF" << false << true << QByteArray("def x") << false;
    QTest::newRow("regex a.b finds axb") << "a.b" << true << false << QByteArray("axb") << true;
    QTest::newRow("regex interpolation stays text") << "#{1}" << true << true << QByteArray("#{1}") << true;
    QTest::newRow("regex slash") << "a/b" << true << true << QByteArray("a/b") << true;
    QTest::newRow("regex with own slashes") << "/x/" << true << true << QByteArray("x") << false;
    QTest::newRow("regex escaped hash") << "\\#{1}" << true << true << QByteArray("#{1}") << true;
    QTest::newRow("regex class") << "^\\s*def\\b" << true << true << QByteArray("  def x") << true;
    QTest::newRow("UTF-8") << QString::fromUtf8("ポケモン") << false << false
                           << QByteArray("# \xe3\x83\x9d\xe3\x82\xb1\xe3\x83\xa2\xe3\x83\xb3") << true;
  }
  void matches() {
    QFETCH(QString, text);
    QFETCH(bool, regex);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, subject);
    QFETCH(bool, found);
    TRubyEval r;
    r.EvalString("$probe_ran = false");
    // The subject is handed over as raw bytes, so only the literal is parsed.
    QByteArray lit = GlobalSearchPattern(text, regex, caseSensitive);
    r.EvalString("$subject = '" + QByteArray(subject).replace("\\", "\\\\").replace("'", "\\'") + "'");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    EvalValue v = r.EvalString("!!(" + lit + " =~ $subject)");
    QVERIFY2(r.Succeeded(), (lit + ": " + r.ErrorMessage()).constData());
    QCOMPARE(v.toBool(), found);
  }

  void badRegexIsAnError() {
    TRubyEval r;
    r.EvalString(GlobalSearchPattern("(", true, false));
    QVERIFY(!r.Succeeded());
    r.EvalString(GlobalSearchPattern("a\\", true, false));  // escapes the closing slash
    QVERIFY(!r.Succeeded());
  }
};

SCRIVEL_TEST_MAIN(TestGlobalSearchPattern)
#include "test_globalsearchpattern.moc"
