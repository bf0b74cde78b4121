// Opening the Essentials project in the real main window and filling the list.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainForm.h"
#include "store/RubyMain.h"
#include "workspace/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"
#include "workspace/ScriptList.h"

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString project = QDir::cleanPath(QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Game.rxproj"));
  int boxes = 0;
  Messages::SetResponder([&](const Messages::Request&) { ++boxes; return int(Messages::No); });
  TOpenDlg::SetChooser([&] { return project; });

  QElapsedTimer created;
  created.start();
  TMainForm form;  // starts the interpreter, evaluates the data model, builds menus and images
  const double createMs = created.nsecsElapsed() / 1e6;
  form.show();
  QApplication::processEvents();

  const int runs = 30;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    form.Project->OpenProjectExecute();  // closes the previous one first
    ms.push_back(t.nsecsElapsed() / 1e6);
    QApplication::processEvents();
  }
  const double first = ms.front();
  const int entries = form.ListPanel->ScriptList->count();
  std::sort(ms.begin(), ms.end());
  std::printf("open Essentials project and fill the list (%d entries), %d runs: min %.2f ms, median %.2f ms, "
              "max %.2f ms%s\n",
              entries, runs, ms.front(), ms[ms.size() / 2], ms.back(), boxes ? " (messages shown!)" : "");
  std::printf("first (cold) run %.2f ms; target 50 ms: %s\n", first, ms.back() < 50 ? "met" : "missed");
  std::printf("creating the main window (interpreter start included): %.2f ms\n", createMs);
  return entries == 223 && boxes == 0 ? 0 : 1;
}
