// Installing and packaging as a distribution would: the installed tree, the
// desktop files checked by the desktop's own tools, the .deb and the source tarball.
#include <QDirIterator>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kId = QStringLiteral(SCRIVEL_APP_ID);
const QString kProjectType = QStringLiteral("application/x-rpgmaker-xp-project");
const QString kScriptsType = QStringLiteral("application/x-rpgmaker-xp-scripts");

struct Run {
  int code = -1;
  QString out, err;
};

Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {}) {
  Run r;
  if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
    r.err = program + QStringLiteral(" is not installed (scripts/setup.sh installs it)");
    return r;
  }
  QProcess p;
  if (!env.isEmpty()) p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(120000)) {
    r.err = program + QStringLiteral(" did not finish");
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// What `cmake --install` must put below the prefix, and nothing more.
QSet<QString> expectedFiles() {
  return {
      QStringLiteral("usr/bin/scrivel"),
      QStringLiteral("usr/bin/scrivel-cli"),
      QStringLiteral("usr/share/applications/") + kId + QStringLiteral(".desktop"),
      QStringLiteral("usr/share/metainfo/") + kId + QStringLiteral(".metainfo.xml"),
      QStringLiteral("usr/share/icons/hicolor/scalable/apps/") + kId + QStringLiteral(".svg"),
      QStringLiteral("usr/share/mime/packages/") + kId + QStringLiteral(".xml"),
  };
}

QSet<QString> filesBelow(const QString& root) {
  QSet<QString> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
  return files;
}

// "Key=value" lines of the desktop entry's main group.
QMap<QString, QString> desktopEntry(const QString& path) {
  QMap<QString, QString> keys;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) keys.insert(line.left(eq), line.mid(eq + 1));
  }
  return keys;
}

