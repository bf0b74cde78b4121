// Execute all on the Essentials project in the real main window: where the run
// stops and how long it takes, from the command to the results window and back.
// With --win32api a stand-in for the game runtime's Win32API class is defined
// first, to see how far the scripts get past the first thing they miss.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <cstdio>

#include "Timing.h"
#include "app/MainForm.h"
#include "exec/EvalResultsForm.h"
#include "store/RubyEval.h"
#include "store/RubyMain.h"
#include "ui/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool win32api = argc > 1 && QByteArray(argv[1]) == "--win32api";
  const QString project = QDir::cleanPath(QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Game.rxproj"));
  int boxes = 0;
  Messages::SetResponder([&](const Messages::Request&) { ++boxes; return int(Messages::No); });
  TOpenDlg::SetChooser([&] { return project; });

  TMainForm form;
  form.show();
  QApplication::processEvents();
  form.Project->OpenProjectExecute();
  if (win32api) {
    form.Ruby->EvalString(
        "class Win32API\n  def initialize(*args); end\n  def call(*args); 0; end\n  def Call(*args); 0; end\nend\n");
  }

  QElapsedTimer t;
  double toWindow = 0;
  QString caption;
  QStringList errors;
  int outputLines = 0;
  TEvalResultsForm::SetResponder([&](TEvalResultsForm& f) {
    toWindow = t.nsecsElapsed() / 1e6;
    caption = f.ErrorAnnounceLbl->text();
    errors.clear();
    for (int i = 0; i < f.ErrorBox->count(); ++i) errors << f.ErrorBox->item(i)->text();
    outputLines = f.OutputBox->count();
    return int(TEvalResultsForm::CancelResult);
  });
  t.start();
  form.Action(Cmd::ExecuteAll)->trigger();
  const double first = t.nsecsElapsed() / 1e6;

  std::printf("Execute all on Essentials%s: %s\n", win32api ? " (with a stand-in Win32API)" : "",
              caption.isEmpty() ? "ran to the last script" : qPrintable(caption));
  if (!errors.isEmpty()) std::printf("  %s\n", qPrintable(errors.join(QStringLiteral("\n  "))));
  std::printf("  %d lines of output; first run: command to results window %.1f ms, whole command %.1f ms%s\n",
              outputLines, toWindow, first, boxes ? " (messages shown!)" : "");
  // Later runs meet the classes of the first (the scripts reopen them), as in one
  // program run.
  if (!win32api) {
    const TTimes times = Measure(10, [&] {
      t.start();
      form.Action(Cmd::ExecuteAll)->trigger();
    });
    std::printf("  10 more runs: min %.1f ms, median %.1f ms, max %.1f ms\n", times.min, times.median, times.max);
  }
  TEvalResultsForm::SetResponder({});
  Messages::SetResponder([](const Messages::Request&) { return int(Messages::No); });
  form.Project->CloseProjectExecute();
  return 0;
}
