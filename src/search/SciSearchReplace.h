#pragma once
// Search and replace in the document the editor shows, with Ruby's regular
// expressions (the dialect of the global search) and Unicode's case folding, done
// by the store's regexp engine on the document's bytes. The base holds the options
// and texts and runs searches and replace runs; TSciSearchReplace asks for them
// with its dialogs.
#include <QPointer>
#include <QStringList>
#include <memory>

#include "editor/SciComponent.h"
#include "editor/Scintilla.h"  // complete for the QPointer the component holds
#include "search/ConfirmReplaceDialog.h"
#include "store/RubyRegexp.h"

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
  bool SearchRegex = false;  // a Ruby regular expression; \1, \k<name> and \0 in the replacement
  QString SearchText;
  QString ReplaceText;
  int ReplacedCount = 0;          // by the last replace run
  bool SearchForSelWord = false;  // the dialogs start with the word at the caret
  QPointer<QMenu> SearchPopupMenu;
  QPointer<QMenu> ReplacePopupMenu;
  // A search that takes longer is stopped (Esc stops one sooner).
  int SearchTimeLimitMs = 10000;

  // Drop-down lists of the dialogs' fields: at most 10 texts, most recent first.
  QStringList SearchHistory;
  QStringList ReplaceHistory;
  QString FoundText;  // the last occurrence found

  // One search from the selection, going on past the occurrence it found last and
  // round the end of the script; with replace, the replace run that follows the
  // first occurrence. mode: 0 asks at each occurrence, 1 replaces each without
  // asking, 2 replaces all as if All had been answered.
  void RunSearch(bool replace, bool backwards, int mode);
  virtual Messages::Result ConfirmReplace() = 0;

 signals:
  void OnTextFound();
  void OnTextNotFound();
  void OnTextReplaced();  // the target still holds the inserted text
  void BeforeShow();
  void AfterShow();

 protected:
  void Attached() override;
  void Detached() override;
  // Set once a dialog has searched: later searches go on from the caret even
  // with SearchFromCaret off.
  bool ContinueFromCaret = false;
  QByteArray ToDocument(const QString& text) const;
  QString FromDocument(const QByteArray& bytes) const;
  QByteArray TextRange(long from, long to) const;

 private:
  // An occurrence; empty where none was found.
  struct Hit {
    long a = -1, b = -1;
    explicit operator bool() const { return a >= 0; }
  };

  // The pattern for the options now; null (the user told) when it does not compile.
  TRubyRegexp* pattern();
  // The document as the store holds it for searching, taken again after each change.
  const TRubyText& text();
  // The store's search, with the window kept painted and Esc stopping it.
  Hit find(long from, bool backward, long end = -1);
  template <typename Call>
  auto watched(Call call);
  // The last call of the store failed (now or before in this run); the user was told.
  bool failed();
  // Forward: the first occurrence at or after from, past an empty one at from when
  // skipEmpty. Backward: the last one before from, or an empty one at from unless
  // skipEmpty, or any one at from when atFrom.
  Hit findFrom(long from, bool backward, bool skipEmpty, bool atFrom = false, long end = -1);
  bool IsCurrent(long s, long e) const;
  void Show(long anchor, long caret);
  void ReplaceRun(Hit first, long rangeStart, long rangeEnd, bool backwards, int mode);
  long replaceTarget(Hit h, const QByteArray& with);
  long replaceRest(long from, long end);

  std::unique_ptr<TRubyRegexp> m_pattern;
  QString m_patternKey;
  TRubyText m_text;
  void* m_textDoc = nullptr;
  bool m_textStale = true;
  QMetaObject::Connection m_modified;
  // The occurrence the last search selected, in that document.
  void* m_lastDoc = nullptr;
  Hit m_last;
  // The last match the engine gave, and the text it is a match of.
  TRegexpMatch m_match;
  TRubyText m_matchText;
  bool m_stopAsked = false;
  bool m_busyShown = false;
  bool m_failed = false;
};

class TSciSearchReplace : public TSciSearchReplaceBase {
  Q_OBJECT
 public:
  using TSciSearchReplaceBase::TSciSearchReplaceBase;

  // Asks with the search (replace) dialog, then searches (replaces).
  void ExecuteSearchDialog();
  void ExecuteReplaceDialog();
  Messages::Result ConfirmReplace() override;

 private:
  void ExecuteDialog(bool replace);
  QString WordAtCaret() const;
};
