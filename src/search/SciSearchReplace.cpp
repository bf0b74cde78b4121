#include "search/SciSearchReplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <algorithm>
#include <memory>

#include "editor/Scintilla.h"
#include "search/TextSearchDialog.h"
#include "ui/InputBlock.h"
#include "ui/Messages.h"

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

void TSciSearchReplaceBase::Attached() {
  // Every change of the text makes the store's copy stale.
  m_modified = connect(Editor(), &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int type) {
    if (type & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT)) m_textStale = true;
  });
}

void TSciSearchReplaceBase::Detached() {
  disconnect(m_modified);
  m_text = TRubyText();
  m_textDoc = nullptr;
  m_textStale = true;
  m_lastDoc = nullptr;
}

TRubyRegexp* TSciSearchReplaceBase::pattern() {
  const QByteArray words = SearchWholeWords ? Editor()->WordChars() : QByteArray();
  const QString key = QStringLiteral("%1%2%3\n%4")
                          .arg(int(SearchRegex))
                          .arg(int(SearchCaseSensitive))
                          .arg(QString::fromLatin1(words), SearchText);
  if (!m_pattern || key != m_patternKey) {
    TRubyRegexp::Options o;
    o.IgnoreCase = !SearchCaseSensitive;
    o.Literal = !SearchRegex;
    o.WordChars = words;
    m_pattern = std::make_unique<TRubyRegexp>(ToDocument(SearchText), o);
    m_patternKey = key;
    m_pattern->Watch.keepGoing = [this] {
      // Still searching after a slice: the user sees so, and Esc can stop it.
      if (!m_busyShown) {
        m_busyShown = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Messages::Status(QString::fromUtf8(Msg::SearchRunning));
      }
      QApplication::processEvents(QEventLoop::AllEvents, 20);  // painting only: the input is held back
      return !m_stopAsked;
    };
  }
  if (!m_pattern->IsValid()) {
    Messages::Show(QString::fromUtf8(Msg::SearchFailed));
    return nullptr;
  }
  m_pattern->Watch.timeLimitMs = SearchTimeLimitMs;
  return m_pattern.get();
}

const TRubyText& TSciSearchReplaceBase::text() {
  const TScintilla* e = Editor();
  void* doc = e->DocPointer();
  if (m_textStale || doc != m_textDoc) {
    const long n = send(e, B::SCI_GETLENGTH);
    const char* bytes = static_cast<const char*>(e->SendScintillaPtrResult(B::SCI_GETCHARACTERPOINTER));
    m_text = TRubyText(bytes, n);
    m_textDoc = doc;
    m_textStale = false;
  }
  return m_text;
}

namespace {
QString seconds(int ms) { return QString::number(ms / 1000.0); }
}  // namespace

bool TSciSearchReplaceBase::failed() {
  if (m_failed) return true;
  switch (m_pattern->LastStatus()) {
    case TRubyRegexp::Status::Ok:
      return false;
    case TRubyRegexp::Status::TimedOut:
      Messages::Show(FormatMessage(Msg::SearchTimedOut, seconds(SearchTimeLimitMs)));
      break;
    case TRubyRegexp::Status::Stopped:
      Messages::Status(QString::fromUtf8(Msg::SearchStopped));
      break;
    default:
      Messages::Show(QString::fromUtf8(Msg::SearchFailed));
      break;
  }
  m_failed = true;
  return true;
}

// Runs one call of the store's engine: input is held back meanwhile, but for Esc,
// which stops it.
template <typename Call>
auto TSciSearchReplaceBase::watched(Call call) {
  m_stopAsked = false;
  m_busyShown = false;
  auto result = [&] {
    const TInputBlock block([this](QObject*, QEvent* event) {
      if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        m_stopAsked = true;
      return false;
    });
    return call();
  }();
  if (m_busyShown) {
    QApplication::restoreOverrideCursor();
    Messages::Status(QString());
  }
  return result;
}

TSciSearchReplaceBase::Hit TSciSearchReplaceBase::find(long from, bool backward, long end) {
  if (m_failed) return {};
  const TRubyText& t = text();
  m_match = watched([&] { return m_pattern->Find(t, from, backward, end); });
  m_matchText = t;
  if (failed() || !m_match.Found()) return {};
  return {long(m_match.Start), long(m_match.End)};
}

