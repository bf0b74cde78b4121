// The global search over a collection: its rows, held to matching every line on its
// own, the cap on rows, damaged texts, and searches that are stopped.
#include "StoreFixture.h"

namespace {
const QString kBlockEdges = QStringLiteral(":block edges");

// A collection whose line starts, line feeds and hits of "hit" fall on every offset
// of a 256-byte block: lines of every length from 0 to 300 (some CR LF) after
// prefixes that shift them, one long line without a line feed, line feeds on the
// last and on the first byte of a block, and the same body once more in a record
// whose code was set directly (its text is not cached).
QByteArray blockEdgeTexts() {
  return "@records = []; @texts = {}.compare_by_identity; @index = nil\n"
         "body = ''.b\n"
         "(0..300).each { |k| body << 'x' * k << (k % 3 == 0 ? 'hit' : '') << (k % 7 == 0 ? \"\\r\\n\" : \"\\n\") }\n"
         "texts = [0, 1, 2, 3, 127, 128, 253, 254, 255].map { |n| 's' * n + \"\\n\" + body }\n"
         "texts << 'hit' + 'x' * 1000 + 'hit' + 'y' * 300 + 'hit'\n"
         "texts << ('z' * 255 + \"\\n\") * 3 + 'hit'\n"
         "texts << 'z' * 256 + \"\\nhit\\n\"\n"
         "texts << 'hit'.rjust(256, 'w') + \"\\nhit\".rjust(256, 'w')\n"
         "texts.each_with_index { |t, i| insert(i, t, 'edge' + i.to_s, 100 + i) }\n"
         "@records << [300, 'raw'.b, Zlib::Deflate.deflate(body)]\n";
}

// A query written as the tests name it: "/source/" or "/source/i" a regular
// expression, anything else plain text ("i:" in front: in either case).
TSearchQuery query(const QByteArray& q) {
  if (q.startsWith('/')) {
    const bool caseless = q.endsWith("/i");
    return {q.mid(1, q.size() - (caseless ? 3 : 2)), true, !caseless};
  }
  if (q.startsWith("i:")) return {q.mid(2), false, false};
  return {q, false, true};
}
}  // namespace

class TestStoreSearch : public TStoreTest {
  Q_OBJECT

  // Empty when the store's rows are those of the line-by-line search, else where they part.
  QByteArray compareSearch(const TSearchQuery& q) {
    const auto found = m_store.Search(q);
    if (!found) return "the search failed: " + found.Message;
    QByteArray error;
    const EvalValue want = eval("plain_global_search(ScrivelStore::Search.regexp(" + bytesLiteral(q.Text) + ", " +
                                    (q.Regex ? "true" : "false") + ", " + (q.CaseSensitive ? "true" : "false") + "))",
                                &error);
    if (!error.isEmpty()) return "the plain search failed: " + error;
    return differences(found.Value, want.toArray());
  }

  static QByteArray rowText(const TSearchRows& rows, qsizetype i) {
    return rows.Name(i).toByteArray() + "|" + QByteArray::number(rows.Line(i)) + "|" + rows.Context(i) + "|" +
           rows.IdText(i).toByteArray() + "|" + QByteArray::number(rows.Start(i)) + "|" +
           QByteArray::number(rows.End(i));
  }
  static QByteArray differences(const TSearchRows& got, const QList<EvalValue>& flat) {
    const qsizetype wanted = flat.size() / 6;
    for (qsizetype i = 0; i < qMax(got.Count(), wanted); ++i) {
      const QByteArray g = i < got.Count() ? rowText(got, i) : QByteArray("(none)");
      QByteArray w = "(none)";
      if (i < wanted) {
        QByteArrayList f;
        for (int k = 0; k < 6; ++k) f << flat[6 * i + k].toBytes();
        w = f.join('|');
      }
      if (g != w)
        return "rows " + QByteArray::number(got.Count()) + " vs " + QByteArray::number(wanted) +
               "; first difference at " + QByteArray::number(i) + ": " + g + " vs " + w;
    }
    return {};
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    QVERIFY2(m_store.Ready(), m_store.StartError().constData());
    RUBY_OK(readFile(":/tests/plain_search.rb"));
  }

