#pragma once
// A replace over several scripts as one change of the workspace: a script open in a
// tab is changed in its tab (one undo step there, the tab unsaved), every other one
// in the collection; nothing is written to the file. It is taken back and carried out
// again as a whole (the script list keeps it in its history), each script only while
// it holds what the other way left, and the collection's scripts get their very
// compressed bytes back.
#include <QByteArray>
#include <QList>
#include <QStringList>

#include "store/ReplaceRows.h"
#include "store/ScriptStore.h"

class TTabHooks;

struct TScriptChange {
  ScriptId Id{0};
  QString Name;  // as messages name it
  QByteArray Before, After;
  QList<TReplaceRows::TEdit> Edits;  // of Before, in order
  qsizetype Replacements = 0;
};

class TScriptReplace {
 public:
  QList<TScriptChange> Scripts;

  // Carries it out. skipped: the scripts left as they were, their text no longer
  // Before. False (nothing changed) when the collection refused its part; why says why.
  bool Apply(TScriptStore* store, TTabHooks* tabs, QStringList* skipped, QString* why);
  // Takes it back; skipped: the scripts that no longer hold After.
  bool Undo(TScriptStore* store, TTabHooks* tabs, QStringList* skipped, QString* why);
  // What the last Apply changed.
  qsizetype Replacements() const { return m_replacements; }
  qsizetype ScriptsChanged() const { return m_changed; }
  qsizetype ScriptsInCollection() const { return m_stored.Count; }

 private:
  enum class Where { Nowhere, Tab, Collection };
  QList<Where> m_where;       // per script, where the last Apply changed it
  QList<bool> m_tabWasSaved;  // per script in a tab: it held no unsaved edits before
  TScriptStore::TTextChange m_stored;
  qsizetype m_replacements = 0, m_changed = 0;
};
