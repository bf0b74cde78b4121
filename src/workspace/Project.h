#pragma once
// Project handling: which Scripts.rxdata is open, opening it (directly or through
// a project file and its Game.ini), saving and closing it, and the window's two
// states.
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

#include "workspace/OpenDialog.h"

class QAction;
class TActions;
class QWidget;
class TCloseTabForm;
class TFileChangeBar;
class TScriptFileGuard;
class TScriptListPanel;
class TScriptStore;
class TTabHooks;

// Runs the commands OpenProject, CloseProject, SaveProject, SaveList and ReloadList.
// The file is read and written here, and what it holds flows one way from here:
// into the store, then into the list and the tabs.
class TProject : public QObject {
  Q_OBJECT
 public:
  // The parts of the main window that follow the project's state.
  struct Wiring {
    QWidget* Window = nullptr;         // owner of the open dialog
    QWidget* ControlsPanel = nullptr;  // list, name field, tabs and editor
    QAction* MMScriptList = nullptr;   // the menus "Script &list" and "Script &tabs"
    QAction* MMScripttabs = nullptr;
    TFileChangeBar* ChangeBar = nullptr;  // above the tabs: the file was changed by another program
  };
  TProject(TScriptStore* store, TScriptListPanel* list, TTabHooks* tabs, TCloseTabForm* closeTabForm,
           const TActions& actions, Wiring wiring);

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
  // Writes the collection; the list counts as saved.
  void SaveListExecute();
  // Asks, then reads the file again; the tabs keep their unsaved edits.
  void ReloadListExecute();
  // Every read and write of the script file goes through these two, so what guards
  // the file lives in one place.
  // Reads the file into the collection and rebuilds the list; the list counts as
  // changed when scripts got new ids.
  bool ReloadScripts();
  // ReloadScripts, and the tabs follow: a tab whose script is gone closes, the others
  // show the file's text, except that a tab with unsaved edits keeps them unless
  // dropTabEdits. False when the file could not be read (shown here).
  bool ReloadFromFile(bool dropTabEdits);
  // Writes the collection to the file, keeping the file it replaces as a backup. When
  // another program changed the file meanwhile the user is asked first; false when
  // they cancel, or the write failed (shown here).
  bool WriteScripts();
  // The backup that holds the file the last WriteScripts replaced; 0 when none.
  int LastBackup() const { return LastKept; }

  // The answers on the bar when another program changed the file.
  // Reads the file again. When that drops what only the window has (unsaved changes,
  // or Scrivel's last save the other program wrote over), that is kept as a backup
  // first and the user is asked, told where it is kept.
  void ReloadFromDisk();
  // Scrivel's version goes over the other program's at the next save, without a
  // question; the project counts as unsaved, since the file does not hold it.
  void KeepMine();
  // Writes the collection again over the other program's version.
  void SaveAgain();
  TScriptFileGuard* FileGuard() const { return Guard; }
  // The tabs that follow the file (the script tabs; tests give others).
  void SetTabs(TTabHooks* tabs) { Tabs = tabs; }
  void ProjectOpened(bool opened, bool viaProjectFile);
  bool IsOpen() const { return !ScriptsPath.isEmpty(); }
  // Why reading the script file failed, as a message: missing, no file, or damaged.
  QString LoadFailureText() const;
  // Keeps what the window holds, unsaved changes of the tabs included, as a backup:
  // its number, or none with the reason.
  std::optional<int> KeepWindowVersion(QString* why);
  // Where a version is kept (backup number, folder, how to put it back), or why it
  // could not be kept, as a sentence of a message.
  QString KeptSentence(const std::optional<int>& number, const QString& why) const;

  // A path the window holds as text that names no file by that text: its name had
  // bytes that are no UTF-8, which a QString cannot carry.
  static bool NotRepresentable(const QString& path);

  static inline const QString ProjectExt = QStringLiteral(".rxproj");
  static inline const QString ScriptsFileName = QStringLiteral("Scripts.rxdata");
  // The script file a project folder's Game.ini names (the default when it names none).
  static QString ScriptsPathOf(const QString& projectDir);
  // A path below a folder as it is on disk: when the exact path does not exist, each
  // component is matched without regard to letter case (projects come from Windows).
  static QString FindIgnoringCase(const QString& dir, const QString& relative);

 signals:
  // Opened or closed: the commands' states follow.
  void StateChanged();

 private:
  TScriptStore* Store;
  TScriptListPanel* List;
  TTabHooks* Tabs;
  TCloseTabForm* CloseTabForm;
  const TActions& Actions;
  Wiring W;
  TScriptFileGuard* Guard;
  bool BackupFailureShown = false;  // a cache that takes no backups is said once a session

  QString FileName() const;
  // The number of the version that holds the file replaced, 0 when none was kept.
  int KeepBackup();
  void ShowNotice();
  int LastKept = 0;
  std::optional<int> NoticeKept;  // the version the guard's last notice kept
  QString NoticeKeptError;
};

// A command run from code does nothing while it is disabled.
void RunCommand(QAction* command);
