// The unsaved-changes dialog, shown for real and answered by keys and clicks.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "TestMain.h"
#include "workspace/CloseTabForm.h"

class TestCloseTabForm : public QObject {
  Q_OBJECT
  // Runs once the dialog is up.
  template <class F>
  void whenShown(F f) {
    QTimer::singleShot(0, this, [f] {
      QTRY_VERIFY(QApplication::activeModalWidget());
      f(qobject_cast<TCloseTabForm*>(QApplication::activeModalWidget()));
    });
  }

 private slots:
  void layout() {
    QWidget owner;
    TCloseTabForm form(&owner);
    QCOMPARE(form.windowTitle(), QStringLiteral("Close Scripts"));
    QCOMPARE(form.size(), QSize(289, 73));
    QCOMPARE(form.Save->text(), QStringLiteral("&Save, then close"));
    QCOMPARE(form.Discard->text(), QStringLiteral("&Close without saving"));
    QCOMPARE(form.Button1->text(), QStringLiteral("C&ancel"));
    QCOMPARE(form.Save->geometry(), QRect(8, 40, 97, 25));
    QCOMPARE(form.Discard->geometry(), QRect(112, 40, 113, 25));
    QCOMPARE(form.Button1->geometry(), QRect(232, 40, 49, 25));
    QVERIFY(form.Save->isDefault());
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
  }

  void answers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter saves") << "enter" << int(TCloseTabForm::SaveResult);
    QTest::newRow("Escape cancels") << "escape" << int(TCloseTabForm::CancelResult);
    QTest::newRow("discard button") << "discard" << int(TCloseTabForm::DiscardResult);
    QTest::newRow("cancel button") << "cancel" << int(TCloseTabForm::CancelResult);
    QTest::newRow("save button") << "save" << int(TCloseTabForm::SaveResult);
  }
  void answers() {
    QFETCH(QString, how);
    QFETCH(int, result);
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TCloseTabForm form(&owner);
    QString label;
    bool focusOnSave = false;
    QPoint centre;
    whenShown([&](TCloseTabForm* f) {
      label = f->QuestionLbl->text();
      focusOnSave = f->focusWidget() == f->Save;
      centre = f->frameGeometry().center();
      if (how == "enter") QTest::keyClick(f, Qt::Key_Return);
      if (how == "escape") QTest::keyClick(f, Qt::Key_Escape);
      if (how == "discard") f->Discard->click();
      if (how == "cancel") f->Button1->click();
      if (how == "save") f->Save->click();
    });
    QCOMPARE(form.Execute("the script list"), result);
    QCOMPARE(label, QStringLiteral("There are unsaved changes in the script list.\nWhat do you want to do?"));
    QVERIFY(focusOnSave);
    QVERIFY2((centre - owner.frameGeometry().center()).manhattanLength() <= 4,
             qPrintable(QString("%1,%2 vs %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(owner.frameGeometry().center().x())
                            .arg(owner.frameGeometry().center().y())));
  }
};

SCRIVEL_GUI_TEST_MAIN(TestCloseTabForm)
#include "test_closetabform.moc"
