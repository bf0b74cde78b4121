// scrivel-cli as a user runs it: the built program on the fixtures.
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

#include "CliRun.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/Backups.h"
#include "store/RubyEval.h"

namespace {

QString fixture(const char* rel) { return QStringLiteral(SCRIVEL_FIXTURES "/") + QLatin1String(rel); }
const char* kEssentials = "essentials-gen5-v17.2/Data/Scripts.rxdata";

}  // namespace

class TestCli : public QObject {
  Q_OBJECT
  // Expected values come from Marshal and Zlib directly, not from the data model.
  TRubyEval m_ruby;
  QTemporaryDir m_tmp;

  QByteArray expected(const QByteArray& rubyExpr) {
    EvalValue v = m_ruby.EvalString(rubyExpr);
    return m_ruby.Succeeded() ? v.toBytes() : QByteArray("<ruby error: " + m_ruby.ErrorMessage() + ">");
  }
  QByteArray records(const QString& file) { return "Marshal.load(File.binread(" + QuoteRubyPath(file) + "))"; }
  // A file in the temporary folder holding the Marshal dump of a Ruby value; empty
  // when the value could not be made.
  QString writeDump(const QString& name, const QByteArray& rubyValue) {
    const QString file = m_tmp.filePath(name);
    m_ruby.EvalString("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump(" + rubyValue + "))");
    return m_ruby.Succeeded() ? file : QString();
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    m_ruby.EvalString("require 'zlib'");
    QVERIFY(m_ruby.Succeeded());
    // Marshal data that is no collection, and a collection whose count lost its last three.
    QVERIFY(!writeDump("hello.rxdata", "'hello'").isEmpty());
    m_ruby.EvalString(
        "d = Marshal.dump((1..6).map { |i| [i, 'n'.b, Zlib::Deflate.deflate('x')] }); d.setbyte(3, 3 + 5);"
        "File.binwrite(" +
        QuoteRubyPath(m_tmp.filePath("count.rxdata")) + ", d)");
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    // 174 bytes whose id links make an Array of 2^40 elements.
    m_ruby.EvalString("File.binwrite(" + QuoteRubyPath(m_tmp.filePath("shared.rxdata")) +
                      ", \"\\x04\\x08[\\x06[\\x08\" + \"[\\x07\" * 40 + \"[\\x00\" +"
                      " 42.downto(3).map { |i| '@' + (i + 5).chr }.join + \"\\\"\\x06n\\\"\\x06c\")");
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    // A script whose text passes what one script may hold.
    QVERIFY(!writeDump("huge.rxdata",
                       "[[4, 'Huge'.b, Zlib::Deflate.deflate(\"\\0\" * ((16 << 20) + 1))],"
                       " [5, 'Main'.b, Zlib::Deflate.deflate('')]]")
                 .isEmpty());
    QVERIFY(!writeDump("letters.rxdata", "[[1, 'Slow'.b, Zlib::Deflate.deflate('a' * 28 + \"b\\n\")]]").isEmpty());
    // A line on which a nested repeat backtracks for ages.
    QVERIFY(
        !writeDump(
             "slow.rxdata",
             "[[1, 'Slow'.b, Zlib::Deflate.deflate('a' * 40 + \"b\\n\")], [2, 'Main'.b, Zlib::Deflate.deflate('')]]")
             .isEmpty());
  }

