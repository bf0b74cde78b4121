// Replace in all scripts from Global Find on the Essentials project, a pattern with
// about 5,000 hits: the preview (Find to the tree filled and painted), Replace (into
// the collection, the list reloaded) and Undo replace, in the window; beside them the
// store's plan alone and plain Ruby gsub over the same texts.
// Usage: bench_replace [ROUNDS]
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

#include "Timing.h"
#include "app/MainForm.h"
#include "search/GlobalFindForm.h"
#include "search/ReplacePreview.h"
#include "store/RubyEval.h"
#include "store/RubyMain.h"
#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"

namespace {
const char* kPattern = "\\$(\\w+)|\\bnext\\b";
const char* kWith = "$g_\\1";
}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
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
  find->resize(1000, 600);
  find->RegexChBx->setChecked(true);
  find->ReplaceChBx->setChecked(true);
  find->ReplaceChBxClick();
  find->ExprEdit->setText(QString::fromLatin1(kPattern));
  find->ReplaceEdit->setText(QString::fromLatin1(kWith));
  QApplication::processEvents();

  std::printf("Replace in all scripts on Essentials (%d scripts), /%s/i with \"%s\", %d rounds\n", form.Store->Count(),
              kPattern, kWith, rounds);
  std::vector<double> preview, replace, undo;
  QString count, made;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    find->FindBtnClick();
    find->ResultList->viewport()->repaint();
    preview.push_back(t.nsecsElapsed() / 1e6);
    count = find->FindCountLbl->text();
    t.restart();
    find->ReplaceBtnClick();
    QApplication::processEvents();
    replace.push_back(t.nsecsElapsed() / 1e6);
    made = find->FindCountLbl->text();
    t.restart();
    form.Action(Cmd::UndoReplace)->trigger();
    QApplication::processEvents();
    undo.push_back(t.nsecsElapsed() / 1e6);
  }
  auto show = [](const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("  %s: min %.1f ms, median %.1f ms, max %.1f ms\n", what, v.front(), v[v.size() / 2], v.back());
  };
  std::printf("  preview \"%s\" (%d scripts in the tree); after Replace \"%s\"\n", qPrintable(count),
              find->Preview->rowCount(), qPrintable(made));
  show("Find to preview filled and painted", preview);
  show("Replace, into the collection, list reloaded", replace);
  show("Undo replace, compressed bytes put back", undo);

  const TSearchQuery query{kPattern, true, false};
  const TTimes plan = Measure(rounds, [&] { form.Store->PlanReplace(query, kWith); });
  std::printf("  the store's plan alone: min %.1f ms, median %.1f ms, max %.1f ms\n", plan.min, plan.median, plan.max);
  // The same replace the simplest way, in the same interpreter: gsub over every text.
  TRubyEval ruby;
  ruby.EvalString("require 'zlib'; $texts = Marshal.load(File.binread(" +
                  QByteArray("'" +
                             QFile::encodeName(QDir::cleanPath(
                                 QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Data/Scripts.rxdata"))) +
                             "'") +
                  ")).map { |r| v = Zlib::Inflate.inflate(r[2]).force_encoding('UTF-8'); "
                  "v.valid_encoding? ? v : v.scrub { |b| \"\\x1A\" * b.bytesize } }; "
                  "$re = Regexp.new('\\$(\\w+)|\\bnext\\b', Regexp::IGNORECASE)");
  const TTimes gsub = Measure(rounds, [&] { ruby.EvalString("$texts.each { |t| t.gsub($re, '$g_\\1') }; nil"); });
  std::printf("  plain Ruby gsub over every text: min %.1f ms, median %.1f ms, max %.1f ms%s\n", gsub.min, gsub.median,
              gsub.max, ruby.Succeeded() ? "" : " (failed)");
  if (boxes) std::printf("  (messages shown!)\n");
  return boxes == 0 ? 0 : 1;
}
