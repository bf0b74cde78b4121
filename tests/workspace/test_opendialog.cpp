// The real open dialog: its title and filters, and that it leaves no settings behind.
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>

#include "TestMain.h"
#include "workspace/OpenDialog.h"

class TestOpenDialog : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void showsTitleAndFiltersAndStoresNothing() {
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/QtProject.conf";
    QFile::remove(conf);
    QString title;
    QStringList filters;
    QString selected;
    QTimer::singleShot(0, this, [&] {
      QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      title = dlg->windowTitle();
      filters = dlg->nameFilters();
      selected = dlg->selectedNameFilter();
      dlg->reject();
    });
    TOpenDlg open;
    QVERIFY(!open.Execute(nullptr));
    QCOMPARE(title, QStringLiteral("Choose project or script file"));
    QCOMPARE(filters.size(), 3);
    QCOMPARE(selected, QStringLiteral("All supported Formats (*.rxproj; Scripts.rxdata)"));
    QVERIFY(filters[0].startsWith("All supported Formats (*.rxproj; Scripts.rxdata)"));
    QVERIFY(filters[1].startsWith("RPG Maker XP Projects (*.rxproj)"));
    QVERIFY(filters[2].startsWith("RPG Maker XP Data files (Scripts.rxdata)"));
    QVERIFY2(!QFile::exists(conf), qPrintable(conf));
  }

  void chooserMustNameAnExistingFile() {
    TOpenDlg open;
    TOpenDlg::SetChooser([] { return QStringLiteral("/nonexistent/Scripts.rxdata"); });
    QVERIFY(!open.Execute(nullptr));
    TOpenDlg::SetChooser([] { return QStringLiteral(SCRIVEL_FIXTURES "/nf-testbed/Game.rxproj"); });
    QVERIFY(open.Execute(nullptr));
    QVERIFY(open.FileName.endsWith("/nf-testbed/Game.rxproj"));
    QVERIFY(!open.FileName.contains(".."));
    TOpenDlg::SetChooser({});
  }
};

SCRIVEL_GUI_TEST_MAIN(TestOpenDialog)
#include "test_opendialog.moc"
