#pragma once
// The script list panel: heading, list, name field. It holds no copy of the
// collection; every entry is rebuilt from it, and a list position always equals
// the record's position in $scripts.
#include <QWidget>

#include "store/ScriptId.h"

class QLabel;
class TActions;
class QLineEdit;
class QListWidget;
class TProject;
class TRubyEval;
class TTabHooks;

// Runs the commands Insert, Delete, SaveList and ReloadList.
class TScriptListPanel : public QWidget {
  Q_OBJECT
 public:
  TScriptListPanel(TRubyEval* ruby, const TActions& actions, QWidget* parent = nullptr);
  void SetProject(TProject* project) { Project = project; }
  void SetTabs(TTabHooks* tabs) { Tabs = tabs; }

  // State
  bool ListModified = false;
  bool NameModified = false;
  int LastListIndex = -1;

  // Controls
  QLabel* ScriptLbl;
  QListWidget* ScriptList;
  QLabel* NameLbl;
  QLineEdit* NameEdit;

  bool ReloadScriptList(int select);
  void ScriptListClick();
  void NameEditChange();
  bool SaveName(bool ask, int position);
  void ScriptListChanged(bool value);
  void ScriptListDblClick();
  void InsertExecute();
  void DeleteExecute();
  void SaveListExecute();
  void ReloadListExecute();
  // Reads the collection from the file again and brings the tabs along: a tab whose
  // script is gone closes, the others show the file's text, except that a tab with
  // unsaved edits keeps them unless dropTabEdits. False when the file could not be read
  // (shown here).
  bool ReloadFromFile(bool dropTabEdits);

  // The selected position, -1 when none.
  int Selected() const;
  void Select(int position);
  // Empties the list when the project closes.
  void Clear();
  // Settles a pending name edit before the list changes under it: offered for the
  // entry it was typed for, dropped when declined.
  void SettlePendingName();

  static QString EntryText(int position, const QString& name);
  static QString DecodeName(const QByteArray& name);
  // The id of the record at a position; none (and the message) when it is not an Integer.
  std::optional<ScriptId> RecordId(int position);

 signals:
  // The list was changed or saved: the commands' states follow.
  void StateChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateNameEditable();

  TRubyEval* Ruby;
  TTabHooks* Tabs = nullptr;
  TProject* Project = nullptr;
};
