#pragma once
// Project handling: which Scripts.rxdata is open, opening it (directly or through
// a project file and its Game.ini), saving and closing it, and the window's two
// states.
#include <QString>

#include "workspace/OpenDialog.h"

class QAction;
class QWidget;
class TCloseTabForm;
class TRubyEval;
class TScriptListPanel;
class TTabHooks;

class TProject {
 public:
  // The parts of the main window that follow the project's state.
  struct Wiring {
    QWidget* Window = nullptr;         // owner of the open dialog
    QWidget* ControlsPanel = nullptr;  // list, name field, tabs and editor
    QAction* MMScriptList = nullptr;   // the menus "Script &list" and "Script &tabs"
    QAction* MMScripttabs = nullptr;
    QAction* OpenGame = nullptr;
    QAction* RunGame = nullptr;
    QAction* CloseProject = nullptr;
    QAction* ExecuteAll = nullptr;
    QAction* SaveList = nullptr;
    QAction* SaveAll = nullptr;
    QAction* CloseAll = nullptr;
  };
  TProject(TRubyEval* ruby, TScriptListPanel* list, TTabHooks* tabs, TCloseTabForm* closeTabForm, Wiring wiring);

  // State: both empty while no project is open.
  QString ScriptsPath;
  QString ProjectDir;  // ends in a separator; set only when opened through a project file

  TOpenDlg OpenDlg;

  void OpenProjectExecute();
  // Opens a project file or script file as if chosen in the open dialog (an open
  // project is closed first, with its questions). A path that is no file gets the
  // loading message.
  void OpenPath(const QString& path);
  void CloseProjectExecute();
  void SaveProjectExecute();
  bool ReloadScripts();
  void ProjectOpened(bool opened, bool viaProjectFile);

  static inline const QString ProjectExt = QStringLiteral(".rxproj");
  static inline const QString ScriptsFileName = QStringLiteral("Scripts.rxdata");
  // The script file a project folder's Game.ini names (the default when it names none).
  static QString ScriptsPathOf(const QString& projectDir);

 private:
  TRubyEval* Ruby;
  TScriptListPanel* List;
  TTabHooks* Tabs;
  TCloseTabForm* CloseTabForm;
  Wiring W;
};

// A command run from code does nothing while it is disabled.
void RunCommand(QAction* command);
