#pragma once
// What project handling and the script list need of the script tabs, which
// implement it (TScriptTabs).
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "store/ReplaceRows.h"
#include "store/ScriptId.h"

class TTabHooks {
 public:
  virtual ~TTabHooks() = default;
  // Opens the script in a tab, or shows its tab; false when it could not be opened
  // (the user was told).
  virtual bool OpenScript(ScriptId id) = 0;
  // The tab of this script, if any, follows its new name.
  virtual void ScriptRenamed(ScriptId id, const QString& name) = 0;
  // Closes the tab of this script without asking; its unsaved edits are lost.
  virtual void CloseScriptDocument(ScriptId id) = 0;
  // The ids of every open script tab, in tab order (the placeholder holds none).
  virtual QList<ScriptId> OpenScriptIds() const = 0;
  virtual bool AnyTabModified() const = 0;
  // The texts of the tabs with unsaved edits, by script.
  virtual QList<std::pair<ScriptId, QByteArray>> UnsavedTexts() = 0;
  // True when the tab control holds nothing but its untitled placeholder.
  virtual bool TabsHoldOnlyPlaceholder() const = 0;
  // Every tab's caption read again from the collection (after the list was reloaded).
  virtual void RefreshTabNames() = 0;
  // Every tab shows its script's text as the collection holds it (after the list was
  // reloaded); a tab with unsaved edits keeps them unless dropEdits.
  virtual void ReloadScriptTexts(bool dropEdits) = 0;
  // The text of the script's tab when it has unsaved edits; none otherwise.
  virtual std::optional<QByteArray> UnsavedText(ScriptId id) = 0;
  // Opens the script in a tab (or shows it) and puts this text in, as an edit that is
  // not saved yet; the keyboard stays where it was.
  virtual bool ShowUnsavedText(ScriptId id, const QByteArray& text) = 0;
  // The text of the script's tab, unsaved edits included; none when it is not open.
  virtual std::optional<QByteArray> TabText(ScriptId id) = 0;
  // Changes the text of the script's tab as one edit (one undo step), when it holds
  // expected: each edit's stretch (byte offsets in expected, in order) becomes its
  // text. False when the tab is not open or holds another text. The tab shown stays
  // shown and the keyboard where it was.
  // markSaved: the tab then holds what the collection holds, and counts as saved.
  virtual bool EditTab(ScriptId id, const QByteArray& expected, const QList<TReplaceRows::TEdit>& edits,
                       bool markSaved = false) = 0;
};
