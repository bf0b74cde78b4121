// scrivel-cli export, import and check as a user runs them: the built program on
// the fixtures and on small collections made here with Marshal and Zlib directly.
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>

#include "CliRun.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"

namespace {

QString fixture(const QString& rel) { return QStringLiteral(SCRIVEL_FIXTURES "/") + rel; }

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList entries(const QString& dir) {
  QStringList e = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  e.sort();
  return e;
}

// The manifest's lines for scripts (no header or comment lines), split into fields.
QList<QList<QByteArray>> manifestRows(const QString& dir) {
  QList<QList<QByteArray>> rows;
  for (const QByteArray& line : readFile(dir + "/manifest.txt").split('\n'))
    if (!line.isEmpty() && !line.startsWith('#')) rows << line.split('\t');
  return rows;
}

// A file name every common system takes as it is: no character Windows refuses,
// no device name before the first dot, no trailing dot or space, valid UTF-8 and at
// most 255 bytes.
QString unportable(const QByteArray& name) {
  if (name.isEmpty() || name.size() > 255) return "length";
  for (char c : name)
    if (uchar(c) < 0x20 || QByteArray("<>:\"/\\|?*").contains(c)) return "character";
  if (name.endsWith('.') || name.endsWith(' ')) return "trailing dot or space";
  const QString text = QString::fromUtf8(name);
  if (text.toUtf8() != name) return "not UTF-8";
  static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                         QRegularExpression::CaseInsensitiveOption);
  if (device.match(text.section('.', 0, 0).trimmed()).hasMatch()) return "device name";
  return {};
}

}  // namespace

class TestScriptFiles : public QObject {
  Q_OBJECT
  // Collections and expected values come from Marshal and Zlib, not from the program.
  TRubyEval m_ruby;

  QByteArray ruby(const QByteArray& expr) {
    EvalValue v = m_ruby.EvalString(expr);
    if (!m_ruby.Succeeded()) qWarning("ruby: %s", m_ruby.ErrorMessage().constData());
    return v.toBytes();
  }
  bool rubyOk(const QByteArray& expr) {
    m_ruby.EvalString(expr);
    if (!m_ruby.Succeeded()) qWarning("ruby: %s", m_ruby.ErrorMessage().constData());
    return m_ruby.Succeeded();
  }
  static QByteArray records(const QString& file) { return "Marshal.load(File.binread(" + QuoteRubyPath(file) + "))"; }
  // Writes the Marshal dump of a Ruby expression (an Array of records).
  bool writeCollection(const QString& file, const QByteArray& recordsExpr) {
    return rubyOk("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump(" + recordsExpr + "))");
  }

 private slots:
  void initTestCase() { QVERIFY(rubyOk("require 'zlib'")); }

