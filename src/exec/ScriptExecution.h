#pragma once
// The commands that run scripts: Execute runs the script shown in the editor as
// the editor holds it, ExecuteAll runs every script of the collection but the
// last, in order, as the collection holds them. They run in a process of their
// own, in the project folder; the results window shows what happened while it
// happens, and its jump goes to the error's line.
#include <QObject>

class TActions;
class TEvalResultsForm;
class TNavigation;
class TProject;
class TScriptStore;

class TScriptExecution : public QObject {
  Q_OBJECT
 public:
  // store: the project's collection (it runs none of the scripts).
  TScriptExecution(TScriptStore& store, TNavigation& navigation, TEvalResultsForm& results, const TActions& actions,
                   const TProject& project, QObject* parent = nullptr);

  void ExecuteExecute();
  void ExecuteAllExecute();
  // Where runs happen: the project folder, or for a script file opened by itself
  // the folder above its Data folder.
  QString RunFolder() const;

 private:
  TScriptStore& Store;
  TNavigation& Navigation;
  TEvalResultsForm& Results;
  const TActions& Actions;
  const TProject& Project;
};
