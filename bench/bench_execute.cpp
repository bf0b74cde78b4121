// Execute all on the Essentials project in the real main window: where the run
// stops and how long it takes, from the command to the end of the run in the
// results window; and what starting the runner costs, from a run of one empty
// script.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <cstdio>

#include "Timing.h"
#include "app/MainForm.h"
#include "exec/EvalResultsForm.h"
#include "run/ScriptRun.h"
#include "store/RubyMain.h"
#include "ui/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"

namespace {
// Runs the command and waits for the end of its run.
void runToEnd(TMainForm& form, Cmd command, double* toWindow = nullptr) {
  QElapsedTimer t;
  t.start();
  form.Action(command)->trigger();
  if (toWindow) *toWindow = t.nsecsElapsed() / 1e6;
  while (form.EvalResultsForm->Running()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}
}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString project = QDir::cleanPath(QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Game.rxproj"));
  int boxes = 0;
  Messages::SetResponder([&](const Messages::Request&) {
    ++boxes;
    return int(Messages::No);
  });
  TOpenDlg::SetChooser([&] { return project; });

  TMainForm form;
  form.show();
  QApplication::processEvents();
  form.Project->OpenProjectExecute();
  TEvalResultsForm& results = *form.EvalResultsForm;

  QElapsedTimer t;
  t.start();
  double toWindow = 0;
  runToEnd(form, Cmd::ExecuteAll, &toWindow);
  const double first = t.nsecsElapsed() / 1e6;
  QStringList errors;
  for (int i = 0; i < results.ErrorBox->count(); ++i) errors << results.ErrorBox->item(i)->text();
  const QString caption = results.ErrorAnnounceLbl->text();
  std::printf("Execute all on Essentials: %s\n", caption.isEmpty() ? "ran to the last script" : qPrintable(caption));
  if (!errors.isEmpty()) std::printf("  %s\n", qPrintable(errors.join(QStringLiteral("\n  "))));
  std::printf("  %d lines of output; first run: command to results window %.1f ms, whole command %.1f ms%s\n",
              results.OutputBox->count(), toWindow, first, boxes ? " (messages shown!)" : "");
  std::printf("  runner ready (game library in place) after %lld ms\n", results.Outcome().StartupMs);
  // Every run starts a runner of its own: later runs meet nothing of the first.
  const TTimes times = Measure(10, [&] { runToEnd(form, Cmd::ExecuteAll); });
  std::printf("  10 more runs: min %.1f ms, median %.1f ms, max %.1f ms\n", times.min, times.median, times.max);

  // The runner's start-up: a run of one empty script, from the start to the end.
  TScriptRun run;
  std::vector<double> ready;
  QObject::connect(&run, &TScriptRun::Finished, [&](const TRunOutcome& o) { ready.push_back(double(o.StartupMs)); });
  const TTimes empty = Measure(10, [&] {
    run.Start(QDir::tempPath(), {{0, "Empty", ""}});
    run.WaitForFinished(60000);
  });
  std::sort(ready.begin(), ready.end());
  std::printf(
      "Runner start-up, a run of one empty script: min %.1f ms, median %.1f ms, max %.1f ms; "
      "game library in place after median %.0f ms\n",
      empty.min, empty.median, empty.max, ready.empty() ? -1.0 : ready[ready.size() / 2]);
  Messages::SetResponder([](const Messages::Request&) { return int(Messages::No); });
  form.Project->CloseProjectExecute();
  return 0;
}