TSciSearchReplaceBase::Hit TSciSearchReplaceBase::findFrom(long from, bool backward, bool skipEmpty, bool atFrom,
                                                           long end) {
  const TScintilla* e = Editor();
  Hit h = find(from, backward, end);
  if (!h) return h;
  if (!backward) {
    if (!skipEmpty || h.a != from || h.b != from) return h;
    const long limit = end < 0 ? send(e, B::SCI_GETLENGTH) : end;
    return from >= limit ? Hit{} : find(send(e, B::SCI_POSITIONAFTER, from), false, end);
  }
  if (h.a < from || atFrom || (h.a == h.b && !skipEmpty)) return h;
  return from <= 0 ? Hit{} : find(send(e, B::SCI_POSITIONBEFORE, from), true, end);
}

bool TSciSearchReplaceBase::IsCurrent(long s, long e) const {
  return m_last && m_lastDoc == Editor()->DocPointer() && m_last.a == s && m_last.b == e;
}

void TSciSearchReplaceBase::Show(long anchor, long caret) {
  TScintilla* e = Editor();
  const long first = send(e, B::SCI_LINEFROMPOSITION, std::min(anchor, caret));
  const long last = send(e, B::SCI_LINEFROMPOSITION, std::max(anchor, caret));
  for (long line = first; line <= last; ++line) send(e, B::SCI_ENSUREVISIBLE, line);
  const long top = send(e, B::SCI_GETFIRSTVISIBLELINE);
  const long shown = send(e, B::SCI_LINESONSCREEN);
  const long line = send(e, B::SCI_VISIBLEFROMDOCLINE, send(e, B::SCI_LINEFROMPOSITION, caret));
  send(e, B::SCI_SETSEL, anchor, caret);
  // An occurrence out of sight comes to the middle of the view, with its lines around.
  if (line < top || line >= top + shown) e->CentreCaretLine();
}

void TSciSearchReplaceBase::RunSearch(bool replace, bool backwards, int mode) {
  TScintilla* e = Editor();
  if (!e || SearchText.isEmpty() || !pattern()) return;
  m_failed = false;
  const long s = send(e, B::SCI_GETSELECTIONSTART);
  const long end = send(e, B::SCI_GETSELECTIONEND);
  const long n = send(e, B::SCI_GETLENGTH);
  // The selection is the occurrence found last: a search goes on past it, a replace
  // run starts with it.
  const bool current = IsCurrent(s, end);
  const bool skipCurrent = current && s == end;
  Hit hit;
  long rangeStart = 0, rangeEnd = 0;
  const char* wrapped = nullptr;
  if (SearchSelectionOnly) {
    rangeStart = backwards ? end : s;
    rangeEnd = backwards ? s : end;
    hit = backwards ? findFrom(end, true, false, true, end) : findFrom(s, false, false, false, end);
    if (hit && hit.a < s) hit = {};
  } else if (SearchFromCaret || ContinueFromCaret) {
    if (replace) {
      const long from = backwards ? s : (current ? s : end);
      hit = findFrom(from, backwards, false, backwards && current);
    } else {
      hit = findFrom(backwards ? s : end, backwards, skipCurrent);
      if (!hit && !m_failed) {
        // Round the end of the script, once.
        hit = backwards ? findFrom(n, true, false, true) : findFrom(0, false, false);
        if (hit) wrapped = backwards ? Msg::SearchWrappedToEnd : Msg::SearchWrappedToStart;
      }
    }
    rangeStart = hit ? hit.a : s;
    rangeEnd = backwards ? 0 : n;
  } else {
    hit = backwards ? findFrom(n, true, false, true) : findFrom(0, false, false);
    rangeStart = backwards ? n : 0;
    rangeEnd = backwards ? 0 : n;
  }
  if (m_failed) return;
  if (!hit) {
    emit OnTextNotFound();
    Messages::Status(FormatMessage(Msg::SearchNotFound, SearchText));
    return;
  }
  Show(hit.a, hit.b);
  m_last = hit;
  m_lastDoc = e->DocPointer();
  FoundText = FromDocument(TextRange(hit.a, hit.b));
  emit OnTextFound();
  Messages::Status(wrapped ? QString::fromUtf8(wrapped) : QString());
  if (replace) ReplaceRun(hit, rangeStart, rangeEnd, backwards, mode);
}

// Replaces the occurrence found last (the target) with the replacement, expanded
// for a pattern; the length put in, or -1 when the expansion failed.
long TSciSearchReplaceBase::replaceTarget(Hit h, const QByteArray& with) {
  const TScintilla* e = Editor();
  const QByteArray text = SearchRegex ? m_pattern->Expand(with, m_matchText, m_match) : with;
  if (failed()) return -1;
  send(e, B::SCI_SETTARGETSTART, h.a);
  send(e, B::SCI_SETTARGETEND, h.b);
  const long r = e->SendScintilla(B::SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.constData());
  ++ReplacedCount;
  emit OnTextReplaced();
  return r;
}

