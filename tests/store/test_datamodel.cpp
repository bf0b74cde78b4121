// The script collection inside the interpreter: file format, the functions the
// window side calls, safe loading, safe saving and the global search.
#include <QDirIterator>
#include <QRegularExpression>
#include <QDateTime>
#include <QSysInfo>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "TestMain.h"
#include "store/GlobalSearchPattern.h"
#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "store/RubyWrapper.h"

namespace {

QString fixture(const char* rel) { return QStringLiteral(SCRIVEL_FIXTURES "/") + QLatin1String(rel); }
const char* kEssentials = "essentials-gen5-v17.2/Data/Scripts.rxdata";
const QString kBlockEdges = QStringLiteral(":block edges");

// A collection whose line starts, line feeds and hits of "hit" fall on every offset
// of a 256-byte block: lines of every length from 0 to 300 (some CR LF) after
// prefixes that shift them, one long line without a line feed, line feeds on the
// last and on the first byte of a block, and the same body once more in a record
// whose code was set directly (its text is not cached).
QByteArray blockEdgeTexts() {
  return "$scripts = []\n"
         "body = ''.b\n"
         "(0..300).each { |k| body << 'x' * k << (k % 3 == 0 ? 'hit' : '') << (k % 7 == 0 ? \"\\r\\n\" : \"\\n\") }\n"
         "texts = [0, 1, 2, 3, 127, 128, 253, 254, 255].map { |n| 's' * n + \"\\n\" + body }\n"
         "texts << 'hit' + 'x' * 1000 + 'hit' + 'y' * 300 + 'hit'\n"
         "texts << ('z' * 255 + \"\\n\") * 3 + 'hit'\n"
         "texts << 'z' * 256 + \"\\nhit\\n\"\n"
         "texts << 'hit'.rjust(256, 'w') + \"\\nhit\".rjust(256, 'w')\n"
         "texts.each_with_index { |t, i| insert(i, t, 'edge' + i.to_s, 100 + i) }\n"
         "$scripts << [300, 'raw', Zlib::Deflate.deflate(body)]\n";
}

// A collection as Ruby 1.9 and later write it: names marked UTF-8 (E true), US-ASCII
// (E false) and Shift_JIS (by name), one name unmarked, one code String marked.
const QByteArray kMarkedCollection =
    "Marshal.dump(["
    "[11, \"Pok\\xc3\\xa9mon\".force_encoding('UTF-8'), Zlib::Deflate.deflate('one')],"
    "[12, 'Plain'.force_encoding('UTF-8'), Zlib::Deflate.deflate('two').force_encoding('UTF-8')],"
    "[13, 'Ascii'.force_encoding('US-ASCII'), Zlib::Deflate.deflate('three')],"
    "[14, \"\\x83\\x7c\".force_encoding('Shift_JIS'), Zlib::Deflate.deflate('four')],"
    "[15, 'Bare'.b, Zlib::Deflate.deflate('five')],"
    "[16, 'Ascii2'.force_encoding('US-ASCII'), Zlib::Deflate.deflate('six')],"
    "[17, 'Main'.force_encoding('UTF-8'), Zlib::Deflate.deflate('main')]])";

// The marks of a file's records, read by plain Marshal: "name/code" per record,
// "-" for none.
QByteArray marksExpr(const QString& file) {
  return "Marshal.load(File.binread(" + QuoteRubyPath(file) +
         ")).map { |s| s[1, 2].map { |v| v.encoding == Encoding::BINARY ? '-' : v.encoding.to_s }.join('/') }"
         ".join(' ')";
}

QStringList allFixtureFiles() {
  QStringList files;
  QDirIterator it(QStringLiteral(SCRIVEL_FIXTURES), {"*.rxdata"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A Ruby literal for raw bytes, independent of the code under test.
QByteArray bytesLiteral(const QByteArray& bytes) {
  QByteArray out = "\"";
  for (unsigned char c : bytes) out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
  return out + "\"";
}

// Everything in a folder, hidden files too, sorted.
QStringList entriesOf(const QString& dir) {
  QStringList all = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  all.sort();
  return all;
}

// The peak of this process's resident memory is measured from here on.
bool resetPeakMemory() {
  QFile clear("/proc/self/clear_refs");
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

qint64 peakMemoryKb() {
  const QByteArray status = readFile("/proc/self/status");
  const qsizetype at = status.indexOf("VmHWM:");
  return status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').value(0).toLongLong();
}

}  // namespace

#define RUBY_OK(src)                                                                    \
  do {                                                                                  \
    const QByteArray src_ = (src);                                                      \
    m_ruby.EvalString(src_);                                                            \
    QVERIFY2(m_ruby.Succeeded(), (src_.left(200) + " -> " + m_ruby.ErrorMessage()).constData()); \
  } while (0)

class TestDataModel : public QObject {
  Q_OBJECT
  TRubyEval m_ruby;
  QTemporaryDir m_tmp;

  EvalValue eval(const QByteArray& src) { return m_ruby.EvalString(src); }
  QString tmp(const QString& name) const { return m_tmp.filePath(name); }
  QList<QByteArray> names() {
    QList<QByteArray> out;
    const EvalValue all = eval(Expr::GetScriptNames());
    for (const EvalValue& v : all.toArray()) out << v.toBytes();
    return out;
  }
  qint64 idAt(int pos) { return eval(Expr::RecordId(pos)).toInteger(); }
  QByteArray idText(int pos) { return QByteArray::number(idAt(pos)); }
  ScriptId sid(int pos) { return ScriptId(idAt(pos)); }
  int count() { return int(eval("$scripts.size").toInteger()); }
  // A small collection: records named r0.. with texts "text i".
  void makeCollection(int n) {
    eval("$scripts = []");
    for (int i = 0; i < n; ++i)
      eval("insert(" + QByteArray::number(i) + ", \"text " + QByteArray::number(i) + "\", \"r" +
           QByteArray::number(i) + "\")");
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    m_ruby.setExpressionFromFile(":/store/data_model.rb");
    QVERIFY(!m_ruby.Expression.isEmpty());
    m_ruby.Evaluate();
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    RUBY_OK(readFile(":/tests/plain_search.rb"));
  }

  // --- File format ---------------------------------------------------------

  void roundTripIsByteExact_data() {
    QTest::addColumn<QString>("file");
    for (const QString& f : allFixtureFiles()) QTest::newRow(qPrintable(f.mid(f.indexOf("fixtures/") + 9))) << f;
    QVERIFY(allFixtureFiles().size() >= 6);
  }
  void roundTripIsByteExact() {
    QFETCH(QString, file);
    RUBY_OK(Expr::LoadScripts(file));
    QVERIFY(eval("$scripts.all? { |s| s.size == 3 && s[0].is_a?(Integer) && s[1].is_a?(String) && s[2].is_a?(String) }")
                .toBool());
    // Every text decompresses, and the names come through the window's expression.
    RUBY_OK("$scripts.each { |s| get_script(s[0]) }");
    QCOMPARE(names().size(), count());
    const QString out = tmp("roundtrip.rxdata");
    RUBY_OK(Expr::SaveScripts(out));
    QVERIFY(readFile(out) == readFile(file));
  }

  void recordsAreWrittenInTheDocumentedLayout() {
    RUBY_OK("$scripts = [[300, 'ab', 'c']]");
    const QString out = tmp("layout.rxdata");
    RUBY_OK(Expr::SaveScripts(out));
    QCOMPARE(readFile(out), QByteArray("\x04\x08[\x06[\x08i\x02\x2c\x01\"\x07" "ab\"\x06" "c", 17));
  }

  void namesAndCodeAreDumpedAsBinary() {
    // Strings that came without a mark get none, whatever encoding they have in
    // memory (here UTF-8, and Shift_JIS code).
    RUBY_OK("$scripts = [[1, 'Pok\xc3\xa9'.force_encoding('UTF-8'), Zlib::Deflate.deflate('x').force_encoding('Shift_JIS')]]");
    const QString out = tmp("binary.rxdata");
    RUBY_OK(Expr::SaveScripts(out));
    const QByteArray bytes = readFile(out);
    QVERIFY(!bytes.contains("I\""));
    QVERIFY(!bytes.contains("encoding"));
    QVERIFY(bytes.contains("\"\x0aPok\xc3\xa9"));
    QCOMPARE(eval(Expr::Dump(0)).toBytes().indexOf("I\""), -1);
  }

  void encodingMarksAreKept() {
    const QString file = tmp("marked.rxdata"), out = tmp("marked-out.rxdata");
    RUBY_OK("File.binwrite(" + QuoteRubyPath(file) + ", " + kMarkedCollection + ")");
    const QByteArray asRead = "UTF-8/- UTF-8/UTF-8 US-ASCII/- Shift_JIS/- -/- US-ASCII/- UTF-8/-";
    QCOMPARE(eval(marksExpr(file)).toBytes(), asRead);

    // Untouched, also after the collection was set aside as around a script run.
    RUBY_OK(Expr::LoadScripts(file));
    RUBY_OK("$aside = $scripts");
    m_ruby.Evaluate();
    RUBY_OK("$scripts = $aside; $aside = nil");
    RUBY_OK(Expr::SaveScripts(out));
    QVERIFY(readFile(out) == readFile(file));

    // Changed strings keep their record's marks; a typed (UTF-8) name that a
    // US-ASCII mark cannot hold is marked UTF-8; new records get none.
    RUBY_OK(Expr::SetRecordName(0, QString::fromUtf8("Pokémon X")));
    RUBY_OK(Expr::SetRecordName(2, QString::fromUtf8("Ascii é")));
    RUBY_OK(Expr::SetRecordName(3, "ASCII only"));
    RUBY_OK(Expr::SetRecordName(4, QString::fromUtf8("Bare é")));
    RUBY_OK(Expr::SetRecordName(5, "Ascii 3"));
    RUBY_OK(Expr::SetScriptContents(ScriptId(12), "new text"));
    RUBY_OK(Expr::Insert(6));
    RUBY_OK(Expr::SaveScripts(out));
    QCOMPARE(eval(marksExpr(out)).toBytes(),
             QByteArray("UTF-8/- UTF-8/UTF-8 UTF-8/- Shift_JIS/- -/- US-ASCII/- -/- UTF-8/-"));
    RUBY_OK(Expr::LoadScripts(out));
    QCOMPARE(eval(Expr::RecordName(0)).toBytes(), QString::fromUtf8("Pokémon X").toUtf8());
    QCOMPARE(eval(Expr::GetScript(ScriptId(12))).toBytes(), QByteArray("new text"));

    // Through the clipboard: a copied record pastes with its marks, an unmarked one without.
    RUBY_OK(Expr::LoadScripts(file));
    const QByteArray copied = eval(Expr::Dump(1)).toBytes();
    QCOMPARE(eval("Marshal.load(" + bytesLiteral(copied) + ").map { |v| v.is_a?(String) ? v.encoding.to_s : '' }.join('/')")
                 .toBytes(),
             QByteArray("/UTF-8/UTF-8"));
    QVERIFY(!eval(Expr::Dump(4)).toBytes().contains("I\""));
    RUBY_OK("$pasted = " + bytesLiteral(copied));
    QCOMPARE(eval(Expr::Paste(0)).toInteger(), 0);
    RUBY_OK("$pasted = " + bytesLiteral(eval(Expr::Dump(5)).toBytes()));
    RUBY_OK(Expr::Paste(0));
    RUBY_OK(Expr::SaveScripts(out));
    QCOMPARE(eval(marksExpr(out)).toBytes(), "-/- UTF-8/UTF-8 " + asRead);

    // Records that share one marked code String (a link in the file) keep it shared and marked.
    RUBY_OK("c = Zlib::Deflate.deflate('same').force_encoding('UTF-8'); File.binwrite(" + QuoteRubyPath(file) +
            ", Marshal.dump([[1, 'a'.b, c], [2, 'b'.b, c]]))");
    RUBY_OK(Expr::LoadScripts(file));
    RUBY_OK(Expr::SaveScripts(out));
    QVERIFY(readFile(out) == readFile(file));
  }

  void nonAsciiNameSurvivesSaveAndLoad() {
    makeCollection(2);
    const QString name = QString::fromUtf8("스크립트 ポケモン é");
    RUBY_OK(Expr::SetRecordName(0, name));
    const QString out = tmp("names.rxdata");
    RUBY_OK(Expr::SaveScripts(out));
    makeCollection(0);
    RUBY_OK(Expr::LoadScripts(out));
    QCOMPARE(QString::fromUtf8(eval(Expr::RecordName(0)).toBytes()), name);
    QCOMPARE(QString::fromUtf8(eval(Expr::GetScriptName(sid(0))).toBytes()), name);
  }

  void latin1RecordReadsAsBytes() {
    RUBY_OK(Expr::LoadScripts(fixture(kEssentials)));
    const qint64 id = eval("$scripts.find { |s| s[1] == 'Battle_OrgBattleRules' }[0]").toInteger();
    QVERIFY(m_ruby.Succeeded());
    QVERIFY(eval(Expr::GetScript(ScriptId(id))).toBytes().contains("Pok\xe9mon"));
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
        << QByteArray("class TestDumped; def _dump(l); 'd'; end; def self._load(s); new; end; end; Marshal.dump(" + rec +
                      "TestDumped.new])")
        << QByteArray("_dump");
    QTest::newRow("marshal_load")
        << QByteArray("class TestMarshalled; def marshal_dump; 1; end; def marshal_load(x); end; end; Marshal.dump([TestMarshalled.new])")
        << QByteArray("marshal_dump");
    QTest::newRow("Struct") << QByteArray("TestStruct = Struct.new(:a) unless defined?(TestStruct); Marshal.dump([TestStruct.new(1)])")
                            << QByteArray("a Struct");
    QTest::newRow("Regexp") << QByteArray("Marshal.dump([[1, 'n', /x/]])") << QByteArray("a Regexp");
    QTest::newRow("Class") << QByteArray("Marshal.dump([String])") << QByteArray("a Class");
    QTest::newRow("Module") << QByteArray("Marshal.dump(Kernel)") << QByteArray("a Module");
    QTest::newRow("Symbol at top") << QByteArray("Marshal.dump(:scripts)") << QByteArray("a Symbol");
    QTest::newRow("Symbol in a record") << QByteArray("Marshal.dump([[1, :n, '']])") << QByteArray("a Symbol");
    QTest::newRow("other ivar on a String")
        << QByteArray("s = 'n'.b; s.instance_variable_set(:@evil, 1); Marshal.dump([[1, s, '']])")
        << QByteArray("instance variable \"@evil\"");
    QTest::newRow("ivars on an Array")
        << QByteArray("a = []; a.instance_variable_set(:@x, 1); Marshal.dump(a)") << QByteArray("instance variables");
    // Names of encodings that Ruby would look for a library to load.
    QTest::newRow("unknown encoding")
        << QByteArray("\"\\x04\\x08[\\x06[\\x08i\\x06I\\\"\\x06n\\x06:\\x0dencoding\\\"\\x14scrivel-no-such\\\"\\x06c\"")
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
        << QByteArray("\"\\x04\\x08[\\x06[\\x08\" + \"[\\x07\" * 40 + \"[\\x00\" +"
                      " 42.downto(3).map { |i| '@' + (i + 5).chr }.join + \"\\\"\\x06n\\\"\\x06c\"")
        << QByteArray("record 0 (at byte 4): its id is an Array, not an Integer");
    QTest::newRow("the collection in itself") << QByteArray("\"\\x04\\x08[\\x08@\\x00\\\"\\x06n\\\"\\x06c\"")
                                              << QByteArray("record 0 (at byte 4): its id is an Array, not an Integer");
    // Well-formed Marshal data of another shape.
    const QByteArray code = "Zlib::Deflate.deflate('x')";
    QTest::newRow("a String") << QByteArray("Marshal.dump('hello')") << QByteArray(": found a String, not an Array of scripts");
    QTest::newRow("String id")
        << QByteArray("Marshal.dump([[1, 'a', " + code + "], ['1) + `id` + (1', 'n', " + code + "]])")
        << QByteArray("record 1 (at byte 22): its id is a String, not an Integer");
    QTest::newRow("Float id") << QByteArray("Marshal.dump([[1.5, 'n', " + code + "]])") << QByteArray("its id is a Float");
    QTest::newRow("short record") << QByteArray("Marshal.dump([[1, 'n']])") << QByteArray("record 0 (at byte 4): it has 2 fields");
    QTest::newRow("long record") << QByteArray("Marshal.dump([[1, 'n', " + code + ", nil]])") << QByteArray("it has 4 fields");
    QTest::newRow("nil name") << QByteArray("Marshal.dump([[1, nil, " + code + "]])") << QByteArray("its name is nil");
    QTest::newRow("Integer code") << QByteArray("Marshal.dump([[1, 'n', 5]])") << QByteArray("its code is an Integer");
    QTest::newRow("record not an Array") << QByteArray("Marshal.dump([nil])") << QByteArray("record 0 (at byte 4): it is nil");
    QTest::newRow("bytes after the end")
        << QByteArray("Marshal.dump([[1, 'n', " + code + "]]) + 'x'") << QByteArray("1 byte after the end of the data");
    // One damaged count byte: six records, counted as three.
    QTest::newRow("damaged count")
        << QByteArray("d = Marshal.dump((1..6).map { |i| [i, 'n', " + code + "] }); d.setbyte(3, 3 + 5); d")
        << QByteArray("bytes after the end of the data");
  }
  void loaderRefuses() {
    QFETCH(QByteArray, dumpExpr);
    QFETCH(QByteArray, found);
    const QString bad = tmp("bad.rxdata");
    RUBY_OK("File.binwrite(" + QuoteRubyPath(bad) + ", (" + dumpExpr + "))");
    makeCollection(3);
    const QList<QByteArray> before = names();
    m_ruby.EvalString(Expr::LoadScripts(bad));
    QVERIFY(!m_ruby.Succeeded());
    QVERIFY2(m_ruby.ErrorMessage().contains("not a script collection"), m_ruby.ErrorMessage().constData());
    QVERIFY2(m_ruby.ErrorMessage().contains(found), m_ruby.ErrorMessage().constData());
    QCOMPARE(names(), before);
    QCOMPARE(eval("get_script(" + idText(2) + ")").toBytes(), QByteArray("text 2"));

    // The same bytes on the clipboard are refused by paste too.
    RUBY_OK("$pasted = File.binread(" + QuoteRubyPath(bad) + ")");
    m_ruby.EvalString(Expr::Paste(0));
    QVERIFY(!m_ruby.Succeeded());
    QVERIFY2(m_ruby.ErrorMessage().contains("not a script record"), m_ruby.ErrorMessage().constData());
    QCOMPARE(names(), before);
    RUBY_OK("$pasted = nil");
    // Nothing made the interpreter load a library.
    QVERIFY(eval("$LOADED_FEATURES.grep(/euc_tw|no.such/).empty?").toBool());
  }

  void loaderReadsOnlyRegularFiles_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("refusal");  // "": it loads
    QTest::newRow("named pipe") << "fifo" << QByteArray("not a script collection: it is a named pipe");
    QTest::newRow("link to a named pipe") << "link to fifo" << QByteArray("not a script collection: it is a named pipe");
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
      if (what == "fifo") file = QFile::decodeName(fifo);
      else QVERIFY(QFile::link(QFile::decodeName(fifo), file));
    } else if (what == "folder") {
      QVERIFY(QDir(dir.path()).mkdir("Scripts.rxdata"));
    } else if (what == "/dev/zero") {
      file = what;
    } else if (what == "large") {
      // Sparse: a collection, then zeros up to one byte past the bound.
      RUBY_OK("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump([]))");
      QVERIFY(QFile::resize(file, (64 << 20) + 1));
    } else {
      makeCollection(1);
      RUBY_OK(Expr::SaveScripts(dir.filePath("real.rxdata")));
      QVERIFY(QFile::link(dir.filePath("real.rxdata"), file));
    }
    makeCollection(2);
    // Waiting on a pipe would be for good: the time limit ends the test instead.
    TEvalWatch watch;
    watch.timeLimitMs = 10000;
    m_ruby.EvalString(Expr::LoadScripts(file), watch);
    QCOMPARE(m_ruby.StopReason(), TEvalStop::None);
    if (refusal.isEmpty()) {
      QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
      QCOMPARE(names(), QList<QByteArray>{"r0"});
    } else {
      QVERIFY(!m_ruby.Succeeded());
      QCOMPARE(m_ruby.ErrorMessage(), QFile::encodeName(file) + ": " + refusal);
      QCOMPARE(names(), (QList<QByteArray>{"r0", "r1"}));
    }
  }

  void loaderAcceptsEverythingACollectionHolds() {
    // Encoded Strings, big and negative ids, links to one code String.
    const QString file = tmp("wide.rxdata");
    RUBY_OK("c = Zlib::Deflate.deflate('same'); File.binwrite(" + QuoteRubyPath(file) +
            ", Marshal.dump([[2**40, 'u'.force_encoding('UTF-8'), c], [-7, 's'.force_encoding('Shift_JIS'), c],"
            " [1, 'a'.force_encoding('US-ASCII'), Zlib::Deflate.deflate('')], [-(2**70), 'huge', c],"
            " [3, 't'.force_encoding('Shift_JIS'), c], [4, 'w'.force_encoding('Windows-1252'), c]]))");
    RUBY_OK(Expr::LoadScripts(file));
    QCOMPARE(count(), 6);
    QCOMPARE(eval("get_script(-7)").toBytes(), QByteArray("same"));
    QCOMPARE(eval("$scripts[0][0] == 2**40").toBool(), true);
    QCOMPARE(eval("$scripts[1][1].encoding == Encoding::BINARY").toBool(), true);
    // A big id goes through the window's expressions as its decimal text.
    QCOMPARE(idText(0), QByteArray("1099511627776"));
    QCOMPARE(eval(Expr::GetScript(sid(0))).toBytes(), QByteArray("same"));
    RUBY_OK(Expr::SetScriptContents(sid(0), "changed"));
    QCOMPARE(eval(Expr::GetScript(ScriptId(1099511627776LL))).toBytes(), QByteArray("changed"));
    // Beyond 64 bits the window side carries no id; the store still finds the record.
    QCOMPARE(eval("get_script(-1180591620717411303424)").toBytes(), QByteArray("same"));
  }

  void duplicateIdsGetFreshOnes() {
    // Ids 0, 0, 5, 0, 5, 1, 99999999, 99999999: every later duplicate gets the next
    // id after its own that no record has (going round past the last id Scrivel
    // gives), the first of each keeps its own; the same every time the file loads.
    const QString file = tmp("duplicates.rxdata");
    RUBY_OK("File.binwrite(" + QuoteRubyPath(file) +
            ", Marshal.dump([0, 0, 5, 0, 5, 1, 99999999, 99999999]"
            ".each_with_index.map { |id, i| [id, \"s#{i}\".b, Zlib::Deflate.deflate(\"text #{i}\")] }))");
    const QList<qint64> fresh = {0, 2, 5, 3, 6, 1, 99999999, 4};
    for (int round = 0; round < 2; ++round) {
      RUBY_OK("srand(" + QByteArray::number(round * 977 + 1) + ")");  // nothing random about it
      QCOMPARE(eval(Expr::LoadScripts(file)).toInteger(), 4);
      for (int i = 0; i < fresh.size(); ++i) QCOMPARE(idAt(i), fresh[i]);
      for (int i = 0; i < fresh.size(); ++i)
        QCOMPARE(eval(Expr::GetScript(sid(i))).toBytes(), "text " + QByteArray::number(i));
    }
    // Loaded for a command that writes the file back as it is: every id stays.
    QCOMPARE(eval(Expr::LoadScriptsKeepingIds(QFile::encodeName(file))).toInteger(), 0);
    QCOMPARE(eval("$scripts.map { |s| s[0] }").toArray().size(), 8);
    QCOMPARE(idAt(1), 0);
    QCOMPARE(idAt(7), 99999999);
    QCOMPARE(eval(Expr::LoadScripts(fixture(kEssentials))).toInteger(), 0);
    // One record linked in twice becomes two records.
    RUBY_OK("r = [7, 'n'.b, Zlib::Deflate.deflate('x')]; File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump([r, r]))");
    QCOMPARE(eval(Expr::LoadScripts(file)).toInteger(), 1);
    QCOMPARE(idAt(1), 8);
    RUBY_OK(Expr::SetRecordName(1, "other"));
    QCOMPARE(names(), (QList<QByteArray>{"n", "other"}));
    QCOMPARE(idAt(0), 7);
  }

  void evilDumpRunsNothing() {
    RUBY_OK(
        "class TestEvil; def _dump(l); 'x'; end; def self._load(s); $evil_ran = true; new; end; end;"
        "class TestEvil2; def marshal_dump; 1; end; def marshal_load(x); $evil_ran2 = true; end; end;"
        "$evil = Marshal.dump([[1, 'n', TestEvil.new]]); $evil2 = Marshal.dump([[1, 'n', TestEvil2.new]]);"
        "$evil_ran = $evil_ran2 = nil");
    const QString file = tmp("evil.rxdata");
    for (const QByteArray g : {"$evil", "$evil2"}) {
      RUBY_OK("File.binwrite(" + QuoteRubyPath(file) + ", " + g + ")");
      m_ruby.EvalString(Expr::LoadScripts(file));
      QVERIFY(!m_ruby.Succeeded());
      RUBY_OK("$pasted = " + g);
      m_ruby.EvalString(Expr::Paste(-1));
      QVERIFY(!m_ruby.Succeeded());
    }
    QVERIFY(eval("$evil_ran.nil? && $evil_ran2.nil?").toBool());
    // A plain Marshal.load of the same bytes would have run them.
    RUBY_OK("Marshal.load($evil); Marshal.load($evil2)");
    QVERIFY(eval("$evil_ran && $evil_ran2").toBool());
    RUBY_OK("$pasted = nil");
  }

  void loaderBoundsTheTexts_data() {
    // Ruby giving the records of the file (zeros(n): a zlib stream of n zero bytes,
    // made piece by piece), and the refusal expected ("": it loads).
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QByteArray>("refusal");
    const QByteArray mb = "(1 << 20)";
    const QByteArray script = "its text is larger than 16 MB, the most one script may hold";
    const QByteArray together = "with it the texts of the scripts are larger than 64 MB together, the most a collection may hold";
    QTest::newRow("1 GB from 1 MB") << "[[1, 'Good', Zlib::Deflate.deflate('x')], [2, 'Bomb', zeros(1024 * " + mb +
                                           ")], [3, 'Main', Zlib::Deflate.deflate('')]]"
                                    << "Script 'Bomb' (id 2): " + script;
    QTest::newRow("a byte past 16 MB") << "[[7, 'Big', zeros(16 * " + mb + " + 1)]]" << "Script 'Big' (id 7): " + script;
    QTest::newRow("past 64 MB together") << "(1..5).map { |i| [i, \"Part#{i}\", zeros(15 * " + mb + ")] }"
                                         << "Script 'Part5' (id 5): " + together;
    QTest::newRow("one text in many records counts in each")
        << "c = zeros(15 * " + mb + "); (1..5).map { |i| [i, \"Link#{i}\", c] }" << "Script 'Link5' (id 5): " + together;
    QTest::newRow("at both bounds") << "(1..4).map { |i| [i, \"Full#{i}\", zeros(16 * " + mb + ")] }" << QByteArray();
  }
  void loaderBoundsTheTexts() {
    QFETCH(QByteArray, records);
    QFETCH(QByteArray, refusal);
    RUBY_OK("def zeros(n); z = Zlib::Deflate.new; out = ''.b; piece = \"\\0\" * (1 << 20);"
            " (n >> 20).times { out << z.deflate(piece) }; out << z.deflate(\"\\0\" * (n & 0xfffff)); out << z.finish; end");
    const QString file = tmp("bounds.rxdata");
    RUBY_OK("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump((" + records + ")))");
    RUBY_OK("GC.start");
    makeCollection(2);
    // Inflating the whole stream first would cost all of its text.
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryKb();
    m_ruby.EvalString(Expr::LoadScripts(file));
    const qint64 grown = peakMemoryKb() - before;
    QVERIFY2(grown < 512 * 1024, qPrintable(QString::number(grown) + " kB more at the peak"));
    if (refusal.isEmpty()) {
      QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
      QCOMPARE(eval("$scripts.sum { |s| get_script(s[0]).bytesize }").toInteger(), 64 << 20);
    } else {
      QVERIFY(!m_ruby.Succeeded());
      QCOMPARE(m_ruby.ErrorMessage(), QFile::encodeName(file) + ": " + refusal);
      QCOMPARE(names(), (QList<QByteArray>{"r0", "r1"}));
    }
    makeCollection(0);
    RUBY_OK("GC.start");
  }

  void changesStayWithinTheBounds() {
    // What the store refuses to open it does not take in either.
    makeCollection(2);
    const QByteArray id0 = idText(0), id1 = idText(1);
    RUBY_OK("$big = \"\\0\" * (16 << 20)");
    RUBY_OK("set_script_contents(" + id0 + ", $big)");
    m_ruby.EvalString("set_script_contents(" + id1 + ", $big + 'x')");
    QVERIFY(!m_ruby.Succeeded());
    QCOMPARE(m_ruby.ErrorMessage(), "Script 'r1' (id " + id1 + "): its text is larger than 16 MB, the most one script may hold");
    QCOMPARE(eval(Expr::GetScript(sid(1))).toBytes(), QByteArray("text 1"));
    RUBY_OK("3.times { |i| insert(-1, $big, \"full#{i}\") }");
    m_ruby.EvalString("set_script_contents(" + id1 + ", 'xy')");
    QVERIFY(!m_ruby.Succeeded());
    QVERIFY2(m_ruby.ErrorMessage().endsWith("larger than 64 MB together, the most a collection may hold"),
             m_ruby.ErrorMessage().constData());
    // A pasted record: past a bound it is refused, a damaged one comes as it is.
    makeCollection(2);
    RUBY_OK("$pasted = Marshal.dump([5, 'Bomb'.b, Zlib::Deflate.deflate($big + 'x')])");
    m_ruby.EvalString(Expr::Paste(0));
    QVERIFY(!m_ruby.Succeeded());
    QCOMPARE(m_ruby.ErrorMessage(),
             QByteArray("Pasted data: Script 'Bomb' (id 5): its text is larger than 16 MB, the most one script may hold"));
    QCOMPARE(count(), 2);
    RUBY_OK("$pasted = Marshal.dump([6, 'Broken'.b, \"x\\x9c junk\".b])");
    QCOMPARE(eval(Expr::Paste(0)).toInteger(), 0);
    QCOMPARE(eval(Expr::RecordName(0)).toBytes(), QByteArray("Broken"));
    RUBY_OK("$big = nil");
    makeCollection(0);
  }

  // --- Saving ---------------------------------------------------------------

  void saveReplacesAndKeepsPermissions() {
    const QString out = tmp("perm.rxdata");
    makeCollection(2);
    RUBY_OK(Expr::SaveScripts(out));
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    makeCollection(3);
    RUBY_OK(Expr::SaveScripts(out));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    RUBY_OK(Expr::LoadScripts(out));
    QCOMPARE(count(), 3);
    QCOMPARE(QDir(m_tmp.path()).entryList({".perm*"}, QDir::Files | QDir::Hidden), QStringList());
    if (geteuid() == 0) {
      // Saving as root keeps the owner of the user's file.
      QCOMPARE(::chown(QFile::encodeName(out).constData(), 65534, 65534), 0);
      RUBY_OK(Expr::SaveScripts(out));
      QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
      QCOMPARE(st.st_uid, 65534u);
      QCOMPARE(st.st_mode & 07777, 0640u);
    }
  }

  void staleTemporariesGoOnSaveAndOpen_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("folder");
    for (const QString when : {"save", "open"}) {
      QTest::newRow(qPrintable(when)) << when << "Data";
      QTest::newRow(qPrintable(when + ", folder not in ASCII")) << when << QString::fromUtf8("Dätä ポ");
    }
  }
  void staleTemporariesGoOnSaveAndOpen() {
    QFETCH(QString, when);
    QFETCH(QString, folder);
    QTemporaryDir top;
    QVERIFY(QDir(top.path()).mkdir(folder));
    const QDir dir(top.filePath(folder));
    const QString target = dir.filePath("Scripts.rxdata");
    makeCollection(2);
    RUBY_OK(Expr::SaveScripts(target));

    // Writers: gone (a number no process can have, a child that ended), alive (this
    // process, a child that sleeps), and pid 1, which started after its file was
    // last written: its number was given again.
    const QString host = QSysInfo::machineHostName();
    const qint64 none = readFile("/proc/sys/kernel/pid_max").trimmed().toLongLong() + 1;
    QProcess ended, sleeping;
    ended.start("sleep", {"0.1"});
    QVERIFY(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    sleeping.start("sleep", {"60"});
    QVERIFY(sleeping.waitForStarted());
    auto temp = [&](const QString& h, qint64 pid, const QString& base = "Scripts.rxdata") {
      return "." + base + ".scrivel-" + h + "-" + QString::number(pid) + "-0123abcd.tmp";
    };
    const QStringList stale = {temp(host, none), temp(host, endedPid), temp(host, 1)};
    const QStringList kept = {temp(host, QCoreApplication::applicationPid()), temp(host, sleeping.processId()),
                              temp("other-host", none), temp(host, none, "Other.rxdata"),
                              ".Scripts.rxdata.12345.678.tmp", temp(host, none) + "x", "Scripts.rxdata"};
    for (const QString& name : stale + kept.mid(0, kept.size() - 1)) {
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("part of a save");
    }
    QFile pidOne(dir.filePath(temp(host, 1)));
    QVERIFY(pidOne.open(QIODevice::ReadWrite));
    QVERIFY(pidOne.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    pidOne.close();
    // A folder by a stale name is none of a save's files.
    QVERIFY(dir.mkdir(temp(host, none + 1)));

    RUBY_OK(when == "save" ? Expr::SaveScripts(target) : Expr::LoadScripts(target));
    QStringList want = kept + QStringList{temp(host, none + 1)};
    want.sort();
    QCOMPARE(entriesOf(dir.path()), want);
    sleeping.kill();
    sleeping.waitForFinished();
  }

  void saveKeepsHardLinks() {
    QTemporaryDir dir;
    const QString out = dir.filePath("Scripts.rxdata"), other = dir.filePath("Linked.rxdata");
    makeCollection(1);
    RUBY_OK(Expr::SaveScripts(out));
    QCOMPARE(::link(QFile::encodeName(out).constData(), QFile::encodeName(other).constData()), 0);
    struct stat before {}, after {}, linked {};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &before), 0);
    makeCollection(3);
    RUBY_OK(Expr::SaveScripts(out));
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &after), 0);
    QCOMPARE(::stat(QFile::encodeName(other).constData(), &linked), 0);
    // Still one file under two names, holding the new collection.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(linked.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, nlink_t(2));
    RUBY_OK(Expr::LoadScripts(other));
    QCOMPARE(count(), 3);
    QCOMPARE(entriesOf(dir.path()), (QStringList{"Linked.rxdata", "Scripts.rxdata"}));
  }

  void failedWriteInPlaceIsSaid_data() {
    // The file itself is written (it has two names); the writes into it fail.
    QTest::addColumn<int>("failures");
    QTest::addColumn<QByteArray>("message");  // after "Could not save FILE: "
    QTest::newRow("the file is put back") << 1 << QByteArray("No space left on device");
    QTest::newRow("putting it back fails too")
        << 2 << QByteArray("No space left on device; putting the file back failed too, so it may be damaged: it was as ");
  }
  void failedWriteInPlaceIsSaid() {
    QFETCH(int, failures);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QString out = dir.filePath("Scripts.rxdata");
    makeCollection(1);
    RUBY_OK(Expr::SaveScripts(out));
    QCOMPARE(::link(QFile::encodeName(out).constData(), QFile::encodeName(dir.filePath("other")).constData()), 0);
    const QByteArray old = readFile(out);
    // Cutting the file to its new length is where the disk turns out full.
    RUBY_OK("module TestFullDisk; def truncate(n); if ($full_disk ||= 0) > 0 then $full_disk -= 1;"
            " raise Errno::ENOSPC; end; super; end; end; File.prepend(TestFullDisk) unless File < TestFullDisk");
    makeCollection(3);
    RUBY_OK("$full_disk = " + QByteArray::number(failures));
    m_ruby.EvalString(Expr::SaveScripts(out));
    QVERIFY(!m_ruby.Succeeded());
    const QByteArray error = m_ruby.ErrorMessage();
    RUBY_OK("$full_disk = 0");
    QVERIFY2(error.startsWith("Could not save " + QFile::encodeName(out) + ": " + message), error.constData());
    const QStringList left = entriesOf(dir.path());
    if (failures == 1) {
      QCOMPARE(readFile(out), old);
      QCOMPARE(left, (QStringList{"Scripts.rxdata", "other"}));
    } else {
      // Both copies stay, named in the message: the old file and the new collection.
      QCOMPARE(left.size(), 4);
      const QString oldCopy = dir.filePath(left.filter(QRegularExpression("\\.old$")).value(0));
      const QString newCopy = dir.filePath(left.filter(QRegularExpression("\\.new$")).value(0));
      QVERIFY(error.endsWith(QFile::encodeName(oldCopy) + " holds it, what was to be saved is in " + QFile::encodeName(newCopy)));
      QCOMPARE(readFile(oldCopy), old);
      RUBY_OK(Expr::LoadScripts(newCopy));
      QCOMPARE(count(), 3);
    }
  }

  void cutShortSaveInPlaceIsNamed_data() {
    // A save of a file with two names was killed: its copies, and what the file holds.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("copiesKept");
    QTest::newRow("before it was written") << "old" << false;
    QTest::newRow("after it was written") << "new" << false;
    QTest::newRow("while it was written") << "torn" << true;
  }
  void cutShortSaveInPlaceIsNamed() {
    QFETCH(QString, file);
    QFETCH(bool, copiesKept);
    QTemporaryDir dir;
    const QString out = dir.filePath("Scripts.rxdata");
    makeCollection(1);
    RUBY_OK(Expr::SaveScripts(out));
    const QByteArray old = readFile(out);
    makeCollection(3);
    RUBY_OK(Expr::SaveScripts(out));
    const QByteArray saved = readFile(out);
    const qint64 gone = readFile("/proc/sys/kernel/pid_max").trimmed().toLongLong() + 1;
    const QString stem = dir.filePath(".Scripts.rxdata.scrivel-" + QSysInfo::machineHostName() + "-" +
                                      QString::number(gone) + "-00c0ffee.");
    for (const auto& [kind, bytes] : {std::pair{"old", old}, std::pair{"new", saved}}) {
      QFile f(stem + kind);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    {
      QFile f(out);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(file == "old" ? old : file == "new" ? saved : saved.left(saved.size() / 2) + old.mid(saved.size() / 2));
    }
    makeCollection(2);
    m_ruby.EvalString(Expr::LoadScripts(out));
    QCOMPARE(m_ruby.Succeeded(), !copiesKept);
    if (copiesKept)
      QVERIFY2(m_ruby.ErrorMessage().endsWith("; a save of it was cut short: the file as it was is in " +
                                              QFile::encodeName(stem) + "old, what was being saved in " +
                                              QFile::encodeName(stem) + "new"),
               m_ruby.ErrorMessage().constData());
    QCOMPARE(QFile::exists(stem + "old"), copiesKept);
    QCOMPARE(QFile::exists(stem + "new"), copiesKept);
  }

  void copiesOfACutShortSaveThatTheFileDoesNotEqualAreNamed_data() {
    // What a killed save left beside the file (old, new or both), and what the file
    // holds now: as it was, as saved, or what another program wrote since.
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("kept");
    QTest::newRow("lone new, the file as it was") << QStringList{"new"} << "old" << true;
    QTest::newRow("lone new, the file as saved") << QStringList{"new"} << "new" << false;
    QTest::newRow("lone old, written since") << QStringList{"old"} << "other" << true;
    QTest::newRow("both, written since") << QStringList{"old", "new"} << "other" << true;
  }
  void copiesOfACutShortSaveThatTheFileDoesNotEqualAreNamed() {
    QFETCH(QStringList, copies);
    QFETCH(QString, file);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString out = dir.filePath("Scripts.rxdata");
    QMap<QString, QByteArray> bytes;
    for (int n : {1, 3, 4}) {
      makeCollection(n);
      RUBY_OK(Expr::SaveScripts(out));
      bytes[n == 1 ? "old" : n == 3 ? "new" : "other"] = readFile(out);
    }
    const qint64 gone = readFile("/proc/sys/kernel/pid_max").trimmed().toLongLong() + 1;
    const QString stem = dir.filePath(".Scripts.rxdata.scrivel-" + QSysInfo::machineHostName() + "-" +
                                      QString::number(gone) + "-00c0ffee.");
    for (const QString& kind : copies) {
      QFile f(stem + kind);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes[kind]);
    }
    {
      QFile f(out);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(bytes[file]);
    }
    RUBY_OK(Expr::LoadScripts(out));  // the file is whole: it loads
    const EvalValue note = eval(Expr::LeftBehindNote());
    for (const QString& kind : copies) QCOMPARE(QFile::exists(stem + kind), kept);
    if (!kept) {
      QVERIFY(note.isEmpty());
      return;
    }
    QVERIFY2(note.toBytes().startsWith(QFile::encodeName(out) + ": a save of it was cut short"),
             note.toBytes().constData());
    for (const QString& kind : copies) QVERIFY(note.toBytes().contains(QFile::encodeName(stem + kind)));
    // Named again by the next open, as long as they stay.
    RUBY_OK(Expr::LoadScripts(out));
    QCOMPARE(eval(Expr::LeftBehindNote()).toBytes(), note.toBytes());
  }

  void nothingIsSavedThatWouldNotOpenAgain_data() {
    // A collection in memory that the loader of a fresh program would refuse.
    QTest::addColumn<QByteArray>("spoil");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("mark of an encoding loaded since the start")
        << QByteArray(
               "Encoding.find('EUC-TW'); $scripts[0].instance_variable_set(:@marks, [Encoding::EUC_TW, nil, "
               "$scripts[0][1]])")
        << QByteArray(
               "it would not open again: found the encoding \"EUC-TW\", which is not one of the loaded encodings");
    QTest::newRow("a text past 16 MB") << QByteArray(
                                              "$scripts[1][2] = Zlib::Deflate.deflate(\"\\0\" * ((16 << 20) + 1))")
                                       << QByteArray("it would not open again: Script 'r1' (id ");
    QTest::newRow("a record that is none")
        << QByteArray("$scripts[1] = [1, 'two']") << QByteArray("it would not open again: record 1: it has 2 fields");
  }
  void nothingIsSavedThatWouldNotOpenAgain() {
    QFETCH(QByteArray, spoil);
    QFETCH(QByteArray, message);
    const QString out = tmp("spoilt.rxdata");
    makeCollection(3);
    RUBY_OK(Expr::SaveScripts(out));
    const QByteArray before = readFile(out);
    RUBY_OK(spoil);
    m_ruby.EvalString(Expr::SaveScripts(out));
    QVERIFY(!m_ruby.Succeeded());
    QVERIFY2(m_ruby.ErrorMessage().startsWith("Could not save " + QFile::encodeName(out) + ": " + message),
             m_ruby.ErrorMessage().constData());
    QVERIFY(readFile(out) == before);
  }

  void saveThroughSymlinkKeepsTheLink() {
    const QString real = tmp("real.rxdata"), link = tmp("link.rxdata");
    makeCollection(1);
    RUBY_OK(Expr::SaveScripts(real));
    QVERIFY(QFile::link(real, link));
    makeCollection(2);
    RUBY_OK(Expr::SaveScripts(link));
    QVERIFY(QFileInfo(link).isSymLink());
    RUBY_OK(Expr::LoadScripts(real));
    QCOMPARE(count(), 2);
  }

  void failedSaveKeepsTheOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("reason");  // the system's, after the user's file
    QTest::newRow("disk full") << "fsize" << QByteArray("File too large");
    QTest::newRow("missing folder") << "missing" << QByteArray("No such file or directory");
    QTest::newRow("read-only folder") << "readonly" << QByteArray("Permission denied");
    QTest::newRow("read-only file") << "readonlyfile" << QByteArray("Permission denied");
  }
  void failedSaveKeepsTheOldFile() {
    QFETCH(QString, how);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    const QString out = dir.filePath("Scripts.rxdata");
    makeCollection(2);
    RUBY_OK(Expr::SaveScripts(out));
    const QByteArray old = readFile(out);
    RUBY_OK(Expr::LoadScripts(fixture(kEssentials)));  // far bigger than the old file

    QString target = out;
    rlimit saved{};
    if (how == "fsize") {
      // Root ignores permissions, so a full disk is made with a file size limit.
      std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &saved);
      rlimit small = saved;
      small.rlim_cur = 64 * 1024;
      QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    } else if (how == "missing") {
      target = dir.filePath("no/such/folder/Scripts.rxdata");
    } else if (how == "readonly") {
      if (geteuid() == 0) QSKIP("root writes into read-only folders");
      QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    } else {
      // Also for root, who may write it but is not to: nobody may.
      QFile::setPermissions(out, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    m_ruby.EvalString(Expr::SaveScripts(target));
    const bool ok = m_ruby.Succeeded();
    const QByteArray message = m_ruby.ErrorMessage();
    if (how == "fsize") setrlimit(RLIMIT_FSIZE, &saved);
    if (how == "readonly") QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (how == "readonlyfile") QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);

    QVERIFY(!ok);
    QCOMPARE(message, "Could not save " + QFile::encodeName(target) + ": " + reason);
    QCOMPARE(readFile(out), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Scripts.rxdata"});
    // The collection itself is untouched and saves fine afterwards.
    RUBY_OK(Expr::SaveScripts(out));
    QVERIFY(readFile(out) == readFile(fixture(kEssentials)));
  }

  void saveRefusesWhatIsNoFile_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("named pipe") << "fifo" << QByteArray("it is a named pipe, not a regular file");
    QTest::newRow("link to a named pipe") << "link to fifo" << QByteArray("it is a named pipe, not a regular file");
    QTest::newRow("device") << "device" << QByteArray("it is a device, not a regular file");
    QTest::newRow("folder") << "folder" << QByteArray("Is a directory");
  }
  void saveRefusesWhatIsNoFile() {
    QFETCH(QString, what);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    const QString target = dir.filePath("Scripts.rxdata"), real = dir.filePath("real");
    const QByteArray realName = QFile::encodeName(real);
    if (what == "device") {
      // Where /dev/null is: a device like it.
      if (::mknod(realName.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) QSKIP("no right to make a device");
    } else if (what == "folder") {
      QVERIFY(QDir(dir.path()).mkdir("real"));
    } else {
      QCOMPARE(::mkfifo(realName.constData(), 0600), 0);
    }
    const QString saved = what == "link to fifo" ? target : real;
    if (what == "link to fifo") QVERIFY(QFile::link(real, target));
    makeCollection(2);
    m_ruby.EvalString(Expr::SaveScripts(saved));
    QVERIFY(!m_ruby.Succeeded());
    QCOMPARE(m_ruby.ErrorMessage(), "Could not save " + QFile::encodeName(saved) + ": " + reason);
    struct stat st {};
    QCOMPARE(::lstat(realName.constData(), &st), 0);
    QVERIFY(what == "device" ? S_ISCHR(st.st_mode) : what == "folder" ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode));
    QCOMPARE(QFileInfo(target).isSymLink(), what == "link to fifo");
    const QStringList left = entriesOf(dir.path());
    QCOMPARE(left, what == "link to fifo" ? (QStringList{"Scripts.rxdata", "real"}) : QStringList{"real"});
  }

  // --- The functions of the collection ---------------------------------------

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
    EvalValue v = eval("insert(" + QByteArray::number(pos) + ")");
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    QCOMPARE(v.toInteger(), expected);
    want.insert(expected, QByteArray());
    QCOMPARE(names(), want);
    QCOMPARE(eval("get_script($scripts[" + QByteArray::number(expected) + "][0])").toBytes(), QByteArray());
    const qint64 id = idAt(expected);
    QVERIFY(id >= 0 && id < 100000000);
    QCOMPARE(eval("$scripts.map { |s| s[0] }.uniq.size").toInteger(), size + 1);
    // Through the window's own expression too.
    RUBY_OK(Expr::Insert(-1));
    QCOMPARE(count(), size + 2);
  }

  void insertKeepsFreeIdsAndReplacesTakenOnes() {
    makeCollection(2);
    RUBY_OK("insert(0, 'a', 'free', 4242)");
    QCOMPARE(idAt(0), 4242);
    RUBY_OK("insert(0, 'b', 'taken', 4242)");
    QVERIFY(idAt(0) != 4242);
    QCOMPARE(eval("$scripts.count { |s| s[0] == 4242 }").toInteger(), 1);
  }

  void pasteKeepsOrReplacesTheIdAndStoresCodeAsItCame() {
    makeCollection(3);
    // A record as RPG Maker XP puts it on the clipboard: its own compression.
    RUBY_OK("$code = Zlib::Deflate.deflate('pasted text', 9); $pasted = Marshal.dump([777, 'P'.b, $code])");
    EvalValue pos = eval(Expr::Paste(1));
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    QCOMPARE(pos.toInteger(), 1);
    QCOMPARE(idAt(1), 777);
    QVERIFY(eval("$pasted.nil?").toBool());
    QVERIFY(eval("$scripts[1][2] == $code").toBool());
    QCOMPARE(eval("get_script(777)").toBytes(), QByteArray("pasted text"));
    // The same record again: its id is taken now.
    RUBY_OK("$pasted = Marshal.dump([777, 'P'.b, $code])");
    QCOMPARE(eval(Expr::Paste(-1)).toInteger(), 3);
    QVERIFY(idAt(3) != 777);
    QCOMPARE(count(), 5);
    // Copy and paste through dump.
    RUBY_OK("$pasted = " + bytesLiteral(eval(Expr::Dump(0)).toBytes()));
    QCOMPARE(eval(Expr::Paste(0)).toInteger(), 0);
    QCOMPARE(eval("get_script(" + idText(0) + ")").toBytes(), QByteArray("text 0"));
    QCOMPARE(eval(Expr::RecordName(0)).toBytes(), QByteArray("r0"));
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
    RUBY_OK("$pasted = Marshal.dump(" + value + ")");
    m_ruby.EvalString(Expr::Paste(0));
    QVERIFY(!m_ruby.Succeeded());
    QCOMPARE(count(), 2);
    RUBY_OK("$pasted = nil");
  }

  void dumpOutsideIsNil() {
    makeCollection(2);
    QCOMPARE(eval(Expr::Dump(5)).toBytes(), QByteArray("\x04\x08\x30"));
    QCOMPARE(eval(Expr::Dump(0)).toBytes().left(4), QByteArray("\x04\x08[\x08"));
  }

  // A record's dump with another text: its id, name and marks, that text; the
  // collection keeps its own.
  void dumpWithAnotherText() {
    const QString file = tmp("marked-dump.rxdata");
    RUBY_OK("File.binwrite(" + QuoteRubyPath(file) + ", " + kMarkedCollection + ")");
    RUBY_OK(Expr::LoadScripts(file));
    const QByteArray plain = eval(Expr::Dump(1)).toBytes();
    const QByteArray other = eval(Expr::DumpWithText(1, "other text \xff")).toBytes();
    auto field = [this](const QByteArray& dump, const char* what) {
      return eval("r = Marshal.load(" + bytesLiteral(dump) + "); " + what).toBytes();
    };
    QCOMPARE(field(other, "r[0].to_s"), field(plain, "r[0].to_s"));
    QCOMPARE(field(other, "r[1].b"), field(plain, "r[1].b"));
    QCOMPARE(field(other, "r.map { |v| v.is_a?(String) ? v.encoding.to_s : '' }.join('/')"),
             field(plain, "r.map { |v| v.is_a?(String) ? v.encoding.to_s : '' }.join('/')"));
    QCOMPARE(field(other, "Zlib::Inflate.inflate(r[2]).b"), QByteArray("other text \xff"));
    QCOMPARE(eval(Expr::Dump(1)).toBytes(), plain);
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
    const QByteArray id = idText(qMax(0, from));
    m_ruby.EvalString(Expr::MoveScript(from, to));
    QCOMPARE(m_ruby.Succeeded(), !names.isEmpty());
    if (names.isEmpty()) {
      QCOMPARE(this->names(), (QList<QByteArray>{"r0", "r1", "r2", "r3"}));
      return;
    }
    QCOMPARE(this->names(), names);
    QCOMPARE(eval("get_script_name(" + id + ")").toBytes(), "r" + QByteArray::number(from));  // found by id at its new place
  }

  void deletePastTheEndChangesNothing() {
    makeCollection(3);
    RUBY_OK(Expr::Delete(3));
    RUBY_OK(Expr::Delete(99));
    QCOMPARE(count(), 3);
    RUBY_OK(Expr::Delete(1));
    QCOMPARE(names(), (QList<QByteArray>{"r0", "r2"}));
  }

  void isMainGoesByPlace() {
    makeCollection(3);
    RUBY_OK(Expr::SetRecordName(0, "Main"));
    QCOMPARE(eval(Expr::IsMain(sid(2))).toBool(), true);
    QCOMPARE(eval(Expr::IsMain(sid(0))).toBool(), false);
    RUBY_OK(Expr::LoadScripts(fixture("essentials-gen5-v17.2/Data/EditorScripts.rxdata")));
    QCOMPARE(eval(Expr::RecordName(-1)).toBytes(), QByteArray("EditorMain #####"));
    QCOMPARE(eval(Expr::IsMain(sid(-1))).toBool(), true);
    makeCollection(0);
    QCOMPARE(eval(Expr::IsMain(ScriptId(1))).toBool(), false);
  }

  void idExists() {
    makeCollection(2);
    QCOMPARE(eval(Expr::IdExists(sid(1))).toBool(), true);
    QCOMPARE(eval(Expr::IdExists(ScriptId(100000001))).toBool(), false);
    QCOMPARE(eval("id_exists?(nil)").toBool(), true);
  }

  void unknownIdFails_data() {
    QTest::addColumn<QByteArray>("expr");
    QTest::newRow("get_script") << Expr::GetScript(ScriptId(100000001));
    QTest::newRow("get_script_name") << Expr::GetScriptName(ScriptId(100000001));
    QTest::newRow("set_script_contents") << Expr::SetScriptContents(ScriptId(100000001), "x");
  }
  void unknownIdFails() {
    QFETCH(QByteArray, expr);
    makeCollection(2);
    m_ruby.EvalString(expr);
    QVERIFY(!m_ruby.Succeeded());
    QVERIFY2(m_ruby.ErrorMessage().endsWith("Invalid script ID"), m_ruby.ErrorMessage().constData());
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
    RUBY_OK(Expr::SetScriptContents(id, text));
    QCOMPARE(eval(Expr::GetScript(id)).toBytes(), text);
    // Compressed the standard way, and still so after a save and load.
    QVERIFY(eval("$scripts[1][2] == Zlib::Deflate.deflate(" + bytesLiteral(text) + ")").toBool());
    const QString out = tmp("code.rxdata");
    RUBY_OK(Expr::SaveScripts(out));
    RUBY_OK(Expr::LoadScripts(out));
    QCOMPARE(eval(Expr::GetScript(id)).toBytes(), text);
    // The same literal works for names.
    RUBY_OK("$scripts[0][1] = " + QuoteRubyString(text));
    QCOMPARE(eval(Expr::RecordName(0)).toBytes(), text);
  }

  void getScriptGivesACopy() {
    makeCollection(1);
    const ScriptId id = sid(0);
    RUBY_OK("get_script(" + id.Text() + ") << 'changed'");
    QCOMPARE(eval(Expr::GetScript(id)).toBytes(), QByteArray("text 0"));
    RUBY_OK("inflate_scripts[0][2] << 'changed'");
    QCOMPARE(eval(Expr::GetScript(id)).toBytes(), QByteArray("text 0"));
  }

  void textsFollowEveryChange() {
    // The decompressed texts are cached; every way the code changes must show.
    makeCollection(2);
    const ScriptId id = sid(0);
    RUBY_OK("global_search(/text/)");
    RUBY_OK(Expr::SetScriptContents(id, "new words"));
    RUBY_OK("global_search(/new/)");
    QCOMPARE(eval("$results.size").toInteger(), 1);
    QCOMPARE(eval("inflate_scripts[0][2]").toBytes(), QByteArray("new words"));
    RUBY_OK("$scripts[0][2] = Zlib::Deflate.deflate('direct')");
    QCOMPARE(eval(Expr::GetScript(id)).toBytes(), QByteArray("direct"));
    const QString out = tmp("cache.rxdata");
    RUBY_OK(Expr::SaveScripts(out));
    RUBY_OK(Expr::SetScriptContents(id, "unsaved"));
    RUBY_OK(Expr::LoadScripts(out));
    QCOMPARE(eval(Expr::GetScript(id)).toBytes(), QByteArray("direct"));
    RUBY_OK(Expr::Delete(0));
    QCOMPARE(eval("$script_texts.size <= $scripts.size").toBool(), true);
  }

  void lookupsFollowEveryChange() {
    // Records are found by id through positions kept between calls.
    makeCollection(4);
    const ScriptId id1 = sid(1), id3 = sid(3);
    QCOMPARE(eval(Expr::GetScript(id3)).toBytes(), QByteArray("text 3"));
    RUBY_OK(Expr::Delete(0));
    RUBY_OK("insert(3, 'late', 'late')");  // same size as before, every position moved
    QCOMPARE(eval(Expr::GetScript(id3)).toBytes(), QByteArray("text 3"));
    QCOMPARE(eval(Expr::GetScriptName(id1)).toBytes(), QByteArray("r1"));
    RUBY_OK("$scripts[0][0] = 4242");  // an id changed in place
    QCOMPARE(eval("get_script_name(4242)").toBytes(), QByteArray("r1"));
    m_ruby.EvalString(Expr::GetScript(id1));
    QVERIFY(!m_ruby.Succeeded());
    RUBY_OK("$scripts.reverse!");
    QCOMPARE(eval("get_script_name(4242)").toBytes(), QByteArray("r1"));
    // Duplicate ids from a file: the first record wins.
    RUBY_OK("$scripts = [[5, 'a', Zlib::Deflate.deflate('1')], [5, 'b', Zlib::Deflate.deflate('2')]]");
    QCOMPARE(eval("get_script(5)").toBytes(), QByteArray("1"));
    RUBY_OK("$scripts = [[6, 'x', Zlib::Deflate.deflate('')]] + $scripts");
    QCOMPARE(eval("get_script_name(5)").toBytes(), QByteArray("a"));
  }

  void inflateScripts() {
    makeCollection(2);
    EvalValue rows = eval(Expr::InflateScripts());
    QVERIFY(rows.isArray());
    QCOMPARE(rows.toArray().size(), 2);
    const EvalValue row = eval("inflate_scripts[1]");
    QCOMPARE(row.toArray().size(), 3);
    QCOMPARE(row.toArray()[0].toBytes(), idText(1));
    QCOMPARE(row.toArray()[1].toBytes(), QByteArray("r1"));
    QCOMPARE(row.toArray()[2].toBytes(), QByteArray("text 1"));
  }

  void damagedTextsAreNamed() {
    // One text that is no zlib stream and one that is cut short, between good ones.
    const QString file = tmp("damaged.rxdata");
    RUBY_OK("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump(["
            "[1, 'Good'.b, Zlib::Deflate.deflate(\"find me\\n\")], [22, 'Broken'.b, \"x\\x9cnot zlib\".b],"
            "[33, 'Cut'.b, Zlib::Deflate.deflate('find' * 100)[0, 12]], [4, 'Main'.b, Zlib::Deflate.deflate('find')]]))");
    RUBY_OK(Expr::LoadScripts(file));
    m_ruby.EvalString(Expr::GetScript(ScriptId(22)));
    QVERIFY(!m_ruby.Succeeded());
    QVERIFY2(m_ruby.ErrorMessage().startsWith("Script 'Broken' (id 22): its text is damaged (zlib: "),
             m_ruby.ErrorMessage().constData());
    QCOMPARE(eval(Expr::GetScript(ScriptId(1))).toBytes(), QByteArray("find me\n"));

    // Execute-all keeps the raw Array; a damaged text fails that evaluation, named.
    const RubyValue rows = m_ruby.EvalRaw(Expr::InflateScripts());
    QVERIFY(!m_ruby.Succeeded());
    QCOMPARE(rows, RubyWrapper::Nil());
    QVERIFY2(m_ruby.ErrorMessage().startsWith("Script 'Broken' (id 22): its text is damaged"),
             m_ruby.ErrorMessage().constData());

    // The search goes through the others and names the damaged ones.
    RUBY_OK(Expr::GlobalSearch("/find/"));
    QCOMPARE(eval("$results.map { |r| r[0] }").toArray().size(), 2);
    const EvalValue damaged = eval("$damaged_scripts.map { |d| d[0] + ' ' + d[1] }");
    QCOMPARE(damaged.toArray().size(), 2);
    QCOMPARE(damaged.toArray()[0].toBytes(), QByteArray("Broken 22"));
    QCOMPARE(damaged.toArray()[1].toBytes(), QByteArray("Cut 33"));
    QVERIFY(!eval("$damaged_scripts[1][2]").toBytes().isEmpty());
    RUBY_OK("$scripts = $scripts[0, 1]");
    RUBY_OK(Expr::GlobalSearch("/find/"));
    QCOMPARE(eval("$damaged_scripts").toArray().size(), 0);
    RUBY_OK("$results = $damaged_scripts = nil");
  }

  void evaluatingAgainResetsTheCollection() {
    RUBY_OK(Expr::LoadScripts(fixture(kEssentials)));
    RUBY_OK("global_search(/def/)");
    m_ruby.Evaluate();
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    QCOMPARE(count(), 0);
    QCOMPARE(eval("$script_texts.size").toInteger(), 0);
    QCOMPARE(eval(Expr::GetScriptNames()).toArray().size(), 0);
    // Saved aside and put back, as after a script run.
    RUBY_OK(Expr::LoadScripts(fixture(kEssentials)));
    RUBY_OK("$aside = $scripts");
    m_ruby.Evaluate();
    RUBY_OK("$scripts = $aside; $aside = nil");
    QCOMPARE(count(), 223);
    RUBY_OK(Expr::GetScript(sid(0)));
  }

  // --- Global search ----------------------------------------------------------

  void searchRows() {
    eval("$scripts = []");
    RUBY_OK("insert(0, \"  x = a + a\\r\\n\\tno\\nfin \\xc3\\xa9a\", 'S', 5)");
    RUBY_OK("insert(1, '', 'Empty', 6)");
    RUBY_OK(Expr::GlobalSearch("/a/"));
    EvalValue rows = eval("$results");
    QCOMPARE(rows.toArray().size(), 2);
    auto row = [&](int i) { return eval("$results[" + QByteArray::number(i) + "]").toArray(); };
    // Twice on one line: one row, marked at the first; indentation and CR LF stripped.
    QCOMPARE(row(0)[0].toBytes(), QByteArray("S"));
    QCOMPARE(row(0)[1].toBytes(), QByteArray("1"));
    QCOMPARE(row(0)[2].toBytes(), QByteArray("x = >a< + a"));
    QCOMPARE(row(0)[3].toBytes(), QByteArray("5"));
    QCOMPARE(row(0)[4].toBytes(), QByteArray("6"));
    QCOMPARE(row(0)[5].toBytes(), QByteArray("7"));
    // After a two-byte character the offset counts bytes.
    QCOMPARE(row(1)[1].toBytes(), QByteArray("3"));
    QCOMPARE(row(1)[4].toBytes(), QByteArray("6"));
    // An empty pattern gives every line; an empty text has none.
    RUBY_OK("global_search(//)");
    QCOMPARE(eval("$results.size").toInteger(), 3);
    RUBY_OK("global_search('a+')");
    QCOMPARE(eval("$results.size").toInteger(), 2);
    m_ruby.EvalString("global_search('(')");
    QVERIFY(!m_ruby.Succeeded());
  }

  void stoppedSearchLeavesTheModelWorking() {
    // A search whose pattern backtracks for ages, stopped by its time limit.
    RUBY_OK(Expr::LoadScripts(fixture(kEssentials)));
    RUBY_OK("$scripts[5][2] = Zlib::Deflate.deflate('a' * 30 + \"b\\n\")");
    TEvalWatch watch;
    watch.timeLimitMs = 300;
    m_ruby.EvalString(Expr::GlobalSearch("/(a+)+$/"), watch);
    QVERIFY(!m_ruby.Succeeded());
    QCOMPARE(m_ruby.StopReason(), TEvalStop::TimedOut);
    // The collector runs again, and the collection answers as before.
    QCOMPARE(eval("GC.enable").toBool(), false);
    RUBY_OK("$results = nil");
    QCOMPARE(count(), 223);
    RUBY_OK(Expr::GetScript(sid(0)));
    const EvalValue found = eval(Expr::GlobalSearch("/PokeBattle_Move/") + "; $results.size");
    QVERIFY(found.toInteger() > 0);
    RUBY_OK("$results = nil");
  }

  void lineTablesFollowEveryChange() {
    // Line numbers come from tables kept per text between searches; every change
    // to a text must show in the next search.
    RUBY_OK(blockEdgeTexts());
    QVERIFY(eval("compare_search(/hit/)").isEmpty());
    QVERIFY(eval("$search_blocks.size").toInteger() > 0);
    RUBY_OK(Expr::SetScriptContents(ScriptId(100), "new\n" + QByteArray("hit ").repeated(300) + "\n\nhit"));
    RUBY_OK(Expr::SetScriptContents(ScriptId(101), ""));
    QVERIFY(eval("compare_search(/hit/)").isEmpty());
    RUBY_OK("$scripts[2][2] = Zlib::Deflate.deflate(\"\\n\" * 700 + 'hit')");
    QVERIFY(eval("compare_search(/hit/)").isEmpty());
    RUBY_OK(Expr::Delete(3));
    QVERIFY(eval("compare_search(/^x*hit/)").isEmpty());
    // Only the texts of the collection keep tables.
    QVERIFY(eval("$search_blocks.keys.all? { |t| $scripts.any? { |s| $script_texts[s[2]].equal?(t) } }").toBool());
  }

  void searchPausesTheCollectorOnlyWhileSearching() {
    makeCollection(2);
    // GC.enable answers whether the collector was off.
    RUBY_OK("global_search(/text/)");
    QCOMPARE(eval("GC.enable").toBool(), false);
    m_ruby.EvalString("global_search('(')");
    QVERIFY(!m_ruby.Succeeded());
    QCOMPARE(eval("GC.enable").toBool(), false);
    // Off before the search, off after it.
    RUBY_OK("GC.disable; global_search(/text/)");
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
    RUBY_OK("$scripts = []; insert(0, \"x\\n\" * 60000 + 'y', 'a', 1); insert(1, \"y\\nx\" * " +
            QByteArray::number(lines - 60000) + ", 'b', 2)");
    RUBY_OK(Expr::GlobalSearch(pattern));
    QCOMPARE(eval("$results.size").toInteger(), 100000);
    QCOMPARE(eval("$results_capped").toBool(), lines > 100000);
    // The first rows in list order, as a search without a cap gives them.
    QVERIFY(eval("$results == plain_global_search(" + pattern + ").first(100000)").toBool());
    RUBY_OK("$results = nil");
  }

  void searchLeavesBoundedGarbage() {
    // Every match of a pattern with 1,000 groups leaves 16 kB: with the collector
    // off for the whole search, 60,000 rows would leave almost 1 GB.
    RUBY_OK("$scripts = []; insert(0, \"line\\n\" * 60000, 'a', 1)");
    RUBY_OK("GC.start");
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryKb();
    RUBY_OK(Expr::GlobalSearch("/" + QByteArray("()").repeated(1000) + "/"));
    const qint64 grown = peakMemoryKb() - before;
    QCOMPARE(eval("$results.size").toInteger(), 60000);
    QVERIFY2(grown < 600 * 1024, qPrintable(QString::number(grown) + " kB more at the peak"));
    QCOMPARE(eval("GC.enable").toBool(), false);
    RUBY_OK("$results = nil; $scripts = []; GC.start");
  }

  void wholeTextSearchEqualsLineByLine_data() {
    // empty: the small collection of odd texts below; kBlockEdges: texts with hits
    // and line feeds on every offset around the 256-byte blocks of the line tables.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("pattern");
    // Patterns with few hits run on every fixture; those hitting nearly every line
    // run on the smaller ones and on the odd texts.
    const QList<QByteArray> few = {
        GlobalSearchPattern("def", false, true),
        GlobalSearchPattern("Pokemon", false, false),
        GlobalSearchPattern("self.", false, false),
        GlobalSearchPattern("nowhere to be found", false, false),
        GlobalSearchPattern("^\\s*def", true, true),
        GlobalSearchPattern("end$", true, true),
        GlobalSearchPattern("a\\nb", true, true),
        GlobalSearchPattern(QString::fromUtf8("스크립트"), false, false),
        GlobalSearchPattern(QString::fromUtf8("を"), false, true),
        "/\xe9/", "/x\\B/", "/\\n^/", "/^$/", "/[$]/", "/(?=x)/", "/\\Ad/", "'def'",
        // Patterns searched through a text every match must hold.
        "/^\\s*def\\s+\\w+/", "/\\s+end$/", "/x?sel+f\\./", "/[(]def/", "/(?i)^\\s*CLASS /", "/(?:de)f\\s/",
        "/t{1,2}r_re/", "/a{2}bcd/", "/\\p{Alpha}nd/", "/(?#x)end/", "/\\x65nd/", "/^\\s*#\\s*TODO/i", "/def$\\n?/",
    };
    const QList<QByteArray> many = {
        GlobalSearchPattern("\\s+$", true, true),
        GlobalSearchPattern("", false, false),
        "/\\n$/", "/\\B/", "/e\\b/", "/[]$]/", "/(?#$)end/", "/\\r$/", "/\\s*+$/", "/(?>\\s*)$/",
        "/\\s+\\Z/", "/\\n/", "/.$/", "/[^a-z]$/", "/\\r\\n\\z/", "/$\\n?/",
        "/\\B\\w*/", "/$\\s*\\w/", "/\\B$/",
    };
    // Hits at line starts and ends, found directly, through a required text, or
    // standing for the end of the line before.
    const QList<QByteArray> edges = {
        "/hit/", "/HIT/i", "/hit$/", "/^hit/", "/\\s*hit\\b/", "/x+hit/", "/hit\\r?\\n/", "/t\\r?$/", "/^x*hit/",
        "/(?:xx)+hit/", "/\\n\\z/", "/x{255}/",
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
        RUBY_OK("$scripts = []; ["
                "\"def a\\r\\n  x \\r\\nend\", \"def b\\nend\\n\\n\", \"x\\ry\\r\\r\\nend \", \"\", \"\\n\","
                "\"\\r\\n\\r\\n\", \"ab\\nb\\n\", \"Pok\\xe9mon end\\n  \\n\", \"\\xe3\\x82\\x92\\r\\nend\\t\\r\\n\\td\","
                "\"  \\t\", \"e\\n\\ne\\r\\re\"].each_with_index { |t, i| insert(i, t, 'odd' + i.to_s, i) }");
      } else if (file == kBlockEdges) {
        RUBY_OK(blockEdgeTexts());
      } else {
        RUBY_OK(Expr::LoadScripts(file));
      }
      loaded = file;
    }
    EvalValue diff = eval("compare_search(" + pattern + ")");
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    QVERIFY2(diff.isEmpty(), diff.toBytes().left(600).constData());
  }

  void cleanupTestCase() { eval("$results = nil"); }
};

SCRIVEL_TEST_MAIN(TestDataModel)
#include "test_datamodel.moc"
