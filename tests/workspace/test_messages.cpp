// Messages are filled in one pass: what is filled in is never read as a placeholder.
#include "TestMain.h"
#include "ui/Messages.h"

class TestMessages : public QObject {
  Q_OBJECT
 private slots:
  void formatFillsInOnePass_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in order") << QByteArray("%s has %d lines") << QStringList{"Main", "12"} << "Main has 12 lines";
    QTest::newRow("by number") << QByteArray("%2 of %1") << QStringList{"a", "b"} << "b of a";
    QTest::newRow("a value holding %1") << QByteArray("%1 then %2") << QStringList{"50%2", "x"} << "50%2 then x";
    QTest::newRow("a value holding %s") << QByteArray("%s, %s") << QStringList{"%s", "b"} << "%s, b";
    QTest::newRow("too few values") << QByteArray("%s and %s, %3") << QStringList{"a"} << "a and %s, %3";
    QTest::newRow("a lone percent") << QByteArray("100% of %s") << QStringList{"Ü😀"} << QString::fromUtf8("100% of Ü😀");
  }
  void formatFillsInOnePass() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, values);
    QFETCH(QString, shown);
    QCOMPARE(FormatMessage(text.constData(), values), shown);
  }
  void rubyMessagesShowAsUtf8() {
    QCOMPARE(FormatMessage("Error: %s", QByteArray("caf\xc3\xa9 %1")), QString::fromUtf8("Error: café %1"));
  }
};

SCRIVEL_TEST_MAIN(TestMessages)
#include "test_messages.moc"
