#pragma once
// The commands that use the index of the collection's code: go to definition (also
// Ctrl+click), find uses, the outline of the shown script, go to symbol in every
// script, and go back. A definition opens through the script tabs; several open a
// short list to choose from, the receiver's class first. Each jump keeps the place
// it left, for Go back.
#include <QList>
#include <QObject>
#include <functional>

#include "editor/SciCallTips.h"
#include "store/CodeIndex.h"

class QWidget;
class TActions;
class TFindUsesForm;
class TNavigation;
class TScintilla;
class TSymbolPicker;
struct TCodeAtCaret;

class TCodeNavigator : public QObject {
  Q_OBJECT
 public:
  // waiting: how many scripts are still to be indexed.
  TCodeNavigator(const TCodeIndex& index, std::function<int()> waiting, TNavigation& navigation, TScintilla* editor,
                 const TActions& actions, QWidget* mainWindow);

  void GotoDefinitionExecute();
  void FindUsesExecute();
  void OutlineExecute();
  void GotoSymbolExecute();
  void NavigateBackExecute();

  // Where the calls at a place would go first: the receiver's class as far as the
  // text and the index tell.
  static TReceiverHint HintFor(const TCodeIndex& index, ScriptId script, int line, const TCodeAtCaret& at);

  // The call tips of the project's own methods for a call's name and receiver: each
  // definition's parameters with its class and script, the receiver's class first
  // (for Foo.new, Foo's initialize).
  TSciCallTips::TProvided CallTipsFor(const QByteArray& word, const TCallReceiver& receiver) const;
  static constexpr int MaxTipForms = 50;

  TSymbolPicker* Picker;
  TFindUsesForm* UsesForm;
  static constexpr int HistorySize = 100;
  int HistoryCount() const { return int(m_history.size()); }

 private:
  struct TPlace {
    ScriptId script{0};
    int line = 1, column = 0;
  };
  // The name at the caret of the shown script; none, told, when there is none.
  std::optional<TCodeAtCaret> nameAtCaret(ScriptId* script, int* line);
  void jump(const TCodeIndex::TDefinition& d);
  void remember();

  const TCodeIndex& Index;
  std::function<int()> Waiting;
  TNavigation& Navigation;
  TScintilla* Editor;
  QList<TPlace> m_history;
};
