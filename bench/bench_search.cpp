// The global search window on the Essentials project: from pressing Find to the
// list filled and painted, beside the search alone inside the interpreter and
// ripgrep over the same texts as files (one process per search).
// Usage: bench_search [ROUNDS]
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <functional>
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
// Every script text as one file, for ripgrep.
void extract(TScriptStore& store, const QString& dir) {
  for (int i = 0, n = store.Count(); i < n; ++i) {
    QFile f(dir + "/" + QString::number(i) + ".rb");
    if (f.open(QIODevice::WriteOnly)) f.write(store.Text(*store.IdAt(i)).Value);
  }
}

double ripgrep(int rounds, const QString& dir, const QString& text) {
  const QString rg = QStandardPaths::findExecutable("rg");
  if (rg.isEmpty()) return -1;
  const QStringList args{"--no-config", "-n", "--no-heading", "--color", "never", "-i", "-F", text, dir};
  return Measure(rounds,
                 [&] {
                   QProcess p;
                   p.start(rg, args);
                   p.waitForFinished(-1);
                   p.readAllStandardOutput();
                 })
      .median;
}
}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  const QString project = QDir::cleanPath(QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Game.rxproj"));
  int boxes = 0;
  Messages::SetResponder([&](const Messages::Request&) {
    ++boxes;
    return int(Messages::No);
  });
  TOpenDlg::SetChooser([&] { return project; });

  TMainForm form;
  form.show();
  form.Project->OpenProjectExecute();
  TGlobalFindForm* find = form.GlobalFindForm;
  find->GlobalFindExecute();
  QApplication::processEvents();

  QTemporaryDir texts;
  extract(*form.Store, texts.path());

  std::printf(
      "Global search on Essentials (%d scripts), %d rounds; targets: list painted within 15 ms for "
      "\"pokemon\", 100 ms for \"o\" (every round and the first), 50 ms for the rest\n",
      form.Store->Count(), rounds);
  // The window first: the search alone below leaves its garbage behind, which
  // would fall on whatever runs next.
  struct Row {
    const char* text;
    double target;  // ms, Find to painted list
    int rows;
    QString label;
    double first;
    TTimes window, alone;
    double rg;
  };
  QList<Row> out;
  bool met = true;
  for (const auto& [text, target] : {std::pair{"pokemon", 15.0}, std::pair{"o", 100.0}, std::pair{"def ", 50.0}}) {
    Row r{text, target, 0, {}, 0, {}, {}, -1};
    find->ExprEdit->setText(QString::fromLatin1(text));
    QElapsedTimer first;  // the first search of a text
    first.start();
    find->FindBtnClick();
    find->ResultList->viewport()->repaint();
    r.first = first.nsecsElapsed() / 1e6;
    r.rows = find->Results->rowCount();
    r.label = find->FindCountLbl->text();
    r.window = Measure(rounds, [&] {
      find->FindBtnClick();
      find->ResultList->viewport()->repaint();  // the rows shown, not only held
    });
    met = met && r.window.max < target && r.first < target;
    out << r;
  }
  for (Row& r : out) {
    const TSearchQuery query{QByteArray(r.text), false, false};
    r.alone = Measure(rounds, [&] { form.Store->Search(query); });
    r.rg = ripgrep(rounds, texts.path(), QString::fromLatin1(r.text));
  }
  for (const Row& r : out)
    std::printf(
        "  \"%s\" (%d rows, count label \"%s\"): Find to painted list min %.2f ms, median %.2f ms, max "
        "%.2f ms (first search %.2f ms); the search alone, with no collection after it, median %.2f ms, "
        "max %.2f ms; ripgrep %.2f ms\n",
        r.text, r.rows, qPrintable(r.label), r.window.min, r.window.median, r.window.max, r.first, r.alone.median,
        r.alone.max, r.rg);
  // The most rows the list takes: sorting them by a header click, and reading them as a
  // screen reader does, through the list's accessible table.
  find->ExprEdit->setText(QString());
  find->FindBtnClick();
  const int all = find->Results->rowCount();
  std::printf("  every line (%d rows, count label \"%s\"):\n", all, qPrintable(find->FindCountLbl->text()));
  for (const auto& [column, name] : {std::pair{0, "Script"}, std::pair{1, "Line"}, std::pair{2, "Context"}}) {
    Qt::SortOrder order = Qt::AscendingOrder;
    const TTimes t = Measure(rounds, [&, column = column] {
      find->ResultList->sortByColumn(column, order);
      find->ResultList->viewport()->repaint();
      order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    });
    std::printf("    sort by %s, painted: min %.2f ms, median %.2f ms, max %.2f ms\n", name, t.min, t.median, t.max);
  }
  QAccessible::setActive(true);
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(find->ResultList);
  const TTimes count = Measure(rounds, [&] { (void)table->childCount(), (void)table->tableInterface()->rowCount(); });
  int k = 0;
  const TTimes cells = Measure(rounds, [&] {
    for (int i = 0; i < 100; ++i, k += 997)
      if (QAccessibleInterface* c = table->tableInterface()->cellAt(k % all, 2)) (void)c->text(QAccessible::Name);
  });
  std::printf(
      "    accessible table: child and row count median %.3f ms; 100 cells read anywhere median %.3f ms, "
      "max %.3f ms\n",
      count.median, cells.median, cells.max);
  std::printf("targets:");
  for (const Row& r : out)
    std::printf(" \"%s\" %.0f ms %s;", r.text, r.target,
                r.window.max < r.target && r.first < r.target ? "met" : "missed");
  std::printf(" all %s%s\n", met ? "met" : "missed", boxes ? " (messages shown!)" : "");
  return boxes == 0 ? 0 : 1;
}
