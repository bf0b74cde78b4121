// Execute all on real projects, from the real main window: where each run ends and
// what the results window says. Each project needs an interpreter of its own (the
// scripts of one redefine the classes of another), so CTest runs one row per process.
#include <QLabel>
#include <QListWidget>

#include "GuiFixture.h"
#include "TestMain.h"
#include "exec/EvalResultsForm.h"

class TestExecuteFixtures : public QObject {
  Q_OBJECT
 private slots:
  void executeAll_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("caption");     // empty: the run reached the last script
    QTest::addColumn<QString>("firstError");  // how the first line of the message ends
    QTest::addColumn<bool>("noted");          // the Ruby 1.8 note is the last line
    QTest::newRow("rmxp105-default") << "rmxp105-default" << QString() << QString() << false;
    QTest::newRow("reverseworld") << "reverseworld" << QString() << QString() << false;
    QTest::newRow("nf-testbed") << "nf-testbed" << "Error occurred in line 738 of SBABS 1."
                                << "else without rescue is useless" << true;
    QTest::newRow("essentials") << "essentials-gen5-v17.2" << "Error occurred in line 3 of Win32API."
                                << "wrong number of arguments (given 4, expected 0)" << false;
  }
  void executeAll() {
    static int rows = 0;
    if (++rows > 1) QSKIP("each project needs a fresh interpreter: run one row per process");
    QFETCH(QString, fixture);
    QFETCH(QString, caption);
    QFETCH(QString, firstError);
    QFETCH(bool, noted);

    QTemporaryDir tmp;
    TAnswers answers;
    answers.Install();
    TMainForm* form = ShowMainWindow();
    OpenFixtureCopy(form, answers, tmp, fixture);
    QVERIFY(form->Project->IsOpen());
    QStringList errors;
    QString shownCaption;
    bool errorPanel = true;
    int shown = 0;
    TEvalResultsForm::SetResponder([&](TEvalResultsForm& f) {
      ++shown;
      shownCaption = f.ErrorAnnounceLbl->text();
      errorPanel = !f.ErrorPanel->isHidden();
      for (int i = 0; i < f.ErrorBox->count(); ++i) errors << f.ErrorBox->item(i)->text();
      return int(TEvalResultsForm::CancelResult);
    });
    form->Action(Cmd::ExecuteAll)->trigger();
    TEvalResultsForm::SetResponder({});
    QCOMPARE(shown, 1);
    qInfo("%s: %s", qPrintable(fixture), caption.isEmpty() ? "ran to the last script" : qPrintable(errors.join(" | ")));
    QCOMPARE(shownCaption, caption);
    QCOMPARE(errorPanel, !caption.isEmpty());
    if (!caption.isEmpty()) {
      QVERIFY2(errors.first().endsWith(firstError), qPrintable(errors.first()));
      QCOMPARE(errors.last().startsWith("Ruby 1.8 (used by RPG Maker XP) accepts"), noted);
    }
    QVERIFY(answers.shown.isEmpty());
    CloseMainWindow(form);
  }
};

SCRIVEL_GUI_TEST_MAIN(TestExecuteFixtures)
#include "test_executefixtures.moc"
