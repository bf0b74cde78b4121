// Search and replace in the largest Essentials script (377 KB) through the editor's
// search component, with Scintilla's own target search beside it as the peer.
// Prints figures in ms.
//
//   bench_editorsearch [ROUNDS]
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "Timing.h"
#include "editor/Scintilla.h"
#include "search/SciSearchReplace.h"
#include "store/RubyMain.h"
#include "store/RubyRegexp.h"
#include "store/ScriptStore.h"
#include "ui/Messages.h"

namespace {
using B = QsciScintillaBase;

void print(const char* what, const TTimes& t) {
  std::printf("%-58s min %8.3f  median %8.3f  max %8.3f ms\n", what, t.min, t.median, t.max);
}

// Asks nothing: every occurrence is replaced.
class TNoQuestions : public TSciSearchReplace {
 public:
  using TSciSearchReplace::TSciSearchReplace;
  Messages::Result ConfirmReplace() override { return Messages::All; }
};
}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 200;
  Messages::SetResponder([](const Messages::Request&) { return int(Messages::Ok); });

  TScriptStore store;
  const auto loaded =
      store.Load(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Data/Scripts.rxdata", TScriptStore::Ids::FreshForDuplicates);
  const int largest = int(store.Names().Value.indexOf("PokeBattle_MoveEffects"));
  const QByteArray text = largest < 0 ? QByteArray() : store.Text(*store.IdAt(largest)).Value;
  if (!loaded || text.isEmpty()) {
    std::fprintf(stderr, "load failed: %s\n", loaded.Message.constData());
    return 1;
  }
  std::printf("PokeBattle_MoveEffects: %lld bytes, %d rounds\n", static_cast<long long>(text.size()), rounds);

  TScintilla editor;
  editor.resize(900, 700);
  editor.SetLines(text);
  editor.show();
  QApplication::processEvents();
  TNoQuestions sr;
  sr.SetEditor(&editor);
  auto at = [&](long pos) { editor.SendScintilla(B::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(pos)); };

  print("one copy of the text for the engine", Measure(rounds, [&] { TRubyText copy(text.constData(), text.size()); }));

  // Find Next through the whole script and round again, with the copy kept.
  auto findNext = [&](const char* what, const QString& search, bool regex, bool caseSensitive) {
    sr.SearchText = search;
    sr.SearchRegex = regex;
    sr.SearchCaseSensitive = caseSensitive;
    at(0);
    sr.RunSearch(false, false, 0);  // the pattern and the copy are made once
    print(what, Measure(rounds, [&] { sr.RunSearch(false, false, 0); }));
  };
  findNext("F3, plain text, case-blind (\"attacker\")", "attacker", false, false);
  findNext("F3, plain text, matching case (\"pbEffect\")", "pbEffect", false, true);
  findNext("F3, pattern (\\bdef pb\\w+)", "\\bdef pb\\w+", true, false);
  findNext("F3, pattern found once, near the end (\"^end\\z\")", "^end\\z", true, false);

  // After every edit the engine takes a new copy.
  sr.SearchText = "attacker";
  sr.SearchRegex = false;
  at(text.size() / 2);
  print("F3 right after an edit (a new copy each time)", Measure(rounds, [&] {
          editor.SendScintilla(B::SCI_INSERTTEXT, 0UL, " ");
          sr.RunSearch(false, false, 0);
        }));

  // The peer: Scintilla's own target search for the same plain text.
  print("peer: Scintilla's target search, matching case (\"pbEffect\")", Measure(rounds, [&] {
          const long from = editor.SendScintilla(B::SCI_GETSELECTIONEND);
          editor.SendScintilla(B::SCI_SETTARGETSTART, from);
          editor.SendScintilla(B::SCI_SETTARGETEND, editor.SendScintilla(B::SCI_GETLENGTH));
          editor.SendScintilla(B::SCI_SETSEARCHFLAGS, B::SCFIND_MATCHCASE);
          if (editor.SendScintilla(B::SCI_SEARCHINTARGET, 8UL, "pbEffect") >= 0)
            editor.SendScintilla(B::SCI_SETSEL, editor.SendScintilla(B::SCI_GETTARGETSTART),
                                 editor.SendScintilla(B::SCI_GETTARGETEND));
          else
            editor.SendScintilla(B::SCI_SETEMPTYSELECTION, 0UL);
        }));

  // Replace all, and its undo, on a fresh copy of the script each round.
  const int replaceRounds = std::max(3, rounds / 20);
  int count = 0;
  sr.SearchFromCaret = false;
  auto reset = [&] {
    editor.SetLines(text);
    editor.EmptyUndoBuffer();
    at(0);
  };
  for (const auto& [what, search, regex, with] :
       {std::tuple{"Replace all \"attacker\" by \"user\"", "attacker", false, "user"},
        std::tuple{"Replace all (\\w+)\\.(\\w+) by \\2.\\1", "(\\w+)\\.(\\w+)", true, "\\2.\\1"}}) {
    sr.SearchText = QString::fromLatin1(search);
    sr.ReplaceText = QString::fromLatin1(with);
    sr.SearchRegex = regex;
    const TTimes t = Measure(
        replaceRounds,
        [&] {
          sr.RunSearch(true, false, 2);
          count = sr.ReplacedCount;
        },
        reset);
    print(QStringLiteral("%1 (%2 replaced)").arg(QLatin1String(what)).arg(count).toLatin1().constData(), t);
  }
  Messages::SetResponder({});
  return 0;
}
