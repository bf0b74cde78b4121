#pragma once
// The script list panel: heading, list, name field. It holds no copy of the
// collection; every entry is rebuilt from it, and a list position always equals
// the record's position in $scripts.
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class TProject;
class TRubyEval;
class TTabHooks;

class TScriptListPanel : public QWidget {
  Q_OBJECT
 public:
  struct Commands {
    QAction* SaveList = nullptr;
    QAction* ReloadList = nullptr;
    QAction* SaveProject = nullptr;
  };
  TScriptListPanel(TRubyEval* ruby, TTabHooks* tabs, Commands commands, QWidget* parent = nullptr);
  void SetProject(TProject* project) { Project = project; }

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reads the record's id; false (and the message) when it is not an Integer.
  bool RecordId(int position, QByteArray* id);
  void UpdateNameEditable();

  TRubyEval* Ruby;
  TTabHooks* Tabs;
  Commands Cmds;
  TProject* Project = nullptr;
};
