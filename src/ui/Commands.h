#pragma once
// Every user command of the main window, declared once in a table (Commands.cpp)
// from which the actions are made. Each part of the program connects the actions
// it runs itself; their enabled states are derived in one place (CommandStates).
#include <QKeySequence>
#include <array>

#include "ui/Images.h"

class QAction;
class QObject;

enum class Cmd {
  Insert,
  ListCut,
  ListCopy,
  ListPaste,
  Delete,
  GlobalFind,
  SaveList,
  ReloadList,
  ListUndo,
  ListRedo,
  MoveUp,
  MoveDown,
  UndoReplace,
  Undo,
  Redo,
  ScriptCut,
  ScriptCopy,
  ScriptPaste,
  Find,
  FindNext,
  FindPrevious,
  Replace,
  Jump,
  Execute,
  GotoDefinition,
  FindUses,
  NavigateBack,
  Outline,
  GotoSymbol,
  NextScript,
  PreviousScript,
  SaveScript,
  CloseScript,
  SaveAll,
  CloseAll,
  OpenProject,
  CloseProject,
  SaveProject,
  ExportScripts,
  ImportScripts,
  CheckAll,
  ExecuteAll,
  OpenGame,
  RunGame,
  ExitScrivel,
  Count
};

struct TCommandDef {
  Cmd id;
  const char* name;
  const char* category;
  const char* caption;
  const char* hint;
  const char* shortcut;  // the command's own key, portable text ("Ctrl+Shift+F"); empty for none
  Image image;
};

namespace Commands {
const std::array<TCommandDef, size_t(Cmd::Count)>& Table();
const TCommandDef& Def(Cmd id);
}  // namespace Commands

// The actions made from the table, owned by the main window. Own shortcuts are
// kept here, not on the actions: the shortcut router decides which key runs what.
class TActions {
 public:
  explicit TActions(QObject* owner);
  QAction* operator[](Cmd id) const { return m_actions[size_t(id)]; }
  QKeySequence OwnShortcut(Cmd id) const { return m_keys[size_t(id)]; }

 private:
  std::array<QAction*, size_t(Cmd::Count)> m_actions{};
  std::array<QKeySequence, size_t(Cmd::Count)> m_keys{};
};