  void listShowsPositionAndName() {
    Run r = cli({"list", fixture(kEssentials)});
    QCOMPARE(r.code, 0);
    const QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.size(), 224);  // 223 and the empty rest after the last LF
    QCOMPARE(lines[0], "0: " + expected(records(fixture(kEssentials)) + "[0][1]"));
    QCOMPARE(lines[222], QByteArray("222: Main"));
    QVERIFY(lines.last().isEmpty());
    Run k = cli({"list", fixture("reverseworld/Data/Scripts.rxdata")});
    QCOMPARE(k.code, 0);
    QVERIFY(k.out.contains(": " + QString::fromUtf8("스크립트1").toUtf8() + "\n"));
  }

  void catGivesTheRawText_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Latin-1 byte") << QByteArray("Battle_OrgBattleRules");
    QTest::newRow("largest") << QByteArray("PokeBattle_MoveEffects");
    QTest::newRow("last") << QByteArray("Main");
  }
  void catGivesTheRawText() {
    QFETCH(QByteArray, name);
    const QByteArray rec = records(fixture(kEssentials)) + ".find { |s| s[1] == '" + name + "' }";
    const QByteArray id = QByteArray::number(m_ruby.EvalString(rec + "[0]").toInteger());
    const QByteArray want = expected("Zlib::Inflate.inflate(" + rec + "[2])");
    Run r = cli({"cat", fixture(kEssentials), QString::fromLatin1(id)});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out == want);
    if (name == "Battle_OrgBattleRules") QVERIFY(r.out.contains("Pok\xe9mon"));
  }

  // list and cat inflate only what they show: a script past the bound of one script
  // does not keep the others from being listed and read.
  void listAndCatReadOnlyWhatTheyShow() {
    Run list = cli({"list", m_tmp.filePath("huge.rxdata")});
    QCOMPARE(list.code, 0);
    QCOMPARE(list.out, QByteArray("0: Huge\n1: Main\n"));
    Run main = cli({"cat", m_tmp.filePath("huge.rxdata"), "5"});
    QVERIFY2(main.code == 0, main.err.constData());
    QCOMPARE(main.out, QByteArray());
  }

  void catOfAnEmptyScript() {
    const QByteArray rec = records(fixture(kEssentials)) + ".find { |s| Zlib::Inflate.inflate(s[2]).empty? }";
    const QByteArray id = QByteArray::number(m_ruby.EvalString(rec + "[0]").toInteger());
    Run r = cli({"cat", fixture(kEssentials), QString::fromLatin1(id)});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray());
  }

  void searchRowsAndEscapes() {
    // A name and a line with a backslash, a tab, a lone CR; a name with a line feed.
    const QString file =
        writeDump("escapes.rxdata",
                  "[[7, \"a\\\\b\\tc\\nd\".b, Zlib::Deflate.deflate(\"one\\r\\n x\\\\y\\tfind\\rme \\r\\nfind\")],"
                  " [8, 'Main'.b, Zlib::Deflate.deflate('')]]");
    QVERIFY2(!file.isEmpty(), m_ruby.ErrorMessage().constData());
    Run r = cli({"search", file, "FIND"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("a\\\\b\\tc\\nd\t2\tx\\\\y\\t>find<\\rme\t7\t5\t9\n"
                               "a\\\\b\\tc\\nd\t3\t>find<\t7\t0\t4\n"));
    Run cs = cli({"search", "--case-sensitive", file, "FIND"});
    QCOMPARE(cs.code, 0);
    QCOMPARE(cs.out, QByteArray());
  }

  // Without --case-sensitive letters match as Unicode folds them.
  void searchFoldsCaseAsUnicodeDoes() {
    const QString file =
        writeDump("unicode.rxdata",
                  "[[7, 'Caf\xc3\xa9'.b, Zlib::Deflate.deflate(\"CAF\xc3\x89 au lait\\nun caf\xc3\xa9\\n\".b)],"
                  " [8, 'Main'.b, Zlib::Deflate.deflate('')]]");
    QVERIFY2(!file.isEmpty(), m_ruby.ErrorMessage().constData());
    Run r = cli({"search", file, QString::fromUtf8("café")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QString::fromUtf8("Café\t1\t>CAFÉ< au lait\t7\t0\t5\nCafé\t2\tun >café<\t7\t3\t8\n").toUtf8());
    Run cs = cli({"search", "--case-sensitive", file, QString::fromUtf8("CAFÉ")});
    QCOMPARE(cs.out, QString::fromUtf8("Café\t1\t>CAFÉ< au lait\t7\t0\t5\n").toUtf8());
  }

  void searchOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("rows");
    const QString f = fixture("rmxp105-default/Data/Scripts.rxdata");
    // Counted independently with a per-line match over the same texts.
    QTest::newRow("plain a.b is literal") << QStringList{"search", f, "self.contents"} << -1;
    QTest::newRow("regex") << QStringList{"search", "--regex", f, "self.contents"} << -1;
    QTest::newRow("options after the file") << QStringList{"search", f, "--regex", "^\\s*def "} << -1;
    QTest::newRow("lone parenthesis") << QStringList{"search", f, "("} << -1;
    QTest::newRow("nowhere") << QStringList{"search", f, "no such text anywhere"} << 0;
  }
  void searchOptions() {
    QFETCH(QStringList, args);
    QFETCH(int, rows);
    Run r = cli(args);
    QCOMPARE(r.code, 0);
    const bool regex = args.contains("--regex");
    QStringList rest = args;
    rest.removeAll("--regex");
    const QByteArray text = rest.last().toUtf8();
    if (rows < 0) {
      const QByteArray re = regex ? "Regexp.new(" + QuoteRubyString(text) + ", Regexp::IGNORECASE)"
                                  : "Regexp.new(Regexp.escape(" + QuoteRubyString(text) + "), Regexp::IGNORECASE)";
      rows = int(m_ruby
                     .EvalString(records(rest[1]) +
                                 ".sum { |s| Zlib::Inflate.inflate(s[2]).each_line.count { |l| l =~ " + re + " } }")
                     .toInteger());
      QVERIFY(rows > 0);
    }
    QCOMPARE(r.out.count('\n'), rows);
    for (const QByteArray& line : r.out.split('\n'))
      if (!line.isEmpty()) QCOMPARE(line.count('\t'), 5);
  }

  void resaveIsByteIdentical_data() {
    QTest::addColumn<QString>("file");
    QDirIterator it(QStringLiteral(SCRIVEL_FIXTURES), {"*.rxdata"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      QTest::newRow(qPrintable(f.mid(f.indexOf("fixtures/") + 9))) << f;
    }
  }
  void resaveIsByteIdentical() {
    QFETCH(QString, file);
    const QString out = m_tmp.filePath("resaved.rxdata");
    Run r = cli({"resave", file, out});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.isEmpty());
    QVERIFY(readFile(out) == readFile(file));
  }

  // --- backups ----------------------------------------------------------------
  // A collection of its own per version: the first n + 1 records, names marked.
  QString version(int n) {
    const QString file = m_tmp.filePath("v" + QString::number(n) + ".rxdata");
    m_ruby.EvalString("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump((0.." + QByteArray::number(n % 4) +
                      ").map { |i| [i, \"v" + QByteArray::number(n) +
                      " #{i}\".b, Zlib::Deflate.deflate('p ' * i)] } << [99, 'Main'.b, Zlib::Deflate.deflate('')]))");
    return m_ruby.Succeeded() ? file : QString();
  }
  // The versions scrivel-cli lists, split into their columns.
  QList<QByteArrayList> listed(const QString& file, const QString& cache) {
    Run r = cli({"backups", file}, cache);
    QList<QByteArrayList> rows;
    // After the line that names the file and the folder they are kept in.
    for (const QByteArray& line : r.out.split('\n').mid(1))
      if (!line.isEmpty()) rows << line.split(' ');
    return r.code == 0 && r.out.startsWith("Versions of ") ? rows : QList<QByteArrayList>{};
  }

  void savesKeepTheLastTwentyVersions() {
    const QString cache = m_tmp.filePath("cache-twenty");
    const QString out = m_tmp.filePath("twenty/Scripts.rxdata");
    QVERIFY(QDir().mkpath(m_tmp.filePath("twenty")));
    QVERIFY(QFile::copy(version(0), out));
    QList<QByteArray> replaced;  // what each save replaced, in order
    for (int n = 1; n <= 21; ++n) {
      replaced << readFile(out);
      const QString in = version(n);
      QVERIFY(!in.isEmpty());
      Run r = cli({"resave", in, out}, cache);
      QCOMPARE(r.code, 0);
      QCOMPARE(r.err, QByteArray());
    }
    // 21 replaced files, the first one gone: numbers 2 to 21, oldest first, each with
    // the size and script count of what it holds.
    QList<QByteArrayList> rows = listed(out, cache);
    QCOMPARE(rows.size(), 20);
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    const TBackups backups(out);
    qunsetenv("XDG_CACHE_HOME");
    QVERIFY(backups.Folder().startsWith(cache + "/scrivel/backups/"));
    QCOMPARE(readFile(backups.Folder() + "/path.txt"), QFileInfo(out).canonicalFilePath().toUtf8() + "\n");
    for (int i = 0; i < 20; ++i) {
      const QByteArrayList& row = rows[i];
      // "N  date time  size bytes  count scripts"
      QCOMPARE(row.size(), 10);
      QCOMPARE(row[0], QByteArray::number(i + 2));
      QVERIFY(QDateTime::fromString(QString::fromLatin1(row[2] + " " + row[3]), "yyyy-MM-dd hh:mm:ss").isValid());
      QCOMPARE(row[5] + " " + row[6], QByteArray::number(replaced[i + 1].size()) + " bytes");
      QCOMPARE(row[8] + " " + row[9], QByteArray::number((i + 1) % 4 + 2) + " scripts");
      QVERIFY(readFile(backups.Folder() + "/" + QString::number(i + 2) + ".rxdata") == replaced[i + 1]);
    }
    // A save of the same bytes again keeps no second copy of them.
    const QByteArray last = readFile(out);
    QCOMPARE(cli({"resave", out, out}, cache).code, 0);
    QCOMPARE(cli({"resave", out, out}, cache).code, 0);
    rows = listed(out, cache);
    QCOMPARE(rows.size(), 20);
    QCOMPARE(rows.last()[0], QByteArray("22"));
    QVERIFY(readFile(backups.Folder() + "/22.rxdata") == last);
  }

  void restorePutsTheExactBytesBack() {
    const QString cache = m_tmp.filePath("cache-restore");
    const QString out = m_tmp.filePath("restore.rxdata");
    // Names with their encoding marked and an id in the long form: a load and a save
    // would not give these bytes back, a restore must.
    m_ruby.EvalString(
        "d = Marshal.dump([[7, 'Ü'.force_encoding('UTF-8'), Zlib::Deflate.deflate('x')],"
        " [8, 'Main', Zlib::Deflate.deflate('')]]).b\n"
        "d.sub!(\"i\\x0C\".b, \"l+\\x06\\x07\\x00\".b)\n"
        "File.binwrite(" +
        QuoteRubyPath(out) + ", d)");
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
    const QByteArray marked = readFile(out);
    QVERIFY(marked.contains("l+"));
    QCOMPARE(cli({"resave", fixture("rmxp105-default/Data/Scripts.rxdata"), out}, cache).code, 0);
    QVERIFY(readFile(out) == readFile(fixture("rmxp105-default/Data/Scripts.rxdata")));

    Run r = cli({"restore", out, "1"}, cache);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("Restored backup 1. The file it replaced is backup 2.\n"));
    QVERIFY(readFile(out) == marked);
    const QList<QByteArrayList> rows = listed(out, cache);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1][5], QByteArray::number(readFile(fixture("rmxp105-default/Data/Scripts.rxdata")).size()));
    QCOMPARE(rows[1][8], QByteArray("90"));

    // A version that is no script collection is not put back, and the file stays.
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    const QString folder = TBackups(out).Folder();
    qunsetenv("XDG_CACHE_HOME");
    QFile planted(folder + "/30.rxdata");
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write(QByteArray("\x04\x08o:\x0bObject\x00", 13));
    planted.close();
    const QByteArrayList row = listed(out, cache).last();
    QCOMPARE(row.mid(0, 1) + row.mid(4),
             (QByteArrayList{"30", "", "13", "bytes", "", "not", "a", "script", "collection"}));
    Run bad = cli({"restore", out, "30"}, cache);
    QCOMPARE(bad.code, 1);
    QVERIFY2(bad.err.contains("The backup could not be put back.") && bad.err.contains("an object"),
             bad.err.constData());
    QVERIFY(readFile(out) == marked);
    QCOMPARE(listed(out, cache).size(), 3);  // nor is the file kept again
    Run missing = cli({"restore", out, "31"}, cache);
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.err.contains("No backup of this file has that number."));
  }

  void versionsOfAnotherFileAtThePathAreSaidSo() {
    // A project's versions, then the project folder made anew at the same path (a
    // new game copied there) and its file saved once.
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    const QString project = dir.filePath("Game"), out = project + "/Data/Scripts.rxdata";
    QVERIFY(QDir().mkpath(project + "/Data"));
    QCOMPARE(cli({"resave", fixture("rmxp105-default/Data/Scripts.rxdata"), out}, cache).code, 0);
    QCOMPARE(cli({"resave", fixture("rpganimation/Data/Scripts.rxdata"), out}, cache).code, 0);
    QCOMPARE(cli({"resave", fixture("rmxp105-default/Data/Scripts.rxdata"), out}, cache).code, 0);
    QVERIFY(QDir().rename(project, dir.filePath("Game.old")));  // the new folder gets another inode
    QVERIFY(QDir().mkpath(project + "/Data"));
    QVERIFY(QDir(dir.filePath("Game.old")).removeRecursively());
    QVERIFY(QFile::copy(fixture("nf-testbed/Data/Scripts.rxdata"), out));
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(cli({"resave", fixture("rpganimation/Data/Scripts.rxdata"), out}, cache).code, 0);

    Run r = cli({"backups", out}, cache);
    QCOMPARE(r.code, 0);
    const QByteArrayList lines = r.out.split('\n');
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    const TBackups backups(out);
    qunsetenv("XDG_CACHE_HOME");
    QCOMPARE(lines[0], "Versions of " + QFile::encodeName(QFileInfo(out).canonicalFilePath()) + ", kept in " +
                           backups.Folder().toUtf8() + ":");
    QCOMPARE(lines.size(), 5);  // the three versions and the empty rest
    QVERIFY2(lines[1].startsWith("1 ") && lines[1].endsWith("  (another file)"), lines[1].constData());
    QVERIFY2(lines[2].startsWith("2 ") && lines[2].endsWith("  (another file)"), lines[2].constData());
    QVERIFY2(lines[3].startsWith("3 ") && lines[3].endsWith(" scripts"), lines[3].constData());  // the file open now
    QVERIFY(
        r.err.startsWith("scrivel-cli: Versions marked (another file) were kept for a file that lay at this "
                         "path before"));
    // A restore of one says so; the file it replaces is kept.
    const QByteArray now = readFile(out);
    Run restored = cli({"restore", out, "2"}, cache);
    QCOMPARE(restored.code, 0);
    QVERIFY2(restored.err.contains("Backup 2 was kept for another file that lay at this path before"),
             restored.err.constData());
    QVERIFY(readFile(out) == readFile(fixture("rpganimation/Data/Scripts.rxdata")));
    QVERIFY(readFile(backups.Folder() + "/4.rxdata") == now);
    // Versions of the file open now restore without a word.
    Run own = cli({"restore", out, "4"}, cache);
    QCOMPARE(own.code, 0);
    QCOMPARE(own.err, QByteArray());
  }

  void versionsAreReadLikeScriptFiles_data() {
    // What stands in the backup folder as version 5, and whether backups lists it.
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("shown");          // listed by backups
    QTest::addColumn<QByteArray>("message");  // why restore refuses it
    QTest::newRow("link to an endless device")
        << "link:/dev/zero" << false << QByteArray("No backup of this file has that number.");
    QTest::newRow("link to a good collection")
        << "link:good" << false << QByteArray("No backup of this file has that number.");
    QTest::newRow("named pipe") << "fifo" << false << QByteArray("No backup of this file has that number.");
    QTest::newRow("3 GB, sparse") << "sparse" << true << QByteArray("5.rxdata: larger than 64 MB");
  }
  void versionsAreReadLikeScriptFiles() {
    QFETCH(QString, planted);
    QFETCH(bool, shown);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    const QString out = dir.filePath("Scripts.rxdata");
    QVERIFY(QFile::copy(fixture("rmxp105-default/Data/Scripts.rxdata"), out));
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(cli({"resave", fixture("rpganimation/Data/Scripts.rxdata"), out}, cache).code, 0);
    const QByteArray before = readFile(out);
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    const QString version = TBackups(out).Folder() + "/5.rxdata";
    qunsetenv("XDG_CACHE_HOME");
    if (planted == "link:good") {
      QVERIFY(QFile::link(fixture("rmxp105-default/Data/Scripts.rxdata"), version));
    } else if (planted.startsWith("link:")) {
      QVERIFY(QFile::link(planted.mid(5), version));
    } else if (planted == "fifo") {
      QCOMPARE(::mkfifo(QFile::encodeName(version).constData(), 0600), 0);
    } else {
      QFile f(version);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.resize(qint64(3) << 30));
    }
    const QList<QByteArrayList> rows = listed(out, cache);
    QCOMPARE(rows.size(), shown ? 2 : 1);
    QCOMPARE(rows.last()[0], QByteArray(shown ? "5" : "1"));
    Run r = cli({"restore", out, "5"}, cache);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), r.err.constData());
    QVERIFY(readFile(out) == before);
  }

  void aCacheThatTakesNoBackupsNeverBlocksTheSave_data() {
    QTest::addColumn<QString>("cache");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("cache path below a file") << m_tmp.filePath("plain-file/cache") << false;
    QTest::newRow("read-only folder") << m_tmp.filePath("read-only") << true;
    QTest::newRow("a folder nobody may write in") << QStringLiteral("/proc") << false;
  }
  void aCacheThatTakesNoBackupsNeverBlocksTheSave() {
    QFETCH(QString, cache);
    QFETCH(bool, readOnlyFolder);
    QFile file(m_tmp.filePath("plain-file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    if (readOnlyFolder) {
      QVERIFY(QDir().mkpath(cache));
      QVERIFY(QFile::setPermissions(cache, QFile::ReadOwner | QFile::ExeOwner));
      QFile probe(cache + "/probe");
      if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("permissions do not bind this user (root)");
      }
    }
    const QString out = m_tmp.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".rxdata");
    QVERIFY(QFile::copy(fixture("rmxp105-default/Data/Scripts.rxdata"), out));
    const QString in = fixture("rpganimation/Data/Scripts.rxdata");
    Run r = cli({"resave", in, out}, cache);
    QCOMPARE(r.code, 0);
    QVERIFY(readFile(out) == readFile(in));
    QCOMPARE(r.err.count("No backup could be kept before saving; saving without one:"), 1);
    QCOMPARE(cli({"backups", out}, cache).out, QByteArray());
  }

  void aRelativeCacheFolderIsIgnored_data() {
    // XDG_CACHE_HOME must be absolute; otherwise ~/.cache is meant.
    QTest::addColumn<QString>("cache");
    QTest::newRow("relative") << "cache";
    QTest::newRow("dot") << ".";
    QTest::newRow("empty") << "";
  }
  void aRelativeCacheFolderIsIgnored() {
    QFETCH(QString, cache);
    QTemporaryDir home, work;
    const QString out = work.filePath("Scripts.rxdata");
    QVERIFY(QFile::copy(fixture("rmxp105-default/Data/Scripts.rxdata"), out));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CACHE_HOME", cache);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
    p.start(QStringLiteral(SCRIVEL_CLI), {"resave", fixture("rpganimation/Data/Scripts.rxdata"), "Scripts.rxdata"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // Nothing beside the project; the version went to the home's cache.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Scripts.rxdata"});
    QDirIterator kept(home.filePath(".cache/scrivel/backups"), {"1.rxdata"}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(kept.hasNext());
    QVERIFY(readFile(kept.next()) == readFile(fixture("rmxp105-default/Data/Scripts.rxdata")));
  }

  void pathsAreBytes_data() {
    // Names that are no UTF-8, as file systems hold them; each read as text would be
    // U+FFFD, the name of another file that stands beside them.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Latin-1 \\xfe") << QByteArray("T\xfe.rxdata");
    QTest::newRow("Latin-1 \\xe9 in the folder") << QByteArray("L\xe9/Scripts.rxdata");
    QTest::newRow("cut-off UTF-8") << QByteArray("\xc3.rxdata");
  }
  void pathsAreBytes() {
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    // Names Qt cannot give back are removed by their bytes.
    struct RemovedByBytes {
      QString path;
      ~RemovedByBytes() { QProcess::execute("rm", {"-rf", path}); }
    } removed{dir.path()};
    const QByteArray root = QFile::encodeName(dir.path()) + "/";
    const QByteArray path = root + name;
    const QString lossy = QFile::decodeName(path);  // what a path read as text names
    QVERIFY(lossy.contains(QChar(0xFFFD)));
    QVERIFY(QDir().mkpath(QFileInfo(lossy).path()));
    {
      QFile other(lossy);
      QVERIFY(other.open(QIODevice::WriteOnly));
      other.write("an unrelated file");
    }
    if (name.contains('/')) QCOMPARE(::mkdir((root + name.left(name.indexOf('/'))).constData(), 0700), 0);
    const QByteArray source = QFile::encodeName(fixture("rmxp105-default/Data/Scripts.rxdata"));
    const QByteArray cache = QFile::encodeName(m_tmp.filePath("cache-bytes"));
    qputenv("XDG_CACHE_HOME", cache);
    // Written and read back at exactly that name; the other file is left alone.
    Run saved = cliBytes({"resave", source, path});
    QVERIFY2(saved.code == 0, saved.err.constData());
    QCOMPARE(readFile(lossy), QByteArray("an unrelated file"));
    struct stat st {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    Run listed = cliBytes({"list", path});
    QCOMPARE(listed.code, 0);
    QCOMPARE(listed.out.count('\n'), 90);
    // Saved again: the version it replaced is kept under that name too, and put back.
    QCOMPARE(cliBytes({"resave", QFile::encodeName(fixture("rpganimation/Data/Scripts.rxdata")), path}).code, 0);
    Run backups = cliBytes({"backups", path});
    QCOMPARE(backups.code, 0);
    QVERIFY2(backups.out.contains("  90 scripts\n"), backups.out.constData());
    Run restored = cliBytes({"restore", path, "1"});
    QVERIFY2(restored.code == 0, restored.err.constData());
    QCOMPARE(cliBytes({"list", path}).out.count('\n'), 90);
    // Exported to a folder of such a name and imported back.
    const QByteArray folder = root + "D\xff";
    QCOMPARE(cliBytes({"export", path, folder}).code, 0);
    Run imported = cliBytes({"import", folder, path + ".back"});
    QVERIFY2(imported.code == 0, imported.err.constData());
    QCOMPARE(cliBytes({"list", path + ".back"}).out, cliBytes({"list", path}).out);
    QCOMPARE(readFile(lossy), QByteArray("an unrelated file"));
    qunsetenv("XDG_CACHE_HOME");
  }

  void failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");  // expected in standard error
    const QString f = fixture(kEssentials);
    QTest::newRow("no arguments") << QStringList{} << 2 << QByteArray("usage: scrivel-cli");
    QTest::newRow("unknown command") << QStringList{"show", f} << 2 << QByteArray("usage:");
    QTest::newRow("missing argument") << QStringList{"cat", f} << 2 << QByteArray("usage:");
    QTest::newRow("extra argument") << QStringList{"list", f, "x"} << 2 << QByteArray("usage:");
    QTest::newRow("unknown option") << QStringList{"list", "--fast", f} << 2 << QByteArray("usage:");
    QTest::newRow("id not a number") << QStringList{"cat", f, "1+1"} << 2 << QByteArray("decimal script id");
    QTest::newRow("backup number 0") << QStringList{"restore", f, "0"} << 2 << QByteArray("number of a backup");
    QTest::newRow("backup number with a sign")
        << QStringList{"restore", f, "+1"} << 2 << QByteArray("number of a backup");
    QTest::newRow("missing file") << QStringList{"list", "/no/such/Scripts.rxdata"} << 1
                                  << QByteArray("Error loading the scripts from file.\n");
    QTest::newRow("not a collection") << QStringList{"list", fixture("essentials-gen5-v17.2/Game.ini")} << 1
                                      << QByteArray("not a script collection");
    QTest::newRow("an endless device") << QStringList{"list", "/dev/zero"} << 1
                                       << QByteArray("/dev/zero: not a script collection: it is a device");
    QTest::newRow("a String") << QStringList{"list", m_tmp.filePath("hello.rxdata")} << 1
                              << QByteArray(
                                     "hello.rxdata: not a script collection: found a String, not an Array of scripts");
    QTest::newRow("damaged count") << QStringList{"resave", m_tmp.filePath("count.rxdata"),
                                                  m_tmp.filePath("count-out.rxdata")}
                                   << 1 << QByteArray("bytes after the end of the data");
    QTest::newRow("a script past 16 MB") << QStringList{"search", m_tmp.filePath("huge.rxdata"), "x"} << 1
                                         << QByteArray(
                                                "huge.rxdata: Script 'Huge' (id 4): its text is larger than 16 MB");
    QTest::newRow("resaving a script past 16 MB")
        << QStringList{"resave", m_tmp.filePath("huge.rxdata"), m_tmp.filePath("huge-out.rxdata")} << 1
        << QByteArray("huge.rxdata: Script 'Huge' (id 4): its text is larger than 16 MB");
    // Reading one script inflates that one alone, and names the one past the bound.
    QTest::newRow("reading a script past 16 MB") << QStringList{"cat", m_tmp.filePath("huge.rxdata"), "4"} << 1
                                                 << QByteArray("\nScript 'Huge' (id 4): its text is larger than 16 MB");
    for (const QStringList& args : {QStringList{"cat", m_tmp.filePath("shared.rxdata"), "1"},
                                    QStringList{"search", m_tmp.filePath("shared.rxdata"), "x"}})
      QTest::newRow(qPrintable("shared Arrays, " + args[0]))
          << args << 1 << QByteArray("its id is an Array, not an Integer");
    QTest::newRow("unknown id") << QStringList{"cat", f, "12"} << 1 << QByteArray("Invalid script ID");
    QTest::newRow("bad regex") << QStringList{"search", "--regex", f, "("} << 1
                               << QByteArray("Error occurred while searching");
    QTest::newRow("save into a missing folder")
        << QStringList{"resave", f, "/no/such/folder/out.rxdata"} << 1
        << QByteArray(
               "Error saving the scripts to file.\n"
               "Could not save /no/such/folder/out.rxdata: No such file or directory\n");
  }
  void failures() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    Run r = cli(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), r.err.constData());
    QVERIFY(r.out.isEmpty());
    if (args.value(0) == "resave") QVERIFY(!QFile::exists(args.last()));
  }

  void duplicateIdsStayAsTheFileHasThem_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::newRow("two scripts share an id") << QByteArray(
        "[[3, 'a'.b, Zlib::Deflate.deflate('x')], [3, 'b'.b, "
        "Zlib::Deflate.deflate('y')], [4, 'Main'.b, Zlib::Deflate.deflate('')]]");
    QTest::newRow("all share one, Main too") << QByteArray(
        "[[3, 'a'.b, Zlib::Deflate.deflate('x')], [3, 'b'.b, "
        "Zlib::Deflate.deflate('y')], [3, 'Main'.b, Zlib::Deflate.deflate('')]]");
  }
  void duplicateIdsStayAsTheFileHasThem() {
    QFETCH(QByteArray, records);
    const QString file = writeDump("duplicates.rxdata", records);
    QVERIFY2(!file.isEmpty(), m_ruby.ErrorMessage().constData());
    Run r = cli({"list", file});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("0: a\n1: b\n2: Main\n"));
    QCOMPARE(r.err, QByteArray());
    const QString out = m_tmp.filePath("duplicates-out.rxdata");
    for (int round = 0; round < 2; ++round) {
      Run again = cli({"resave", file, out});
      QCOMPARE(again.code, 0);
      QCOMPARE(again.err, QByteArray());
      QVERIFY(readFile(out) == readFile(file));
    }
    // cat finds the first script of the id.
    Run c = cli({"cat", file, "3"});
    QCOMPARE(c.code, 0);
    QCOMPARE(c.out, QByteArray("x"));
  }

  void encodingMarksOfGamesLoad() {
    // As Ruby 1.9 and later write them: the second of two names of one encoding is
    // a link to the first.
    const QString file = writeDump("marked.rxdata",
                                   "[[1, \"\\x83\\x7c\".force_encoding('Shift_JIS'), Zlib::Deflate.deflate('a')],"
                                   " [2, 'B'.force_encoding('Shift_JIS'), Zlib::Deflate.deflate('b')],"
                                   " [3, \"\\xe9\".force_encoding('Windows-1252'), Zlib::Deflate.deflate('c')],"
                                   " [4, 'Main'.force_encoding('UTF-8'), Zlib::Deflate.deflate('')]]");
    QVERIFY2(!file.isEmpty(), m_ruby.ErrorMessage().constData());
    QVERIFY(readFile(file).contains("Shift_JIS"));
    Run r = cli({"resave", file, m_tmp.filePath("marked-out.rxdata")});
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(readFile(m_tmp.filePath("marked-out.rxdata")) == readFile(file));
  }

  void damagedTextsAreNamed() {
    const QString file =
        writeDump("damaged.rxdata",
                  "[[1, 'Good'.b, Zlib::Deflate.deflate('find me')], [22, 'Broken'.b, 'x\\x9c junk'.b],"
                  " [3, 'Main'.b, Zlib::Deflate.deflate('')]]");
    QVERIFY2(!file.isEmpty(), m_ruby.ErrorMessage().constData());
    Run c = cli({"cat", file, "22"});
    QCOMPARE(c.code, 1);
    QVERIFY2(c.err.contains("\nScript 'Broken' (id 22): its text is damaged (zlib: "), c.err.constData());
    QVERIFY(!c.err.contains("(eval)"));
    Run s = cli({"search", file, "find"});
    QCOMPARE(s.code, 1);
    QCOMPARE(s.out, QByteArray("Good\t1\t>find< me\t1\t0\t4\n"));
    QVERIFY2(s.err.startsWith("scrivel-cli: Script 'Broken' (id 22): its text is damaged and was not searched (zlib: "),
             s.err.constData());
    QCOMPARE(s.err.count('\n'), 1);
  }

  void searchTimeLimit() {
    Run r = cli({"search", "--regex", "--timeout", "0.3", m_tmp.filePath("slow.rxdata"), "(a+)+$"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QByteArray("scrivel-cli: The search took longer than 0.3 seconds and was stopped (--timeout).\n"));
    QVERIFY(r.out.isEmpty());
    // The limit does not touch a search that ends in time.
    Run quick = cli({"search", "--timeout", "60", fixture(kEssentials), "PokeBattle_Move"});
    QCOMPARE(quick.code, 0);
    QVERIFY(quick.out.count('\n') > 0);
    QCOMPARE(cli({"search", "--timeout", "soon", fixture(kEssentials), "x"}).code, 2);
    QCOMPARE(cli({"search", "--timeout", "-1", fixture(kEssentials), "x"}).code, 2);
  }

  void searchTimeLimitHoldsWhileBacktracking_data() {
    // Patterns whose nested repeats backtrack for minutes on these texts.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("(a+)+$ on 28 letters") << m_tmp.filePath("letters.rxdata") << "(a+)+$";
    QTest::newRow("(\\w+\\s?)+$ on Essentials") << fixture(kEssentials) << "(\\w+\\s?)+$";
  }
  void searchTimeLimitHoldsWhileBacktracking() {
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QElapsedTimer clock;
    clock.start();
    Run r = cli({"search", "--regex", "--timeout", "0.5", file, pattern});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QByteArray("scrivel-cli: The search took longer than 0.5 seconds and was stopped (--timeout).\n"));
    QVERIFY(r.out.isEmpty());
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed()) + " ms"));
  }

  void searchShowsTheFirstRowsOfTooMany() {
    const QString file = writeDump("many.rxdata", "[[1, 'Many'.b, Zlib::Deflate.deflate(\"x\\n\" * 100001)]]");
    QVERIFY2(!file.isEmpty(), m_ruby.ErrorMessage().constData());
    Run r = cli({"search", file, "x"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count('\n'), 100000);
    QVERIFY(r.out.endsWith("Many\t100000\t>x<\t1\t0\t1\n"));
    QCOMPARE(r.err, QByteArray("scrivel-cli: More lines match; the first 100,000 shown.\n"));
    Run none = cli({"search", file, "y"});
    QCOMPARE(none.code, 0);
    QCOMPARE(none.out, QByteArray());
    QCOMPARE(none.err, QByteArray());
  }

  void ctrlCStopsASearch_data() {
    QTest::addColumn<int>("sig");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Ctrl+C") << int(SIGINT) << QByteArray("Ctrl+C");
    QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("SIGTERM");
    QTest::newRow("SIGHUP") << int(SIGHUP) << QByteArray("SIGHUP");
  }
  void ctrlCStopsASearch() {
    QFETCH(int, sig);
    QFETCH(QByteArray, name);
    QProcess p;
    p.start(QStringLiteral(SCRIVEL_CLI),
            {"search", "--regex", "--timeout", "0", m_tmp.filePath("slow.rxdata"), "(a+)+$"});
    QVERIFY(p.waitForStarted());
    QTest::qWait(700);
    QCOMPARE(p.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(p.processId()), sig), 0);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 128 + sig);
    QCOMPARE(p.readAllStandardError(), "scrivel-cli: The search was stopped (" + name + ").\n");
    QVERIFY(p.readAllStandardOutput().isEmpty());
  }

  void signalsDuringAResaveReportWhatIsOnDisk() {
    // SIGTERM at every moment of a resave, start-up included: the program either
    // ends before it changes anything, or its save runs to the end and succeeds.
    const QString out = m_tmp.filePath("signalled.rxdata");
    const QByteArray before = "before", after = readFile(fixture(kEssentials));
    // The moments spread over the time a resave takes here.
    QElapsedTimer plain;
    plain.start();
    QCOMPARE(cli({"resave", fixture(kEssentials), out}).code, 0);
    const qint64 step = plain.nsecsElapsed() * 5 / 4 / 40;
    int stoppedEarly = 0, saved = 0;
    // On a busy machine a resave takes longer than the one measured: past the 40
    // moments the wait grows until both outcomes were seen.
    qint64 delay = 0;
    for (int i = 0; i < 40 || ((stoppedEarly == 0 || saved == 0) && i < 70); ++i) {
      delay = i < 40 ? i * step : delay * 3 / 2;
      {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
      }
      QProcess p;
      p.start(QStringLiteral(SCRIVEL_CLI), {"resave", fixture(kEssentials), out});
      QVERIFY(p.waitForStarted());
      QElapsedTimer wait;
      wait.start();
      while (wait.nsecsElapsed() < delay) {
      }
      ::kill(pid_t(p.processId()), SIGTERM);
      QVERIFY(p.waitForFinished(60000));
      const QByteArray err = p.readAllStandardError(), now = readFile(out);
      if (p.exitStatus() == QProcess::CrashExit) {
        QCOMPARE(now, before);  // before main took the signal
      } else if (p.exitCode() == 0) {
        QVERIFY2(now == after, err.constData());
        ++saved;
      } else {
        QCOMPARE(p.exitCode(), 128 + SIGTERM);
        QCOMPARE(err, QByteArray("scrivel-cli: Stopped (SIGTERM); nothing was changed.\n"));
        QCOMPARE(now, before);
        ++stoppedEarly;
      }
    }
    QVERIFY(stoppedEarly > 0);
    QVERIFY(saved > 0);
    QCOMPARE(QDir(m_tmp.path()).entryList({".signalled*"}, QDir::Files | QDir::Hidden), QStringList());
  }

  void saveKeepsAnotherOwnersFile() {
    // A user saves a file that another user owns and lets others write: the file
    // keeps its owner, as it would if the user had written into it.
    if (geteuid() != 0) QSKIP("making a file of another user's needs root");
    QTemporaryDir dir, cache;
    for (const QTemporaryDir* d : {&dir, &cache})
      QVERIFY(QFile::setPermissions(d->path(), QFileDevice::Permissions(0x7777)));
    const QString out = dir.filePath("Scripts.rxdata");
    {
      QFile f(out);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(readFile(fixture("rpganimation/Data/Scripts.rxdata")));
    }
    QCOMPARE(::chown(QFile::encodeName(out).constData(), 1234, 1234), 0);
    QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0666), 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", cache.path());
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    });
    p.start(QStringLiteral(SCRIVEL_CLI), {"resave", fixture(kEssentials), out});
    // A build under a private folder (mktemp -d makes one) is out of the other user's reach.
    if (!p.waitForStarted(60000) && p.error() == QProcess::FailedToStart)
      QSKIP("the other user cannot reach the built program here");
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
    QCOMPARE(st.st_uid, uid_t(1234));
    QCOMPARE(st.st_gid, gid_t(1234));
    QCOMPARE(st.st_mode & 07777, 0666u);
    QVERIFY(readFile(out) == readFile(fixture(kEssentials)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Scripts.rxdata"});
  }

  void environmentRunsNoRubyCode_data() {
    // A planted library that would write a marker when the interpreter loads it.
    QTest::addColumn<QString>("variable");  // the environment variable that points at it, or none
    QTest::addColumn<QString>("planted");   // its file name in the planted folder
    QTest::newRow("RUBYOPT -r") << "RUBYOPT"
                                << "inject.rb";
    QTest::newRow("zlib.rb on RUBYLIB") << "RUBYLIB"
                                        << "zlib.rb";
    QTest::newRow("zlib.rb in the working folder") << ""
                                                   << "zlib.rb";
  }
  void environmentRunsNoRubyCode() {
    QFETCH(QString, variable);
    QFETCH(QString, planted);
    QTemporaryDir dir;
    const QString marker = dir.filePath("ran");
    QFile f(dir.filePath(planted));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("File.write(" + QuoteRubyPath(marker) + ", 'x')\n");
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (variable == "RUBYOPT") env.insert("RUBYOPT", "-r" + f.fileName());
    if (variable == "RUBYLIB") env.insert("RUBYLIB", dir.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(SCRIVEL_CLI), {"list", fixture(kEssentials)});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(!QFile::exists(marker), "the planted file ran");
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput().count('\n'), 223);
  }

  void rubySettingsCannotStopTheInterpreter() {
    // A setting of the interpreter's own heap on which 3.1 aborts as it starts.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RUBY_GC_HEAP_INIT_SLOTS", "1");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SCRIVEL_CLI), {"list", fixture(kEssentials)});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput().count('\n'), 223);
    QCOMPARE(p.readAllStandardError(), QByteArray());
  }

  void help() {
    Run r = cli({"--help"});
    QCOMPARE(r.code, 0);
    for (const char* c :
         {"list FILE", "cat FILE ID", "search [--regex] [--case-sensitive] [--timeout SECONDS] FILE TEXT",
          "resave FILE OUT", "backups FILE", "restore FILE N"})
      QVERIFY2(r.out.contains(c), c);
  }
};

SCRIVEL_TEST_MAIN(TestCli)
#include "test_cli.moc"