  void roundTripIsByteIdentical_data() {
    QTest::addColumn<QString>("file");
    QDirIterator it(QStringLiteral(SCRIVEL_FIXTURES), {"*.rxdata"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      QTest::newRow(qPrintable(f.mid(f.indexOf("fixtures/") + 9))) << f;
    }
  }
  void roundTripIsByteIdentical() {
    QFETCH(QString, file);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("scripts");
    Run ex = cli({"export", file, dir});
    QCOMPARE(ex.code, 0);
    QVERIFY2(ex.err.isEmpty(), ex.err.constData());

    // Each file holds the stored text's bytes, in list order.
    const QList<QList<QByteArray>> rows = manifestRows(dir);
    const int count = int(m_ruby.EvalString(records(file) + ".size").toInteger());
    QCOMPARE(rows.size(), count);
    QByteArray texts = ruby(records(file) + ".map { |s| Zlib::Inflate.inflate(s[2]) }.join(\"\\0\")");
    QByteArray exported;
    for (int i = 0; i < rows.size(); ++i) {
      QCOMPARE(rows[i].size(), 6);
      QCOMPARE(rows[i][0], QByteArray::number(i));
      exported += (i ? QByteArray(1, '\0') : QByteArray()) + readFile(dir + "/" + QString::fromUtf8(rows[i][5]));
    }
    QVERIFY(exported == texts);
    QCOMPARE(entries(dir).size(), count + 1);  // the files and the manifest, nothing else

    // Into a new file, and over a copy of the original.
    Run im = cli({"import", dir, tmp.filePath("new.rxdata")});
    QCOMPARE(im.code, 0);
    QVERIFY2(im.err.isEmpty(), im.err.constData());
    QVERIFY(readFile(tmp.filePath("new.rxdata")) == readFile(file));
    QVERIFY(QFile::copy(file, tmp.filePath("copy.rxdata")));
    QFile::setPermissions(tmp.filePath("copy.rxdata"), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(cli({"import", dir, tmp.filePath("copy.rxdata")}).code, 0);
    QVERIFY(readFile(tmp.filePath("copy.rxdata")) == readFile(file));

    // Exporting again changes nothing.
    Run again = cli({"export", file, dir});
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out, "exported " + QByteArray::number(count) + " scripts: 0 files written, 0 removed\n");
  }

  void hostileNamesGiveSafeDistinctFiles() {
    const QList<QByteArray> names = {"a/b\\c",
                                     "..",
                                     ".",
                                     "CON",
                                     "nul.txt",
                                     "Com1",
                                     "a.",
                                     "a ",
                                     " lead",
                                     "\x01\x1f\x7f",
                                     "tab\there",
                                     "new\nline\r",
                                     QByteArray(300, 'x'),
                                     QString(150, QChar(0xE9)).toUtf8(),
                                     "Pok\xe9mon",
                                     "\xff\xfe",
                                     "",
                                     "",
                                     "Dup",
                                     "Dup",
                                     "Case",
                                     "case",
                                     "CASE",
                                     "<>:\"|?*",
                                     "100%",
                                     "%41",
                                     "\xe2\x80\xa8sep",
                                     "\\x41",
                                     "\xc3",
                                     "Main"};
    QByteArray list = "[";
    for (int i = 0; i < names.size(); ++i)
      list += "[" + QByteArray::number(1000 + i) + ", " + QuoteRubyString(names[i]) + ".b, Zlib::Deflate.deflate(" +
              QuoteRubyString("# script " + QByteArray::number(i) + "\r\n") + ")],";
    list += "]";
    QTemporaryDir tmp;
    const QString file = tmp.filePath("Scripts.rxdata");
    QVERIFY(writeCollection(file, list));
    const QString dir = tmp.filePath("out");
    Run ex = cli({"export", file, dir});
    QCOMPARE(ex.code, 0);

    const QList<QList<QByteArray>> rows = manifestRows(dir);
    QCOMPARE(rows.size(), names.size());
    QSet<QString> folded;
    for (int i = 0; i < rows.size(); ++i) {
      const QByteArray f = rows[i][5];
      const QString why = unportable(f);
      QVERIFY2(why.isEmpty(), qPrintable("name " + QString::number(i) + ": " + QString::fromUtf8(f) + ": " + why));
      QVERIFY2(!rows[i][4].contains('\t') && !rows[i][4].contains('\n') && !rows[i][4].contains('\r'),
               rows[i][4].constData());
      folded << QString::fromUtf8(f).toCaseFolded();
      QVERIFY(readFile(dir + "/" + QString::fromUtf8(f)) == "# script " + QByteArray::number(i) + "\r\n");
    }
    QCOMPARE(folded.size(), names.size());
    // Names sort in list order, and a name that is no UTF-8 shows its bytes.
    QStringList sorted;
    for (const auto& r : rows) sorted << QString::fromUtf8(r[5]);
    QStringList byBytes = sorted;
    std::sort(byBytes.begin(), byBytes.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    QCOMPARE(byBytes, sorted);
    QVERIFY2(rows[names.indexOf("Pok\xe9mon")][5].contains("Pok%E9mon"), rows[14][5].constData());

    Run im = cli({"import", dir, tmp.filePath("back.rxdata")});
    QCOMPARE(im.code, 0);
    QVERIFY(readFile(tmp.filePath("back.rxdata")) == readFile(file));
  }

  void encodingMarksRoundTrip() {
    // As Ruby 1.9 and later write them: names marked UTF-8 (E true), US-ASCII
    // (E false) or by an encoding's name, and a code String marked too.
    QTemporaryDir tmp;
    const QString file = tmp.filePath("marked.rxdata");
    QVERIFY(writeCollection(
        file,
        "[[1, 'Sk\\u00e9'.encode('UTF-8'), Zlib::Deflate.deflate('a = 1').force_encoding('UTF-8')],"
        " [2, 'plain'.force_encoding('US-ASCII'), Zlib::Deflate.deflate('b = 2')],"
        " [3, \"\\x82\\xA0\".force_encoding('Shift_JIS'), Zlib::Deflate.deflate('c').force_encoding('US-ASCII')],"
        " [4, 'none'.b, Zlib::Deflate.deflate('d')],"
        " [5, 'Main'.force_encoding('UTF-8'), Zlib::Deflate.deflate('')]]"));
    QVERIFY(
        readFile(file).contains(":\x06"
                                "ET"));  // the marks are in the file
    const QString dir = tmp.filePath("out");
    QCOMPARE(cli({"export", file, dir}).code, 0);
    const QList<QList<QByteArray>> rows = manifestRows(dir);
    QCOMPARE(rows.size(), 5);
    const QList<QPair<QByteArray, QByteArray>> marks = {
        {"UTF-8", "UTF-8"}, {"US-ASCII", "-"}, {"Shift_JIS", "US-ASCII"}, {"-", "-"}, {"UTF-8", "-"}};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(rows[i][2], marks[i].first);
      QCOMPARE(rows[i][3], marks[i].second);
    }
    QCOMPARE(rows[2][4], QByteArray("\\x82\\xA0"));  // no UTF-8: escaped
    QCOMPARE(cli({"import", dir, tmp.filePath("back.rxdata")}).code, 0);
    QVERIFY(readFile(tmp.filePath("back.rxdata")) == readFile(file));
  }

  void editedFileChangesOnlyItsRecord() {
    // The first text was compressed by another tool (stored, level 0): unchanged, it
    // keeps those bytes; the edited one is compressed anew; the rest stay.
    QTemporaryDir tmp;
    const QString file = tmp.filePath("Scripts.rxdata");
    const QByteArray original =
        "[[11, 'Other'.b, Zlib::Deflate.deflate(\"x = 1\\r\\n\" * 50, 0)],"
        " [12, 'Edited'.b, Zlib::Deflate.deflate(\"y = 2\\r\\n\")],"
        " [13, 'Pok'.b, Zlib::Deflate.deflate(\"Pok\\xE9mon\\n\".b)],"
        " [14, 'Main'.b, Zlib::Deflate.deflate(\"main\\r\\n\")]]";
    QVERIFY(writeCollection(file, original));
    const QByteArray before = readFile(file);
    const QString dir = tmp.filePath("out");
    QCOMPARE(cli({"export", file, dir}).code, 0);
    QCOMPARE(readFile(dir + "/002-Pok.rb"), QByteArray("Pok\xe9mon\n"));
    QVERIFY(writeFile(dir + "/001-Edited.rb", "y = 3\r\n# more\r\n"));

    Run im = cli({"import", dir, file});
    QCOMPARE(im.code, 0);
    QCOMPARE(im.out, QByteArray("imported 4 scripts: 1 compressed anew (changed or new to the file), 0 added\n"));
    const QByteArray want =
        ruby("r = " + original + "; r[1][2] = Zlib::Deflate.deflate(\"y = 3\\r\\n# more\\r\\n\"); Marshal.dump(r)");
    QVERIFY(readFile(file) == want);
    QVERIFY(readFile(file) != before);
    // Into a new file nothing is there to keep: the stored text is compressed anew.
    QCOMPARE(cli({"import", dir, tmp.filePath("fresh.rxdata")}).code, 0);
    QVERIFY(
        m_ruby
            .EvalString(records(tmp.filePath("fresh.rxdata")) + "[0][2] == Zlib::Deflate.deflate(\"x = 1\\r\\n\" * 50)")
            .toBool());
  }

  void duplicateIdsExportAndImportAsTheyAre() {
    // Ids as some games have them: shared by several scripts, Main's too.
    QTemporaryDir tmp;
    const QString file = tmp.filePath("Scripts.rxdata");
    QVERIFY(writeCollection(file,
                            "[[7, 'a'.b, Zlib::Deflate.deflate('1')], [7, 'b'.b, Zlib::Deflate.deflate('2')],"
                            " [9, 'c'.b, Zlib::Deflate.deflate('3')], [7, 'd'.b, Zlib::Deflate.deflate('4')],"
                            " [9, 'Main'.b, Zlib::Deflate.deflate('5')]]"));
    const QString dir = tmp.filePath("out");
    QCOMPARE(cli({"export", file, dir}).code, 0);
    const QByteArray manifest = readFile(dir + "/manifest.txt");
    QList<QByteArray> ids;
    for (const QList<QByteArray>& row : manifestRows(dir)) ids << row[1];
    QCOMPARE(ids, (QList<QByteArray>{"7", "7", "9", "7", "9"}));
    // Exporting again writes nothing: the folder matches (a pre-commit hook passes).
    for (int round = 0; round < 2; ++round) {
      Run again = cli({"export", file, dir});
      QCOMPARE(again.code, 0);
      QCOMPARE(again.out, QByteArray("exported 5 scripts: 0 files written, 0 removed\n"));
      QVERIFY(readFile(dir + "/manifest.txt") == manifest);
    }
    // And the folder imports back to the same bytes, also over the file itself.
    QCOMPARE(cli({"import", dir, tmp.filePath("back.rxdata")}).code, 0);
    QVERIFY(readFile(tmp.filePath("back.rxdata")) == readFile(file));
    const QByteArray before = readFile(file);
    Run im = cli({"import", dir, file});
    QCOMPARE(im.code, 0);
    QCOMPARE(im.out, QByteArray("imported 5 scripts: 0 compressed anew (changed or new to the file), 0 added\n"));
    QVERIFY(readFile(file) == before);
    // A script whose id others share keeps its file when one before it goes.
    QVERIFY(writeCollection(file,
                            "[[7, 'b'.b, Zlib::Deflate.deflate('2')], [9, 'c'.b, Zlib::Deflate.deflate('3')],"
                            " [7, 'd'.b, Zlib::Deflate.deflate('4')], [9, 'Main'.b, Zlib::Deflate.deflate('5')]]"));
    Run del = cli({"export", file, dir});
    QCOMPARE(del.code, 0);
    QVERIFY2(del.out.endsWith(" removed\n"), del.out.constData());
    QStringList files;
    for (const QList<QByteArray>& row : manifestRows(dir)) files << QString::fromUtf8(row[5]);
    QCOMPARE(files.size(), 4);
    QCOMPARE(files.last(), QStringLiteral("004-Main.rb"));
    QCOMPARE(files[2], QStringLiteral("003-d.rb"));
  }

  void importErrorsLeaveTheFileAlone_data() {
    QTest::addColumn<QByteArray>("manifest");  // the lines after the first; empty: the export's manifest
    QTest::addColumn<QString>("change");       // what else is done to the folder
    QTest::addColumn<QByteArray>("message");   // in standard error
    const QByteArray a = "0\t21\t-\t-\ta\t000-a.rb\n", b = "1\t22\t-\t-\tb\t001-b.rb\n",
                     m = "2\t23\t-\t-\tMain\t002-Main.rb\n";
    QTest::newRow("missing file") << a + "1\t22\t-\t-\tb\t001-gone.rb\n" + m << ""
                                  << QByteArray("001-gone.rb (manifest.txt line 3): missing");
    QTest::newRow("malformed line") << a + "1\t22\t-\tb\t001-b.rb\n" + m << ""
                                    << QByteArray("manifest.txt:3: expected 6 fields");
    QTest::newRow("id not an integer") << a + "1\t2x\t-\t-\tb\t001-b.rb\n" + m << ""
                                       << QByteArray("manifest.txt:3: the id \"2x\" is not an integer");
    QTest::newRow("position not a number")
        << "-1\t21\t-\t-\ta\t000-a.rb\n" + b + m << "" << QByteArray("manifest.txt:2: the position");
    QTest::newRow("unknown mark") << a + "1\t22\tUTF-99\t-\tb\t001-b.rb\n" + m << ""
                                  << QByteArray("manifest.txt:3: the name mark \"UTF-99\"");
    // Marks of encodings a fresh program has not loaded: the loader refuses them, so
    // a file saved with one would not open again.
    QTest::newRow("mark of an encoding not loaded")
        << a + "1\t22\tEUC-TW\t-\tb\t001-b.rb\n" + m << ""
        << QByteArray("manifest.txt:3: the name mark \"EUC-TW\" is no encoding");
    QTest::newRow("dummy mark") << a + "1\t22\t-\tUTF-16\tb\t001-b.rb\n" + m << ""
                                << QByteArray("manifest.txt:3: the code mark \"UTF-16\" is no encoding");
    QTest::newRow("script past 16 MB") << QByteArray() << "16 MB and a byte"
                                       << QByteArray(
                                              "001-b.rb (manifest.txt line 4): larger than 16 MB, the most one "
                                              "script may hold");
    QTest::newRow("3 GB script, sparse") << QByteArray() << "3 GB"
                                         << QByteArray("001-b.rb (manifest.txt line 4): larger than 16 MB");
    QTest::newRow("scripts past 64 MB together") << QByteArray() << "5 times 15 MB"
                                                 << QByteArray(
                                                        "big4.rb (manifest.txt line 6): with it the scripts' texts are "
                                                        "larger than 64 MB together");
    QTest::newRow("named pipe") << QByteArray() << "fifo" << QByteArray("001-b.rb (manifest.txt line 4): not a file");
    QTest::newRow("machine-dependent mark")
        << a + "1\t22\t-\tlocale\tb\t001-b.rb\n" + m << "" << QByteArray("manifest.txt:3: the code mark \"locale\"");
    QTest::newRow("bad escape") << a + "1\t22\t-\t-\tb\\q\t001-b.rb\n" + m << ""
                                << QByteArray("manifest.txt:3: the name");
    QTest::newRow("path separator") << a + "1\t22\t-\t-\tb\tsub/001-b.rb\n" + m << "subfolder"
                                    << QByteArray("manifest.txt:3: the file \"sub/001-b.rb\" cannot be used");
    QTest::newRow("backslash") << a + "1\t22\t-\t-\tb\tsub\\001-b.rb\n" + m << ""
                               << QByteArray("manifest.txt:3: the file \"sub\\001-b.rb\" cannot be used");
    QTest::newRow("parent folder") << a + "1\t22\t-\t-\tb\t../outside.rb\n" + m << "outside"
                                   << QByteArray("manifest.txt:3: the file \"../outside.rb\" cannot be used");
    QTest::newRow("dot dot") << a + "1\t22\t-\t-\tb\t..\n" + m << "" << QByteArray("manifest.txt:3: the file \"..\"");
    QTest::newRow("absolute path") << a + "1\t22\t-\t-\tb\t/etc/hostname\n" + m << ""
                                   << QByteArray("manifest.txt:3: the file \"/etc/hostname\" cannot be used");
    QTest::newRow("drive letter") << a + "1\t22\t-\t-\tb\tC:001-b.rb\n" + m << ""
                                  << QByteArray("manifest.txt:3: the file \"C:001-b.rb\" cannot be used");
    QTest::newRow("device name") << a + "1\t22\t-\t-\tb\tNUL.rb\n" + m << ""
                                 << QByteArray("manifest.txt:3: the file \"NUL.rb\" cannot be used");
    QTest::newRow("not a script file") << a + "1\t22\t-\t-\tb\tmanifest.txt\n" + m << ""
                                       << QByteArray("manifest.txt:3: the file \"manifest.txt\" cannot be used");
    QTest::newRow("same file twice") << a + "1\t22\t-\t-\tb\t000-a.rb\n" + m << ""
                                     << QByteArray("manifest.txt:3: the file 000-a.rb is already on line 2");
    QTest::newRow("link to a file outside") << a + b + "2\t23\t-\t-\tMain\t002-link.rb\n"
                                            << "link" << QByteArray("002-link.rb (manifest.txt line 4): a link");
    QTest::newRow("file not in the manifest")
        << QByteArray() << "unlisted" << QByteArray("a script file not listed in manifest.txt: new.rb");
    QTest::newRow("no header") << QByteArray() << "no header"
                               << QByteArray("manifest.txt:1: not a manifest of script files");
    QTest::newRow("no manifest") << QByteArray() << "no manifest" << QByteArray("manifest.txt: missing");
    QTest::newRow("saved by a Windows editor, then broken")
        << QByteArray() << "crlf bom" << QByteArray("manifest.txt:4: the id \"2x\" is not an integer");
    QTest::newRow("manifest is a link") << QByteArray() << "manifest link"
                                        << QByteArray("manifest.txt: a link, which is not followed");
  }
  void importErrorsLeaveTheFileAlone() {
    QFETCH(QByteArray, manifest);
    QFETCH(QString, change);
    QFETCH(QByteArray, message);
    QTemporaryDir tmp;
    const QString target = tmp.filePath("game/Scripts.rxdata");
    QVERIFY(QDir().mkpath(tmp.filePath("game")));
    QVERIFY(writeCollection(target,
                            "[[21, 'a'.b, Zlib::Deflate.deflate('1')], [22, 'b'.b, Zlib::Deflate.deflate('2')],"
                            " [23, 'Main'.b, Zlib::Deflate.deflate('3')]]"));
    const QByteArray before = readFile(target);
    const QString dir = tmp.filePath("out");
    QCOMPARE(cli({"export", target, dir}).code, 0);
    QVERIFY(writeFile(tmp.filePath("outside.rb"), "outside"));
    if (!manifest.isEmpty()) QVERIFY(writeFile(dir + "/manifest.txt", "# Scrivel script files 1\n" + manifest));
    if (change == "subfolder") {
      QVERIFY(QDir(dir).mkdir("sub"));
      QVERIFY(QFile::copy(dir + "/001-b.rb", dir + "/sub/001-b.rb"));
    } else if (change == "link") {
      QVERIFY(QFile::remove(dir + "/002-Main.rb"));
      QVERIFY(QFile::link(tmp.filePath("outside.rb"), dir + "/002-link.rb"));
    } else if (change == "unlisted") {
      QVERIFY(writeFile(dir + "/new.rb", "new"));
    } else if (change == "no header") {
      QVERIFY(writeFile(dir + "/manifest.txt", readFile(dir + "/manifest.txt").mid(25)));
    } else if (change == "no manifest") {
      QVERIFY(QFile::remove(dir + "/manifest.txt"));
    } else if (change == "crlf bom") {
      // Line ends and a byte order mark as Notepad may write them are read past; the
      // fault after them is still named by its line.
      QByteArray m = "\xef\xbb\xbf" + readFile(dir + "/manifest.txt");
      m.replace("\n", "\r\n").replace("\t22\t", "\t2x\t");
      QVERIFY(writeFile(dir + "/manifest.txt", m));
    } else if (change == "16 MB and a byte" || change == "3 GB") {
      QFile f(dir + "/001-b.rb");
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QVERIFY(f.resize(change == "3 GB" ? qint64(3) << 30 : (qint64(16) << 20) + 1));
    } else if (change == "5 times 15 MB") {
      QByteArray lines = "# Scrivel script files 1\n";
      for (int i = 0; i < 5; ++i) {
        const QByteArray name = "big" + QByteArray::number(i) + ".rb";
        lines += QByteArray::number(i) + "\t" + QByteArray::number(30 + i) + "\t-\t-\tbig\t" + name + "\n";
        QFile f(dir + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(15) << 20));
      }
      QVERIFY(writeFile(dir + "/manifest.txt", lines + "5\t23\t-\t-\tMain\t002-Main.rb\n"));
      for (const char* old : {"/000-a.rb", "/001-b.rb"}) QVERIFY(QFile::remove(dir + old));
    } else if (change == "fifo") {
      QVERIFY(QFile::remove(dir + "/001-b.rb"));
      QCOMPARE(::mkfifo(QFile::encodeName(dir + "/001-b.rb").constData(), 0600), 0);
    } else if (change == "manifest link") {
      QVERIFY(QFile::rename(dir + "/manifest.txt", tmp.filePath("elsewhere.txt")));
      QVERIFY(QFile::link(tmp.filePath("elsewhere.txt"), dir + "/manifest.txt"));
    }
    Run r = cli({"import", dir, target});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), r.err.constData());
    QVERIFY2(r.err.contains("FILE was not changed"), r.err.constData());
    QVERIFY(r.out.isEmpty());
    QVERIFY(readFile(target) == before);
    QCOMPARE(entries(tmp.filePath("game")), QStringList{"Scripts.rxdata"});  // no temporary file left
  }

  void windowsLineEndsInTheManifestImport() {
    QTemporaryDir tmp;
    const QString file = fixture("reverseworld/Data/Scripts.rxdata");
    const QString dir = tmp.filePath("out");
    QCOMPARE(cli({"export", file, dir}).code, 0);
    QByteArray m = "\xef\xbb\xbf" + readFile(dir + "/manifest.txt");
    QVERIFY(writeFile(dir + "/manifest.txt", m.replace("\n", "\r\n")));
    QCOMPARE(cli({"import", dir, tmp.filePath("back.rxdata")}).code, 0);
    QVERIFY(readFile(tmp.filePath("back.rxdata")) == readFile(file));
  }

  void addNewPlacesFilesAboveMain() {
    QTemporaryDir tmp;
    const QString file = tmp.filePath("Scripts.rxdata");
    QVERIFY(
        writeCollection(file, "[[21, 'a'.b, Zlib::Deflate.deflate('1')], [23, 'Main'.b, Zlib::Deflate.deflate('3')]]"));
    const QString dir = tmp.filePath("out");
    QCOMPARE(cli({"export", file, dir}).code, 0);
    QVERIFY(writeFile(dir + "/new script.rb", "n = 1\r\n"));
    QVERIFY(writeFile(dir + "/007-Second%2Fpart.rb", "s = 2\n"));
    QVERIFY(writeFile(dir + "/.hidden.rb", "hidden"));  // editors' and the export's own temporary files
    QVERIFY(writeFile(dir + "/notes.txt", "not a script"));
    Run refused = cli({"import", dir, file});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("2 script files not listed in manifest.txt: 007-Second%2Fpart.rb, new script.rb"),
             refused.err.constData());

    Run r = cli({"import", "--add-new", dir, file});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.endsWith("2 added\n"), r.out.constData());
    QCOMPARE(ruby(records(file) + ".map { |s| s[1] }.join('|')"), QByteArray("a|Second/part|new script|Main"));
    QCOMPARE(ruby(records(file) + ".map { |s| Zlib::Inflate.inflate(s[2]) }.join('|')"),
             QByteArray("1|s = 2\n|n = 1\r\n|3"));
    QVERIFY(m_ruby
                .EvalString(records(file) +
                            ".map { |s| s[0] }.then { |ids| ids.uniq.size == 4 && "
                            "ids.all? { |i| (0...100000000).cover?(i) } && ids[0] == 21 && ids[3] == 23 }")
                .toBool());
  }

  void exportAgainUpdatesTheFolder_data() {
    QTest::addColumn<QByteArray>("edit");  // Ruby on the records r
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("delete") << QByteArray("r.delete_at(5)") << QStringList{"005-Game_Screen.rb"} << QStringList{};
    QTest::newRow("rename") << QByteArray("r[3][1] = 'Renamed'.b") << QStringList{"003-Game_Variables.rb"}
                            << QStringList{"003-Renamed.rb"};
    QTest::newRow("insert above Main") << QByteArray("r.insert(-2, [1, 'New'.b, Zlib::Deflate.deflate('')])")
                                       << QStringList{"089-Main.rb"} << QStringList{"089-New.rb", "090-Main.rb"};
    QTest::newRow("edit a text") << QByteArray("r[7][2] = Zlib::Deflate.deflate('changed')") << QStringList{}
                                 << QStringList{};
  }
  void exportAgainUpdatesTheFolder() {
    QFETCH(QByteArray, edit);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, added);
    QTemporaryDir tmp;
    const QString file = fixture("rmxp105-default/Data/Scripts.rxdata");
    const QString dir = tmp.filePath("out");
    QCOMPARE(cli({"export", file, dir}).code, 0);
    // Files the manifest does not list stay as they are.
    QVERIFY(writeFile(dir + "/notes.txt", "mine"));
    QVERIFY(writeFile(dir + "/foreign.rb", "mine too"));
    const QStringList before = entries(dir);
    const QByteArray manifestBefore = readFile(dir + "/manifest.txt");

    const QString changed = tmp.filePath("changed.rxdata");
    QVERIFY(writeCollection(changed, "(" + records(file) + ").tap { |r| " + edit + " }"));
    Run r = cli({"export", changed, dir});
    QCOMPARE(r.code, 0);
    const QStringList after = entries(dir);
    QStringList gone, come;
    for (const QString& e : before)
      if (!after.contains(e)) gone << e;
    for (const QString& e : after)
      if (!before.contains(e)) come << e;
    QCOMPARE(gone, removed);
    QCOMPARE(come, added);
    QCOMPARE(readFile(dir + "/notes.txt"), QByteArray("mine"));
    QCOMPARE(readFile(dir + "/foreign.rb"), QByteArray("mine too"));
    if (QTest::currentDataTag() == QLatin1String("rename")) {
      // One line of the manifest tells the rename.
      const QList<QByteArray> a = manifestBefore.split('\n'), b = readFile(dir + "/manifest.txt").split('\n');
      QCOMPARE(a.size(), b.size());
      int differing = 0;
      for (int i = 0; i < a.size(); ++i) differing += a[i] != b[i];
      QCOMPARE(differing, 1);
    }
    // What the folder now holds imports to the changed file.
    QVERIFY(QFile::remove(dir + "/foreign.rb"));
    QCOMPARE(cli({"import", dir, tmp.filePath("back.rxdata")}).code, 0);
    QVERIFY(readFile(tmp.filePath("back.rxdata")) == readFile(changed));
  }

  void exportRefusesToOverwriteForeignFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("a script file") << "000-Game_Temp.rb" << QByteArray("my own")
                                   << QByteArray("000-Game_Temp.rb: exists and is not listed in manifest.txt");
    QTest::newRow("a manifest") << "manifest.txt" << QByteArray("shopping list\n")
                                << QByteArray("manifest.txt:1: not a manifest of script files");
  }
  void exportRefusesToOverwriteForeignFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, message);
    QTemporaryDir tmp;
    QVERIFY(writeFile(tmp.filePath(name), content));
    Run r = cli({"export", fixture("rmxp105-default/Data/Scripts.rxdata"), tmp.path()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), r.err.constData());
    QCOMPARE(entries(tmp.path()), QStringList{name});
    QCOMPARE(readFile(tmp.filePath(name)), content);
  }

  void exportFollowsNoLinks() {
    // A listed file that became a link to a file outside: neither is written.
    QTemporaryDir tmp;
    const QString file = fixture("rmxp105-default/Data/Scripts.rxdata");
    const QString dir = tmp.filePath("out");
    QCOMPARE(cli({"export", file, dir}).code, 0);
    QVERIFY(writeFile(tmp.filePath("outside.rb"), "outside"));
    QVERIFY(QFile::remove(dir + "/000-Game_Temp.rb"));
    QVERIFY(QFile::link(tmp.filePath("outside.rb"), dir + "/000-Game_Temp.rb"));
    const QByteArray manifest = readFile(dir + "/manifest.txt");
    const QString changed = tmp.filePath("changed.rxdata");
    QVERIFY(writeCollection(
        changed, "(" + records(file) + ").tap { |r| r[0][2] = Zlib::Deflate.deflate('new'); r.delete_at(1) }"));
    Run r = cli({"export", changed, dir});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("000-Game_Temp.rb: not a plain file; nothing was exported"), r.err.constData());
    QCOMPARE(readFile(tmp.filePath("outside.rb")), QByteArray("outside"));
    QVERIFY(QFileInfo(dir + "/000-Game_Temp.rb").isSymLink());
    QVERIFY(QFile::exists(dir + "/001-Game_System.rb"));  // not removed either
    QCOMPARE(readFile(dir + "/manifest.txt"), manifest);
  }

  // --- Exports and imports of one folder at once, and exports cut short ---------
  // Two collections that differ in most files: B has every text of A changed, five
  // scripts fewer and three renamed.
  static QString collectionA(bool large = false) {
    return fixture(large ? "essentials-gen5-v17.2/Data/Scripts.rxdata" : "rmxp105-default/Data/Scripts.rxdata");
  }
  bool makeCollectionB(const QString& file, bool large = false) {
    return writeCollection(file,
                           "begin r = " + records(collectionA(large)) +
                               "; r.each { |s| s[2] = Zlib::Deflate.deflate(Zlib::"
                               "Inflate.inflate(s[2]) + \"# B\\n\") }; [40, 30, 20, 10, 5].each { |i| r.delete_at(i) };"
                               " [3, 7, 11].each { |i| r[i][1] = r[i][1] + ' B' }; r end");
  }
  // The bytes the folder imports to, or why it did not.
  QByteArray importedFrom(const QString& dir, const QString& out) {
    QFile::remove(out);
    Run r = cli({"import", dir, out});
    return r.code == 0 ? readFile(out) : "<import failed: " + r.err + ">";
  }
  // A process may have ended while the event loop ran (then it waits for nothing).
  static bool ended(QProcess& p) { return p.state() == QProcess::NotRunning || p.waitForFinished(120000); }
  // The folder holds its manifest's files and nothing else of ours.
  static QString strays(const QString& dir) {
    QStringList want{"manifest.txt"};
    for (const QList<QByteArray>& row : manifestRows(dir)) want << QString::fromUtf8(row[5]);
    want.sort();
    const QStringList have = entries(dir);
    return have == want ? QString() : have.join(' ');
  }

  void twoExportsAtOnceLeaveOneWholeFolder() {
    QTemporaryDir tmp;
    const QString b = tmp.filePath("B.rxdata");
    QVERIFY(makeCollectionB(b));
    const QByteArray bytesA = readFile(collectionA()), bytesB = readFile(b);
    for (int round = 0; round < 25; ++round) {
      const QString dir = tmp.filePath("round" + QString::number(round));
      QProcess first, second;
      first.start(QStringLiteral(SCRIVEL_CLI), {"export", collectionA(), dir});
      second.start(QStringLiteral(SCRIVEL_CLI), {"export", b, dir});
      QVERIFY(ended(first) && ended(second));
      QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
      QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
      QCOMPARE(strays(dir), QString());
      const QByteArray got = importedFrom(dir, tmp.filePath("back.rxdata"));
      QVERIFY2(got == bytesA || got == bytesB, got.left(300).constData());
    }
  }

  void importWhileAnExportWritesSeesOneCollection() {
    QTemporaryDir tmp;
    const QString b = tmp.filePath("B.rxdata");
    QVERIFY(makeCollectionB(b));
    const QByteArray bytesA = readFile(collectionA()), bytesB = readFile(b);
    int sawA = 0, sawB = 0;
    for (int round = 0; round < 30; ++round) {
      const QString dir = tmp.filePath("round" + QString::number(round));
      QCOMPARE(cli({"export", collectionA(), dir}).code, 0);
      const QString out = tmp.filePath("imported" + QString::number(round) + ".rxdata");
      QProcess exporter, importer;
      exporter.start(QStringLiteral(SCRIVEL_CLI), {"export", b, dir});
      // Started a little later each round, so it meets the export at another moment.
      QTest::qWait(round % 10 * 15);
      importer.start(QStringLiteral(SCRIVEL_CLI), {"import", dir, out});
      QVERIFY(ended(exporter) && ended(importer));
      QVERIFY2(exporter.exitCode() == 0, exporter.readAllStandardError().constData());
      QVERIFY2(importer.exitCode() == 0, importer.readAllStandardError().constData());
      const QByteArray got = readFile(out);
      QVERIFY2(got == bytesA || got == bytesB, "the import mixed both collections");
      (got == bytesA ? sawA : sawB) += 1;
      QCOMPARE(strays(dir), QString());
    }
    qInfo("imports that saw the old folder: %d, the new one: %d", sawA, sawB);
  }

  void anExportCutShortIsFinishedOrUndone() {
    // Killed at moments spread over the time an export of a large collection over
    // another takes: the folder then imports as the old collection or the new one,
    // and the next export goes through.
    QTemporaryDir tmp;
    const QString a = collectionA(true), b = tmp.filePath("B.rxdata");
    QVERIFY(makeCollectionB(b, true));
    const QByteArray bytesA = readFile(a), bytesB = readFile(b);
    const QString timing = tmp.filePath("timing");
    QCOMPARE(cli({"export", a, timing}).code, 0);
    QElapsedTimer plain;
    plain.start();
    QCOMPARE(cli({"export", b, timing}).code, 0);
    const qint64 step = plain.nsecsElapsed() * 6 / 5 / 40;
    int killed = 0;
    for (int round = 0; round < 40; ++round) {
      const QString dir = tmp.filePath("round" + QString::number(round));
      QCOMPARE(cli({"export", a, dir}).code, 0);
      QProcess p;
      p.start(QStringLiteral(SCRIVEL_CLI), {"export", b, dir});
      QVERIFY(p.waitForStarted());
      QElapsedTimer wait;
      wait.start();
      while (wait.nsecsElapsed() < round * step && p.state() == QProcess::Running) {
      }
      ::kill(pid_t(p.processId()), SIGKILL);
      QVERIFY(p.waitForFinished(60000));
      if (p.exitStatus() == QProcess::CrashExit) ++killed;
      const QByteArray got = importedFrom(dir, tmp.filePath("back.rxdata"));
      QVERIFY2(got == bytesA || got == bytesB, "round " + QByteArray::number(round) + ": " + got.left(300));
      QCOMPARE(strays(dir), QString());
      if (round % 8 == 0) {
        QCOMPARE(cli({"export", b, dir}).code, 0);
        QVERIFY(importedFrom(dir, tmp.filePath("back.rxdata")) == bytesB);
        QCOMPARE(strays(dir), QString());
      }
    }
    QVERIFY(killed > 0);
  }

  void checkListsSyntaxErrors_data() {
    QTest::addColumn<QByteArray>("code");  // the text of the script "S"
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");  // a regular expression for the whole output
    QTest::newRow("clean") << QByteArray("def a\r\n  1\r\nend\r\n") << QStringList{} << 0 << QByteArray("^$");
    QTest::newRow("genuine error") << QByteArray("def a\r\n  (1\r\nend\r\n") << QStringList{} << 1
                                   << QByteArray("^S:3: syntax error[^\\n]*\\n$");
    QTest::newRow("1.8 else")
        << QByteArray("def a\n  x\nelse\n  y\nend\n") << QStringList{} << 1
        << QByteArray("^S:3: else without rescue is useless\\nS:3: note: Ruby 1.8 [^\\n]*`else`[^\\n]*\\n$");
    QTest::newRow("1.8 when colon")
        << QByteArray("case x\nwhen 1: y\nend\n") << QStringList{} << 1
        << QByteArray("^S:2: syntax error[^\\n]*\\nS:2: note: Ruby 1.8 [^\\n]*`when 1:`[^\\n]*\\n$");
    QTest::newRow("1.8 allowed") << QByteArray("case x\nwhen 1: y\nend\n") << QStringList{"--allow-ruby18"} << 0
                                 << QByteArray("^S:2: syntax error[^\\n]*\\nS:2: note: [^\\n]*\\n$");
    QTest::newRow("genuine error, 1.8 allowed")
        << QByteArray("def a\r\n  (1\r\nend\r\n") << QStringList{"--allow-ruby18"} << 1
        << QByteArray("^S:3: syntax error[^\\n]*\\n$");
    // Each construct 1.8 takes is read past: what follows is told as it is.
    QTest::newRow("two on a line, one note") << QByteArray("foo (1, 2); bar (3, 4)\n") << QStringList{} << 1
                                             << QByteArray(
                                                    "^S:1: syntax error[^\\n]*\\nS:1: note: [^\\n]*\\n"
                                                    "S:1: syntax error[^\\n]*\\n$");
    QTest::newRow("two kinds on a line, a note each")
        << QByteArray("case x\nwhen 1: foo (1, 2)\nend\n") << QStringList{} << 1
        << QByteArray(
               "^S:2: syntax error[^\\n]*\\nS:2: note: [^\\n]*`when 1:`[^\\n]*\\n"
               "S:2: syntax error[^\\n]*\\nS:2: note: [^\\n]*`foo \\(1, 2\\)`[^\\n]*\\n$");
    QTest::newRow("genuine error after a 1.8 one")
        << QByteArray("case x\nwhen 1: y\nend\ndef a\n  (1\nend\n") << QStringList{"--allow-ruby18"} << 1
        << QByteArray(
               "^S:2: syntax error[^\\n]*\\nS:2: note: [^\\n]*\\n"
               "S:6: syntax error[^\\n]*\\n$");
    // The game's Ruby ignores `coding:` comments, and so does the check.
    QTest::newRow("coding: utf-16le") << QByteArray("# coding: utf-16le\nx = 1\n") << QStringList{} << 0
                                      << QByteArray("^$");
    QTest::newRow("unknown coding, then an error") << QByteArray("# coding: klingon\nx = (\n") << QStringList{} << 1
                                                   << QByteArray("^S:2: syntax error[^\\n]*\\n$");
    // Compiling runs nothing: not BEGIN, not END, not a method call at the top.
    QTest::newRow("BEGIN does not run") << QByteArray(
                                               "BEGIN { File.write(MARKER, '1') }\nEND { File.write(MARKER, '2') }\n"
                                               "File.write(MARKER, '3')\n")
                                        << QStringList{} << 0 << QByteArray("^$");
    QTest::newRow("BEGIN beside an error")
        << QByteArray("BEGIN { File.write(MARKER, '1') }\ndef (\n") << QStringList{} << 1 << QByteArray("^S:2: ");
    // A text that looks like the parser's messages does not make errors of its own.
    QTest::newRow("message-like text") << QByteArray("x = <<E\n(eval):1: syntax error\nS:2: oops\nE\n(\n")
                                       << QStringList{} << 1 << QByteArray("^S:[56]: syntax error[^\\n]*\\n$");
  }
  void checkListsSyntaxErrors() {
    QFETCH(QByteArray, code);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QTemporaryDir tmp;
    const QString marker = tmp.filePath("ran");
    code.replace("MARKER", QuoteRubyPath(marker));
    const QString file = tmp.filePath("Scripts.rxdata");
    QVERIFY(writeCollection(file, "[[1, 'S'.b, Zlib::Deflate.deflate(" + QuoteRubyString(code) +
                                      ")], [2, 'Main'.b, Zlib::Deflate.deflate('main')]]"));
    Run r = cli(QStringList{"check"} + args + QStringList{file});
    QVERIFY2(QRegularExpression(QString::fromLatin1(output)).match(QString::fromUtf8(r.out)).hasMatch(),
             r.out.constData());
    QCOMPARE(r.code, exitCode);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QVERIFY2(!QFile::exists(marker), "a script ran");
  }

  // One script that the check cannot read stops none of the others, and each is
  // named as the list names it.
  void checkGoesOnScriptByScript() {
    QTemporaryDir tmp;
    const QString file = tmp.filePath("Scripts.rxdata");
    QVERIFY(writeCollection(file,
                            "[[1, 'Wide'.b, Zlib::Deflate.deflate(\"# coding: utf-16le\\nx = (\\n\")], "
                            "[2, 'Damaged'.b, 'no zlib stream'.b], "
                            "[3, 'Klingon'.b, Zlib::Deflate.deflate(\"# -*- coding: klingon -*-\\ny = 1\\n\")], "
                            "[4, ''.b, Zlib::Deflate.deflate(\"def a\\n\")], "
                            "[5, 'Main'.b, Zlib::Deflate.deflate('main')]]"));
    const Run r = cli({"check", file});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out.split('\n').size(), 4);
    QVERIFY2(r.out.startsWith("Wide:2: syntax error"), r.out.constData());
    QVERIFY2(r.out.contains("\nDamaged:1: its text is damaged (zlib: "), r.out.constData());
    QVERIFY2(r.out.contains("\n#3:1: syntax error, unexpected end-of-input"), r.out.constData());
    QVERIFY2(!r.out.contains("Klingon"), r.out.constData());
    QVERIFY2(!r.out.contains("check-") && !r.err.contains("check-"), r.out.constData());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
  }

  void checkOnTheFixtures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");  // contained in the output; empty: no output
    QTest::newRow("default scripts") << "rmxp105-default/Data/Scripts.rxdata" << 0 << QByteArray();
    // Read as UTF-8, as the game's editor stores it, a byte escape in a regular
    // expression is one of the constructs 1.8 took.
    QTest::newRow("essentials: byte escapes")
        << "essentials-gen5-v17.2/Data/Scripts.rxdata" << 1
        << QByteArray(
               "System_Utilities:300: invalid multibyte escape: /\"[^\"\\\\\\n\\r\\x00-\\x1f\\x7f-\\x9f]*\"/\n"
               "System_Utilities:300: note: Ruby 1.8 (used by RPG Maker XP) accepts escapes of single bytes");
    QTest::newRow("korean") << "reverseworld/Data/Scripts.rxdata" << 0 << QByteArray();
    QTest::newRow("nf-testbed: 1.8 else")
        << "nf-testbed/Data/Scripts.rxdata" << 1
        << QByteArray(
               "SBABS 1:738: else without rescue is useless\nSBABS 1:738: note: Ruby 1.8 (used by RPG Maker XP) "
               "accepts `else` without `rescue` in a method or `begin` block; the embedded Ruby 3.1 does not. "
               "For both, write the code of the `else` part after the body, without `else`.\n");
    // A script with an empty name, broken in any Ruby: named by its position, no note.
    QTest::newRow("rpganimation: broken script") << "rpganimation/Data/Scripts.rxdata" << 1
                                                 << QByteArray(
                                                        "#77:2: syntax error, unexpected ':', expecting `end'\n"
                                                        "#77:3: syntax error");
  }
  void checkOnTheFixtures() {
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    Run r = cli({"check", fixture(file)});
    QCOMPARE(r.code, exitCode);
    if (output.isEmpty())
      QCOMPARE(r.out, QByteArray());
    else
      QVERIFY2(r.out.contains(output), r.out.constData());
    QVERIFY(!r.out.contains(": note:") || file.startsWith("nf-testbed") || file.startsWith("essentials"));
    // Constructs the game's Ruby takes do not fail with --allow-ruby18.
    const Run allowed = cli({"check", "--allow-ruby18", fixture(file)});
    QCOMPARE(allowed.code, file.startsWith("rpganimation") ? 1 : 0);
    QCOMPARE(allowed.out, r.out);
  }

  void helpTellsWhereNewScriptsGo() {
    Run r = cli({"--help"});
    QCOMPARE(r.code, 0);
    for (const char* c : {"export FILE DIR", "import [--add-new] DIR FILE", "check [--allow-ruby18] FILE",
                          "the last script (Main: the game starts there"})
      QVERIFY2(r.out.contains(c), c);
    QCOMPARE(cli({"import", "--add-new", "only-one"}).code, 2);
    QCOMPARE(cli({"export", "--add-new", "a", "b"}).code, 2);
  }
};

SCRIVEL_TEST_MAIN(TestScriptFiles)
#include "test_scriptfiles.moc"
