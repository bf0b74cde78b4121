#pragma once
// Which commands can run, derived in one place from the state of the workspace.
// Whoever changes that state asks for an update (the parts' StateChanged signals).
class TActions;
class TProject;
class TScriptListPanel;
class TScriptTabs;

struct TWorkspaceFacts {
  bool dataModelReady = true;  // the data-model script was evaluated at start
  bool projectOpen = false;
  bool openedViaProjectFile = false;  // RPG Maker XP and the game can be started
  bool listModified = false;
  bool listCanUndo = false, listCanRedo = false;  // the list's changes, to undo and redo
  bool listUndoesReplace = false;                 // the next undo takes a replace back
  bool canMoveUp = false, canMoveDown = false;    // the selected script has a place above, below
  int scriptTabs = 0;                             // open script tabs; the placeholder counts none
  bool shownTabModified = false;
  bool anyTabModified = false;
};

// The facts as the parts hold them now; a part not given (a test's) leaves its
// facts as a closed project has them.
struct TWorkspaceParts {
  bool dataModelReady = true;
  const TProject* project = nullptr;
  const TScriptListPanel* list = nullptr;
  const TScriptTabs* tabs = nullptr;
};
TWorkspaceFacts GatherFacts(const TWorkspaceParts& parts);

void UpdateCommandStates(const TActions& actions, const TWorkspaceFacts& facts);