// " Key: value" lines of `dpkg-deb --info`.
QMap<QString, QString> controlFields(const QString& info) {
  QMap<QString, QString> fields;
  static const QRegularExpression field(QStringLiteral("^ ([A-Za-z-]+): (.*)$"), QRegularExpression::MultilineOption);
  for (auto it = field.globalMatch(info); it.hasNext();) {
    const auto m = it.next();
    fields.insert(m.captured(1), m.captured(2));
  }
  return fields;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestInstall : public QObject {
  Q_OBJECT
  QTemporaryDir m_tmp;
  QString m_root;  // DESTDIR
  QString share() const { return m_root + QStringLiteral("/usr/share/"); }

 private slots:
  void initTestCase() {
    QVERIFY(m_tmp.isValid());
    m_root = m_tmp.filePath(QStringLiteral("root"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), m_root);
    const Run r = run(QStringLiteral(SCRIVEL_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(SCRIVEL_BUILD_DIR), QStringLiteral("--prefix"),
                       QStringLiteral("/usr")},
                      env);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
  }

  void installsTheProgramsAndDesktopFiles() {
    QCOMPARE(filesBelow(m_root), expectedFiles());
    for (const char* program : {"scrivel", "scrivel-cli"}) {
      const QFileInfo info(m_root + QStringLiteral("/usr/bin/") + QLatin1String(program));
      QVERIFY2(info.isExecutable(), program);
    }
  }

  void desktopToolsAcceptTheFiles_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("desktop entry") << "desktop-file-validate"
                                   << QStringList{share() + "applications/" + kId + ".desktop"};
    QTest::newRow("metainfo") << "appstreamcli"
                              << QStringList{"validate", "--no-net", share() + "metainfo/" + kId + ".metainfo.xml"};
    QTest::newRow("MIME types") << "xmllint" << QStringList{"--noout", share() + "mime/packages/" + kId + ".xml"};
    QTest::newRow("icon") << "xmllint"
                          << QStringList{"--noout", share() + "icons/hicolor/scalable/apps/" + kId + ".svg"};
  }
  void desktopToolsAcceptTheFiles() {
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    const Run r = run(tool, args);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // Warnings leave the exit code alone; the desktop entry must have none.
    if (tool == QLatin1String("desktop-file-validate"))
      QVERIFY2(r.out.isEmpty() && r.err.isEmpty(), qPrintable(r.out + r.err));
  }

  void desktopEntryStartsScrivelWithTheFile() {
    const auto entry = desktopEntry(share() + "applications/" + kId + ".desktop");
    QCOMPARE(entry.value("Exec"), QStringLiteral("scrivel %f"));
    QCOMPARE(entry.value("Categories"), QStringLiteral("Development;IDE;"));
    QVERIFY(QFileInfo::exists(share() + "icons/hicolor/scalable/apps/" + entry.value("Icon") + ".svg"));
    QCOMPARE(entry.value("MimeType"), kProjectType + ';' + kScriptsType + ';');
  }

  // The file types as a file manager sees them, from the database the system
  // builds out of the installed definition.
  void fileManagersKnowTheFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");
    const QByteArray marshal("\x04\x08[\x00", 4);
    QTest::newRow("project file") << "Game.rxproj" << QByteArray("RPGXP 1.05") << kProjectType;
    QTest::newRow("empty project file") << "Game.rxproj" << QByteArray() << kProjectType;
    QTest::newRow("project file by content") << "Game" << QByteArray("RPGXP 1.02") << kProjectType;
    QTest::newRow("script file") << "Scripts.rxdata" << marshal << kScriptsType;
    QTest::newRow("another data file") << "Map001.rxdata" << marshal << QString();
    QTest::newRow("script file in other case") << "scripts.rxdata" << marshal << QString();
  }
  void fileManagersKnowTheFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, type);
    static const bool databaseBuilt = [this] {
      // Before the first use of the database, which reads these once.
      qputenv("XDG_DATA_HOME", m_tmp.filePath(QStringLiteral("home")).toLocal8Bit());
      qputenv("XDG_DATA_DIRS", (share() + QStringLiteral(":/usr/share")).toLocal8Bit());
      const Run r = run(QStringLiteral("update-mime-database"), {share() + "mime"});
      if (r.code != 0 || !r.err.isEmpty() || !r.out.isEmpty()) qWarning("%s", qPrintable(r.out + r.err));
      return r.code == 0 && r.err.isEmpty() && r.out.isEmpty();
    }();
    QVERIFY(databaseBuilt);

    QDir().mkpath(m_tmp.filePath(QTest::currentDataTag()));
    const QString path = m_tmp.filePath(QTest::currentDataTag() + QStringLiteral("/") + name);
    QVERIFY(writeFile(path, content));
    const QString found = QMimeDatabase().mimeTypeForFile(path).name();
    if (type.isEmpty()) {
      QVERIFY2(found != kProjectType && found != kScriptsType, qPrintable(found));
    } else {
      QCOMPARE(found, type);
    }
  }

  void debianPackage() {
    const QString out = m_tmp.filePath(QStringLiteral("deb"));
    Run r = run(QStringLiteral(SCRIVEL_CPACK),
                {"-G", "DEB", "--config", SCRIVEL_BUILD_DIR "/CPackConfig.cmake", "-B", out});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    const QStringList debs = QDir(out).entryList({QStringLiteral("scrivel_" SCRIVEL_VERSION "_*.deb")}, QDir::Files);
    QVERIFY2(debs.size() == 1, qPrintable(QDir(out).entryList().join(' ')));
    const QString deb = out + '/' + debs.first();

    r = run(QStringLiteral("dpkg-deb"), {"--info", deb});
    QCOMPARE(r.code, 0);
    const auto fields = controlFields(r.out);
    QCOMPARE(fields.value("Package"), QStringLiteral("scrivel"));
    QCOMPARE(fields.value("Version"), QStringLiteral(SCRIVEL_VERSION));
    QCOMPARE(fields.value("Section"), QStringLiteral("devel"));
    QVERIFY2(fields.value("Maintainer").contains(QRegularExpression("^.+ <.+@.+>$")),
             qPrintable(fields.value("Maintainer")));
    QVERIFY(fields.value("Description").contains("RPG Maker XP"));
    // Found in the programs themselves, each with its version.
    const QString depends = fields.value("Depends");
    for (const char* package : {"libqt6widgets6 (", "libqt6svg6 (", "libqscintilla2-qt6-", "libruby3.1 (", "zlib1g ("})
      QVERIFY2(depends.contains(QLatin1String(package)), qPrintable(depends));

    r = run(QStringLiteral("dpkg-deb"), {"--contents", deb});
    QCOMPARE(r.code, 0);
    QSet<QString> files;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
      const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
      if (cols.size() < 6 || cols[0].startsWith('d')) continue;
      QString path = cols.last();
      files << path.remove(0, 2);  // "./"
      QCOMPARE(cols[1], QStringLiteral("root/root"));
      QCOMPARE(cols[0], path.startsWith("usr/bin/") ? QStringLiteral("-rwxr-xr-x") : QStringLiteral("-rw-r--r--"));
    }
    QCOMPARE(files, expectedFiles());
  }

  void sourceTarball() {
    const QString out = m_tmp.filePath(QStringLiteral("src"));
    Run r = run(QStringLiteral(SCRIVEL_CPACK), {"--config", SCRIVEL_BUILD_DIR "/CPackSourceConfig.cmake", "-B", out});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    const QString tarball = out + QStringLiteral("/scrivel-" SCRIVEL_VERSION ".tar.gz");
    r = run(QStringLiteral("tar"), {"-tzf", tarball});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QSet<QString> packed;
    const QString top = QStringLiteral("scrivel-" SCRIVEL_VERSION "/");
    for (const QString& entry : r.out.split('\n', Qt::SkipEmptyParts)) {
      QVERIFY2(entry.startsWith(top), qPrintable(entry));
      if (!entry.endsWith('/')) packed << entry.mid(top.size());
    }
    // Every source, nothing of a build or of version control.
    QSet<QString> sources{"CMakeLists.txt", "README.md", ".clang-format"};
    for (const char* dir : {"src", "tests", "packaging", "scripts", "bench", "cmake", ".ci"}) {
      const QString root = QStringLiteral(SCRIVEL_SOURCE_DIR "/") + QLatin1String(dir);
      for (const QString& file : filesBelow(root)) sources << QLatin1String(dir) + '/' + file;
    }
    QCOMPARE(packed - sources - QSet<QString>{".gitignore"}, QSet<QString>{});
    QCOMPARE(sources - packed, QSet<QString>{});
  }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
