// Saving a script file: through a temporary file and a rename, or in place where a
// rename would split the file from its other names or owner; what cut-short saves
// left behind; and failures that keep the old file.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <csignal>

#include "StoreFixture.h"

class TestStoreSave : public TStoreTest {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    QVERIFY2(m_store.Ready(), m_store.StartError().constData());
  }

  void saveReplacesAndKeepsPermissions() {
    const QString out = tmp("perm.rxdata");
    makeCollection(2);
    STORE_OK(save(out));
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    makeCollection(3);
    STORE_OK(save(out));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    STORE_OK(load(out));
    QCOMPARE(count(), 3);
    QCOMPARE(QDir(m_tmp.path()).entryList({".perm*"}, QDir::Files | QDir::Hidden), QStringList());
    if (geteuid() == 0) {
      // Saving as root keeps the owner of the user's file.
      QCOMPARE(::chown(QFile::encodeName(out).constData(), 65534, 65534), 0);
      STORE_OK(save(out));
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
    STORE_OK(save(target));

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
    const QStringList kept = {temp(host, QCoreApplication::applicationPid()),
                              temp(host, sleeping.processId()),
                              temp("other-host", none),
                              temp(host, none, "Other.rxdata"),
                              ".Scripts.rxdata.12345.678.tmp",
                              temp(host, none) + "x",
                              "Scripts.rxdata"};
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

    if (when == "save")
      STORE_OK(save(target));
    else
      STORE_OK(load(target));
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
    STORE_OK(save(out));
    QCOMPARE(::link(QFile::encodeName(out).constData(), QFile::encodeName(other).constData()), 0);
    struct stat before {
    }, after{}, linked{};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &before), 0);
    makeCollection(3);
    STORE_OK(save(out));
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &after), 0);
    QCOMPARE(::stat(QFile::encodeName(other).constData(), &linked), 0);
    // Still one file under two names, holding the new collection.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(linked.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, nlink_t(2));
    STORE_OK(load(other));
    QCOMPARE(count(), 3);
    QCOMPARE(entriesOf(dir.path()), (QStringList{"Linked.rxdata", "Scripts.rxdata"}));
  }

  void failedWriteInPlaceIsSaid_data() {
    // The file itself is written (it has two names); the writes into it fail.
    QTest::addColumn<int>("failures");
    QTest::addColumn<QByteArray>("message");  // after "Could not save FILE: "
    QTest::newRow("the file is put back") << 1 << QByteArray("No space left on device");
    QTest::newRow("putting it back fails too")
        << 2
        << QByteArray("No space left on device; putting the file back failed too, so it may be damaged: it was as ");
  }
  void failedWriteInPlaceIsSaid() {
    QFETCH(int, failures);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QString out = dir.filePath("Scripts.rxdata");
    makeCollection(1);
    STORE_OK(save(out));
    QCOMPARE(::link(QFile::encodeName(out).constData(), QFile::encodeName(dir.filePath("other")).constData()), 0);
    const QByteArray old = readFile(out);
    // Cutting the file to its new length is where the disk turns out full.
    RUBY_OK(
        "module ::TestFullDisk; def truncate(n); if ($full_disk ||= 0) > 0 then $full_disk -= 1;"
        " raise Errno::ENOSPC; end; super; end; end; File.prepend(TestFullDisk) unless File < TestFullDisk");
    makeCollection(3);
    RUBY_OK("$full_disk = " + QByteArray::number(failures));
    const auto saved = save(out);
    QVERIFY(!saved);
    const QByteArray error = saved.Message;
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
      QVERIFY(error.endsWith(QFile::encodeName(oldCopy) + " holds it, what was to be saved is in " +
                             QFile::encodeName(newCopy)));
      QCOMPARE(readFile(oldCopy), old);
      STORE_OK(load(newCopy));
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
    STORE_OK(save(out));
    const QByteArray old = readFile(out);
    makeCollection(3);
    STORE_OK(save(out));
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
    const auto loaded = load(out);
    QCOMPARE(loaded.Ok(), !copiesKept);
    if (copiesKept)
      QVERIFY2(
          loaded.Message.endsWith("; a save of it was cut short: the file as it was is in " + QFile::encodeName(stem) +
                                  "old, what was being saved in " + QFile::encodeName(stem) + "new"),
          loaded.Message.constData());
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
      STORE_OK(save(out));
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
    const auto loaded = load(out);  // the file is whole: it loads
    QVERIFY2(loaded, loaded.Message.constData());
    const QByteArray note = loaded.Value.LeftBehindNote;
    for (const QString& kind : copies) QCOMPARE(QFile::exists(stem + kind), kept);
    if (!kept) {
      QVERIFY(note.isEmpty());
      return;
    }
    QVERIFY2(note.startsWith(QFile::encodeName(out) + ": a save of it was cut short"), note.constData());
    for (const QString& kind : copies) QVERIFY(note.contains(QFile::encodeName(stem + kind)));
    // Named again by the next open and by a save, as long as they stay.
    QCOMPARE(load(out).Value.LeftBehindNote, note);
    QCOMPARE(save(out).Value, note);
  }

  void nothingIsSavedThatWouldNotOpenAgain_data() {
    // A collection in memory that the loader of a fresh program would refuse.
    QTest::addColumn<QByteArray>("spoil");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("mark of an encoding loaded since the start")
        << QByteArray(
               "Encoding.find('EUC-TW'); @records[0].instance_variable_set(:@marks, [Encoding::EUC_TW, nil, "
               "@records[0][1]])")
        << QByteArray(
               "it would not open again: found the encoding \"EUC-TW\", which is not one of the loaded encodings");
    QTest::newRow("a text past 16 MB") << QByteArray(
                                              "@records[1][2] = Zlib::Deflate.deflate(\"\\0\" * ((16 << 20) + 1))")
                                       << QByteArray("it would not open again: Script 'r1' (id ");
    QTest::newRow("a record that is none")
        << QByteArray("@records[1] = [1, 'two']") << QByteArray("it would not open again: record 1: it has 2 fields");
  }
  void nothingIsSavedThatWouldNotOpenAgain() {
    QFETCH(QByteArray, spoil);
    QFETCH(QByteArray, message);
    const QString out = tmp("spoilt.rxdata");
    makeCollection(3);
    STORE_OK(save(out));
    const QByteArray before = readFile(out);
    RUBY_OK(spoil);
    const auto saved = save(out);
    QCOMPARE(saved.Fault, EStoreFault::Refused);
    QVERIFY2(saved.Message.startsWith("Could not save " + QFile::encodeName(out) + ": " + message),
             saved.Message.constData());
    QVERIFY(readFile(out) == before);
  }

  void saveThroughSymlinkKeepsTheLink() {
    const QString real = tmp("real.rxdata"), link = tmp("link.rxdata");
    makeCollection(1);
    STORE_OK(save(real));
    QVERIFY(QFile::link(real, link));
    makeCollection(2);
    STORE_OK(save(link));
    QVERIFY(QFileInfo(link).isSymLink());
    STORE_OK(load(real));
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
    STORE_OK(save(out));
    const QByteArray old = readFile(out);
    STORE_OK(load(fixture(kEssentials)));  // far bigger than the old file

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
    const auto result = save(target);
    const bool ok = result.Ok();
    const QByteArray message = result.Message;
    if (how == "fsize") setrlimit(RLIMIT_FSIZE, &saved);
    if (how == "readonly") QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (how == "readonlyfile") QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);

    QVERIFY(!ok);
    QCOMPARE(message, "Could not save " + QFile::encodeName(target) + ": " + reason);
    QCOMPARE(result.Fault, how == "missing" ? EStoreFault::Missing : EStoreFault::System);
    QCOMPARE(result.File, QFile::encodeName(target));
    QCOMPARE(readFile(out), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Scripts.rxdata"});
    // The collection itself is untouched and saves fine afterwards.
    STORE_OK(save(out));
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
    const auto done = save(saved);
    QCOMPARE(done.Fault, EStoreFault::NotAFile);
    QCOMPARE(done.Message, "Could not save " + QFile::encodeName(saved) + ": " + reason);
    struct stat st {};
    QCOMPARE(::lstat(realName.constData(), &st), 0);
    QVERIFY(what == "device" ? S_ISCHR(st.st_mode) : what == "folder" ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode));
    QCOMPARE(QFileInfo(target).isSymLink(), what == "link to fifo");
    const QStringList left = entriesOf(dir.path());
    QCOMPARE(left, what == "link to fifo" ? (QStringList{"Scripts.rxdata", "real"}) : QStringList{"real"});
  }

  // A kept version goes back byte for byte once it passes the loader's check; the
  // collection is not touched.
  void restoreWritesTheVersionBack() {
    const QString file = tmp("restored.rxdata"), version = tmp("version.rxdata");
    makeCollection(2);
    STORE_OK(save(version));
    makeCollection(3);
    STORE_OK(save(file));
    STORE_OK(m_store.Restore(path(file), path(version)));
    QVERIFY(readFile(file) == readFile(version));
    QCOMPARE(count(), 3);
    QVERIFY(writeDump(version, "Marshal.dump({1 => 2})"));
    const QByteArray before = readFile(file);
    const auto refused = m_store.Restore(path(file), path(version));
    QCOMPARE(refused.Fault, EStoreFault::Refused);
    QVERIFY2(refused.Message.contains("not a script collection: found a Hash"), refused.Message.constData());
    QVERIFY(readFile(file) == before);
  }
};

SCRIVEL_TEST_MAIN(TestStoreSave)
#include "test_storesave.moc"
