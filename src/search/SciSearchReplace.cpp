#include "search/SciSearchReplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <memory>

#include "editor/Scintilla.h"
#include "search/TextSearchDialog.h"

namespace {
using B = QsciScintillaBase;
constexpr int HistoryLength = 10;

long send(const TScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0) {
  return e->SendScintilla(msg, w, l);
}
}  // namespace

// ---- searching ----

QByteArray TSciSearchReplaceBase::ToDocument(const QString& text) const {
  return Editor()->CodePage() == B::SC_CP_UTF8 ? text.toUtf8() : text.toLocal8Bit();
}

QString TSciSearchReplaceBase::FromDocument(const QByteArray& bytes) const {
  return Editor()->CodePage() == B::SC_CP_UTF8 ? QString::fromUtf8(bytes) : QString::fromLocal8Bit(bytes);
}

QByteArray TSciSearchReplaceBase::TextRange(long from, long to) const {
  if (to <= from) return {};
  QByteArray text(to - from + 1, '\0');
  Editor()->SendScintilla(B::SCI_GETTEXTRANGE, from, to, text.data());
  text.chop(1);
  return text;
}

int TSciSearchReplaceBase::Flags() const {
  int flags = 0;
  if (SearchCaseSensitive) flags |= B::SCFIND_MATCHCASE;
  if (SearchWholeWords) flags |= B::SCFIND_WHOLEWORD;
  if (SearchRegex) flags |= B::SCFIND_REGEXP;
  return flags;
}

bool TSciSearchReplaceBase::Find(long from, long to, const QByteArray& what) const {
  const TScintilla* e = Editor();
  send(e, B::SCI_SETTARGETSTART, from);
  send(e, B::SCI_SETTARGETEND, to);
  send(e, B::SCI_SETSEARCHFLAGS, Flags());
  // -1 is nothing found; newer versions give -2 for a pattern they cannot read.
  return e->SendScintilla(B::SCI_SEARCHINTARGET, static_cast<uintptr_t>(what.size()), what.constData()) >= 0;
}

void TSciSearchReplaceBase::Show(long anchor, long caret) const {
  const TScintilla* e = Editor();
  const long first = send(e, B::SCI_LINEFROMPOSITION, std::min(anchor, caret));
  const long last = send(e, B::SCI_LINEFROMPOSITION, std::max(anchor, caret));
  for (long line = first; line <= last; ++line) send(e, B::SCI_ENSUREVISIBLE, line);
  send(e, B::SCI_SETSEL, anchor, caret);
}

void TSciSearchReplaceBase::RunSearch(bool replace, bool backwards, int mode) {
  const TScintilla* e = Editor();
  if (!e || SearchText.isEmpty()) return;
  const long s = send(e, B::SCI_GETSELECTIONSTART);
  const long end = send(e, B::SCI_GETSELECTIONEND);
  const long n = send(e, B::SCI_GETLENGTH);
  long from = backwards ? n : 0;
  long to = backwards ? 0 : n;
  if (SearchSelectionOnly) {
    from = backwards ? end : s;
    to = backwards ? s : end;
  } else if (SearchFromCaret || ContinueFromCaret) {
    // One past the selection: the occurrence selected now is not found again.
    from = backwards ? s - 1 : end + 1;
  }
  // Beyond either end of the document nothing is searched (Scintilla would turn
  // such a range round and search it the other way).
  const bool inside = backwards ? from >= to : from <= to;
  if (!inside || !Find(from, to, ToDocument(SearchText))) {
    emit OnTextNotFound();
    return;
  }
  const long a = send(e, B::SCI_GETTARGETSTART);
  const long b = send(e, B::SCI_GETTARGETEND);
  Show(a, b);
  FoundText = FromDocument(TextRange(a, b));
  emit OnTextFound();
  if (replace) ReplaceRun(from, to, backwards, mode);
}

// The first occurrence is selected and is the target. Every occurrence of the
// range is visited once, nearest first; the range's far end moves with the text.
void TSciSearchReplaceBase::ReplaceRun(long rangeStart, long rangeEnd, bool backwards, int mode) {
  const TScintilla* e = Editor();
  const QByteArray what = ToDocument(SearchText);
  const QByteArray with = ToDocument(ReplaceText);
  const unsigned int replaceMessage = SearchRegex ? B::SCI_REPLACETARGETRE : B::SCI_REPLACETARGET;
  ReplacedCount = 0;
  TReplaceAnswer answer = TReplaceAnswer::Yes;
  bool grouped = false;
  long a = send(e, B::SCI_GETTARGETSTART);
  long b = send(e, B::SCI_GETTARGETEND);
  for (;;) {
    if (answer != TReplaceAnswer::All) {
      answer = mode == 0 ? ConfirmReplace() : mode == 1 ? TReplaceAnswer::Yes : TReplaceAnswer::All;
      if (answer == TReplaceAnswer::All) {
        // Everything from here on is undone in one step; Yes answers one by one.
        send(e, B::SCI_BEGINUNDOACTION);
        grouped = true;
      }
    }
    long next;
    if (answer == TReplaceAnswer::Yes || answer == TReplaceAnswer::All) {
      send(e, B::SCI_SETTARGETSTART, a);
      send(e, B::SCI_SETTARGETEND, b);
      const long r = e->SendScintilla(replaceMessage, static_cast<uintptr_t>(with.size()), with.constData());
      ++ReplacedCount;
      emit OnTextReplaced();
      (backwards ? rangeStart : rangeEnd) += r - (b - a);
      next = backwards ? a : a + r;
    } else if (answer == TReplaceAnswer::No) {
      next = backwards ? a : b;
    } else {
      break;
    }
    // An empty occurrence would be found again where it was: step over one character.
    if (a == b) next = send(e, backwards ? B::SCI_POSITIONBEFORE : B::SCI_POSITIONAFTER, next);
    if (backwards ? a <= rangeEnd : next >= rangeEnd) break;
    if (!Find(next, rangeEnd, what)) break;
    a = send(e, B::SCI_GETTARGETSTART);
    b = send(e, B::SCI_GETTARGETEND);
    Show(a, b);
  }
  if (grouped) send(e, B::SCI_ENDUNDOACTION);
  if (SearchSelectionOnly) {
    if (backwards)
      Show(rangeEnd, rangeStart);
    else
      Show(rangeStart, rangeEnd);
  }
}

