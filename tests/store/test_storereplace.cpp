// The replace over a collection: its texts held to String#gsub over each whole text,
// its rows (lines, marks), the cap, texts given in place of the stored ones, and
// setting and putting back several texts at once.
#include "StoreFixture.h"

namespace {
// Texts a replace meets: line ends of both kinds, blank ends, letters of several
// cases and scripts, and a line feed as the very last byte.
const QByteArray kTexts[] = {
    "def pbGet(a)\n  pbGetX(a) + pbget_y  \nend\n",
    "  line one  \r\nline two\r\n\r\nclass Foo; def foo_bar; end; end",
    "STRASSE straße Straße ÜBER über\n",
    "",
    "x\n\ny\n",
};
}  // namespace

class TestStoreReplace : public TStoreTest {
  Q_OBJECT

  // The collection holds kTexts (and one text that is no UTF-8, when invalid).
  void makeTexts(bool invalid) {
    eval("@records = []; @texts = {}.compare_by_identity; @index = nil");
    int i = 0;
    for (const QByteArray& t : kTexts)
      eval("insert(" + QByteArray::number(i) + ", " + bytesLiteral(t) + ", 't" + QByteArray::number(i) + "', " +
           QByteArray::number(100 + i) + ")"),
          ++i;
    if (invalid)
      eval("insert(" + QByteArray::number(i) + ", " + bytesLiteral("caf\xe9 pbGet\xff(1)\n\xc3") + ", 'bad', 200)");
  }

  // What plain String#gsub makes of every text (a text that is no UTF-8 read as its
  // view, as the search reads it), and what the replace makes of it; empty when they agree.
  QByteArray compare(const TSearchQuery& q, const QByteArray& with) {
    const auto planned = m_store.PlanReplace(q, with);
    if (!planned) return "the replace failed: " + planned.Message;
    const TReplaceRows& rows = planned.Value;
    for (qsizetype s = 0; s < rows.ScriptCount(); ++s) {
      QList<qsizetype> all;
      for (qsizetype r = 0; r < rows.Count(); ++r)
        if (qsizetype(rows.Row(r).Script) == s) all << r;
      const QByteArray got = rows.Replaced(s, all);
      QByteArray error;
      const QByteArray re = "ScrivelStore::Search.regexp(" + bytesLiteral(q.Text) + ", " +
                            (q.Regex ? "true" : "false") + ", " + (q.CaseSensitive ? "true" : "false") + ")";
      const QByteArray text = "Zlib::Inflate.inflate(@records[" + QByteArray::number(s) + "][2])";
      const QByteArray view = "ScrivelStore::Search.utf8_view(" + text + ").dup.force_encoding(" + re + ".encoding)";
      // Plain text mode puts the replacement in as it is: a block keeps gsub from reading it.
      const QByteArray replacement = bytesLiteral(with) + ".force_encoding(" + re + ".encoding)";
      const QByteArray gsub = q.Regex ? view + ".gsub(" + re + ", " + replacement + ")"
                                      : view + ".gsub(" + re + ") { " + replacement + " }";
      const QByteArray want = eval(gsub + ".b", &error).toBytes();
      if (!error.isEmpty()) return "plain gsub failed: " + error;
      const QByteArray gotView = eval("ScrivelStore::Search.utf8_view(" + bytesLiteral(got) + ")").toBytes();
      if (gotView != want) return "script " + QByteArray::number(s) + ": " + got + " vs " + want;
      // Bytes outside the matches are the text's own, also those that are no UTF-8.
      if (got.size() != want.size()) return "script " + QByteArray::number(s) + " changed size";
    }
    return {};
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    QVERIFY2(m_store.Ready(), m_store.StartError().constData());
  }