// Every occurrence from the one at from up to end, found in one go as gsub finds
// them, and put in as one change from the first to the end of the last: the editor
// (and whoever listens to its changes) sees one change, however many there are.
// Returns where end has moved to.
long TSciSearchReplaceBase::replaceRest(long from, long end) {
  TScintilla* e = Editor();
  const TRubyText& t = text();
  const QByteArray with = ToDocument(ReplaceText);
  const QList<TRubyRegexp::Replacement> all = watched([&] { return m_pattern->ReplaceAll(t, from, end, with); });
  if (failed() || all.isEmpty()) return end;
  const long first = long(all.first().Start), last = long(all.last().End);
  const char* old = static_cast<const char*>(e->SendScintillaPtrResult(B::SCI_GETCHARACTERPOINTER)) + first;
  QByteArray out;
  out.reserve(last - first);
  QList<long> starts;
  starts.reserve(all.size());
  long at = first;
  for (const TRubyRegexp::Replacement& r : all) {
    out.append(old + (at - first), qsizetype(r.Start - at));
    starts << first + long(out.size());
    out += r.Text;
    at = long(r.End);
  }
  send(e, B::SCI_SETTARGETSTART, first);
  send(e, B::SCI_SETTARGETEND, last);
  e->SendScintilla(B::SCI_REPLACETARGET, static_cast<uintptr_t>(out.size()), out.constData());
  for (qsizetype i = 0; i < all.size(); ++i) {
    send(e, B::SCI_SETTARGETSTART, starts[i]);
    send(e, B::SCI_SETTARGETEND, starts[i] + long(all[i].Text.size()));
    ++ReplacedCount;
    emit OnTextReplaced();
  }
  Show(starts.last(), starts.last() + long(all.last().Text.size()));
  return end + long(out.size()) - (last - first);
}

// The first occurrence is selected. Every occurrence of the range is visited once,
// nearest first; the range's far end moves with the text.
void TSciSearchReplaceBase::ReplaceRun(Hit h, long rangeStart, long rangeEnd, bool backwards, int mode) {
  const QByteArray with = ToDocument(ReplaceText);
  ReplacedCount = 0;
  Messages::Result answer = Messages::Yes;
  bool grouped = false;
  for (;;) {
    if (answer != Messages::All) {
      answer = mode == 0 ? ConfirmReplace() : mode == 1 ? Messages::Yes : Messages::All;
      if (answer == Messages::All) {
        // Everything from here on is undone in one step; Yes answers one by one.
        send(Editor(), B::SCI_BEGINUNDOACTION);
        grouped = true;
        if (!backwards) {
          rangeEnd = replaceRest(h.a, rangeEnd);
          break;
        }
      }
    }
    long next;
    if (answer == Messages::Yes || answer == Messages::All) {
      const long r = replaceTarget(h, with);
      if (r < 0) break;
      (backwards ? rangeStart : rangeEnd) += r - (h.b - h.a);
      next = backwards ? h.a : h.a + r;
    } else if (answer == Messages::No) {
      next = backwards ? h.a : h.b;
    } else {
      break;
    }
    // Past an empty occurrence, one character on: it is not found again.
    if (backwards) {
      if (h.a <= rangeEnd) break;
      h = findFrom(next, true, true);
      if (h && h.a < rangeEnd) h = {};
    } else {
      if (next > rangeEnd) break;
      h = findFrom(next, false, h.a == h.b, false, rangeEnd);
    }
    if (!h) break;
    Show(h.a, h.b);
    m_last = h;
  }
  if (grouped) send(Editor(), B::SCI_ENDUNDOACTION);
  if (SearchSelectionOnly) {
    if (backwards)
      Show(rangeEnd, rangeStart);
    else
      Show(rangeStart, rangeEnd);
  }
  if (!m_failed) Messages::Status(FormatMessage(Msg::Replaced, QString::number(ReplacedCount)));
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
  const bool replaceAll = replaceDialog && replaceDialog->ReplaceAllChosen();
  dialog.reset();

  if (!SearchText.isEmpty()) {
    // The dialog's own search starts where its box says; later ones go on from the caret.
    ContinueFromCaret = SearchFromCaret;
    RunSearch(replace, SearchBackwards, replaceAll ? 2 : 0);
    ContinueFromCaret = true;
  }
  // Find Next and Find Previous never keep to a selection.
  SearchSelectionOnly = false;
}

Messages::Result TSciSearchReplace::ConfirmReplace() {
  const TScintilla* e = Editor();
  TConfirmReplaceDialog dialog(e ? e->window() : nullptr, SearchText);
  return dialog.Ask();
}
