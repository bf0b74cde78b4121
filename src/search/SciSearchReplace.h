#pragma once
// Search and replace in the document the editor shows, done by Scintilla's own
// target search. The base holds the options and texts and runs searches and
// replace runs; TSciSearchReplace asks for them with its dialogs.
#include <QPointer>
#include <QStringList>

#include "editor/SciComponent.h"
#include "editor/Scintilla.h"  // complete for the QPointer the component holds
#include "search/ConfirmReplaceDialog.h"

class QMenu;

class TSciSearchReplaceBase : public TSciComponent {
  Q_OBJECT
 public:
  using TSciComponent::TSciComponent;

  // Options, as the dialogs last left them.
  bool SearchBackwards = false;
  bool SearchCaseSensitive = false;
  bool SearchFromCaret = true;
  bool SearchSelectionOnly = false;
  bool SearchWholeWords = false;
  bool SearchRegex = false;  // Scintilla's own pattern dialect; \1 in the replacement is a group
  QString SearchText;
  QString ReplaceText;
  int ReplacedCount = 0;          // by the last replace run
  bool SearchForSelWord = false;  // the dialogs start with the word at the caret
  QPointer<QMenu> SearchPopupMenu;
  QPointer<QMenu> ReplacePopupMenu;

  // Drop-down lists of the dialogs' fields: at most 10 texts, most recent first.
  QStringList SearchHistory;
  QStringList ReplaceHistory;
  QString FoundText;  // the last occurrence found

  // One search from the selection; with replace, the replace run that follows the
  // first occurrence. mode: 0 asks at each occurrence, 1 replaces each without
  // asking, 2 replaces all as if All had been answered.
  void RunSearch(bool replace, bool backwards, int mode);
  virtual TReplaceAnswer ConfirmReplace() = 0;

 signals:
  void OnTextFound();
  void OnTextNotFound();
  void OnTextReplaced();  // the target still holds the inserted text
  void BeforeShow();
  void AfterShow();

 protected:
  // Set once a dialog has searched: later searches go on from the caret even
  // with SearchFromCaret off.
  bool ContinueFromCaret = false;
  QByteArray ToDocument(const QString& text) const;
  QString FromDocument(const QByteArray& bytes) const;
  QByteArray TextRange(long from, long to) const;

 private:
  int Flags() const;
  bool Find(long from, long to, const QByteArray& what) const;
  void Show(long anchor, long caret) const;
  void ReplaceRun(long rangeStart, long rangeEnd, bool backwards, int mode);
};

class TSciSearchReplace : public TSciSearchReplaceBase {
  Q_OBJECT
 public:
  using TSciSearchReplaceBase::TSciSearchReplaceBase;

  // Asks with the search (replace) dialog, then searches (replaces).
  void ExecuteSearchDialog();
  void ExecuteReplaceDialog();
  TReplaceAnswer ConfirmReplace() override;

 private:
  void ExecuteDialog(bool replace);
  QString WordAtCaret() const;
};