  void searchRows() {
    makeCollection(0);
    RUBY_OK("insert(0, \"  x = a + a\\r\\n\\tno\\nfin \\xc3\\xa9a\", 'S', 5)");
    RUBY_OK("insert(1, '', 'Empty', 6)");
    const auto found = m_store.Search({"a", false, true});
    QVERIFY2(found, found.Message.constData());
    const TSearchRows& rows = found.Value;
    QCOMPARE(rows.Count(), 2);
    // Twice on one line: one row, marked at the first; indentation and CR LF stripped.
    QCOMPARE(rowText(rows, 0), QByteArray("S|1|x = >a< + a|5|6|7"));
    QCOMPARE(rows.Id(0), std::optional<ScriptId>(ScriptId(5)));
    QVERIFY(!rows.Capped());
    // After a two-byte character the offset counts bytes.
    QCOMPARE(rows.Line(1), 3);
    QCOMPARE(rows.Start(1), 6);
    // An empty pattern gives every line; an empty text has none.
    QCOMPARE(m_store.Search({"", true, true}).Value.Count(), 3);
    QCOMPARE(m_store.Search({"a+", true, true}).Value.Count(), 2);
    const auto bad = m_store.Search({"(", true, false});
    QCOMPARE(bad.Fault, EStoreFault::BadPattern);
    QVERIFY2(bad.Message.contains("end pattern with unmatched parenthesis"), bad.Message.constData());
    QCOMPARE(bad.Value.Count(), 0);
  }

