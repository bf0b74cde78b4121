// The index of the code in the real main window on Essentials: from opening the
// project until every script is indexed (with the longest the window went without
// handling its events meanwhile), and from the pause after an edit of the largest
// script until the index holds the edited text. And the indexer on its own, in
// this process, on the largest script and on all of them.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "Timing.h"
#include "app/MainForm.h"
#include "check/CodeIndexKeeper.h"
#include "check/ProblemsCheck.h"
#include "editor/SciProblemMarks.h"
#include "editor/Scintilla.h"
#include "store/RubyMain.h"
#include "store/ScriptIndexer.h"
#include "ui/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"
#include "workspace/ScriptTabs.h"

namespace {
// Runs the event loop until done() or the time is up; the longest gap between two
// turns of a 2 ms timer is the longest the window was held.
double runUntil(const std::function<bool()>& done, int limitMs, double* longestGapMs) {
  QElapsedTimer all, gap;
  all.start();
  gap.start();
  double longest = 0;
  QTimer tick;
  tick.setInterval(2);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  tick.start();
  while (!done() && all.elapsed() < limitMs) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  if (longestGapMs) *longestGapMs = longest;
  return all.nsecsElapsed() / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const QString project = QDir::cleanPath(QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Game.rxproj"));
  Messages::SetResponder([](const Messages::Request&) { return int(Messages::No); });
  TOpenDlg::SetChooser([&] { return project; });
  TMainForm form;
  form.show();
  QApplication::processEvents();
  const TCodeIndex& index = form.CodeIndex->Index();
  auto complete = [&] {
    return !form.Checks->Scripts().isEmpty() && form.CodeIndex->Waiting() == 0 &&
           index.Indexed() == form.Checks->Scripts().size();
  };

  const int rounds = 3;
  for (int round = 0; round < rounds; ++round) {
    form.Project->CloseProjectExecute();
    runUntil([&] { return index.Size() == 0; }, 30000, nullptr);
    QElapsedTimer t;
    t.start();
    form.Project->OpenProjectExecute();
    const double openMs = t.nsecsElapsed() / 1e6;
    double gap = 0;
    const double indexMs = runUntil(complete, 120000, &gap) + openMs;
    std::printf(
        "round %d: project open %.1f ms; every script indexed %.1f ms after the open began (%d scripts, "
        "%lld definitions); longest the window was held meanwhile %.1f ms\n",
        round + 1, openMs, indexMs, index.Indexed(), static_cast<long long>(index.Outline().size()), gap);
  }

  // The largest script, edited in its tab: from the pause to its index.
  ScriptId largest{0};
  qsizetype size = 0;
  for (const TScriptProblems& s : form.Checks->Scripts())
    if (index.Text(s.Id).size() > size) {
      size = index.Text(s.Id).size();
      largest = s.Id;
    }
  form.Tabs->GotoLine(largest, 10, 0, 0);
  TScintilla* ed = form.Script;
  runUntil([&] { return form.CodeIndex->Waiting() == 0 && index.Text(largest) == ed->Lines(); }, 30000, nullptr);
  std::vector<double> afterPause;
  for (int i = 0; i < 10; ++i) {
    QElapsedTimer paused;
    bool seen = false;
    const QMetaObject::Connection c = QObject::connect(form.ProblemMarks, &TSciProblemMarks::CheckWanted, [&] {
      paused.start();
      seen = true;
    });
    ed->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, i % 2 ? "# a\n" : "x = 1\n");
    const QByteArray text = ed->Lines();
    runUntil([&] { return seen && index.Text(largest) == text; }, 30000, nullptr);
    QObject::disconnect(c);
    afterPause.push_back(paused.nsecsElapsed() / 1e6);
  }
  std::sort(afterPause.begin(), afterPause.end());
  std::printf(
      "edit of the largest script (%s, %lld bytes), 10 edits: indexed %.1f ms after the pause (min %.1f, "
      "max %.1f); target 100 ms: %s\n",
      index.Name(largest).constData(), static_cast<long long>(size), afterPause[afterPause.size() / 2],
      afterPause.front(), afterPause.back(), afterPause[afterPause.size() / 2] < 100 ? "met" : "missed");

  // The indexer alone.
  TScriptIndexer indexer;
  const QByteArray big = index.Text(largest);
  const TTimes one = Measure(5, [&] { indexer.Index(big); });
  std::printf("the indexer alone on the largest script: min %.1f ms, median %.1f ms\n", one.min, one.median);
  QList<QByteArray> texts;
  for (const TScriptProblems& s : form.Checks->Scripts()) texts << index.Text(s.Id);
  const TTimes all = Measure(3, [&] {
    for (const QByteArray& text : texts) indexer.Index(text);
  });
  std::printf("the indexer alone on every script, one after the other: min %.1f ms, median %.1f ms\n", all.min,
              all.median);
  form.Project->CloseProjectExecute();
  return 0;
}
