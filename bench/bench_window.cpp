// Opening the Essentials project in the real main window and filling the list, then
// opening scripts from the list in tabs (a double click on the entry).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainForm.h"
#include "editor/Scintilla.h"
#include "store/RubyMain.h"
#include "store/ScriptStore.h"
#include "ui/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"
#include "workspace/ScriptList.h"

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
  std::printf(
      "open Essentials project and fill the list (%d entries), %d runs: min %.2f ms, median %.2f ms, "
      "max %.2f ms%s\n",
      entries, runs, ms.front(), ms[ms.size() / 2], ms.back(), boxes ? " (messages shown!)" : "");
  std::printf("first (cold) run %.2f ms; target 50 ms: %s\n", first, ms.back() < 50 ? "met" : "missed");
  std::printf("creating the main window (interpreter start included): %.2f ms\n", createMs);

  // A double click on an entry: the id read from the list position, the tab, the text.
  bool opened = true;
  for (const char* name : {"PokeBattle_MoveEffects", "Battle_OrgBattleRules"}) {
    const int pos = int(form.Store->Names().Value.indexOf(name));
    const qsizetype bytes = form.Store->Text(*form.Store->IdAt(pos)).Value.size();
    form.ListPanel->Select(pos);
    std::vector<double> open, painted;
    for (int i = 0; i < 15; ++i) {
      QElapsedTimer t;
      t.start();
      form.ListPanel->ScriptListDblClick();
      open.push_back(t.nsecsElapsed() / 1e6);
      form.Script->viewport()->repaint();
      painted.push_back(t.nsecsElapsed() / 1e6);
      opened = opened && form.Script->isEnabled();
      form.Action(Cmd::CloseScript)->trigger();
      QApplication::processEvents();
    }
    std::sort(open.begin(), open.end());
    std::sort(painted.begin(), painted.end());
    std::printf(
        "open %s (%lld bytes) from the list, 15 runs: min %.2f ms, median %.2f ms, max %.2f ms; "
        "with first paint median %.2f ms, max %.2f ms; target 30 ms: %s\n",
        name, static_cast<long long>(bytes), open.front(), open[open.size() / 2], open.back(),
        painted[painted.size() / 2], painted.back(), painted.back() < 30 ? "met" : "missed");
  }
  return entries == 223 && boxes == 0 && opened ? 0 : 1;
}
