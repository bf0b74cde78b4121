#pragma once
// The main window: creates the parts of the program and wires them together. Each
// part keeps its own state and handlers (project handling and the script list in
// workspace/); this class only composes them, builds menus and keys from the
// command table, and answers for the script tabs through ScriptTabs.
#include <QMainWindow>
#include <memory>

#include "editor/SciLanguage.h"
#include "store/ScriptId.h"
#include "ui/Commands.h"
#include "workspace/TabHooks.h"

class QMenu;
class QSplitter;
class QStatusBar;
class TScriptTabs;
class TCloseTabForm;
class TCodeIndexKeeper;
class TCodeNavigator;
class TSciCodeLinks;
class TEvalResultsForm;
class TGlobalFindForm;
class TJumpForm;
class TLanguageWorker;
class TProblemStatus;
class TProblemsCheck;
class TProblemsForm;
class TSciProblemMarks;
class TScriptListMarks;
class TFileChangeBar;
class TGameLauncher;
class TScriptExecution;
class TPopupMenu;
class TProject;
class TSciCallTips;
class TSciDocumentTabControl;
class TSciSearchReplace;
class TScintilla;
class TScriptClipboard;
class TScriptFiles;
class TScriptListPanel;
class TScriptStore;
class TShortcutRouter;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  QAction* Action(Cmd id) const { return (*Actions)[id]; }
  // Gives a control its context menu together with the keys of that menu.
  void AttachPopup(QWidget* control, TPopupMenu* popup);

  void About1Click();
  // Every command's enabled state, from the state of the project, the list and the tabs.
  void UpdateCommandStates();
  void ExitScrivelExecute();
  // The editor commands, on the current script.
  void UndoExecute();
  void RedoExecute();
  void ScriptCutExecute();
  void ScriptCopyExecute();
  void ScriptPasteExecute();
  // The line dialog on the current script.
  void JumpExecute();
  // Opens a script and selects a stretch of one line (through the script tabs).
  bool GotoLine(ScriptId id, int line, int startOffset, int endOffset);
  // Search and replace in the current script, by SciSearchReplace.
  void FindExecute();
  void FindNextExecute();
  void FindPreviousExecute();
  void ReplaceExecute();

  // Non-visual components
  std::unique_ptr<TScriptStore> Store;  // the project's collection
  TSciLanguageManager LangMgr;
  std::unique_ptr<TActions> Actions;
  TShortcutRouter* Router;
  TSciSearchReplace* SciSearchReplace;  // attached to Script
  QString AboutText;

  // Menus
  QMenu* MMProject;
  QMenu* MMScriptList;
  QMenu* MMScripttabs;
  QMenu* MMScript;
  QAction* About1;
  TPopupMenu* TabPopup;
  TPopupMenu* DocumentPopup;
  TPopupMenu* ScriptListPopup;

  // Controls
  QWidget* ControlsPanel;
  QSplitter* Splitter;
  TScriptListPanel* ListPanel;  // LeftPanel: ScriptLbl, ScriptList, NameLbl, NameEdit
  QWidget* ClientPanel;
  TFileChangeBar* ChangeBar;  // above the tabs, while another program's change is unanswered
  TSciDocumentTabControl* Scripts;
  TScintilla* Script;             // the one editor, shown inside Scripts
  TSciCallTips* CallTipsProject;  // the game's own methods, from the index; acts last
  TSciCallTips* CallTipsCoreLib;
  TSciCallTips* CallTipsRGSS;      // attached last, so it acts first
  TSciProblemMarks* ProblemMarks;  // the syntax check's marks in the editor
  QStatusBar* StatusBar;
  TProblemStatus* ProblemStatus;  // the caret line's problem

  // Windows and parts
  TCloseTabForm* CloseTabForm;
  std::unique_ptr<TProject> Project;
  TScriptTabs* Tabs;
  TScriptClipboard* Clipboard;
  TJumpForm* JumpForm = nullptr;
  TGlobalFindForm* GlobalFindForm = nullptr;
  TScriptFiles* ScriptFiles;  // Export scripts, Import scripts
  TEvalResultsForm* EvalResultsForm = nullptr;
  TScriptExecution* Execution = nullptr;
  TGameLauncher* Launcher = nullptr;
  TLanguageWorker* Worker;  // reads scripts in a process of its own, off the key path
  TProblemsCheck* Checks;   // the collection's syntax problems, kept current
  TScriptListMarks* ListMarks;
  TProblemsForm* ProblemsForm = nullptr;
  QList<TLanguageWorker*> IndexWorkers;     // index the scripts beside the check, in processes of their own
  TCodeIndexKeeper* CodeIndex;              // the collection's classes, methods and uses, kept current
  TSciCodeLinks* CodeLinks;                 // Ctrl+click on a name
  TCodeNavigator* CodeNavigator = nullptr;  // go to definition, find uses, outline, go to symbol

 protected:
  void closeEvent(QCloseEvent* event) override;  // TntFormCloseQuery

 private:
  void BuildControls();
  void BuildMenus();
  void FormCreate();
  void EditorCommand(unsigned int message);
  bool DataModelReady = true;
};
