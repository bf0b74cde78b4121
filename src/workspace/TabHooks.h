#pragma once
// What project handling and the script list need of the script tabs. The main
// window implements it; the tabs themselves live in ScriptTabs and the document
// tab control. Ids are the script ids as decimal text, as the tabs keep them.
#include <QByteArray>
#include <QList>
#include <QString>

class TTabHooks {
 public:
  virtual ~TTabHooks() = default;
  // Opens the script in a tab, or shows its tab.
  virtual void OpenScript(const QByteArray& id) = 0;
  // The tab of this script, if any, follows its new name.
  virtual void ScriptRenamed(const QByteArray& id, const QString& name) = 0;
  // Closes the tab of this script without asking; its unsaved edits are lost.
  virtual void CloseScriptDocument(const QByteArray& id) = 0;
  // The ids of every open script tab, in tab order (the placeholder holds none).
  virtual QList<QByteArray> OpenScriptIds() const = 0;
  virtual bool AnyTabModified() const = 0;
  // True when the tab control holds nothing but its untitled placeholder.
  virtual bool TabsHoldOnlyPlaceholder() const = 0;
};
