// Start-up: the splash fade and a data model that cannot be evaluated.
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>

#include "GuiFixture.h"
#include "TestMain.h"
#include "app/CommandLine.h"
#include "app/SplashForm.h"
#include "store/RubyEval.h"

class TestStartup : public QObject {
  Q_OBJECT
 private slots:
  void splashFadesInWaitsAndFadesOut() {
    QPointer<TSplashForm> splash = new TSplashForm;
    TSplashFader fader(splash);
    splash->show();
    QCOMPARE(splash->size(), QSize(400, 250));
    QCOMPARE(splash->windowTitle(), QStringLiteral("Scrivel Splash"));
    QCOMPARE(splash->Alpha(), 0);
    for (int i = 1; i <= 15; ++i) {
      fader.Step();
      QCOMPARE(splash->Alpha(), 17 * i);
    }
    fader.Step();
    QCOMPARE(splash->Alpha(), 255);
    QVERIFY(!splash->close());  // cannot be closed before it has faded out

    fader.MainWindowReady = true;
    fader.Step();
    QCOMPARE(splash->Alpha(), 255);  // the timer has not ticked yet
    QTRY_VERIFY_WITH_TIMEOUT(splash->SplashTimerTicked(), 10000);
    for (int i = 14; i >= 0; --i) {
      fader.Step();
      QCOMPARE(splash->Alpha(), 17 * i);
      QVERIFY(!splash->close());
    }
    QVERIFY(!fader.Finished());
    fader.Step();
    QVERIFY(fader.Finished());
    QTRY_VERIFY(splash.isNull());  // closed and freed
  }

  void fadeOutStartsWhereFadeInStands() {
    QPointer<TSplashForm> splash = new TSplashForm;
    TSplashFader fader(splash);
    fader.MainWindowReady = true;
    for (int i = 0; i < 3; ++i) fader.Step();
    QCOMPARE(splash->Alpha(), 51);
    QTRY_VERIFY_WITH_TIMEOUT(splash->SplashTimerTicked(), 10000);
    fader.Step();
    QCOMPARE(splash->Alpha(), 34);
    delete splash;
  }

  void creditsNameTheComponents() {
    TSplashForm splash;
    const QStringList lines = splash.findChild<QLabel*>("CreditsLbl")->text().split('\n');
    QCOMPARE(lines.first(), QStringLiteral("Scrivel 0.9.2a"));
    QVERIFY(lines.size() >= 5);
    QRegularExpression component("^\\S.* Version \\d+\\.\\d+");
    for (int i = 1; i < lines.size(); ++i)
      QVERIFY2(lines[i].startsWith("    ") || component.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    QVERIFY(lines[1].startsWith("Ruby Version "));
    QVERIFY(lines[2].startsWith("    "));
  }

  void failedDataModelDisablesOpening() {
    TRubyEval r;
    r.EvalString(
        "module Kernel\n alias_method :scrivel_test_require, :require\n"
        " def require(n)\n  raise LoadError, 'cannot load such file -- zlib' if n == 'zlib'\n"
        "  scrivel_test_require(n)\n end\nend");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    TAnswers answers;
    answers.Install();
    answers.chosenFile = FixturePath("rmxp105-default/Data/Scripts.rxdata");
    {
      TMainForm form;
      r.EvalString("module Kernel\n alias_method :require, :scrivel_test_require\nend");
      QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::RubyInitFailed)});
      QVERIFY(!form.Action(Cmd::OpenProject)->isEnabled());
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      form.menuBar()->setFocus();
      QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
      QCOMPARE(answers.dialogRuns, 0);
      QVERIFY(form.Project->ScriptsPath.isEmpty());
      // A path from the command line is not tried either: no second message.
      TCommandLine::Parse({"scrivel", answers.chosenFile}).OpenPathIn(&form);
      QVERIFY(form.Project->ScriptsPath.isEmpty());
      QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::RubyInitFailed)});
    }
    TAnswers::Uninstall();
  }
};

SCRIVEL_GUI_TEST_MAIN(TestStartup)
#include "test_startup.moc"
