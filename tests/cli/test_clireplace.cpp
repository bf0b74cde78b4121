// scrivel-cli replace as a user runs it: on Essentials against plain Ruby gsub over
// every script, the dry run, and the replaces that must change nothing.
#include <QFile>
#include <QTemporaryDir>

#include "CliRun.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"

namespace {
QString fixture(const char* rel) { return QStringLiteral(SCRIVEL_FIXTURES "/") + QLatin1String(rel); }
const char* kEssentials = "essentials-gen5-v17.2/Data/Scripts.rxdata";
}  // namespace

class TestCliReplace : public QObject {
  Q_OBJECT
  // Expected values come from Marshal, Zlib and String#gsub directly.
  TRubyEval m_ruby;
  QTemporaryDir m_tmp;

  QString copyOf(const QString& from, const QString& name) {
    const QString to = m_tmp.filePath(name);
    QFile::remove(to);
    if (!QFile::copy(from, to)) return {};
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return to;
  }
  QString writeDump(const QString& name, const QByteArray& rubyValue) {
    const QString file = m_tmp.filePath(name);
    m_ruby.EvalString("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump(" + rubyValue + "))");
    return m_ruby.Succeeded() ? file : QString();
  }
  QString cache() const { return m_tmp.filePath("cache"); }

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    m_ruby.EvalString("require 'zlib'");
    QVERIFY(m_ruby.Succeeded());
  }

  // Every script's text is what gsub makes of it (a text that is no UTF-8 read with
  // each such byte as SUB, as the search reads it, and those bytes kept); ids, names
  // and order stay, and a script without a match keeps its compressed bytes.
  void replaceIsRubysGsubOverEveryScript_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QByteArray>("rubyRegexp");  // the same pattern as plain Ruby writes it
    QTest::addColumn<bool>("literal");
    QTest::newRow("group") << QStringList{"--regex"} << "pbGet(\\w+)"
                           << "pbFetch\\1" << QByteArray("/pbGet(\\w+)/i") << false;
    QTest::newRow("two groups, case-sensitive") << QStringList{"--regex", "--case-sensitive"} << "def (\\w+)_(\\w+)"
                                                << "def \\2__\\1" << QByteArray("/def (\\w+)_(\\w+)/") << false;
    QTest::newRow("named group and whole match")
        << QStringList{"--regex"} << "(?<v>\\$game_\\w+)\\.refresh"
        << "\\k<v>.refresh_all # \\0" << QByteArray("/(?<v>\\$game_\\w+)\\.refresh/i") << false;
    QTest::newRow("trailing blanks") << QStringList{"--regex", "--case-sensitive"} << "[ \\t]+$"
                                     << "" << QByteArray("/[ \\t]+$/") << false;
    QTest::newRow("plain text, case-blind") << QStringList{} << "$Game_Temp"
                                            << "$GAME_TEMP\\1" << QByteArray("/\\$game_temp/i") << true;
  }
  void replaceIsRubysGsubOverEveryScript() {
    QFETCH(QStringList, options);
    QFETCH(QString, pattern);
    QFETCH(QString, with);
    QFETCH(QByteArray, rubyRegexp);
    QFETCH(bool, literal);
    const QString original = fixture(kEssentials);
    const QString file = copyOf(original, "essentials.rxdata");
    QVERIFY(!file.isEmpty());
    Run r = cli(QStringList{"replace"} + options + QStringList{file, pattern, with}, cache());
    QVERIFY2(r.code == 0, r.err.constData());
    const QByteArray check =
        "re = Regexp.new(" + rubyRegexp + ".source.dup.force_encoding('UTF-8'), " + rubyRegexp +
        ".options | Regexp::FIXEDENCODING)\n"
        "with = " +
        QuoteRubyString(with.toUtf8()) +
        ".force_encoding('UTF-8')\n"
        "view = ->(t) { v = t.dup.force_encoding('UTF-8'); v.valid_encoding? ? v : v.scrub { |b| \"\\x1A\" * "
        "b.bytesize } }\n"
        "a = Marshal.load(File.binread(" +
        QuoteRubyPath(original) +
        "))\n"
        "b = Marshal.load(File.binread(" +
        QuoteRubyPath(file) +
        "))\n"
        "raise 'count' unless a.size == b.size\n"
        "changed = 0; matches = 0\n"
        "a.zip(b).each do |x, y|\n"
        "  raise \"id or name of #{x[1]}\" unless x[0] == y[0] && x[1].b == y[1].b\n"
        "  t = view.(Zlib::Inflate.inflate(x[2]))\n"
        "  n = t.scan(re).size; matches += n\n"
        "  want = " +
        (literal ? QByteArray("t.gsub(re) { with }") : QByteArray("t.gsub(re, with)")) +
        "\n"
        "  got = Zlib::Inflate.inflate(y[2])\n"
        "  raise \"text of #{x[1]}\" unless view.(got).b == want.b && got.bytesize == want.bytesize\n"
        "  if want.b == t.b then raise \"bytes of #{x[1]}\" unless x[2] == y[2] else changed += 1 end\n"
        "end\n"
        "\"#{matches} replacement#{matches == 1 ? '' : 's'} in #{changed} script#{changed == 1 ? '' : 's'}\\n\"";
    const QByteArray said = m_ruby.EvalString(check).toBytes();
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    QCOMPARE(r.out, said);
    QVERIFY(!said.startsWith("0 "));
    // Saved once, the file it replaced kept.
    Run versions = cli({"backups", file}, cache());
    QCOMPARE(versions.out.count('\n'), 2);
  }

  // The rows as search prints them, with the line as it will be; nothing changes.
  void dryRunPrintsRowsAndChangesNothing() {
    const QString file =
        writeDump("small.rxdata",
                  "[[7, 'Tab\\tName'.b, Zlib::Deflate.deflate(\"  foo_bar(1) + foo_baz\\nend\\nfoo_x\")],"
                  " [8, 'Main'.b, Zlib::Deflate.deflate('main')]]");
    QVERIFY2(!file.isEmpty(), m_ruby.ErrorMessage().constData());
    const QByteArray before = readFile(file);
    Run r = cli({"replace", "--dry-run", "--regex", file, "foo_(\\w+)", "\\1_foo"}, cache());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("Tab\\\\tName\t1\t>foo_bar<(1) + >foo_baz<\t7\t2\t9\t>bar_foo<(1) + >baz_foo<\n"
                               "Tab\\\\tName\t3\t>foo_x<\t7\t0\t5\t>x_foo<\n"));
    QCOMPARE(r.err, QByteArray("scrivel-cli: 3 replacements in 1 script (dry run: nothing was changed)\n"));
    QCOMPARE(readFile(file), before);
    Run versions = cli({"backups", file}, cache());
    QVERIFY(!versions.out.contains("bytes"));
  }

  // Past the cap, with a bad pattern, or with a damaged script (the rename would be
  // incomplete) nothing is replaced and the file stays as it was.
  void replacesThatChangeNothing_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("past the cap") << QByteArray("[[1, 'Many'.b, Zlib::Deflate.deflate(\"x\\n\" * 100001)]]")
                                  << QStringList{"x", "y"} << 1
                                  << QByteArray("More than 100,000 lines or 1,000,000 matches; nothing was replaced.");
    QTest::newRow("bad pattern") << QByteArray("[[1, 'A'.b, Zlib::Deflate.deflate('x')]]")
                                 << QStringList{"--regex", "(", "y"} << 1
                                 << QByteArray("Error occurred while searching.");
    QTest::newRow("damaged script") << QByteArray("[[1, 'A'.b, Zlib::Deflate.deflate('x')], [2, 'Bad'.b, 'no zlib']]")
                                    << QStringList{"x", "y"} << 1
                                    << QByteArray(
                                           "Some scripts are damaged and could not be searched; nothing was replaced.");
    QTest::newRow("wrong call") << QByteArray("[[1, 'A'.b, Zlib::Deflate.deflate('x')]]") << QStringList{"x"} << 2
                                << QByteArray("usage:");
  }
  void replacesThatChangeNothing() {
    QFETCH(QByteArray, records);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, err);
    const QString file = writeDump("unchanged.rxdata", records);
    QVERIFY2(!file.isEmpty(), m_ruby.ErrorMessage().constData());
    const QByteArray before = readFile(file);
    QStringList all{"replace"};
    for (const QString& a : args)
      if (a.startsWith("--")) all << a;
    all << file;
    for (const QString& a : args)
      if (!a.startsWith("--")) all << a;
    Run r = cli(all, cache());
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(err), r.err.constData());
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(readFile(file), before);
  }
};

SCRIVEL_TEST_MAIN(TestCliReplace)
#include "test_clireplace.moc"
