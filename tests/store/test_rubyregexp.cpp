// Ruby's regular expressions for searching one text: what a pattern finds forward
// and backward, Unicode's case folding, whole words, replacements as gsub makes
// them, texts that are no UTF-8, and searches that run too long.
#include <QElapsedTimer>

#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"
#include "store/RubyRegexp.h"
#include "store/RubyWrapper.h"

namespace {
using Options = TRubyRegexp::Options;

Options opts(const QString& letters) {
  Options o;
  o.IgnoreCase = letters.contains('i');
  o.Literal = letters.contains('l');
  if (letters.contains('w')) o.WordChars = "!?$@_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  return o;
}
TRubyText textOf(const QByteArray& bytes) { return TRubyText(bytes.constData(), bytes.size()); }
}  // namespace

class TestRubyRegexp : public QObject {
  Q_OBJECT
  TRubyEval ruby;

  // What Ruby's own gsub makes of the text.
  QByteArray gsub(const QByteArray& text, const QByteArray& pattern, const QByteArray& with, bool ignoreCase) {
    const QByteArray re = "Regexp.new(" + QuoteRubyString(pattern) + ".force_encoding('UTF-8'), " +
                          QByteArray(ignoreCase ? "Regexp::IGNORECASE" : "0") + ")";
    const EvalValue v = ruby.EvalString(QuoteRubyString(text) + ".force_encoding('UTF-8').gsub(" + re + ", " +
                                        QuoteRubyString(with) + ".force_encoding('UTF-8'))");
    if (!ruby.Succeeded()) qWarning("%s", ruby.ErrorMessage().constData());
    return v.toBytes();
  }