// ---- dialogs ----

void TSciSearchReplace::ExecuteSearchDialog() { ExecuteDialog(false); }
void TSciSearchReplace::ExecuteReplaceDialog() { ExecuteDialog(true); }

QString TSciSearchReplace::WordAtCaret() const {
  const TScintilla* e = Editor();
  auto isWordChar = [e](long pos) {
    const char c = char(send(e, B::SCI_GETCHARAT, pos));
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  const long caret = send(e, B::SCI_GETCURRENTPOS);
  const long n = send(e, B::SCI_GETLENGTH);
  long from = caret, to = caret;
  while (from > 0 && isWordChar(from - 1)) --from;
  while (to < n && isWordChar(to)) ++to;
  return FromDocument(TextRange(from, to));
}

void TSciSearchReplace::ExecuteDialog(bool replace) {
  TScintilla* e = Editor();
  // The placeholder shown while no script is open takes no searches.
  if (!e || !e->isEnabled()) return;
  std::unique_ptr<TTextSearchDialog> dialog(replace ? new TTextReplaceDialog(e->window())
                                                    : new TTextSearchDialog(e->window()));
  auto* replaceDialog = qobject_cast<TTextReplaceDialog*>(dialog.get());
  dialog->SetBackward(SearchBackwards);
  dialog->cbSearchCaseSensitive->setChecked(SearchCaseSensitive);
  dialog->cbSearchFromCursor->setChecked(SearchFromCaret);
  // A selection over more than one line is what the user means to search in.
  const QByteArray selection = TextRange(send(e, B::SCI_GETSELECTIONSTART), send(e, B::SCI_GETSELECTIONEND));
  dialog->cbSearchSelectedOnly->setChecked(selection.contains('\n') || selection.contains('\r'));

  QString text = SearchText;
  if (SearchForSelWord && !dialog->cbSearchSelectedOnly->isChecked() && selection.isEmpty()) {
    const QString word = WordAtCaret();
    if (!word.isEmpty()) text = word;
  }
  TTextSearchDialog::SetEntries(dialog->cbSearchText, text, SearchHistory);
  TTextSearchDialog::SetPopupMenu(dialog->cbSearchText, SearchPopupMenu);
  if (replaceDialog) {
    TTextSearchDialog::SetEntries(replaceDialog->cbReplaceText, ReplaceText, ReplaceHistory);
    TTextSearchDialog::SetPopupMenu(replaceDialog->cbReplaceText, ReplacePopupMenu);
  }
  dialog->cbSearchWholeWords->setChecked(SearchWholeWords);
  dialog->cbRegularExpression->setChecked(SearchRegex);  // a pattern opens with Forward

  emit BeforeShow();
  dialog->cbSearchText->setFocus();
  if (dialog->exec() != QDialog::Accepted) return;
  emit AfterShow();
  SearchBackwards = dialog->Backward();
  SearchCaseSensitive = dialog->cbSearchCaseSensitive->isChecked();
  SearchFromCaret = dialog->cbSearchFromCursor->isChecked();
  SearchSelectionOnly = dialog->cbSearchSelectedOnly->isChecked();
  SearchWholeWords = dialog->cbSearchWholeWords->isChecked();
  SearchRegex = dialog->cbRegularExpression->isChecked();
  SearchText = dialog->cbSearchText->currentText();
  SearchHistory = TTextSearchDialog::Entries(dialog->cbSearchText).mid(0, HistoryLength);
  if (replaceDialog) {
    ReplaceText = replaceDialog->cbReplaceText->currentText();
    ReplaceHistory = TTextSearchDialog::Entries(replaceDialog->cbReplaceText).mid(0, HistoryLength);
  }
  dialog.reset();

  if (!SearchText.isEmpty()) {
    // The dialog's own search starts where its box says; later ones go on from the caret.
    ContinueFromCaret = SearchFromCaret;
    RunSearch(replace, SearchBackwards, 0);
    ContinueFromCaret = true;
  }
  // Find Next and Find Previous never keep to a selection.
  SearchSelectionOnly = false;
}

TReplaceAnswer TSciSearchReplace::ConfirmReplace() {
  const TScintilla* e = Editor();
  TConfirmReplaceDialog dialog(e ? e->window() : nullptr, SearchText);
  return dialog.Ask();
}