  // What the user types is text: nothing in it is Ruby, in either mode.
  void queriesAreText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<bool>("found");
    QTest::newRow("plain a.b finds a.b") << QByteArray("a.b") << false << false << QByteArray("x a.b y") << true;
    QTest::newRow("plain a.b not axb") << QByteArray("a.b") << false << false << QByteArray("x axb y") << false;
    QTest::newRow("plain lone paren") << QByteArray("(") << false << false << QByteArray("f(x)") << true;
    QTest::newRow("plain interpolation text") << QByteArray("#{x}") << false << true << QByteArray("\"#{x}\"") << true;
    QTest::newRow("plain #$ and #@") << QByteArray("#$a #@b") << false << true << QByteArray("#$a #@b") << true;
    QTest::newRow("plain slashes") << QByteArray("/a/") << false << true << QByteArray("x /a/ y") << true;
    QTest::newRow("plain backslash") << QByteArray("a\\n") << false << true << QByteArray("a\\n") << true;
    QTest::newRow("plain all specials") << QByteArray("\\^$[.*+{?|()#/") << false << true
                                        << QByteArray("x\\^$[.*+{?|()#/y") << true;
    QTest::newRow("plain case-insensitive") << QByteArray("DEF") << false << false << QByteArray("def x") << true;
    QTest::newRow("plain case-sensitive") << QByteArray("DEF") << false << true << QByteArray("def x") << false;
    QTest::newRow("regex a.b finds axb") << QByteArray("a.b") << true << false << QByteArray("axb") << true;
    QTest::newRow("regex interpolation stays text") << QByteArray("#{1}") << true << true << QByteArray("#{1}") << true;
    QTest::newRow("regex slash") << QByteArray("a/b") << true << true << QByteArray("a/b") << true;
    QTest::newRow("regex with own slashes") << QByteArray("/x/") << true << true << QByteArray("x") << false;
    QTest::newRow("regex escaped hash") << QByteArray("\\#{1}") << true << true << QByteArray("#{1}") << true;
    QTest::newRow("regex class") << QByteArray("^\\s*def\\b") << true << true << QByteArray("  def x") << true;
    QTest::newRow("UTF-8") << QString::fromUtf8("ポケモン").toUtf8() << false << false
                           << QByteArray("# \xe3\x83\x9d\xe3\x82\xb1\xe3\x83\xa2\xe3\x83\xb3") << true;
  }
  void queriesAreText() {
    QFETCH(QByteArray, text);
    QFETCH(bool, regex);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, subject);
    QFETCH(bool, found);
    makeCollection(1);
    STORE_OK(m_store.SetText(sid(0), subject));
    plain("$probe_ran = nil");
    const auto rows = m_store.Search({text, regex, caseSensitive});
    QVERIFY2(rows, rows.Message.constData());
    QCOMPARE(rows.Value.Count(), found ? 1 : 0);
    QVERIFY(plain("$probe_ran.nil?").toBool());
  }

  // Letters match in either case as Unicode folds them; offsets count bytes, also in
  // texts with bytes that are no UTF-8.
  void caseFoldsAsUnicodeDoes_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArrayList>("rows");  // "line|context|start|end"
    auto u = [](const char* t) { return QString::fromUtf8(t).toUtf8(); };
    QTest::newRow("café finds CAFÉ") << u("café") << false << false
                                     << QByteArrayList{u("1|>CAFÉ< au lait|0|5"), u("2|x = >café<|4|9")};
    QTest::newRow("É finds é") << u("É") << false << false
                               << QByteArrayList{u("1|CAF>É< au lait|3|5"), u("2|x = caf>é<|7|9")};
    QTest::newRow("case-sensitive café") << u("café") << false << true << QByteArrayList{u("2|x = >café<|4|9")};
    QTest::newRow("straße finds STRASSE") << u("straße") << false << false << QByteArrayList{u("3|# >STRASSE<|2|9")};
    QTest::newRow("regexp over ü") << u("m[üÜ]\\w+") << true << false
                                   << QByteArrayList{u("4|>MÜller< and Pok") +
                                                     "\xe9"
                                                     "mon|0|7"};
    QTest::newRow("past a byte of another code page")
        << u("mon") << false << false
        << QByteArrayList{u("4|MÜller and Pok") + "\xe9>mon<|16|19", u("5|PO\u212AE>MON< ſelf|6|9"),
                          u("6|x poke>mon< self|6|9")};
    // The Kelvin sign folds to k, the long s to s: such a line is found among lines of
    // ASCII alone, in text order.
    QTest::newRow("k and s beyond ASCII")
        << u("pokemon self") << false << false
        << QByteArrayList{u("5|>PO\u212AEMON ſelf<|0|15"), u("6|x >pokemon self<|2|14")};
    QTest::newRow("a byte of another code page")
        << QByteArray("Pok\\xe9") << true << false << QByteArrayList{u("4|MÜller and >Pok") + "\xe9<mon|12|16"};
  }
  void caseFoldsAsUnicodeDoes() {
    QFETCH(QByteArray, text);
    QFETCH(bool, regex);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArrayList, rows);
    makeCollection(1);
    STORE_OK(m_store.SetText(sid(0), QString::fromUtf8("CAFÉ au lait\nx = café\n# STRASSE\nMÜller and Pok").toUtf8() +
                                         "\xe9mon\n" +
                                         QString::fromUtf8("PO\u212AEMON ſelf\nx pokemon self\n").toUtf8()));
    const auto found = m_store.Search({text, regex, caseSensitive});
    QVERIFY2(found, found.Message.constData());
    QByteArrayList got;
    for (qsizetype i = 0; i < found.Value.Count(); ++i)
      got << QByteArray::number(found.Value.Line(i)) + "|" + found.Value.Context(i) + "|" +
                 QByteArray::number(found.Value.Start(i)) + "|" + QByteArray::number(found.Value.End(i));
    QCOMPARE(got, rows);
  }

  void badPatternsAreSaid_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("lone parenthesis") << QByteArray("(");
    QTest::newRow("backslash at the end") << QByteArray("a\\");
    QTest::newRow("bad repeat") << QByteArray("*x");
  }
  void badPatternsAreSaid() {
    QFETCH(QByteArray, text);
    makeCollection(1);
    const auto rows = m_store.Search({text, true, false});
    QCOMPARE(rows.Fault, EStoreFault::BadPattern);
    QVERIFY(!rows.Message.isEmpty());
  }

  void stoppedSearchLeavesTheCollectionWorking() {
    // A search whose pattern backtracks for ages, stopped by its time limit.
    STORE_OK(load(fixture(kEssentials)));
    RUBY_OK("@records[5][2] = Zlib::Deflate.deflate('a' * 30 + \"b\\n\")");
    TEvalWatch watch;
    watch.timeLimitMs = 300;
    const auto timedOut = m_store.Search({"(a+)+$", true, true}, watch);
    QCOMPARE(timedOut.Fault, EStoreFault::TimedOut);
    QVERIFY2(timedOut.Message.contains("time limit"), timedOut.Message.constData());
    // Stopped by the one who asked, between slices.
    int asked = 0;
    watch.timeLimitMs = 0;
    watch.keepGoing = [&] { return ++asked < 3; };
    QCOMPARE(m_store.Search({"(a+)+$", true, true}, watch).Fault, EStoreFault::Stopped);
    QCOMPARE(asked, 3);
    // The collector runs, and the collection answers as before.
    QCOMPARE(eval("GC.enable").toBool(), false);
    QCOMPARE(count(), 223);
    STORE_OK(m_store.Text(sid(0)));
    const auto found = m_store.Search({"PokeBattle_Move", false, true});
    QVERIFY(found.Value.Count() > 0);
  }

  void textsFollowEveryChange() {
    // Every change to a text shows in the next search.
    RUBY_OK(blockEdgeTexts());
    QCOMPARE(compareSearch(query("hit")), QByteArray());
    STORE_OK(m_store.SetText(ScriptId(100), "new\n" + QByteArray("hit ").repeated(300) + "\n\nhit"));
    STORE_OK(m_store.SetText(ScriptId(101), ""));
    QCOMPARE(compareSearch(query("hit")), QByteArray());
    RUBY_OK("@records[2][2] = Zlib::Deflate.deflate(\"\\n\" * 700 + 'hit')");
    QCOMPARE(compareSearch(query("hit")), QByteArray());
    STORE_OK(m_store.Delete(3));
    QCOMPARE(compareSearch(query("/^x*hit/")), QByteArray());
  }

  void searchLeavesTheCollectorAlone() {
    makeCollection(2);
    // GC.enable answers whether the collector was off.
    STORE_OK(m_store.Search({"text", false, true}));
    QCOMPARE(eval("GC.enable").toBool(), false);
    QCOMPARE(m_store.Search({"(", true, true}).Fault, EStoreFault::BadPattern);
    QCOMPARE(eval("GC.enable").toBool(), false);
    // Off before the search, off after it.
    RUBY_OK("GC.disable");
    STORE_OK(m_store.Search({"text", false, true}));
    QCOMPARE(eval("GC.enable").toBool(), true);
  }

  void searchGivesAtMostTheCap_data() {
    QTest::addColumn<int>("lines");  // matching lines, in two scripts
    QTest::addColumn<QByteArray>("pattern");
    // /x/ is found in the whole text, /\Ax/ line by line.
    for (const QByteArray& p : {QByteArray("/x/"), QByteArray("/\\Ax/")}) {
      QTest::newRow(qPrintable("the cap, " + p)) << 100000 << p;
      QTest::newRow(qPrintable("one more, " + p)) << 100001 << p;
    }
  }
  void searchGivesAtMostTheCap() {
    QFETCH(int, lines);
    QFETCH(QByteArray, pattern);
    makeCollection(0);
    RUBY_OK("insert(0, \"x\\n\" * 60000 + 'y', 'a', 1); insert(1, \"y\\nx\" * " + QByteArray::number(lines - 60000) +
            ", 'b', 2)");
    const TSearchQuery q = query(pattern);
    const auto found = m_store.Search(q);
    QVERIFY2(found, found.Message.constData());
    QCOMPARE(found.Value.Count(), TSearchRows::Cap);
    QCOMPARE(found.Value.Capped(), lines > 100000);
    // The first rows in list order, as a search without a cap gives them.
    const EvalValue want = eval("plain_global_search(ScrivelStore::Search.regexp(" + bytesLiteral(q.Text) +
                                ", true, true)).first(600000)");
    QCOMPARE(differences(found.Value, want.toArray()), QByteArray());
  }

  void searchLeavesBoundedGarbage() {
    // Every match of a pattern with 1,000 groups has 16 kB of match data: kept for
    // every row, 60,000 rows would hold almost 1 GB.
    makeCollection(0);
    RUBY_OK("insert(0, \"line\\n\" * 60000, 'a', 1)");
    plain("GC.start");
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryKb();
    const auto found = m_store.Search({QByteArray("()").repeated(1000), true, true});
    const qint64 grown = peakMemoryKb() - before;
    QCOMPARE(found.Value.Count(), 60000);
    QVERIFY2(grown < 600 * 1024, qPrintable(QString::number(grown) + " kB more at the peak"));
    QCOMPARE(eval("GC.enable").toBool(), false);
    makeCollection(0);
  }

  void wholeTextSearchEqualsLineByLine_data() {
    // empty: the small collection of odd texts below; kBlockEdges: texts with hits
    // and line feeds on every offset around 256-byte blocks.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("pattern");
    // Patterns with few hits run on every fixture; those hitting nearly every line
    // run on the smaller ones and on the odd texts.
    const QList<QByteArray> few = {
        "def",
        "i:Pokemon",
        "i:self.",
        "i:nowhere to be found",
        "/^\\s*def/",
        "/end$/",
        "/a\\nb/",
        "i:" + QString::fromUtf8("스크립트").toUtf8(),
        QString::fromUtf8("を").toUtf8(),
        "/\xe9/",
        "/x\\B/",
        "/\\n^/",
        "/^$/",
        "/[$]/",
        "/(?=x)/",
        "/\\Ad/",
        "/def/",
        // Patterns searched through a text every match must hold.
        "/^\\s*def\\s+\\w+/",
        "/\\s+end$/",
        "/x?sel+f\\./",
        "/[(]def/",
        "/(?i)^\\s*CLASS /",
        "/(?:de)f\\s/",
        "/t{1,2}r_re/",
        "/a{2}bcd/",
        "/\\p{Alpha}nd/",
        "/(?#x)end/",
        "/\\x65nd/",
        "/^\\s*#\\s*TODO/i",
        "/def$\\n?/",
    };
    const QList<QByteArray> many = {
        "/\\s+$/",     "i:",       "/\\n$/",      "/\\B/",      "/e\\b/", "/[]$]/", "/(?#$)end/",
        "/\\r$/",      "/\\s*+$/", "/(?>\\s*)$/", "/\\s+\\Z/",  "/\\n/",  "/.$/",   "/[^a-z]$/",
        "/\\r\\n\\z/", "/$\\n?/",  "/\\B\\w*/",   "/$\\s*\\w/", "/\\B$/",
    };
    // Hits at line starts and ends, found directly, through a required text, or
    // standing for the end of the line before.
    const QList<QByteArray> edges = {
        "/hit/",        "/HIT/i",   "/hit$/",   "/^hit/",       "/\\s*hit\\b/", "/x+hit/",
        "/hit\\r?\\n/", "/t\\r?$/", "/^x*hit/", "/(?:xx)+hit/", "/\\n\\z/",     "/x{255}/",
    };
    auto label = [](const QString& f) {
      if (f.isEmpty()) return QStringLiteral("odd texts");
      if (f == kBlockEdges) return QStringLiteral("block edges");
      return f.mid(f.indexOf("fixtures/") + 9).section('/', 0, 0) + (f.contains("Editor") ? "/Editor" : "");
    };
    QStringList files = allFixtureFiles();
    files.prepend(kBlockEdges);
    files.prepend(QString());
    for (const QString& f : files) {
      const bool small = f.isEmpty() || f == kBlockEdges || f.contains("nf-testbed") || f.contains("rpganimation");
      for (const QByteArray& p : few) QTest::newRow(qPrintable(label(f) + " " + QString::fromLatin1(p))) << f << p;
      if (small)
        for (const QByteArray& p : many) QTest::newRow(qPrintable(label(f) + " " + QString::fromLatin1(p))) << f << p;
      if (f == kBlockEdges)
        for (const QByteArray& p : edges) QTest::newRow(qPrintable(label(f) + " " + QString::fromLatin1(p))) << f << p;
    }
  }
  void wholeTextSearchEqualsLineByLine() {
    QFETCH(QString, file);
    QFETCH(QByteArray, pattern);
    static QString loaded = "none";
    if (loaded != file) {
      if (file.isEmpty()) {
        // Every kind of line end, none at the end, empty texts, blank lines,
        // trailing blanks, Latin-1 and UTF-8 bytes.
        RUBY_OK(
            "@records = []; @texts = {}.compare_by_identity; @index = nil; ["
            "\"def a\\r\\n  x \\r\\nend\", \"def b\\nend\\n\\n\", \"x\\ry\\r\\r\\nend \", \"\", \"\\n\","
            "\"\\r\\n\\r\\n\", \"ab\\nb\\n\", \"Pok\\xe9mon end\\n  \\n\", \"\\xe3\\x82\\x92\\r\\nend\\t\\r\\n\\td\","
            "\"  \\t\", \"e\\n\\ne\\r\\re\"].each_with_index { |t, i| insert(i, t, 'odd' + i.to_s, i) }");
      } else if (file == kBlockEdges) {
        RUBY_OK(blockEdgeTexts());
      } else {
        STORE_OK(load(file));
      }
      loaded = file;
    }
    const QByteArray diff = compareSearch(query(pattern));
    QVERIFY2(diff.isEmpty(), diff.left(600).constData());
  }
};

SCRIVEL_TEST_MAIN(TestStoreSearch)
#include "test_storesearch.moc"
