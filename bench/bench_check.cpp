// Typing into the largest script of Essentials (PokeBattle_MoveEffects, 377 KB) in
// the real main window with the syntax check on and off: the time of each
// keystroke (the key handled and painted), the longest the window's thread was
// held by anything while typing went on, and the time from the pause to the marks.
// Also the background check of the whole project after it opens.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/MainForm.h"
#include "check/ProblemsCheck.h"
#include "editor/SciProblemMarks.h"
#include "editor/Scintilla.h"
#include "store/RubyMain.h"
#include "store/ScriptStore.h"
#include "ui/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"
#include "workspace/ScriptList.h"

namespace {
using B = QsciScintillaBase;

struct TStats {
  std::vector<double> ms;
  double at(double q) const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(q * double(s.size())))];
  }
  void print(const char* what) const {
    std::printf("%-46s n=%-4zu median %6.3f  p95 %6.3f  max %6.3f ms\n", what, ms.size(), at(0.5), at(0.95), at(1.0));
  }
};

// Waits while the event loop runs, keeping the longest gap between two turns of a
// 1 ms heartbeat: how long the window's thread was held at a time.
void waitWatching(int ms, double* longest) {
  QElapsedTimer clock, beat;
  clock.start();
  beat.start();
  QTimer heart;
  heart.setInterval(1);
  QObject::connect(&heart, &QTimer::timeout, [&] {
    *longest = std::max(*longest, beat.nsecsElapsed() / 1e6);
    beat.restart();
  });
  heart.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  *longest = std::max(*longest, beat.nsecsElapsed() / 1e6);
}

struct TRun {
  TStats keys;
  double held = 0;  // the longest the thread was held between keys
};

// A burst of keys as a user types: a few characters, then a pause long enough for
// a check; each key handled and painted before the next.
void typeBurst(TMainForm& form, TRun& run) {
  TScintilla* ed = form.Script;
  const QString word = QStringLiteral("abc_x1");
  for (const QChar c : word) {
    QElapsedTimer t;
    t.start();
    QTest::keyClick(ed, c.toLatin1());
    ed->viewport()->repaint();
    run.keys.ms.push_back(t.nsecsElapsed() / 1e6);
    waitWatching(40, &run.held);
  }
  for (int i = 0; i < word.size(); ++i) QTest::keyClick(ed, Qt::Key_Backspace);
  waitWatching(450, &run.held);
}

}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  const QString project = QDir::cleanPath(QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Game.rxproj"));
  Messages::SetResponder([](const Messages::Request&) { return int(Messages::No); });
  TOpenDlg::SetChooser([&] { return project; });

  TMainForm form;
  form.show();
  QApplication::processEvents();

  // The whole project, in the background, after it opens.
  QElapsedTimer opened;
  opened.start();
  form.Project->OpenProjectExecute();
  const double openMs = opened.nsecsElapsed() / 1e6;
  double heldWhileChecking = 0;
  while (form.Checks->Scripts().isEmpty() || form.Checks->Waiting() > 0) {
    waitWatching(5, &heldWhileChecking);
    if (opened.elapsed() > 120000) {
      std::fprintf(stderr, "the project's check did not end\n");
      return 1;
    }
  }
  int errors = 0, notes = 0;
  for (const TScriptProblems& s : form.Checks->Scripts())
    for (const TSyntaxProblem& p : s.Problems) (p.Kind == TSyntaxProblem::EKind::Error ? errors : notes) += 1;
  std::printf(
      "Essentials (%lld scripts): opened in %.1f ms, every script checked %.0f ms after; the window's "
      "thread held at most %.2f ms at a time meanwhile (%d errors, %d notes)\n",
      static_cast<long long>(form.Checks->Scripts().size()), openMs, opened.nsecsElapsed() / 1e6 - openMs,
      heldWhileChecking, errors, notes);

  const int pos = int(form.Store->Names().Value.indexOf(QByteArray("PokeBattle_MoveEffects")));
  form.ListPanel->Select(pos);
  form.ListPanel->ScriptListDblClick();
  TScintilla* ed = form.Script;
  std::printf("PokeBattle_MoveEffects: %ld bytes, %ld lines\n", ed->SendScintilla(B::SCI_GETLENGTH),
              ed->SendScintilla(B::SCI_GETLINECOUNT));
  // In the middle of the script, on an empty new line.
  ed->SendScintilla(B::SCI_GOTOLINE, ed->SendScintilla(B::SCI_GETLINECOUNT) / 2);
  ed->SendScintilla(B::SCI_HOME);
  QTest::keyClick(ed, Qt::Key_Return);
  QTest::keyClick(ed, Qt::Key_Up);
  ed->setFocus();
  double settle = 0;
  waitWatching(1500, &settle);

  // Bursts with the check off and on by turns, so both meet the same machine (others
  // at work on it, the caches, the editor's undo history).
  const int bursts = 30;
  TRun off, on;
  for (int b = 0; b < bursts; ++b) {
    form.ProblemMarks->SetActive(false);
    waitWatching(100, &settle);
    typeBurst(form, off);
    form.ProblemMarks->SetActive(true);
    waitWatching(600, &settle);  // its check of the text as it is
    typeBurst(form, on);
  }
  off.keys.print("keystroke, check off");
  on.keys.print("keystroke, check on");
  std::printf("extra per keystroke with the check on: median %.3f ms, p95 %.3f ms, max %.3f ms (target 2 ms)\n",
              on.keys.at(0.5) - off.keys.at(0.5), on.keys.at(0.95) - off.keys.at(0.95),
              on.keys.at(1.0) - off.keys.at(1.0));
  std::printf("window's thread held at most, between keys: check off %.2f ms, check on %.2f ms\n", off.held, on.held);

  // From the pause to the marks: an error typed, the time until its margin symbol shows.
  TStats toMarks, checkTime;
  QElapsedTimer wanted;
  QObject::connect(form.ProblemMarks, &TSciProblemMarks::CheckWanted, [&] { wanted.start(); });
  for (int i = 0; i < 10; ++i) {
    const long line = ed->SendScintilla(B::SCI_LINEFROMPOSITION, ed->SendScintilla(B::SCI_GETCURRENTPOS));
    QTest::keyClicks(ed, QStringLiteral("x = )"));
    QElapsedTimer typed;
    typed.start();
    wanted.invalidate();
    while (!(ed->SendScintilla(B::SCI_MARKERGET, line) & (1 << TSciProblemMarks::ErrorMarker))) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
      if (typed.elapsed() > 30000) break;
    }
    toMarks.ms.push_back(typed.nsecsElapsed() / 1e6);
    if (wanted.isValid()) checkTime.ms.push_back(wanted.nsecsElapsed() / 1e6);
    for (int k = 0; k < 5; ++k) QTest::keyClick(ed, Qt::Key_Backspace);
    waitWatching(600, &settle);
  }
  toMarks.print("last key to the marks (pause 300 ms included)");
  checkTime.print("pause to the marks (the check of 377 KB)");
  // The edits are dropped with the window, without a question.
  std::fflush(stdout);
  std::_Exit(0);
}
