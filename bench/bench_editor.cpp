// Opening the largest script in a tab and switching between two large tabs,
// in process, with the real data model and editor. Prints figures in ms.
//
//   bench_editor [--shot out.png [--tab T] [--line N]]   (--shot: three scripts on screen, saved as a picture)
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "editor/SciDocumentTabControl.h"
#include "editor/SciLanguage.h"
#include "store/RubyMain.h"
#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "workspace/CommandStates.h"
#include "workspace/ScriptTabs.h"

namespace {

struct Figures {
  QList<double> ms;
  void print(const char* what) const {
    QList<double> s = ms;
    std::sort(s.begin(), s.end());
    std::printf("%-44s n=%-3lld min %7.2f  median %7.2f  max %7.2f ms\n", what, static_cast<long long>(s.size()),
                s.first(), s[s.size() / 2], s.last());
  }
};

template <typename F>
double timed(F&& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  QString shot;
  long line = 0;
  int tab = 2;
  for (int i = 1; i + 1 < argc; ++i) {
    if (QByteArray(argv[i]) == "--shot") shot = QString::fromLocal8Bit(argv[i + 1]);
    if (QByteArray(argv[i]) == "--line") line = std::atol(argv[i + 1]);
    if (QByteArray(argv[i]) == "--tab") tab = std::atoi(argv[i + 1]);
  }
  if (shot.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  const QString path = QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Data/Scripts.rxdata");
  TScriptStore store;
  const auto loaded = store.Load(QFile::encodeName(path), TScriptStore::Ids::FreshForDuplicates);
  if (!loaded) {
    std::fprintf(stderr, "load failed: %s\n", loaded.Message.constData());
    return 1;
  }
  auto idOf = [&](const char* name) { return *store.IdAt(int(store.Names().Value.indexOf(name))); };

  TSciLanguageManager langMgr;
  langMgr.LanguageList.append(RubyLangItem());
  TSciDocumentTabControl tabs;
  tabs.SetDefaultExt(".rb");
  auto* editor = new TScintilla;
  editor->SetLanguageManager(&langMgr);
  tabs.SetEditor(editor);
  editor->setEnabled(false);
  tabs.resize(1000, 700);
  tabs.setWindowTitle(QStringLiteral("Scrivel"));
  tabs.show();
  QApplication::processEvents();

  QObject owner;
  TActions actions(&owner);
  QAction& next = *actions[Cmd::NextScript];
  QAction& close = *actions[Cmd::CloseScript];
  ScriptTabsContext ctx{&tabs,
                        editor,
                        &store,
                        &actions,
                        [&] { return bool(store.Save(QFile::encodeName(path))); },
                        [](const QString&) { return 2; },
                        [](bool) {}};
  TScriptTabs scriptTabs(ctx);
  QObject::connect(&scriptTabs, &TScriptTabs::StateChanged, [&] {
    TWorkspaceFacts f;
    f.projectOpen = true;
    f.scriptTabs = int(scriptTabs.OpenScriptIds().size());
    f.shownTabModified = scriptTabs.ShownTabModified();
    f.anyTabModified = scriptTabs.AnyModified();
    UpdateCommandStates(actions, f);
  });

  if (!shot.isEmpty()) {
    for (const char* name : {"PokeBattle_Battler", "Battle_OrgBattleRules", "PokeBattle_MoveEffects"})
      scriptTabs.OpenScript(idOf(name));
    tabs.ActivateDocument(tab);
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, static_cast<unsigned long>(line));
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
    }
    const bool ok = tabs.grab().save(shot);
    std::printf("screenshot %s: %s\n", qPrintable(shot), ok ? "saved" : "FAILED");
    return ok ? 0 : 1;
  }

  const ScriptId largest = idOf("PokeBattle_MoveEffects");
  const ScriptId second = idOf("PokeBattle_Battle");  // the second largest
  std::printf("PokeBattle_MoveEffects: %lld bytes, PokeBattle_Battle: %lld bytes\n",
              static_cast<long long>(store.Text(largest).Value.size()),
              static_cast<long long>(store.Text(second).Value.size()));

  Figures open, openPainted;
  for (int round = 0; round < 15; ++round) {
    open.ms << timed([&] { scriptTabs.OpenScript(largest); });
    openPainted.ms << timed([&] { editor->viewport()->repaint(); });
    openPainted.ms.last() += open.ms.last();
    close.trigger();
  }
  open.print("open largest script in a tab");
  openPainted.print("open largest script, first paint included");

  scriptTabs.OpenScript(largest);
  scriptTabs.OpenScript(second);
  Figures activate, activatePainted, click;
  for (int round = 0; round < 30; ++round) {
    const double a = timed([&] { next.trigger(); });
    activate.ms << a;
    activatePainted.ms << a + timed([&] { editor->viewport()->repaint(); });
    click.ms << timed([&] { tabs.TabBar()->setCurrentIndex(1 - tabs.ActiveIndex()); });
  }
  activate.print("switch to the 377 KB tab (NextScript)");
  activatePainted.print("  the same, first paint included");
  click.print("switch to the 156 KB tab (tab bar change)");
  return 0;
}
