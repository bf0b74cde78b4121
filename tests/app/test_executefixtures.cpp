// Execute all on real projects, from the real main window: where each run ends and
// what the results window says.
#include <QLabel>
#include <QListWidget>

#include "GuiFixture.h"
#include "TestMain.h"
#include "exec/EvalResultsForm.h"
#include "run/RunTexts.h"

class TestExecuteFixtures : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { TScriptRun::SetRunnerProgram(QStringLiteral(SCRIVEL_CLI)); }

  void executeAll_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("caption");     // empty: the run reached the last script
    QTest::addColumn<QString>("firstError");  // how the first line of the message ends
    QTest::addColumn<bool>("noted");          // the note on Ruby 1.8 follows the message
    QTest::addColumn<bool>("win32api");       // the output notes the stand-in Win32API
    QTest::newRow("rmxp105-default") << "rmxp105-default" << QString() << QString() << false << false;
    QTest::newRow("reverseworld") << "reverseworld" << QString() << QString() << false << false;
    QTest::newRow("nf-testbed") << "nf-testbed"
                                << "Error occurred in line 738 of SBABS 1."
                                << "else without rescue is useless" << true << false;
    QTest::newRow("rpganimation") << "rpganimation"
                                  << "Error occurred in line 2 of #77."
                                  << "syntax error, unexpected ':', expecting `end'" << false << false;
    QTest::newRow("essentials") << "essentials-gen5-v17.2"
                                << "Error occurred in line 196 of AnimatedBitmapWrapper."
                                << "superclass mismatch for class AnimatedSpriteWrapper" << false << true;
  }
  void executeAll() {
    QFETCH(QString, fixture);
    QFETCH(QString, caption);
    QFETCH(QString, firstError);
    QFETCH(bool, noted);
    QFETCH(bool, win32api);

    QTemporaryDir tmp;
    TAnswers answers;
    answers.Install();
    TMainForm* form = ShowMainWindow();
    OpenFixtureCopy(form, answers, tmp, fixture);
    QVERIFY(form->Project->IsOpen());
    TEvalResultsForm* f = form->EvalResultsForm;
    form->Action(Cmd::ExecuteAll)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!f->Running(), 120000);
    QStringList errors, output;
    for (int i = 0; i < f->ErrorBox->count(); ++i) errors << f->ErrorBox->item(i)->text();
    for (int i = 0; i < f->OutputBox->count(); ++i) output << f->OutputBox->item(i)->text();
    qInfo("%s: %s", qPrintable(fixture), caption.isEmpty() ? "ran to the last script" : qPrintable(errors.join(" | ")));
    QCOMPARE(f->ErrorAnnounceLbl->text(), caption);
    QCOMPARE(!f->ErrorPanel->isHidden(), !caption.isEmpty());
    if (!caption.isEmpty()) {
      QVERIFY2(errors.first().endsWith(firstError), qPrintable(errors.first()));
      QCOMPARE(errors.value(1).startsWith("Ruby 1.8 (used by RPG Maker XP) accepts"), noted);
    }
    QCOMPARE(output.count(QString::fromUtf8(RunText::Win32ApiStandIn)), win32api ? 1 : 0);
    QVERIFY(answers.shown.isEmpty());
    CloseMainWindow(form);
  }
};

SCRIVEL_GUI_TEST_MAIN(TestExecuteFixtures)
#include "test_executefixtures.moc"
