#pragma once
// The open scripts as tabs of the one editor: opening, the unsaved marker, saving
// one or all, switching and closing. It runs the six Tabs commands and is how the
// rest of the program reaches a script shown in the editor.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "ui/Messages.h"
#include "workspace/Navigation.h"
#include "workspace/TabHooks.h"

class TActions;
class TScriptStore;
class TScintilla;
class TSciDoc;
class TSciDocumentTabControl;

struct ScriptTabsContext {
  TSciDocumentTabControl* tabs = nullptr;
  TScintilla* editor = nullptr;
  TScriptStore* store = nullptr;  // the project's collection
  const TActions* actions = nullptr;
  std::function<bool()> writeFile;  // writes the collection to the project's file; shows a failure
  std::function<int(const QString& subject)> askUnsaved;  // a TCloseTabForm::Result
  std::function<void(bool)> setScriptMenuVisible;
};

// Connects itself to the tab control (OnChange, OnClosing), the editor's save-point
// events and the six commands' triggered signals.
class TScriptTabs : public QObject, public TTabHooks, public TNavigation {
  Q_OBJECT
 public:
  static inline const QString UntitledFileName = QStringLiteral("Untitled.rb");
  static inline const QString ThisScript = QStringLiteral("this script");
  static inline const QString OneOfTheOpenScripts = QStringLiteral("one of the open scripts");

  explicit TScriptTabs(const ScriptTabsContext& context, QObject* parent = nullptr);

  // Unsaved changes of the tab at a position: the editor's flag for the shown tab.
  bool TabModified(int index) const;
  bool ShownTabModified() const;
  bool AnyModified() const;
  // The tab holding this script, -1 when it is not open.
  int IndexOf(ScriptId id) const;
  // The script a tab holds (its file name); none for the placeholder.
  static std::optional<ScriptId> IdOf(const TSciDoc* doc);

  // TTabHooks
  bool OpenScript(ScriptId id) override;
  // The tab takes the name, keeping the marker while it has unsaved changes.
  void ScriptRenamed(ScriptId id, const QString& name) override;
  // Closes the script's tab without a question (the script was deleted, or the file
  // no longer has it); its unsaved edits are lost. The tab shown stays shown.
  void CloseScriptDocument(ScriptId id) override;
  QList<ScriptId> OpenScriptIds() const override;
  bool AnyTabModified() const override { return AnyModified(); }
  // Shows each such tab for a moment to read it; the tab shown stays shown.
  QList<std::pair<ScriptId, QByteArray>> UnsavedTexts() override;
  bool TabsHoldOnlyPlaceholder() const override;
  void RefreshTabNames() override;
  // The texts are replaced as an edit would replace them: undo brings a tab's
  // earlier text back.
  void ReloadScriptTexts(bool dropEdits) override;
  std::optional<QByteArray> UnsavedText(ScriptId id) override;
  bool ShowUnsavedText(ScriptId id, const QByteArray& text) override;
  std::optional<QByteArray> TabText(ScriptId id) override;
  bool EditTab(ScriptId id, const QByteArray& expected, const QList<TReplaceRows::TEdit>& edits,
               bool markSaved = false) override;

  // TNavigation
  bool GotoLine(ScriptId id, int line, int startOffset, int endOffset) override;
  std::optional<ScriptId> CurrentScript() const override;
  QByteArray CurrentScriptText() const override;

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

 signals:
  // Tabs opened, closed, switched, modified or saved: the commands' states follow.
  void StateChanged();

 private:
  bool saveTab(bool forSaveAll);
  bool saveAll();
  bool writeFile();
  void readTabName(TSciDoc* doc);
  // A script's name as its tab shows it: a script without one is named by its place,
  // as the list shows it.
  QString tabNameOf(ScriptId id, const QString& name) const;
  void showTab(int index);
  // The editor and the script menu once the last script tab is allowed to close.
  void tabClosing();
  int tabCount() const;
  bool enabled(int cmd) const;
  int askUnsaved(const QString& subject) const {
    return m_ctx.askUnsaved ? m_ctx.askUnsaved(subject) : int(Messages::Cancel);
  }
  void setScriptMenuVisible(bool on) const {
    if (m_ctx.setScriptMenuVisible) m_ctx.setScriptMenuVisible(on);
  }

  ScriptTabsContext m_ctx;
};