  void textsAreRubysGsub_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("with");
    QTest::newRow("group") << QByteArray("pbGet(\\w*)") << true << true << QByteArray("pbFetch\\1");
    QTest::newRow("groups swapped, case-blind")
        << QByteArray("def (\\w+)_(\\w+)") << true << false << QByteArray("def \\2_\\1");
    QTest::newRow("named group") << QByteArray("(?<n>foo)_bar") << true << true << QByteArray("\\k<n>!\\0!\\\\");
    QTest::newRow("whole match, escapes") << QByteArray("o+") << true << true << QByteArray("<\\&\\0\\\\1>");
    QTest::newRow("empty matches") << QByteArray("") << true << true << QByteArray("-");
    QTest::newRow("empty matches between letters") << QByteArray("x*") << true << true << QByteArray("_");
    QTest::newRow("line starts") << QByteArray("^") << true << true << QByteArray("# ");
    QTest::newRow("trailing blanks") << QByteArray("[ \\t]+$") << true << true << QByteArray("");
    QTest::newRow("over line feeds") << QByteArray("\\s+") << true << true << QByteArray(" ");
    QTest::newRow("line feed itself") << QByteArray("\\r?\\n") << true << true << QByteArray("|");
    QTest::newRow("text anchors") << QByteArray("\\A.|.\\z") << true << true << QByteArray("@");
    QTest::newRow("lookbehind") << QByteArray("(?<=pb)Get") << true << false << QByteArray("Put");
    QTest::newRow("Unicode case") << QByteArray("strasse") << false << false << QByteArray("Weg");
    QTest::newRow("Unicode case, regexp") << QByteArray("ü(ber)") << true << false << QByteArray("Ü\\1");
    QTest::newRow("plain text is literal") << QByteArray("pbGet(") << false << true << QByteArray("\\1\\0\\\\&");
    QTest::newRow("plain text, case-blind keeps the replacement's case")
        << QByteArray("PBGET") << false << false << QByteArray("pbFetch");
    QTest::newRow("no match") << QByteArray("nowhere") << false << true << QByteArray("x");
  }
  void textsAreRubysGsub() {
    QFETCH(QByteArray, pattern);
    QFETCH(bool, regex);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, with);
    makeTexts(true);
    const QByteArray differs = compare({pattern, regex, caseSensitive}, with);
    QVERIFY2(differs.isEmpty(), differs.constData());
  }

  // A row is a line (or the lines a match reaches over), with every match on it.
  void rowsAreLinesWithTheirMatches() {
    makeTexts(false);
    const auto planned = m_store.PlanReplace({"pbget(\\w*)|end\\n\\z", true, false}, "[\\1]");
    STORE_OK(planned);
    const TReplaceRows& rows = planned.Value;
    auto shown = [](const QList<TReplaceRows::TPiece>& pieces) {
      QByteArray out;
      for (const auto& p : pieces) out += p.Marked ? "{" + p.Text + "}" : p.Text;
      return out;
    };
    QCOMPARE(rows.Count(), 3);
    QCOMPARE(rows.MatchCount(), 4);
    QCOMPARE(rows.Name(0), QByteArrayView("t0"));
    QCOMPARE(rows.Line(0), 1);
    QCOMPARE(shown(rows.Before(0)), QByteArray("def {pbGet}(a)"));
    QCOMPARE(shown(rows.After(0)), QByteArray("def {[]}(a)"));
    QCOMPARE(rows.Start(0), 4);
    QCOMPARE(rows.End(0), 9);
    // Two matches on one line are one row; the blanks at its ends go.
    QCOMPARE(rows.Line(1), 2);
    QCOMPARE(shown(rows.Before(1)), QByteArray("{pbGetX}(a) + {pbget_y}"));
    QCOMPARE(shown(rows.After(1)), QByteArray("{[X]}(a) + {[_y]}"));
    QCOMPARE(rows.Edits(1).size(), 2);
    QCOMPARE(rows.Edits(1)[1].With, QByteArray("[_y]"));
    QCOMPARE(rows.Lines(1), QByteArrayView("  pbGetX(a) + pbget_y  \n"));
    QCOMPARE(shown(rows.Before(2)), QByteArray("{end\n}"));
    // A match over a line feed takes the next line into its row.
    const auto over = m_store.PlanReplace({"bar; end;|two\\r\\n\\r\\nclass", true, true}, "X");
    STORE_OK(over);
    QCOMPARE(over.Value.Count(), 1);
    QCOMPARE(over.Value.Line(0), 2);
    QCOMPARE(over.Value.Lines(0), QByteArrayView("line two\r\n\r\nclass Foo; def foo_bar; end; end"));
    QCOMPARE(shown(over.Value.After(0)), QByteArray("line {X} Foo; def foo_{X} end"));
  }

  // The texts of tabs are replaced in, not the stored ones; the rows keep what was searched.
  void givenTextsStandInForStoredOnes() {
    makeTexts(false);
    const auto planned = m_store.PlanReplace({"line", false, true}, "row", {{ScriptId(101), "one line\nline two\n"}});
    STORE_OK(planned);
    const TReplaceRows& rows = planned.Value;
    QCOMPARE(rows.Count(), 2);
    QCOMPARE(rows.IdText(0), QByteArrayView("101"));
    QCOMPARE(rows.Replaced(1, {0, 1}), QByteArray("one row\nrow two\n"));
    QVERIFY(m_store.SetText(ScriptId(101), "changed").Ok());
    QCOMPARE(rows.ScriptText(1), QByteArrayView("one line\nline two\n"));
    // Only the chosen rows are replaced.
    QCOMPARE(rows.Replaced(1, {1}), QByteArray("one line\nrow two\n"));
  }

  // Past the cap a replace says so; the rows it gives are not to be applied.
  void replacePastTheCapSaysSo_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("capped");
    QTest::newRow("rows at the cap") << QByteArray("x\n").repeated(TReplaceRows::Cap) << QByteArray("x") << false;
    QTest::newRow("rows past the cap") << QByteArray("x\n").repeated(TReplaceRows::Cap + 1) << QByteArray("x") << true;
    QTest::newRow("matches past the cap")
        << QByteArray("xy").repeated(TReplaceRows::MatchCap / 2 + 1) << QByteArray("") << true;
  }
  void replacePastTheCapSaysSo() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, capped);
    eval("@records = []; @texts = {}.compare_by_identity; @index = nil");
    eval("insert(0, " + bytesLiteral("head\n") + " + 'x' * 0, 'a', 1)");
    QVERIFY(m_store.SetText(ScriptId(1), text).Ok());
    const auto planned = m_store.PlanReplace({pattern, true, true}, "y");
    STORE_OK(planned);
    QCOMPARE(planned.Value.Capped(), capped);
    QVERIFY(planned.Value.Count() <= TReplaceRows::Cap);
  }

  void patternFaultsAreSaid() {
    makeTexts(false);
    QCOMPARE(m_store.PlanReplace({"(", true, true}, "x").Fault, EStoreFault::BadPattern);
    TEvalWatch watch;
    watch.timeLimitMs = 200;
    QVERIFY(m_store.SetText(ScriptId(100), QByteArray(40, 'a') + "b\n").Ok());
    QCOMPARE(m_store.PlanReplace({"(a+)+$", true, true}, "x", {}, watch).Fault, EStoreFault::TimedOut);
    STORE_OK(m_store.PlanReplace({"b", true, true}, "x"));  // and the store goes on
  }

  // Several texts at once: a script whose text stays keeps its compressed bytes, and
  // putting back gives each its own bytes again unless it changed meanwhile.
  void setTextsAndPutThemBack() {
    STORE_OK(load(fixture(kEssentials)));
    const QByteArray before = eval("dump").toBytes();
    QVERIFY(!before.isEmpty());
    const ScriptId a = sid(3), b = sid(4), c = sid(5);
    const auto set = m_store.SetTexts({{a, "new a"}, {b, text(b)}, {c, "new c"}});
    STORE_OK(set);
    QCOMPARE(set.Value.Count, 2);
    QCOMPARE(text(a), QByteArray("new a"));
    QCOMPARE(text(c), QByteArray("new c"));
    const auto left = m_store.PutBack(set.Value);
    STORE_OK(left);
    QCOMPARE(left.Value, QList<ScriptId>());
    QCOMPARE(eval("dump").toBytes(), before);
    // A script changed meanwhile keeps its change and is named; the others go back.
    const auto second = m_store.SetTexts({{a, "new a"}, {c, "new c"}});
    STORE_OK(second);
    QVERIFY(m_store.SetText(c, "edited since").Ok());
    const auto named = m_store.PutBack(second.Value);
    STORE_OK(named);
    QCOMPARE(named.Value, QList<ScriptId>{c});
    QCOMPARE(text(c), QByteArray("edited since"));
    QCOMPARE(eval("Marshal.load(" + bytesLiteral(before) + ")[3][2] == @records[3][2]").toBool(), true);
    STORE_OK(load(fixture(kEssentials)));
    // All or none: one id that no script has changes nothing.
    QCOMPARE(m_store.SetTexts({{a, "x"}, {ScriptId(-5), "y"}}).Fault, EStoreFault::NoScript);
    QCOMPARE(eval("dump").toBytes(), before);
  }
};

SCRIVEL_TEST_MAIN(TestStoreReplace)
#include "test_storereplace.moc"
