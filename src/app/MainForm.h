#pragma once
// The main window: creates the parts of the program and wires them together. Each
// part keeps its own state and handlers (project handling and the script list in
// workspace/); this class only composes them, builds menus and keys from the
// command table, and answers for the script tabs until they are in.
#include <QMainWindow>
#include <memory>

#include "app/Commands.h"
#include "workspace/TabHooks.h"

class QMenu;
class QSplitter;
class QStatusBar;
class TCloseTabForm;
class TPopupMenu;
class TProject;
class TRubyEval;
class TScriptListPanel;
class TShortcutRouter;

class TMainForm : public QMainWindow, public TTabHooks {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  QAction* Action(Cmd id) const { return (*Actions)[id]; }
  // Gives a control its context menu together with the keys of that menu.
  void AttachPopup(QWidget* control, TPopupMenu* popup);

  void About1Click();
  void ExitScrivelExecute();

  // Non-visual components
  TRubyEval* Ruby;
  std::unique_ptr<TActions> Actions;
  TShortcutRouter* Router;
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
  QWidget* ScriptsPlaceholder;  // stands where the tab control `Scripts` goes
  QStatusBar* StatusBar;

  // Windows and parts
  TCloseTabForm* CloseTabForm;
  std::unique_ptr<TProject> Project;

  // --- Script tabs hooks ----------------------------------------------------
  // Answers for the document tab control and ScriptTabs until they are merged in;
  // wiring them is a line each.
  void OpenScript(const QByteArray& id) override;
  void ScriptRenamed(const QByteArray& id, const QString& name) override;
  void CloseScriptDocument(const QByteArray& id) override;
  QList<QByteArray> OpenScriptIds() const override;
  bool AnyTabModified() const override;
  bool TabsHoldOnlyPlaceholder() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;  // TntFormCloseQuery

 private:
  void BuildControls();
  void BuildMenus();
  void FormCreate();
};
