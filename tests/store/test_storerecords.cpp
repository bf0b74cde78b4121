// The operations on a collection's records: insert, paste, dump, move, delete,
// names, texts and ids, and how its caches follow every change.
#include "StoreFixture.h"

class TestStoreRecords : public TStoreTest {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    QVERIFY2(m_store.Ready(), m_store.StartError().constData());
  }

  void insertPositions_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty, -1") << 0 << -1 << 0;
    QTest::newRow("empty, 0") << 0 << 0 << 0;
    QTest::newRow("one, -1 goes first") << 1 << -1 << 0;
    QTest::newRow("three, -1 above the last") << 3 << -1 << 2;
    QTest::newRow("three, 0") << 3 << 0 << 0;
    QTest::newRow("three, 1") << 3 << 1 << 1;
    QTest::newRow("three, at the end") << 3 << 3 << 3;
    QTest::newRow("three, past the end") << 3 << 7 << 3;
  }
  void insertPositions() {
    QFETCH(int, size);
    QFETCH(int, pos);
    QFETCH(int, expected);
    makeCollection(size);
    QList<QByteArray> want = names();
    const auto at = m_store.Insert(pos);
    QVERIFY2(at, at.Message.constData());
    QCOMPARE(at.Value, expected);
    want.insert(expected, QByteArray());
    QCOMPARE(names(), want);
    QCOMPARE(text(sid(expected)), QByteArray());
    const qint64 id = idAt(expected);
    QVERIFY(id >= 0 && id < 100000000);
    QCOMPARE(eval("@records.map { |s| s[0] }.uniq.size").toInteger(), size + 1);
    STORE_OK(m_store.Insert(-1));
    QCOMPARE(count(), size + 2);
  }

  void insertKeepsFreeIdsAndReplacesTakenOnes() {
    makeCollection(2);
    RUBY_OK("insert(0, 'a', 'free', 4242)");
    QCOMPARE(idAt(0), 4242);
    RUBY_OK("insert(0, 'b', 'taken', 4242)");
    QVERIFY(idAt(0) != 4242);
    QCOMPARE(eval("@records.count { |s| s[0] == 4242 }").toInteger(), 1);
  }

  void pasteKeepsOrReplacesTheIdAndStoresCodeAsItCame() {
    makeCollection(3);
    // A record as RPG Maker XP puts it on the clipboard: its own compression.
    const QByteArray code = plain("Zlib::Deflate.deflate('pasted text', 9)").toBytes();
    const QByteArray record = plain("Marshal.dump([777, 'P'.b, " + bytesLiteral(code) + ".b])").toBytes();
    const auto pos = m_store.Paste(1, record);
    QVERIFY2(pos, pos.Message.constData());
    QCOMPARE(pos.Value, 1);
    QCOMPARE(idAt(1), 777);
    QCOMPARE(eval("@records[1][2]").toBytes(), code);
    QCOMPARE(text(ScriptId(777)), QByteArray("pasted text"));
    // The same record again: its id is taken now.
    QCOMPARE(m_store.Paste(-1, record).Value, 3);
    QVERIFY(idAt(3) != 777);
    QCOMPARE(count(), 5);
    // Copy and paste through dump.
    QCOMPARE(m_store.Paste(0, m_store.Dump(0).Value).Value, 0);
    QCOMPARE(text(sid(0)), QByteArray("text 0"));
    QCOMPARE(m_store.NameAt(0), std::optional<QByteArray>("r0"));
  }

  void pasteRefusesOtherShapes_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("nil") << QByteArray("nil");
    QTest::newRow("two elements") << QByteArray("[1, 'a']");
    QTest::newRow("String id") << QByteArray("['1', 'a', 'b']");
  }
  void pasteRefusesOtherShapes() {
    QFETCH(QByteArray, value);
    makeCollection(2);
    const auto pasted = m_store.Paste(0, plain("Marshal.dump(" + value + ")").toBytes());
    QCOMPARE(pasted.Fault, EStoreFault::Refused);
    QCOMPARE(count(), 2);
  }

  void dumpOutsideIsNil() {
    makeCollection(2);
    QCOMPARE(m_store.Dump(5).Value, QByteArray("\x04\x08\x30"));
    QCOMPARE(m_store.Dump(0).Value.left(4), QByteArray("\x04\x08[\x08"));
  }

  // A record's dump with another text: its id, name and marks, that text; the
  // collection keeps its own.
  void dumpWithAnotherText() {
    const QString file = tmp("marked-dump.rxdata");
    QVERIFY(writeDump(file, kMarkedCollection));
    STORE_OK(load(file));
    const QByteArray own = m_store.Dump(1).Value;
    const QByteArray other = m_store.Dump(1, QByteArray("other text \xff")).Value;
    auto field = [this](const QByteArray& dump, const char* what) {
      return plain("r = Marshal.load(" + bytesLiteral(dump) + "); " + what).toBytes();
    };
    QCOMPARE(field(other, "r[0].to_s"), field(own, "r[0].to_s"));
    QCOMPARE(field(other, "r[1].b"), field(own, "r[1].b"));
    QCOMPARE(field(other, "r.map { |v| v.is_a?(String) ? v.encoding.to_s : '' }.join('/')"),
             field(own, "r.map { |v| v.is_a?(String) ? v.encoding.to_s : '' }.join('/')"));
    QCOMPARE(field(other, "Zlib::Inflate.inflate(r[2]).b"), QByteArray("other text \xff"));
    QCOMPARE(m_store.Dump(1).Value, own);
  }

  void moveScriptPlaces_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<QByteArray>>("names");  // empty: refused, nothing moves
    QTest::newRow("up") << 2 << 1 << QList<QByteArray>{"r0", "r2", "r1", "r3"};
    QTest::newRow("down") << 0 << 1 << QList<QByteArray>{"r1", "r0", "r2", "r3"};
    QTest::newRow("to the end") << 1 << 3 << QList<QByteArray>{"r0", "r2", "r3", "r1"};
    QTest::newRow("in place") << 2 << 2 << QList<QByteArray>{"r0", "r1", "r2", "r3"};
    QTest::newRow("past the end") << 3 << 4 << QList<QByteArray>{};
    QTest::newRow("from nowhere") << -1 << 0 << QList<QByteArray>{};
  }
  void moveScriptPlaces() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<QByteArray>, names);
    makeCollection(4);
    const ScriptId id = sid(qMax(0, from));
    const auto moved = m_store.Move(from, to);
    QCOMPARE(moved.Ok(), !names.isEmpty());
    if (names.isEmpty()) {
      QCOMPARE(moved.Fault, EStoreFault::NoScript);
      QCOMPARE(this->names(), (QList<QByteArray>{"r0", "r1", "r2", "r3"}));
      return;
    }
    QCOMPARE(this->names(), names);
    QCOMPARE(m_store.Name(id),
             std::optional<QByteArray>("r" + QByteArray::number(from)));  // found by id at its new place
    QCOMPARE(m_store.PositionOf(id), to);
  }

  void deletePastTheEndChangesNothing() {
    makeCollection(3);
    STORE_OK(m_store.Delete(3));
    STORE_OK(m_store.Delete(99));
    QCOMPARE(count(), 3);
    STORE_OK(m_store.Delete(1));
    QCOMPARE(names(), (QList<QByteArray>{"r0", "r2"}));
  }

  void isMainGoesByPlace() {
    makeCollection(3);
    STORE_OK(m_store.Rename(0, "Main"));
    QCOMPARE(m_store.IsMain(sid(2)), true);
    QCOMPARE(m_store.IsMain(sid(0)), false);
    STORE_OK(load(fixture("essentials-gen5-v17.2/Data/EditorScripts.rxdata")));
    QCOMPARE(m_store.NameAt(-1), std::optional<QByteArray>("EditorMain #####"));
    QCOMPARE(m_store.IsMain(sid(-1)), true);
    makeCollection(0);
    QCOMPARE(m_store.IsMain(ScriptId(1)), false);
  }

  void idExists() {
    makeCollection(2);
    QCOMPARE(m_store.Contains(sid(1)), true);
    QCOMPARE(m_store.Contains(ScriptId(100000001)), false);
    QCOMPARE(m_store.PositionOf(ScriptId(100000001)), -1);
    QCOMPARE(m_store.IdAt(2), std::nullopt);
    QCOMPARE(m_store.NameAt(2), std::nullopt);
  }

  void unknownIdFails() {
    makeCollection(2);
    const ScriptId none(100000001);
    for (const TStoreStatus& s : {TStoreStatus(m_store.Text(none)), m_store.SetText(none, "x")}) {
      QCOMPARE(s.Fault, EStoreFault::NoScript);
      QCOMPARE(s.Message, QByteArray("Invalid script ID"));
    }
    QCOMPARE(m_store.Name(none), std::nullopt);
  }

  void codeRoundTripsByteForByte_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("quotes and backslashes") << QByteArray("p \"a\\\"b\" + 'c\\\\d' \\");
    QTest::newRow("interpolation starts") << QByteArray("\"#{x} #$y #@z #@@w #\" #");
    QTest::newRow("CR LF, lone CR, CR CR LF") << QByteArray("a\r\nb\rc\r\r\nd\n");
    QTest::newRow("NUL") << QByteArray("a\0b\0", 4);
    QTest::newRow("Latin-1") << QByteArray("Pok\xe9mon \xff\xfe");
    QTest::newRow("UTF-8") << QByteArray("# \xed\x95\x9c\xea\xb8\x80 \xe3\x83\x9d\r\n");
    QTest::newRow("escapes stay text") << QByteArray("\\n \\t \\x41 \\u0041 \\0 \\e");
    QTest::newRow("empty") << QByteArray();
  }
  void codeRoundTripsByteForByte() {
    QFETCH(QByteArray, text);
    makeCollection(2);
    const ScriptId id = sid(1);
    STORE_OK(m_store.SetText(id, text));
    QCOMPARE(this->text(id), text);
    // Compressed the standard way, and still so after a save and load.
    QVERIFY(eval("@records[1][2] == Zlib::Deflate.deflate(" + bytesLiteral(text) + ")").toBool());
    const QString out = tmp("code.rxdata");
    STORE_OK(save(out));
    STORE_OK(load(out));
    QCOMPARE(this->text(id), text);
    // Names take any bytes as well.
    STORE_OK(m_store.Rename(0, text));
    QCOMPARE(m_store.NameAt(0), std::optional<QByteArray>(text));
  }

  void getScriptGivesACopy() {
    makeCollection(1);
    const ScriptId id = sid(0);
    RUBY_OK("text_of(" + id.Text() + ") << 'changed'");
    QCOMPARE(text(id), QByteArray("text 0"));
    RUBY_OK("all_texts[0][2] << 'changed'");
    QCOMPARE(text(id), QByteArray("text 0"));
  }

  void textsFollowEveryChange() {
    // The decompressed texts are cached; every way the code changes must show.
    makeCollection(2);
    const ScriptId id = sid(0);
    const TSearchRows before = m_store.Search({"text", false, false}).Value;
    STORE_OK(m_store.SetText(id, "new words"));
    QCOMPARE(m_store.Search({"new", false, false}).Value.Count(), 1);
    QCOMPARE(m_store.Scripts().Value[0].Text, QByteArray("new words"));
    // The rows of the search before still show the text it saw.
    QCOMPARE(before.Context(0), QByteArray(">text< 0"));
    RUBY_OK("@records[0][2] = Zlib::Deflate.deflate('direct')");
    QCOMPARE(text(id), QByteArray("direct"));
    const QString out = tmp("cache.rxdata");
    STORE_OK(save(out));
    STORE_OK(m_store.SetText(id, "unsaved"));
    STORE_OK(load(out));
    QCOMPARE(text(id), QByteArray("direct"));
    STORE_OK(m_store.Delete(0));
    QCOMPARE(eval("@texts.size <= @records.size").toBool(), true);
  }

  void lookupsFollowEveryChange() {
    // Records are found by id through positions kept between calls.
    makeCollection(4);
    const ScriptId id1 = sid(1), id3 = sid(3);
    QCOMPARE(text(id3), QByteArray("text 3"));
    STORE_OK(m_store.Delete(0));
    RUBY_OK("insert(3, 'late', 'late')");  // same size as before, every position moved
    QCOMPARE(text(id3), QByteArray("text 3"));
    QCOMPARE(m_store.Name(id1), std::optional<QByteArray>("r1"));
    RUBY_OK("@records[0][0] = 4242");  // an id changed in place
    QCOMPARE(m_store.Name(ScriptId(4242)), std::optional<QByteArray>("r1"));
    QCOMPARE(m_store.Text(id1).Fault, EStoreFault::NoScript);
    RUBY_OK("@records.reverse!");
    QCOMPARE(m_store.Name(ScriptId(4242)), std::optional<QByteArray>("r1"));
    // Duplicate ids from a file: the first record wins.
    RUBY_OK("@records = [[5, 'a', Zlib::Deflate.deflate('1')], [5, 'b', Zlib::Deflate.deflate('2')]]");
    QCOMPARE(text(ScriptId(5)), QByteArray("1"));
    RUBY_OK("@records = [[6, 'x', Zlib::Deflate.deflate('')]] + @records");
    QCOMPARE(m_store.Name(ScriptId(5)), std::optional<QByteArray>("a"));
  }

  void everyScriptWithItsText() {
    makeCollection(2);
    const auto all = m_store.Scripts();
    QVERIFY2(all, all.Message.constData());
    QCOMPARE(all.Value.size(), 2);
    QCOMPARE(all.Value[1].Id, std::optional<ScriptId>(sid(1)));
    QCOMPARE(all.Value[1].Name, QByteArray("r1"));
    QCOMPARE(all.Value[1].Text, QByteArray("text 1"));
  }

  // What the syntax check reads: a record's version changes with its text and with
  // nothing else, so only changed scripts are checked again.
  void textVersionsFollowTextsOnly() {
    makeCollection(3);
    auto versions = [this] {
      QList<qint64> out;
      for (const TScriptStore::TTextVersion& v : m_store.TextVersions().Value) out << v.Version;
      return out;
    };
    const QList<qint64> before = versions();
    QCOMPARE(before.size(), 3);
    QCOMPARE(m_store.TextVersions().Value[1].Name, QByteArray("r1"));
    QCOMPARE(m_store.TextVersions().Value[1].Id, std::optional<ScriptId>(sid(1)));
    QCOMPARE(QSet<qint64>(before.begin(), before.end()).size(), 3);
    STORE_OK(m_store.Rename(0, "renamed"));
    QCOMPARE(text(sid(2)), QByteArray("text 2"));  // a text read and cached
    QCOMPARE(versions(), before);
    STORE_OK(m_store.SetText(sid(1), "changed"));
    const QList<qint64> after = versions();
    QCOMPARE(after[0], before[0]);
    QVERIFY(after[1] != before[1]);
    QCOMPARE(after[2], before[2]);
    STORE_OK(m_store.Move(2, 0));
    QCOMPARE(versions(), (QList<qint64>{after[2], after[0], after[1]}));
    STORE_OK(save(tmp("versions.rxdata")));
    QCOMPARE(versions(), (QList<qint64>{after[2], after[0], after[1]}));
  }

  // Every script's text for the check, in list order; a damaged one says what is wrong.
  void checkTextsGiveTextOrDamage() {
    const QString file = tmp("check.rxdata");
    QVERIFY(writeDump(file,
                      "Marshal.dump([[1, 'Good'.b, Zlib::Deflate.deflate(\"x = 1\\n\")], "
                      "[2, \"\\xff\".b, \"not zlib\".b], [3, 'Main'.b, Zlib::Deflate.deflate('')]])"));
    STORE_OK(load(file));
    const auto texts = m_store.CheckTexts();
    QVERIFY2(texts, texts.Message.constData());
    QCOMPARE(texts.Value.size(), 3);
    QCOMPARE(texts.Value[0].Name, QByteArray("Good"));
    QCOMPARE(texts.Value[0].Text, std::optional<QByteArray>("x = 1\n"));
    QCOMPARE(texts.Value[1].Position, 1);
    QCOMPARE(texts.Value[1].Name, m_store.EscapedNames()[1]);
    QVERIFY(!texts.Value[1].Text);
    QVERIFY2(texts.Value[1].Damage.startsWith("its text is damaged (zlib: "), texts.Value[1].Damage.constData());
    QCOMPARE(texts.Value[2].Text, std::optional<QByteArray>(""));
  }

  void damagedTextsAreNamed() {
    // One text that is no zlib stream and one that is cut short, between good ones.
    const QString file = tmp("damaged.rxdata");
    QVERIFY(writeDump(
        file,
        "Marshal.dump(["
        "[1, 'Good'.b, Zlib::Deflate.deflate(\"find me\\n\")], [22, 'Broken'.b, \"x\\x9cnot zlib\".b],"
        "[33, 'Cut'.b, Zlib::Deflate.deflate('find' * 100)[0, 12]], [4, 'Main'.b, Zlib::Deflate.deflate('find')]])"));
    STORE_OK(load(file));
    const auto broken = m_store.Text(ScriptId(22));
    QCOMPARE(broken.Fault, EStoreFault::Damaged);
    QVERIFY2(broken.Message.startsWith("Script 'Broken' (id 22): its text is damaged (zlib: "),
             broken.Message.constData());
    QCOMPARE(text(ScriptId(1)), QByteArray("find me\n"));

    // Every script with its text (a run): a damaged text fails it, named.
    const auto all = m_store.Scripts();
    QCOMPARE(all.Fault, EStoreFault::Damaged);
    QVERIFY2(all.Message.startsWith("Script 'Broken' (id 22): its text is damaged"), all.Message.constData());

    // The search goes through the others and names the damaged ones.
    const auto found = m_store.Search({"find", false, false});
    QVERIFY2(found, found.Message.constData());
    QCOMPARE(found.Value.Count(), 2);
    const QList<TSearchRows::TDamaged>& damaged = found.Value.Damaged();
    QCOMPARE(damaged.size(), 2);
    QCOMPARE(damaged[0].Name + " " + damaged[0].Id, QByteArray("Broken 22"));
    QCOMPARE(damaged[1].Name + " " + damaged[1].Id, QByteArray("Cut 33"));
    QVERIFY(!damaged[1].Message.isEmpty());
    RUBY_OK("@records = @records[0, 1]");
    QCOMPARE(m_store.Search({"find", false, false}).Value.Damaged().size(), 0);
  }
};

SCRIVEL_TEST_MAIN(TestStoreRecords)
#include "test_storerecords.moc"
