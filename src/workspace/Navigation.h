#pragma once
// How features that show a place in a script reach it (global search, go to line,
// the results of a run): through the script tabs, never through the main window.
#include <QByteArray>
#include <optional>

#include "store/ScriptId.h"

class TNavigation {
 public:
  virtual ~TNavigation() = default;
  // Opens the script in a tab, or shows its tab; false when it could not be opened
  // (the user was told).
  virtual bool OpenScript(ScriptId id) = 0;
  // Opens the script and selects a stretch of one of its lines: line 1-based, the
  // offsets 0-based bytes within the line, the caret at the end offset; the keyboard
  // goes to the editor. A script that no longer exists is reported and nothing opens.
  virtual bool GotoLine(ScriptId id, int line, int startOffset, int endOffset) = 0;
  // The script shown in the editor; none while only the placeholder shows.
  virtual std::optional<ScriptId> CurrentScript() const = 0;
  // Its text as the editor holds it, unsaved changes included.
  virtual QByteArray CurrentScriptText() const = 0;
};
