// The script file as the store reads and writes it: the format, byte for byte, the
// encoding marks Ruby writes, and what a file may hold before anything of it is
// loaded (the Marshal check, regular files only, the bounds of the texts).
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>

#include "StoreFixture.h"

namespace {
// The marks of a file's records, read by plain Marshal: "name/code" per record,
// "-" for none.
QByteArray marksExpr(const QString& file) {
  return "Marshal.load(File.binread(" + QuoteRubyPath(file) +
         ")).map { |s| s[1, 2].map { |v| v.encoding == Encoding::BINARY ? '-' : v.encoding.to_s }.join('/') }"
         ".join(' ')";
}
}  // namespace

class TestStoreFile : public TStoreTest {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    QVERIFY2(m_store.Ready(), m_store.StartError().constData());
    QVERIFY(plain("require 'zlib'").isBool());
  }

  // --- File format ---------------------------------------------------------

  void roundTripIsByteExact_data() {
    QTest::addColumn<QString>("file");
    for (const QString& f : allFixtureFiles()) QTest::newRow(qPrintable(f.mid(f.indexOf("fixtures/") + 9))) << f;
    QVERIFY(allFixtureFiles().size() >= 6);
  }
  void roundTripIsByteExact() {
    QFETCH(QString, file);
    STORE_OK(load(file));
    QVERIFY(eval("@records.all? { |s| s.size == 3 && s[0].is_a?(Integer) && s[1].is_a?(String) && s[2].is_a?(String) }")
                .toBool());
    // Every text decompresses, and the names come as the list reads them.
    for (int i = 0; i < count(); ++i) STORE_OK(m_store.Text(sid(i)));
    QCOMPARE(names().size(), count());
    const QString out = tmp("roundtrip.rxdata");
    STORE_OK(save(out));
    QVERIFY(readFile(out) == readFile(file));
  }

  void recordsAreWrittenInTheDocumentedLayout() {
    RUBY_OK("@records = [[300, 'ab', 'c']]");
    const QString out = tmp("layout.rxdata");
    STORE_OK(save(out));
    QCOMPARE(readFile(out), QByteArray("\x04\x08[\x06[\x08i\x02\x2c\x01\"\x07"
                                       "ab\"\x06"
                                       "c",
                                       17));
  }

  void namesAndCodeAreDumpedAsBinary() {
    // Strings that came without a mark get none, whatever encoding they have in
    // memory (here UTF-8, and Shift_JIS code).
    RUBY_OK(
        "@records = [[1, 'Pok\xc3\xa9'.force_encoding('UTF-8'), "
        "Zlib::Deflate.deflate('x').force_encoding('Shift_JIS')]]");
    const QString out = tmp("binary.rxdata");
    STORE_OK(save(out));
    const QByteArray bytes = readFile(out);
    QVERIFY(!bytes.contains("I\""));
    QVERIFY(!bytes.contains("encoding"));
    QVERIFY(bytes.contains("\"\x0aPok\xc3\xa9"));
    QCOMPARE(m_store.Dump(0).Value.indexOf("I\""), -1);
  }

  void encodingMarksAreKept() {
    const QString file = tmp("marked.rxdata"), out = tmp("marked-out.rxdata");
    QVERIFY(writeDump(file, kMarkedCollection));
    const QByteArray asRead = "UTF-8/- UTF-8/UTF-8 US-ASCII/- Shift_JIS/- -/- US-ASCII/- UTF-8/-";
    QCOMPARE(plain(marksExpr(file)).toBytes(), asRead);

    // Untouched, also while another collection loads and saves the same file.
    STORE_OK(load(file));
    {
      TScriptStore other;
      STORE_OK(other.Load(path(file), TScriptStore::Ids::FreshForDuplicates));
      STORE_OK(other.Rename(0, "Other"));
      STORE_OK(other.Save(path(tmp("other.rxdata"))));
    }
    STORE_OK(save(out));
    QVERIFY(readFile(out) == readFile(file));

    // Changed strings keep their record's marks; a typed (UTF-8) name that a
    // US-ASCII mark cannot hold is marked UTF-8; new records get none.
    STORE_OK(m_store.Rename(0, QString::fromUtf8("Pokémon X").toUtf8()));
    STORE_OK(m_store.Rename(2, QString::fromUtf8("Ascii é").toUtf8()));
    STORE_OK(m_store.Rename(3, "ASCII only"));
    STORE_OK(m_store.Rename(4, QString::fromUtf8("Bare é").toUtf8()));
    STORE_OK(m_store.Rename(5, "Ascii 3"));
    STORE_OK(m_store.SetText(ScriptId(12), "new text"));
    STORE_OK(m_store.Insert(6));
    STORE_OK(save(out));
    QCOMPARE(plain(marksExpr(out)).toBytes(),
             QByteArray("UTF-8/- UTF-8/UTF-8 UTF-8/- Shift_JIS/- -/- US-ASCII/- -/- UTF-8/-"));
    STORE_OK(load(out));
    QCOMPARE(m_store.NameAt(0), std::optional<QByteArray>(QString::fromUtf8("Pokémon X").toUtf8()));
    QCOMPARE(text(ScriptId(12)), QByteArray("new text"));

    // Through the clipboard: a copied record pastes with its marks, an unmarked one without.
    STORE_OK(load(file));
    const QByteArray copied = m_store.Dump(1).Value;
    QCOMPARE(
        plain("Marshal.load(" + bytesLiteral(copied) + ").map { |v| v.is_a?(String) ? v.encoding.to_s : '' }.join('/')")
            .toBytes(),
        QByteArray("/UTF-8/UTF-8"));
    QVERIFY(!m_store.Dump(4).Value.contains("I\""));
    QCOMPARE(m_store.Paste(0, copied).Value, 0);
    STORE_OK(m_store.Paste(0, m_store.Dump(5).Value));
    STORE_OK(save(out));
    QCOMPARE(plain(marksExpr(out)).toBytes(), "-/- UTF-8/UTF-8 " + asRead);

    // Records that share one marked code String (a link in the file) keep it shared and marked.
    QVERIFY(writeDump(
        file,
        "c = Zlib::Deflate.deflate('same').force_encoding('UTF-8'); Marshal.dump([[1, 'a'.b, c], [2, 'b'.b, c]])"));
    STORE_OK(load(file));
    STORE_OK(save(out));
    QVERIFY(readFile(out) == readFile(file));
  }

  void nonAsciiNameSurvivesSaveAndLoad() {
    makeCollection(2);
    const QString name = QString::fromUtf8("스크립트 ポケモン é");
    STORE_OK(m_store.Rename(0, name.toUtf8()));
    const QString out = tmp("names.rxdata");
    STORE_OK(save(out));
    makeCollection(0);
    STORE_OK(load(out));
    QCOMPARE(QString::fromUtf8(m_store.NameAt(0).value_or("")), name);
    QCOMPARE(QString::fromUtf8(m_store.Name(sid(0)).value_or("")), name);
  }

  void latin1RecordReadsAsBytes() {
    STORE_OK(load(fixture(kEssentials)));
    const int pos = int(names().indexOf("Battle_OrgBattleRules"));
    QVERIFY(pos >= 0);
    QVERIFY(text(sid(pos)).contains("Pok\xe9mon"));
  }

  // Every store has a collection of its own.
  void storesKeepTheirOwnCollections() {
    makeCollection(3);
    TScriptStore other;
    QCOMPARE(other.Count(), 0);
    STORE_OK(other.Load(path(fixture(kEssentials)), TScriptStore::Ids::FreshForDuplicates));
    QCOMPARE(other.Count(), 223);
    QCOMPARE(names(), (QList<QByteArray>{"r0", "r1", "r2"}));
    STORE_OK(other.Delete(0));
    QCOMPARE(count(), 3);
  }

  // --- Safe loading ---------------------------------------------------------

  void loaderRefuses_data() {
    QTest::addColumn<QByteArray>("dumpExpr");  // Ruby expression giving the file's bytes
    QTest::addColumn<QByteArray>("found");     // part of the expected message
    const QByteArray rec = "[[1, 'n', Zlib::Deflate.deflate('x')], ";
    QTest::newRow("Hash") << QByteArray("Marshal.dump({1 => 2})") << QByteArray("a Hash");
    QTest::newRow("Hash in a record") << QByteArray("Marshal.dump([[1, 'n', {}]])") << QByteArray("a Hash");
    QTest::newRow("Object") << QByteArray("Marshal.dump([[1, 'n', Object.new]])") << QByteArray("an object");
    QTest::newRow("user String class")
        << QByteArray("class TestUserString < String; end; Marshal.dump([[1, TestUserString.new('n'), '']])")
        << QByteArray("user class");
    QTest::newRow("_load")
        << QByteArray("class TestDumped; def _dump(l); 'd'; end; def self._load(s); new; end; end; Marshal.dump(" +
                      rec + "TestDumped.new])")
        << QByteArray("_dump");
    QTest::newRow("marshal_load") << QByteArray(
                                         "class TestMarshalled; def marshal_dump; 1; end; def marshal_load(x); end; "
                                         "end; Marshal.dump([TestMarshalled.new])")
                                  << QByteArray("marshal_dump");
    QTest::newRow("Struct")
        << QByteArray("TestStruct = Struct.new(:a) unless defined?(TestStruct); Marshal.dump([TestStruct.new(1)])")
        << QByteArray("a Struct");
    QTest::newRow("Regexp") << QByteArray("Marshal.dump([[1, 'n', /x/]])") << QByteArray("a Regexp");
    QTest::newRow("Class") << QByteArray("Marshal.dump([String])") << QByteArray("a Class");
    QTest::newRow("Module") << QByteArray("Marshal.dump(Kernel)") << QByteArray("a Module");
    QTest::newRow("Symbol at top") << QByteArray("Marshal.dump(:scripts)") << QByteArray("a Symbol");
    QTest::newRow("Symbol in a record") << QByteArray("Marshal.dump([[1, :n, '']])") << QByteArray("a Symbol");
    QTest::newRow("other ivar on a String")
        << QByteArray("s = 'n'.b; s.instance_variable_set(:@evil, 1); Marshal.dump([[1, s, '']])")
        << QByteArray("instance variable \"@evil\"");
    QTest::newRow("ivars on an Array") << QByteArray("a = []; a.instance_variable_set(:@x, 1); Marshal.dump(a)")
                                       << QByteArray("instance variables");
    // Names of encodings that Ruby would look for a library to load.
    QTest::newRow("unknown encoding")
        << QByteArray(
               "\"\\x04\\x08[\\x06[\\x08i\\x06I\\\"\\x06n\\x06:\\x0dencoding\\\"\\x14scrivel-no-such\\\"\\x06c\"")
        << QByteArray("found the encoding \"scrivel-no-such\", which is not one of the loaded encodings, at byte 23");
    QTest::newRow("encoding not loaded")
        << QByteArray("\"\\x04\\x08[\\x06[\\x08i\\x06I\\\"\\x06n\\x06:\\x0dencoding\\\"\\x0bEUC-TW\\\"\\x06c\"")
        << QByteArray("found the encoding \"EUC-TW\", which is not one of the loaded encodings");
    QTest::newRow("encoding name linked to a String")
        << QByteArray("\"\\x04\\x08[\\x06[\\x08i\\x06\\\"\\x06nI\\\"\\x06c\\x06:\\x0dencoding@\\x07\"")
        << QByteArray("bad encoding name at byte 26");
    QTest::newRow("extended") << QByteArray("module TestExt; end; Marshal.dump(''.b.extend(TestExt))")
                              << QByteArray("an extended object");
    QTest::newRow("truncated") << QByteArray("File.binread(" + QuoteRubyPath(fixture(kEssentials)) + ")[0, 5000]")
                               << QByteArray("truncated");
    QTest::newRow("truncated length") << QByteArray("\"\\x04\\x08[\\x02\"") << QByteArray("truncated");
    QTest::newRow("wrong version") << QByteArray("\"\\x04\\x09[\\x00\"") << QByteArray("Marshal format 4.9");
    QTest::newRow("not Marshal") << QByteArray("'plain text'") << QByteArray("not 4.8");
    QTest::newRow("empty file") << QByteArray("''") << QByteArray("empty");
    QTest::newRow("link ahead") << QByteArray("\"\\x04\\x08[\\x06@\\x07\"") << QByteArray("link to an object");
    // Values that links make huge: an Array of two links to one Array of two links
    // ..., 2^40 elements in 174 bytes; and the collection holding itself.
    QTest::newRow("shared Arrays as an id")
        << QByteArray(
               "\"\\x04\\x08[\\x06[\\x08\" + \"[\\x07\" * 40 + \"[\\x00\" +"
               " 42.downto(3).map { |i| '@' + (i + 5).chr }.join + \"\\\"\\x06n\\\"\\x06c\"")
        << QByteArray("record 0 (at byte 4): its id is an Array, not an Integer");
    QTest::newRow("the collection in itself") << QByteArray("\"\\x04\\x08[\\x08@\\x00\\\"\\x06n\\\"\\x06c\"")
                                              << QByteArray("record 0 (at byte 4): its id is an Array, not an Integer");
    // Well-formed Marshal data of another shape.
    const QByteArray code = "Zlib::Deflate.deflate('x')";
    QTest::newRow("a String") << QByteArray("Marshal.dump('hello')")
                              << QByteArray(": found a String, not an Array of scripts");
    QTest::newRow("String id") << QByteArray("Marshal.dump([[1, 'a', " + code + "], ['1) + `id` + (1', 'n', " + code +
                                             "]])")
                               << QByteArray("record 1 (at byte 22): its id is a String, not an Integer");
    QTest::newRow("Float id") << QByteArray("Marshal.dump([[1.5, 'n', " + code + "]])")
                              << QByteArray("its id is a Float");
    QTest::newRow("short record") << QByteArray("Marshal.dump([[1, 'n']])")
                                  << QByteArray("record 0 (at byte 4): it has 2 fields");
    QTest::newRow("long record") << QByteArray("Marshal.dump([[1, 'n', " + code + ", nil]])")
                                 << QByteArray("it has 4 fields");
    QTest::newRow("nil name") << QByteArray("Marshal.dump([[1, nil, " + code + "]])") << QByteArray("its name is nil");
    QTest::newRow("Integer code") << QByteArray("Marshal.dump([[1, 'n', 5]])") << QByteArray("its code is an Integer");
    QTest::newRow("record not an Array") << QByteArray("Marshal.dump([nil])")
                                         << QByteArray("record 0 (at byte 4): it is nil");
    QTest::newRow("bytes after the end") << QByteArray("Marshal.dump([[1, 'n', " + code + "]]) + 'x'")
                                         << QByteArray("1 byte after the end of the data");
    // One damaged count byte: six records, counted as three.
    QTest::newRow("damaged count") << QByteArray("d = Marshal.dump((1..6).map { |i| [i, 'n', " + code +
                                                 "] }); d.setbyte(3, 3 + 5); d")
                                   << QByteArray("bytes after the end of the data");
  }
  void loaderRefuses() {
    QFETCH(QByteArray, dumpExpr);
    QFETCH(QByteArray, found);
    const QString bad = tmp("bad.rxdata");
    QVERIFY2(writeDump(bad, dumpExpr), m_ruby.ErrorMessage().constData());
    makeCollection(3);
    const QList<QByteArray> before = names();
    const auto loaded = load(bad);
    QCOMPARE(loaded.Fault, EStoreFault::Refused);
    QCOMPARE(loaded.File, path(bad));
    QVERIFY2(loaded.Message.contains("not a script collection"), loaded.Message.constData());
    QVERIFY2(loaded.Message.contains(found), loaded.Message.constData());
    QCOMPARE(names(), before);
    QCOMPARE(text(sid(2)), QByteArray("text 2"));

    // The same bytes on the clipboard are refused by paste too.
    const auto pasted = m_store.Paste(0, readFile(bad));
    QCOMPARE(pasted.Fault, EStoreFault::Refused);
    QVERIFY2(pasted.Message.contains("not a script record"), pasted.Message.constData());
    QCOMPARE(names(), before);
    // Nothing made the interpreter load a library.
    QVERIFY(plain("$LOADED_FEATURES.grep(/euc_tw|no.such/).empty?").toBool());
  }

  void loaderReadsOnlyRegularFiles_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("refusal");  // "": it loads
    QTest::newRow("named pipe") << "fifo" << QByteArray("not a script collection: it is a named pipe");
    QTest::newRow("link to a named pipe")
        << "link to fifo" << QByteArray("not a script collection: it is a named pipe");
    QTest::newRow("folder") << "folder" << QByteArray("not a script collection: it is a folder");
    QTest::newRow("endless device") << "/dev/zero" << QByteArray("not a script collection: it is a device");
    QTest::newRow("past 64 MB")
        << "large" << QByteArray("not a script collection: it is larger than 64 MB, the most a script file may be");
    QTest::newRow("link to a collection") << "link to file" << QByteArray();
  }
  void loaderReadsOnlyRegularFiles() {
    QFETCH(QString, what);
    QFETCH(QByteArray, refusal);
    QTemporaryDir dir;
    QString file = dir.filePath("Scripts.rxdata");
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe"));
    if (what == "fifo" || what == "link to fifo") {
      QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
      if (what == "fifo")
        file = QFile::decodeName(fifo);
      else
        QVERIFY(QFile::link(QFile::decodeName(fifo), file));
    } else if (what == "folder") {
      QVERIFY(QDir(dir.path()).mkdir("Scripts.rxdata"));
    } else if (what == "/dev/zero") {
      file = what;
    } else if (what == "large") {
      // Sparse: a collection, then zeros up to one byte past the bound.
      QVERIFY(writeDump(file, "Marshal.dump([])"));
      QVERIFY(QFile::resize(file, (64 << 20) + 1));
    } else {
      makeCollection(1);
      STORE_OK(save(dir.filePath("real.rxdata")));
      QVERIFY(QFile::link(dir.filePath("real.rxdata"), file));
    }
    makeCollection(2);
    // Waiting on a pipe would be for good: the test's own time limit ends it then.
    const auto loaded = load(file);
    if (refusal.isEmpty()) {
      QVERIFY2(loaded, loaded.Message.constData());
      QCOMPARE(names(), QList<QByteArray>{"r0"});
    } else {
      QVERIFY(!loaded);
      QCOMPARE(loaded.Message, QFile::encodeName(file) + ": " + refusal);
      QCOMPARE(loaded.Fault, what == "large" ? EStoreFault::Refused : EStoreFault::NotAFile);
      QCOMPARE(names(), (QList<QByteArray>{"r0", "r1"}));
    }
  }

  void missingFileIsSaid() {
    makeCollection(1);
    const auto loaded = load(tmp("no/such/Scripts.rxdata"));
    QCOMPARE(loaded.Fault, EStoreFault::Missing);
    QCOMPARE(loaded.Message, path(tmp("no/such/Scripts.rxdata")) + ": No such file or directory");
    QCOMPARE(loaded.File, path(tmp("no/such/Scripts.rxdata")));
    QCOMPARE(names(), QList<QByteArray>{"r0"});
  }

  void loaderAcceptsEverythingACollectionHolds() {
    // Encoded Strings, big and negative ids, links to one code String.
    const QString file = tmp("wide.rxdata");
    QVERIFY(
        writeDump(file,
                  "c = Zlib::Deflate.deflate('same');"
                  " Marshal.dump([[2**40, 'u'.force_encoding('UTF-8'), c], [-7, 's'.force_encoding('Shift_JIS'), c],"
                  " [1, 'a'.force_encoding('US-ASCII'), Zlib::Deflate.deflate('')], [-(2**70), 'huge', c],"
                  " [3, 't'.force_encoding('Shift_JIS'), c], [4, 'w'.force_encoding('Windows-1252'), c]])"));
    STORE_OK(load(file));
    QCOMPARE(count(), 6);
    QCOMPARE(text(ScriptId(-7)), QByteArray("same"));
    QCOMPARE(eval("@records[1][1].encoding == Encoding::BINARY").toBool(), true);
    // A big id as a script id; beyond 64 bits there is none, and the store still
    // finds the record.
    QCOMPARE(idAt(0), qint64(1099511627776LL));
    QCOMPARE(text(sid(0)), QByteArray("same"));
    STORE_OK(m_store.SetText(sid(0), "changed"));
    QCOMPARE(text(ScriptId(1099511627776LL)), QByteArray("changed"));
    QCOMPARE(m_store.IdAt(3), std::nullopt);
    QCOMPARE(eval("text_of(-1180591620717411303424)").toBytes(), QByteArray("same"));
  }

  void duplicateIdsGetFreshOnes() {
    // Ids 0, 0, 5, 0, 5, 1, 99999999, 99999999: every later duplicate gets the next
    // id after its own that no record has (going round past the last id Scrivel
    // gives), the first of each keeps its own; the same every time the file loads.
    const QString file = tmp("duplicates.rxdata");
    QVERIFY(writeDump(file,
                      "Marshal.dump([0, 0, 5, 0, 5, 1, 99999999, 99999999]"
                      ".each_with_index.map { |id, i| [id, \"s#{i}\".b, Zlib::Deflate.deflate(\"text #{i}\")] })"));
    const QList<qint64> fresh = {0, 2, 5, 3, 6, 1, 99999999, 4};
    for (int round = 0; round < 2; ++round) {
      RUBY_OK("srand(" + QByteArray::number(round * 977 + 1) + ")");  // nothing random about it
      const auto loaded = load(file);
      QVERIFY2(loaded, loaded.Message.constData());
      QCOMPARE(loaded.Value.Renumbered, 4);
      for (int i = 0; i < fresh.size(); ++i) QCOMPARE(idAt(i), fresh[i]);
      for (int i = 0; i < fresh.size(); ++i) QCOMPARE(text(sid(i)), "text " + QByteArray::number(i));
    }
    // Loaded for a command that writes the file back as it is: every id stays.
    const auto kept = m_store.Load(path(file), TScriptStore::Ids::AsInFile);
    QCOMPARE(kept.Value.Renumbered, 0);
    QCOMPARE(count(), 8);
    QCOMPARE(idAt(1), 0);
    QCOMPARE(idAt(7), 99999999);
    QCOMPARE(load(fixture(kEssentials)).Value.Renumbered, 0);
    // One record linked in twice becomes two records.
    QVERIFY(writeDump(file, "r = [7, 'n'.b, Zlib::Deflate.deflate('x')]; Marshal.dump([r, r])"));
    QCOMPARE(load(file).Value.Renumbered, 1);
    QCOMPARE(idAt(1), 8);
    STORE_OK(m_store.Rename(1, "other"));
    QCOMPARE(names(), (QList<QByteArray>{"n", "other"}));
    QCOMPARE(idAt(0), 7);
  }

  void evilDumpRunsNothing() {
    QVERIFY(plain("class TestEvil; def _dump(l); 'x'; end; def self._load(s); $evil_ran = true; new; end; end;"
                  "class TestEvil2; def marshal_dump; 1; end; def marshal_load(x); $evil_ran2 = true; end; end;"
                  "$evil = Marshal.dump([[1, 'n', TestEvil.new]]); $evil2 = Marshal.dump([[1, 'n', TestEvil2.new]]);"
                  "$evil_ran = $evil_ran2 = nil; true")
                .toBool());
    const QString file = tmp("evil.rxdata");
    for (const QByteArray g : {"$evil", "$evil2"}) {
      QVERIFY(writeDump(file, g));
      QCOMPARE(load(file).Fault, EStoreFault::Refused);
      QCOMPARE(m_store.Paste(-1, plain(g).toBytes()).Fault, EStoreFault::Refused);
    }
    QVERIFY(plain("$evil_ran.nil? && $evil_ran2.nil?").toBool());
    // A plain Marshal.load of the same bytes would have run them.
    plain("Marshal.load($evil); Marshal.load($evil2)");
    QVERIFY(plain("$evil_ran && $evil_ran2").toBool());
  }

  // The names a file may mark its strings with are fixed, and an encoding's library
  // is loaded only once a file names it.
  void encodingsLoadWhenAFileNamesThem() {
    QVERIFY(eval("ScrivelStore::Encodings.allowed?('windows-1251') && ScrivelStore::Encodings.allowed?('CP1251')")
                .toBool());
    QVERIFY(
        !eval("ScrivelStore::Encodings.allowed?('EUC-TW') || ScrivelStore::Encodings.allowed?('locale-x')").toBool());
    QVERIFY(
        eval(
            "Encoding.list.all? { |e| e.inspect.end_with?('(autoload)>') || ScrivelStore::Encodings.allowed?(e.name) }")
            .toBool());
    const QString file = tmp("cyrillic.rxdata");
    // [[1, "\xcf\xf0" marked Windows-1251, "x"]], as bytes (making it in Ruby would load the encoding).
    const QByteArray marked(
        "\x04\x08[\x06[\x08i\x06I\"\x07\xcf\xf0\x06:\x0d"
        "encoding\"\x11"
        "Windows-1251\"\x06x");
    QVERIFY(writeDump(file, bytesLiteral(marked)));
    // Not loaded by the store's start, nor by a file without the mark.
    STORE_OK(load(fixture(kEssentials)));
    QVERIFY(plain("$LOADED_FEATURES.grep(/windows_1251/).empty?").toBool());
    STORE_OK(load(file));
    QVERIFY(!plain("$LOADED_FEATURES.grep(/windows_1251/).empty?").toBool());
    const QString out = tmp("cyrillic-out.rxdata");
    STORE_OK(save(out));
    QVERIFY(readFile(out) == readFile(file));
  }

  void loaderBoundsTheTexts_data() {
    // Ruby giving the records of the file (zeros(n): a zlib stream of n zero bytes,
    // made piece by piece), and the refusal expected ("": it loads).
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QByteArray>("refusal");
    const QByteArray mb = "(1 << 20)";
    const QByteArray script = "its text is larger than 16 MB, the most one script may hold";
    const QByteArray together =
        "with it the texts of the scripts are larger than 64 MB together, the most a collection may hold";
    QTest::newRow("1 GB from 1 MB") << "[[1, 'Good', Zlib::Deflate.deflate('x')], [2, 'Bomb', zeros(1024 * " + mb +
                                           ")], [3, 'Main', Zlib::Deflate.deflate('')]]"
                                    << "Script 'Bomb' (id 2): " + script;
    QTest::newRow("a byte past 16 MB") << "[[7, 'Big', zeros(16 * " + mb + " + 1)]]"
                                       << "Script 'Big' (id 7): " + script;
    QTest::newRow("past 64 MB together") << "(1..5).map { |i| [i, \"Part#{i}\", zeros(15 * " + mb + ")] }"
                                         << "Script 'Part5' (id 5): " + together;
    QTest::newRow("one text in many records counts in each")
        << "c = zeros(15 * " + mb + "); (1..5).map { |i| [i, \"Link#{i}\", c] }"
        << "Script 'Link5' (id 5): " + together;
    QTest::newRow("at both bounds") << "(1..4).map { |i| [i, \"Full#{i}\", zeros(16 * " + mb + ")] }" << QByteArray();
    // Many texts at once: the first in list order that passes a bound is named,
    // however the work is shared out.
    QTest::newRow("the first of many past 64 MB") << "(1..40).map { |i| [i, \"Many#{i}\", zeros(2 * " + mb + ")] }"
                                                  << "Script 'Many33' (id 33): " + together;
    QTest::newRow("a bomb among many") << "(1..30).map { |i| [i, \"Small#{i}\", i == 21 ? zeros(64 * " + mb +
                                              ") : zeros(" + mb + ")] }"
                                       << "Script 'Small21' (id 21): " + script;
    // A damaged text counts what it gave before it broke.
    QTest::newRow("a damaged text counts")
        << "(1..5).map { |i| [i, \"Cut#{i}\", i == 1 ? zeros(15 * " + mb + ")[0..-9] : zeros(15 * " + mb + ")] }"
        << "Script 'Cut5' (id 5): " + together;
  }
  void loaderBoundsTheTexts() {
    QFETCH(QByteArray, records);
    QFETCH(QByteArray, refusal);
    plain(
        "def zeros(n); z = Zlib::Deflate.new; out = ''.b; piece = \"\\0\" * (1 << 20);"
        " (n >> 20).times { out << z.deflate(piece) }; out << z.deflate(\"\\0\" * (n & 0xfffff)); out << z.finish; "
        "end");
    const QString file = tmp("bounds.rxdata");
    QVERIFY2(writeDump(file, "Marshal.dump((" + records + "))"), m_ruby.ErrorMessage().constData());
    plain("GC.start");
    makeCollection(2);
    // Inflating a whole stream first would cost all of its text.
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryKb();
    const auto loaded = load(file);
    const qint64 grown = peakMemoryKb() - before;
    QVERIFY2(grown < 512 * 1024, qPrintable(QString::number(grown) + " kB more at the peak"));
    if (refusal.isEmpty()) {
      QVERIFY2(loaded, loaded.Message.constData());
      QCOMPARE(eval("@records.sum { |s| text_of(s[0]).bytesize }").toInteger(), 64 << 20);
    } else {
      QVERIFY(!loaded);
      QCOMPARE(loaded.Fault, EStoreFault::Refused);
      QCOMPARE(loaded.Message, QFile::encodeName(file) + ": " + refusal);
      QCOMPARE(names(), (QList<QByteArray>{"r0", "r1"}));
    }
    makeCollection(0);
    plain("GC.start");
  }

  // The texts made as a file loads (many at once) are those Ruby's zlib gives one by
  // one, also for the streams it reads oddly: data after the end, a stream cut
  // short, one that needs a dictionary, an empty code, codes shared by records.
  void textsAreThoseZlibGives_data() {
    QTest::addColumn<QString>("file");
    for (const QString& f : allFixtureFiles()) QTest::newRow(qPrintable(f.mid(f.indexOf("fixtures/") + 9))) << f;
    QTest::newRow("odd streams") << QString();
  }
  void textsAreThoseZlibGives() {
    QFETCH(QString, file);
    if (file.isEmpty()) {
      file = tmp("odd-streams.rxdata");
      QVERIFY(writeDump(
          file,
          "big = Zlib::Deflate.deflate((1..200_000).map { |i| \"line #{i}\\n\" }.join);"
          "d = Zlib::Deflate.new; dict = d.set_dictionary('abcdef' * 10); wd = d.deflate('abcdef' * 90, Zlib::FINISH);"
          "Marshal.dump([[1, 'a', big + 'after the end'], [2, 'b', big[0, big.size / 2]], [3, 'c', wd],"
          " [4, 'd', ''], [5, 'e', big], [6, 'f', Zlib::Deflate.deflate('')], [7, 'g', 'x' * 70000]]"
          ".tap { |r| r[5][2] = r[4][2] })"));
    }
    STORE_OK(load(file));
    const QList<EvalValue> want = plain("Marshal.load(File.binread(" + QuoteRubyPath(file) +
                                        ")).map { |s| (Zlib::Inflate.inflate(s[2]) rescue 'damaged').b }")
                                      .toArray();
    QCOMPARE(want.size(), count());
    for (int i = 0; i < count(); ++i) {
      const auto got = m_store.Text(sid(i));
      QCOMPARE(got ? got.Value : QByteArray("damaged"), want[i].toBytes());
    }
  }

  // Loaded to read names or one text, a file costs only what is read: a script past
  // the bound of one script is refused where it is read.
  void textsOnDemandInflateOnlyWhatIsRead() {
    const QString file = tmp("bomb.rxdata");
    QVERIFY(writeDump(file,
                      "[[1, 'Good', Zlib::Deflate.deflate('good')], [2, 'Bomb', Zlib::Deflate.deflate(\"\\0\" * "
                      "((16 << 20) + 1))], [3, 'Broken', 'x'.b]].then { |r| Marshal.dump(r) }"));
    QCOMPARE(load(file).Fault, EStoreFault::Refused);
    const auto loaded = m_store.Load(path(file), TScriptStore::Ids::AsInFile, TScriptStore::Texts::OnDemand);
    QVERIFY2(loaded, loaded.Message.constData());
    QCOMPARE(names(), (QList<QByteArray>{"Good", "Bomb", "Broken"}));
    QCOMPARE(eval("@texts.size").toInteger(), 0);
    QCOMPARE(text(ScriptId(1)), QByteArray("good"));
    QCOMPARE(eval("@texts.size").toInteger(), 1);
    const auto bomb = m_store.Text(ScriptId(2));
    QCOMPARE(bomb.Fault, EStoreFault::Damaged);
    QCOMPARE(bomb.Message,
             QByteArray("Script 'Bomb' (id 2): its text is larger than 16 MB, the most one script may hold"));
    const auto broken = m_store.Text(ScriptId(3));
    QCOMPARE(broken.Fault, EStoreFault::Damaged);
    QVERIFY2(broken.Message.startsWith("Script 'Broken' (id 3): its text is damaged (zlib: "),
             broken.Message.constData());
  }

  void changesStayWithinTheBounds() {
    // What the store refuses to open it does not take in either.
    makeCollection(2);
    const ScriptId id0 = sid(0), id1 = sid(1);
    const QByteArray big((16 << 20), '\0');
    STORE_OK(m_store.SetText(id0, big));
    const auto tooBig = m_store.SetText(id1, big + 'x');
    QCOMPARE(tooBig.Fault, EStoreFault::Refused);
    QCOMPARE(tooBig.Message,
             "Script 'r1' (id " + id1.Text() + "): its text is larger than 16 MB, the most one script may hold");
    QCOMPARE(text(id1), QByteArray("text 1"));
    RUBY_OK("3.times { |i| insert(-1, \"\\0\" * (16 << 20), \"full#{i}\") }");
    const auto together = m_store.SetText(id1, "xy");
    QVERIFY2(together.Message.endsWith("larger than 64 MB together, the most a collection may hold"),
             together.Message.constData());
    // A pasted record: past a bound it is refused, a damaged one comes as it is.
    makeCollection(2);
    const QByteArray bomb =
        plain("Marshal.dump([5, 'Bomb'.b, Zlib::Deflate.deflate(\"\\0\" * ((16 << 20) + 1))])").toBytes();
    const auto refused = m_store.Paste(0, bomb);
    QCOMPARE(refused.Fault, EStoreFault::Refused);
    QCOMPARE(
        refused.Message,
        QByteArray("Pasted data: Script 'Bomb' (id 5): its text is larger than 16 MB, the most one script may hold"));
    QCOMPARE(count(), 2);
    const auto broken = m_store.Paste(0, plain("Marshal.dump([6, 'Broken'.b, \"x\\x9c junk\".b])").toBytes());
    QCOMPARE(broken.Value, 0);
    QCOMPARE(m_store.NameAt(0), std::optional<QByteArray>("Broken"));
    makeCollection(0);
  }
};

SCRIVEL_TEST_MAIN(TestStoreFile)
#include "test_storefile.moc"
