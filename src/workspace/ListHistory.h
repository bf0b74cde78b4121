#pragma once
// The script list's changes, to undo and redo, also past a save: an insert, delete,
// rename, cut, paste or move is one step, and so is a replace over several scripts. A step keeps what going both ways
// needs: a record that left the list as the store's dump of it (so it comes back with the very same id, name and
// compressed text) together with its tab's unsaved text, a name as its bytes, a move as its two places. The list panel
// carries steps out.
#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>

#include "store/ScriptId.h"

class TScriptReplace;

struct TListStep {
  enum class Kind { Added, Removed, Renamed, Moved, Replaced };
  Kind kind = Kind::Added;
  ScriptId id{0};
  int position = -1;  // where the record is (Added, Renamed), was (Removed) or came from (Moved)
  int to = -1;        // Moved: where it went
  // Removed, and Added once undone: the record as the store dumps it, whether it had a
  // tab, and that tab's unsaved text.
  QByteArray record;
  bool hadTab = false;
  std::optional<QByteArray> tabText;
  QByteArray nameBefore, nameAfter;         // Renamed
  std::shared_ptr<TScriptReplace> replace;  // Replaced: the texts of several scripts, tabs included
  bool onlyTabs = false;                    // Replaced: it changed no script in the collection, so not the file's list
};

class TListHistory {
 public:
  static constexpr int Limit = 200;  // steps kept; the oldest go first

  // A new change: what was undone can no longer be redone.
  void Push(TListStep step);
  bool CanUndo() const { return m_index > 0; }
  bool CanRedo() const { return m_index < m_steps.size(); }
  // The step an undo takes back (a redo carries out), the place moved past it.
  TListStep& Undo() { return m_steps[--m_index]; }
  TListStep& Redo() { return m_steps[m_index++]; }
  // The step the next undo takes back; none when there is none.
  const TListStep* NextUndo() const { return CanUndo() ? &m_steps[m_index - 1] : nullptr; }

  // No steps; the list is as the file holds it.
  void Clear();
  // The place where the list is as the file holds it: the last save.
  void MarkSaved() { m_saved = m_index; }
  // The list differs from the file wherever the history goes (a change not in it).
  void ForgetSaved() { m_saved = -1; }
  // Between here and there lie only steps that changed tabs alone.
  bool AtSaved() const;

 private:
  QList<TListStep> m_steps;
  int m_index = 0;
  int m_saved = 0;
};
