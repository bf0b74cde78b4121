#pragma once
// The open scripts as tabs of the one editor: opening, the unsaved marker,
// saving one or all, switching and closing, and the six Tabs commands' states.
#include <QAction>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TRubyEval;
class TScintilla;
class TSciDoc;
class TSciDocumentTabControl;

struct ScriptTabsContext {
  TSciDocumentTabControl* tabs = nullptr;
  TScintilla* editor = nullptr;
  TRubyEval* ruby = nullptr;  // the main window's evaluator, holding the data model
  QAction* nextScript = nullptr;
  QAction* previousScript = nullptr;
  QAction* saveScript = nullptr;
  QAction* closeScript = nullptr;
  QAction* saveAll = nullptr;
  QAction* closeAll = nullptr;
  QAction* saveProject = nullptr;
  std::function<QString()> scriptsPath;
  std::function<bool()> listModified;
  std::function<int(const QString& subject)> askUnsaved;  // 6 save, 7 discard, 2 cancel
  std::function<void(bool)> setScriptMenuVisible;
};

// Connects itself to the tab control (OnChange, OnClosing), the editor's save-point
// events and the six commands' triggered signals; the commands start disabled.
class ScriptTabs : public QObject {
  Q_OBJECT
 public:
  static inline const QString UntitledFileName = QStringLiteral("Untitled.rb");
  static inline const QString ThisScript = QStringLiteral("this script");
  static inline const QString OneOfTheOpenScripts = QStringLiteral("one of the open scripts");

  explicit ScriptTabs(const ScriptTabsContext& context, QObject* parent = nullptr);

  void OpenScript(const QByteArray& id);
  void ToggleSaveAll();
  // Unsaved changes of the tab at a position: the editor's flag for the shown tab.
  bool TabModified(int index) const;
  bool AnyModified() const;
  // The tab holding this script, -1 when it is not open.
  int IndexOf(const QByteArray& id) const;
  // The ids of the open scripts in tab order; the placeholder holds none.
  QList<QByteArray> OpenScriptIds() const;
  bool HoldsOnlyPlaceholder() const;

  // The script was renamed in the list: its tab takes the name, keeping the marker
  // while it has unsaved changes.
  void ScriptRenamed(const QByteArray& id, const QString& name);
  // Closes the script's tab without a question (the script was deleted, or the file
  // no longer has it); its unsaved edits are lost. The tab shown stays shown.
  void CloseScriptTab(const QByteArray& id);

  // Tab control and editor events
  void ScriptsChange();
  void ScriptsClosing(int tabIndex, bool& allowClose);
  void ScriptSavePointLeft();
  void ScriptSavePointReached();

  // Commands; each does nothing while its action is disabled.
  void NextTabExecute();
  void PreviousTabExecute();
  void SaveTabExecute();
  void SaveAllExecute();
  void CloseTabExecute();
  void CloseAllExecute();

 private:
  bool saveTab(bool forSaveAll);
  bool saveAll();
  bool writeFile();
  void readTabName(TSciDoc* doc);
  void showTab(int index);
  // The commands' states once a tab is allowed to close.
  void tabClosing();
  int tabCount() const;
  bool listModified() const { return m_ctx.listModified && m_ctx.listModified(); }
  int askUnsaved(const QString& subject) const { return m_ctx.askUnsaved ? m_ctx.askUnsaved(subject) : 2; }
  void setScriptMenuVisible(bool on) const {
    if (m_ctx.setScriptMenuVisible) m_ctx.setScriptMenuVisible(on);
  }

  ScriptTabsContext m_ctx;
};
