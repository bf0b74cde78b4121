#pragma once
// Export scripts and Import scripts: the collection as a folder of .rb files with a
// manifest, and back. The file itself is written and read
// only through the project's WriteScripts and ReloadScripts.
#include <QObject>
#include <QString>
#include <functional>

class QWidget;
class TActions;
class TProject;
class TScriptListPanel;
class TScriptStore;
class TTabHooks;

class TScriptFiles : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    QWidget* Window = nullptr;  // owner of the folder dialog
    TProject* Project = nullptr;
    TScriptStore* Store = nullptr;
    TScriptListPanel* List = nullptr;
    TTabHooks* Tabs = nullptr;
  };
  TScriptFiles(const Parts& parts, const TActions& actions, QObject* parent = nullptr);

  // Writes what the collection in memory holds; unsaved tab edits are offered to be
  // saved first, since the collection does not have them.
  void ExportScriptsExecute();
  // Asks first when anything is unsaved (kept as a backup before it is replaced),
  // replaces the collection, writes the file and brings the list and the tabs along.
  void ImportScriptsExecute();

  // Tests choose the folder instead of a user: return its path, or an empty text to cancel.
  using Chooser = std::function<QString(const QString& title)>;
  static void SetChooser(Chooser chooser);

 private:
  QString chooseFolder(const char* title);
  bool anythingUnsaved() const;
  bool saveEverything();
  void followTheFile();
  // A sentence of the import's messages naming a backup: its number, folder, and how
  // to put it back.
  QString keptAs(const char* text, int number) const;

  Parts P;
  const TActions& Actions;
  QString LastFolder;
};