 private slots:
  void patternsThatDoNotCompile_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("message");  // a part of Ruby's message
    QTest::newRow("open group") << QByteArray("(ab") << QByteArray("end pattern with unmatched parenthesis");
    QTest::newRow("open class") << QByteArray("[ab") << QByteArray("premature end of char-class");
    QTest::newRow("lone backslash") << QByteArray("ab\\") << QByteArray("too short escape sequence");
    QTest::newRow("nothing to repeat") << QByteArray("*a") << QByteArray("target of repeat operator is not specified");
    QTest::newRow("unknown group name") << QByteArray("\\k<x>") << QByteArray("undefined name <x> reference");
  }
  void patternsThatDoNotCompile() {
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, message);
    TRubyRegexp re(pattern, {});
    QVERIFY(!re.IsValid());
    QCOMPARE(re.LastStatus(), TRubyRegexp::Status::Invalid);
    QVERIFY2(re.Error().contains(message), re.Error().constData());
    QVERIFY(!re.Find(textOf("ab"), 0, false).Found());
    // As plain text the same characters are found as they are.
    TRubyRegexp plain(pattern, opts("l"));
    QVERIFY(plain.IsValid());
    QCOMPARE(plain.Find(textOf("x" + pattern), 0, false).Start, 1);
  }

  void find_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QString>("options");  // i case-blind, l plain text, w whole words
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<int>("start");  // -1: none
    QTest::addColumn<int>("end");
    QTest::newRow("word boundaries") << QByteArray("myself self selfish") << QByteArray("\\bself\\b") << "" << 0
                                     << false << 7 << 11;
    QTest::newRow("groups") << QByteArray("x = foo.bar") << QByteArray("(\\w+)\\.(\\w+)") << "" << 0 << false << 4
                            << 11;
    QTest::newRow("alternation") << QByteArray("sexx self") << QByteArray("se(lf|xx)") << "" << 1 << false << 5 << 9;
    QTest::newRow("repeat count") << QByteArray("a aa aaa") << QByteArray("a{2}") << "" << 0 << false << 2 << 4;
    QTest::newRow("a match at from") << QByteArray("def a\ndef b") << QByteArray("^def ") << "" << 0 << false << 0 << 4;
    QTest::newRow("line starts past from")
        << QByteArray("def a\ndef b") << QByteArray("^def ") << "" << 1 << false << 6 << 10;
    QTest::newRow("empty match at from") << QByteArray("ab") << QByteArray("$") << "" << 2 << false << 2 << 2;
    QTest::newRow("backward: the last starting at from")
        << QByteArray("ab ab ab") << QByteArray("ab") << "" << 6 << true << 6 << 8;
    QTest::newRow("backward: before from") << QByteArray("ab ab ab") << QByteArray("ab") << "" << 5 << true << 3 << 5;
    QTest::newRow("backward: nothing before") << QByteArray("xab") << QByteArray("ab") << "" << 0 << true << -1 << -1;
    QTest::newRow("case-blind, accented capitals")
        << QByteArray("café CAFÉ") << QByteArray("CAFÉ") << "i" << 1 << false << 6 << 11;
    QTest::newRow("case-blind, accented small")
        << QByteArray("ÉCOLE école") << QByteArray("é") << "i" << 0 << false << 0 << 2;
    QTest::newRow("case-blind, Greek") << QByteArray("ΣΟΦΙΑ") << QByteArray("σοφια") << "il" << 0 << false << 0 << 10;
    QTest::newRow("case matters") << QByteArray("café CAFÉ") << QByteArray("CAFÉ") << "" << 0 << false << 6 << 11;
    QTest::newRow("plain text: dot") << QByteArray("axb a.b") << QByteArray("a.b") << "l" << 0 << false << 4 << 7;
    QTest::newRow("plain text: parenthesis") << QByteArray("f(x)") << QByteArray("(") << "l" << 0 << false << 1 << 2;
    QTest::newRow("whole words: not inside one")
        << QByteArray("cat? cat concat") << QByteArray("cat") << "lw" << 0 << false << 5 << 8;
    QTest::newRow("whole words: non-ASCII letters are letters")
        << QByteArray("écat cat") << QByteArray("cat") << "lw" << 0 << false << 6 << 9;
    QTest::newRow("whole words, backward")
        << QByteArray("cat concat") << QByteArray("cat") << "lw" << 10 << true << 0 << 3;
    QTest::newRow("a bound end") << QByteArray("ab ab") << QByteArray("b$") << "" << 0 << false << 1 << 2;
    QTest::newRow("from inside a character") << QByteArray("äb") << QByteArray(".") << "" << 1 << false << 2 << 3;
  }
  void find() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(QString, options);
    QFETCH(int, from);
    QFETCH(bool, backward);
    QFETCH(int, start);
    QFETCH(int, end);
    TRubyRegexp re(pattern, opts(options));
    QVERIFY2(re.IsValid(), re.Error().constData());
    // "a bound end": the text ends, for the pattern, after the first word.
    const qsizetype bound = QByteArray(QTest::currentDataTag()) == "a bound end" ? 2 : -1;
    const TRegexpMatch m = re.Find(textOf(text), from, backward, bound);
    QCOMPARE(re.LastStatus(), TRubyRegexp::Status::Ok);
    QCOMPARE(int(m.Start), start);
    QCOMPARE(int(m.End), end);
  }

  void groupsOfAMatch() {
    TRubyRegexp re("(\\w+)\\.(\\w+)?(x)?", {});
    const TRubyText text = textOf("  foo.bar");
    const TRegexpMatch m = re.Find(text, 0, false);
    QCOMPARE(m.Groups, (QList<qsizetype>{2, 9, 2, 5, 6, 9, -1, -1}));
  }

  // Every replacement as Ruby's gsub makes it, empty matches and groups included.
  void replaceAllAsGsub_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("with");
    QTest::addColumn<bool>("ignoreCase");
    QTest::newRow("groups swapped") << QByteArray("a.b c.d") << QByteArray("(\\w+)\\.(\\w+)") << QByteArray("\\2.\\1")
                                    << false;
    QTest::newRow("named group") << QByteArray("x = foo.bar") << QByteArray("(?<o>\\w+)\\.bar")
                                 << QByteArray("\\k<o>.baz") << false;
    QTest::newRow("whole match") << QByteArray("a1 b2") << QByteArray("\\d") << QByteArray("<\\0>") << false;
    QTest::newRow("ampersand and escaped backslash")
        << QByteArray("ab") << QByteArray("b") << QByteArray("\\&\\\\") << false;
    QTest::newRow("line starts") << QByteArray("a\n\nb") << QByteArray("^") << QByteArray("# ") << false;
    QTest::newRow("line ends, the last line too")
        << QByteArray("a\n\nb") << QByteArray("$") << QByteArray(";") << false;
    QTest::newRow("empty matches") << QByteArray("ab\ncd") << QByteArray("x*") << QByteArray("-") << false;
    QTest::newRow("empty after a match") << QByteArray("abc") << QByteArray("b*") << QByteArray("-") << false;
    QTest::newRow("case-blind") << QByteArray("Café CAFÉ café") << QByteArray("café") << QByteArray("tea") << true;
    QTest::newRow("multi-byte") << QByteArray("größe = maß") << QByteArray("ß") << QByteArray("ss") << false;
  }
  void replaceAllAsGsub() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, with);
    QFETCH(bool, ignoreCase);
    Options o;
    o.IgnoreCase = ignoreCase;
    TRubyRegexp re(pattern, o);
    const QList<TRubyRegexp::Replacement> rs = re.ReplaceAll(textOf(text), 0, -1, with);
    QCOMPARE(re.LastStatus(), TRubyRegexp::Status::Ok);
    QByteArray result = text;
    for (auto it = rs.crbegin(); it != rs.crend(); ++it) result.replace(it->Start, it->End - it->Start, it->Text);
    QCOMPARE(result, gsub(text, pattern, with, ignoreCase));
  }

  void replaceAllWithinARange() {
    TRubyRegexp re("x", opts("l"));
    const QList<TRubyRegexp::Replacement> rs = re.ReplaceAll(textOf("x x x x"), 1, 5, "\\1");
    QCOMPARE(rs.size(), 2);
    QCOMPARE(rs[0].Start, 2);
    QCOMPARE(rs[1].Start, 4);
    QCOMPARE(rs[1].Text, QByteArray("\\1"));  // plain text replaces literally
  }

  // One match's replacement as Ruby's sub makes it.
  void expandAsSub_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("with");
    const QByteArray numbered = "(\\w+)\\.(\\w+)(z)?", named = "(?<first>\\w+)\\.(?<second>\\w+)";
    QTest::newRow("numbered") << numbered << QByteArray("\\2\\1");
    QTest::newRow("named") << named << QByteArray("[\\k<first>]");
    QTest::newRow("numbers beside names") << named << QByteArray("\\2\\1");
    QTest::newRow("whole") << numbered << QByteArray("\\0\\&");
    QTest::newRow("before and after") << numbered << QByteArray("\\`|\\'");
    QTest::newRow("a group that took no part") << numbered << QByteArray("<\\3>");
    QTest::newRow("no such escape") << numbered << QByteArray("a\\nb\\\\");
  }
  void expandAsSub() {
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, with);
    TRubyRegexp re(pattern, {});
    const QByteArray bytes = "x foo.bar!";
    const TRubyText text = textOf(bytes);
    const TRegexpMatch m = re.Find(text, 0, false);
    QVERIFY(m.Found());
    const QByteArray expanded = re.Expand(with, text, m);
    QCOMPARE(re.LastStatus(), TRubyRegexp::Status::Ok);
    const QByteArray replaced = bytes.left(m.Start) + expanded + bytes.mid(m.End);
    const QByteArray sub = ruby.EvalString(QuoteRubyString(bytes) + ".sub(Regexp.new(" + QuoteRubyString(pattern) +
                                           "), " + QuoteRubyString(with) + ")")
                               .toBytes();
    QCOMPARE(replaced, sub);
  }

  void expandOfAnUnknownNameFails() {
    TRubyRegexp re("(?<a>x)", {});
    const TRubyText text = textOf("x");
    const TRegexpMatch m = re.Find(text, 0, false);
    QCOMPARE(re.Expand("\\k<b>", text, m), QByteArray());
    QCOMPARE(re.LastStatus(), TRubyRegexp::Status::Failed);
    QVERIFY2(re.Error().contains("undefined group name reference"), re.Error().constData());
  }

  // Bytes that are no UTF-8 keep their places; each is one character.
  void textThatIsNoUtf8() {
    const QByteArray bytes(
        "caf\xE9 CAF\xC3\x89 \xFF\xFE"
        "b",
        14);
    const TRubyText text = textOf(bytes);
    QCOMPARE(text.Size(), bytes.size());
    TRubyRegexp re("café", opts("i"));
    QCOMPARE(re.Find(text, 0, false).Start, 5);
    TRubyRegexp b("b", {});
    QCOMPARE(b.Find(text, 0, false).Start, 13);
    TRubyRegexp any("\\x1A", {});
    QCOMPARE(any.Find(text, 0, false).Start, 3);
    QCOMPARE(any.ReplaceAll(text, 0, -1, "").size(), 3);
  }

  void aSearchThatRunsTooLongIsStopped() {
    TRubyRegexp re("(a|aa)+$", {});
    re.Watch.timeLimitMs = 300;
    const QByteArray bytes = QByteArray(60, 'a') + "b";
    QElapsedTimer t;
    t.start();
    const TRegexpMatch m = re.Find(textOf(bytes), 0, false);
    QVERIFY(!m.Found());
    QCOMPARE(re.LastStatus(), TRubyRegexp::Status::TimedOut);
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(re.Error().contains("time limit"));
    // And one the watch stops.
    re.Watch.timeLimitMs = 0;
    int asked = 0;
    re.Watch.keepGoing = [&asked] { return ++asked < 3; };
    re.ReplaceAll(textOf(bytes), 0, -1, "");
    QCOMPARE(re.LastStatus(), TRubyRegexp::Status::Stopped);
    // The interpreter goes on as before.
    re.Watch.keepGoing = {};
    QCOMPARE(re.Find(textOf("aa"), 0, false).End, 2);
    QCOMPARE(ruby.EvalString("1 + 1").toInteger(), 2);
  }

  // A pattern's warnings do not land in the output a script run shows.
  void noWarningsInTheOutput() {
    RubyWrapper::ClearOutput();
    TRubyRegexp re("[aa]", {});
    QVERIFY(re.IsValid());
    QCOMPARE(RubyWrapper::Output(), QByteArray());
  }
};

SCRIVEL_TEST_MAIN(TestRubyRegexp)
#include "test_rubyregexp.moc"
