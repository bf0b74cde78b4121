// Reading Game.ini: the keys the project needs, whatever else the file holds.
#include "TestMain.h"
#include "workspace/IniFile.h"

class TestIniFile : public QObject {
  Q_OBJECT
 private slots:
  void readsKey_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray def = "Data\\Scripts.rxdata";
    QTest::newRow("plain LF") << QByteArray("[Game]\nScripts=Data\\Other.rxdata\n") << QByteArray("Data\\Other.rxdata");
    QTest::newRow("CRLF, no final newline")
        << QByteArray("[Game]\r\nTitle=x\r\nScripts=A.rxdata") << QByteArray("A.rxdata");
    QTest::newRow("letter case of names") << QByteArray("[GAME]\nscripts=B.rxdata\n") << QByteArray("B.rxdata");
    QTest::newRow("blanks and quotes") << QByteArray("[ Game ]\n  Scripts =  \"C D.rxdata\"  \n")
                                       << QByteArray("C D.rxdata");
    QTest::newRow("CP949 title before") << QByteArray(
                                               "[Game]\nTitle=\xB9\xDD\xC0\xFC\xBC\xBC\xB0\xE8\nScripts=E.rxdata\n")
                                        << QByteArray("E.rxdata");
    QTest::newRow("other section only") << QByteArray("[Other]\nScripts=F.rxdata\n") << def;
    QTest::newRow("key in a later section ignored") << QByteArray("[Game]\nTitle=t\n[X]\nScripts=G\n") << def;
    QTest::newRow("comment") << QByteArray("[Game]\n;Scripts=H\n") << def;
    QTest::newRow("key missing") << QByteArray("[Game]\nLibrary=RGSS102E.dll\n") << def;
    QTest::newRow("empty file") << QByteArray() << def;
    QTest::newRow("empty value") << QByteArray("[Game]\nScripts=\n") << QByteArray();
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[Game]\nScripts=I\n") << QByteArray("I");
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0G\0a\0m\0e\0]\0\n\0S\0c\0r\0i\0p\0t\0s\0=\0J\0", 34)
                            << QByteArray("J");
  }
  void readsKey() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, expected);
    QCOMPARE(ReadIniBytes(ini, "Game", "Scripts", "Data\\Scripts.rxdata"), expected);
  }

  void readsTheFixtures_data() {
    QTest::addColumn<QString>("fixture");
    for (const char* f : {"rmxp105-default", "rpganimation", "nf-testbed", "reverseworld", "essentials-gen5-v17.2"})
      QTest::newRow(f) << QString::fromLatin1(f);
  }
  void readsTheFixtures() {
    QFETCH(QString, fixture);
    const QString ini = QStringLiteral(SCRIVEL_FIXTURES "/") + fixture + "/Game.ini";
    QCOMPARE(ReadIniFile(ini, "Game", "Scripts", "none"), QByteArray("Data\\Scripts.rxdata"));
  }

  void keepsCodePageBytes() {
    const QString ini = QStringLiteral(SCRIVEL_FIXTURES "/reverseworld/Game.ini");
    QCOMPARE(ReadIniFile(ini, "Game", "Title", ""), QByteArray("\xB9\xDD\xC0\xFC\xBC\xBC\xB0\xE8"));
  }

  void missingFileGivesDefault() {
    QCOMPARE(ReadIniFile("/nonexistent/Game.ini", "Game", "Scripts", "D"), QByteArray("D"));
  }
};

SCRIVEL_TEST_MAIN(TestIniFile)
#include "test_inifile.moc"
