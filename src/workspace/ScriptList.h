#pragma once
// The script list panel: heading, list, name field. It holds no copy of the
// collection; every entry is rebuilt from it, and a list position always equals
// the record's position in the collection.
#include <QStringList>
#include <QWidget>
#include <memory>

#include "store/ScriptId.h"
#include "workspace/ListHistory.h"

class QLabel;
class TActions;
class QLineEdit;
class QListWidget;
class TScriptStore;
class TTabHooks;
class TScriptReplace;

// Runs the commands Insert, Delete, ListUndo, ListRedo, MoveUp and MoveDown. It shows
// the collection; reading and writing the file are the project's.
class TScriptListPanel : public QWidget {
  Q_OBJECT
 public:
  TScriptListPanel(TScriptStore* store, const TActions& actions, QWidget* parent = nullptr);
  void SetTabs(TTabHooks* tabs) { Tabs = tabs; }

  // State
  bool ListModified = false;
  bool NameModified = false;
  int LastListIndex = -1;
  TListHistory History;  // the list's changes, to undo and redo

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
  void ListUndoExecute();
  void ListRedoExecute();
  // A replace over several scripts, carried out as one step of the history (the list
  // unsaved when it changed the collection). False (the user told) when nothing could
  // be changed; skipped: the scripts it left as they were.
  bool ApplyReplace(const std::shared_ptr<TScriptReplace>& replace, QStringList* skipped);
  // Undoes the last change when it is a replace (the command UndoReplace).
  void UndoReplaceExecute();
  // The next undo takes a replace back.
  bool NextUndoIsReplace() const;
  void MoveUpExecute();
  void MoveDownExecute();
  // A record came into the list at this position (a paste): the step that undoes it.
  void RecordAdded(int position);
  // The collection was read anew (opened, reloaded): no history; differsFromFile when
  // scripts got new ids on the way.
  void CollectionReplaced(bool differsFromFile);
  // The record at a position as the clipboard takes it: the store's dump, with the
  // text its tab shows when that has unsaved edits. Empty (the user told) on failure.
  QByteArray DumpAsShown(int position);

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
  void moveSelected(int by);
  // A record leaves the list: what its step keeps (the dump, its tab and that tab's
  // unsaved text) is taken first, then its tab closes without a question.
  bool removeRecord(int position, TListStep* step);
  // A record comes back from its step, with its tab as it was.
  bool restoreRecord(const TListStep& step);
  bool setName(ScriptId id, const QByteArray& name);
  bool moveRecord(ScriptId id, int to);
  // After an undo or redo: the list shows the collection, the step's place selected.
  void afterHistory(bool ok, int select);
  bool replaceStep(TListStep& step, bool undo);

  TScriptStore* Store;
  TTabHooks* Tabs = nullptr;
};
