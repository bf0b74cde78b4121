// The window's resident memory around Global Find's largest result on Essentials
// ("o", about 56,000 rows): before, after the first search, and over ten repeats
// of it (a list that held on to earlier results would grow), beside the time to
// open the project in the window.
// Usage: bench_memory [REPEATS]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Timing.h"
#include "app/MainForm.h"
#include "search/FindResults.h"
#include "search/GlobalFindForm.h"
#include "store/RubyMain.h"
#include "store/ScriptStore.h"
#include "ui/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"

namespace {
// Resident memory in MB from the kernel's own count; -1 where there is none.
double residentMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}
// Events for a second: timers, the worker's answers, deferred deletes.
void settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1000) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}
}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  const QString project = QDir::cleanPath(QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Game.rxproj"));
  int boxes = 0;
  Messages::SetResponder([&](const Messages::Request&) {
    ++boxes;
    return int(Messages::No);
  });
  TOpenDlg::SetChooser([&] { return project; });

  const double atStart = residentMb();
  TMainForm form;
  form.show();
  QApplication::processEvents();
  const double windowMb = residentMb();
  // Opened once, and left until what opening starts in the background (the
  // problems check feeding its worker) has settled, as a user's window would be.
  form.Project->OpenProjectExecute();
  settle();
  const double openMb = residentMb();
  std::printf("resident memory: %.1f MB at start, %.1f MB with the window shown, %.1f MB with Essentials open\n",
              atStart, windowMb, openMb);
  TGlobalFindForm* find = form.GlobalFindForm;
  find->GlobalFindExecute();
  QApplication::processEvents();
  settle();
  const double before = residentMb();
  find->ExprEdit->setText(QStringLiteral("o"));
  const auto search = [&] {
    find->FindBtnClick();
    find->ResultList->viewport()->repaint();
    QApplication::processEvents();
  };
  search();
  const double first = residentMb();
  std::vector<double> after;
  for (int i = 0; i < repeats; ++i) {
    search();
    after.push_back(residentMb());
  }
  const double last = after.back(), peak = *std::max_element(after.begin(), after.end());
  std::printf("resident memory: %.1f MB with Global Find shown, %.1f MB after \"o\" (%d rows); over %d repeats:",
              before, first, find->Results->rowCount(), repeats);
  for (double mb : after) std::printf(" %.1f", mb);
  std::printf(" MB\n");
  std::printf("target 70 MB after the search: %s; growth over the repeats %.1f MB (peak %.1f MB), target none: %s%s\n",
              peak <= 70 ? "met" : "missed", last - first, peak, last - first < 1 ? "met" : "missed",
              boxes ? " (messages shown!)" : "");
  // Last, as each open queues the texts for the problems check again: opened back
  // to back, the queue holds several projects' texts for a while. The first open
  // above warmed what every later one finds ready (files in the page cache, the
  // interpreter's heap).
  const TTimes open = Measure(15, [&] {
    form.Project->OpenProjectExecute();  // closes the previous one first
    QApplication::processEvents();
  });
  std::printf(
      "open Essentials in the window (%d scripts), 15 runs: min %.2f ms, median %.2f ms, max %.2f ms; "
      "target 20 ms: %s\n",
      form.Store->Count(), open.min, open.median, open.max, open.median <= 20 ? "met" : "missed");
  return boxes == 0 ? 0 : 1;
}
