#include "editor/SciCallTips.h"

#include <QCollator>
#include <QKeyEvent>
#include <algorithm>

#include "editor/CallTipReceiver.h"
#include "editor/Scintilla.h"

namespace {
using B = QsciScintillaBase;

bool in(const QByteArray& set, char ch) { return set.contains(ch); }
bool inTyped(const QByteArray& set, int ch) { return ch > 0 && ch < 128 && set.contains(char(ch)); }
bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }
}  // namespace

// Several instances share the editor's one tip window and each reacts to every
// typed character and click. Only the instance whose text is on screen moves the
// highlight or steps through forms: another instance would mark ranges of, or
// re-show, a tip that is not showing. The editor keeps this record as a child, so
// it lives exactly as long as the tip window.
class TSciSharedCallTip : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  QPointer<TSciCallTips> shownBy;
  TSciCallTips::Sent sent;
  // The call it shows forms for, and how near its forms' class is to the receiver:
  // another instance shows its own forms for that call only when they are nearer.
  QByteArray word;
  int depth = TSciCallTips::UnknownReceiver;
};

TSciCallTips::TSciCallTips(QObject* parent) : TSciComponent(parent) {}

TSciCallTips::~TSciCallTips() { SetEditor(nullptr); }

// ---- attaching and colours ----

void TSciCallTips::Attached() {
  TScintilla* e = Editor();
  m_shared = e->findChild<TSciSharedCallTip*>(QString(), Qt::FindDirectChildrenOnly);
  if (!m_shared) m_shared = new TSciSharedCallTip(e);
  if (WordCharacters.isEmpty()) WordCharacters = e->WordChars();
  sendColours();
}

void TSciCallTips::Detached() {
  if (m_shared && m_shared->shownBy == this) m_shared->shownBy = nullptr;
  m_shared = nullptr;
}

void TSciCallTips::sendColours() {
  TScintilla* e = Editor();
  if (!e) return;
  if (m_fore.isValid()) e->SendScintilla(B::SCI_CALLTIPSETFORE, m_fore);
  if (m_back.isValid()) e->SendScintilla(B::SCI_CALLTIPSETBACK, m_back);
  if (m_highlight.isValid()) e->SendScintilla(B::SCI_CALLTIPSETFOREHLT, m_highlight);
  if (m_useStyle) e->SendScintilla(B::SCI_CALLTIPUSESTYLE, m_tabSize);
}

void TSciCallTips::SetForeColor(const QColor& c) {
  m_fore = c;
  if (Editor() && c.isValid()) Editor()->SendScintilla(B::SCI_CALLTIPSETFORE, c);
}

void TSciCallTips::SetBackColor(const QColor& c) {
  m_back = c;
  if (Editor() && c.isValid()) Editor()->SendScintilla(B::SCI_CALLTIPSETBACK, c);
}

void TSciCallTips::SetHighlightColor(const QColor& c) {
  m_highlight = c;
  if (Editor() && c.isValid()) Editor()->SendScintilla(B::SCI_CALLTIPSETFOREHLT, c);
}

void TSciCallTips::SetUseStyle(bool on) {
  m_useStyle = on;
  if (Editor() && on) Editor()->SendScintilla(B::SCI_CALLTIPUSESTYLE, m_tabSize);
}

void TSciCallTips::SetTabSize(int size) {
  m_tabSize = size;
  if (Editor() && m_useStyle) Editor()->SendScintilla(B::SCI_CALLTIPUSESTYLE, m_tabSize);
}

// ---- the list ----

// ICU's collation for real locales puts "," before ")", which would show
// "gsub(pattern, replacement)" before "gsub(pattern) {...}", and ignoring
// punctuation would merge forms such as "slice(x)" and "slice!(x)". The C locale
// keeps punctuation in character order while still ignoring case.
bool TSciCallTips::ApiLess(const QString& a, const QString& b) {
  static const QCollator collator = [] {
    QCollator c{QLocale::c()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator.compare(a, b) < 0;
}

void TSciCallTips::SetApiStrings(const QStringList& entries) {
  QStringList sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end(), &TSciCallTips::ApiLess);
  // Entries equal but for case count as one; the first is kept.
  auto same = [](const QString& a, const QString& b) { return !ApiLess(a, b) && !ApiLess(b, a); };
  sorted.erase(std::unique(sorted.begin(), sorted.end(), same), sorted.end());
  m_api = sorted;
  m_entries.clear();
  m_entries.reserve(m_api.size());
  for (const QString& e : std::as_const(m_api)) m_entries.append(readEntry(e));
}

TSciCallTips::Entry TSciCallTips::readEntry(const QString& e) const {
  Entry entry{e, {}, {}};
  const QByteArray text = e.toUtf8();
  for (int i = 0; i < text.size(); ++i)
    if (in(ParametersStart, text[i])) {
      entry.name = text.left(i);
      break;
    }
  // " Owner#method  => result" after the mark: the owner is before the last # or .
  const int mark = EndDefinition.isEmpty() ? -1 : int(text.indexOf(EndDefinition));
  if (mark >= 0) {
    QByteArray owner = text.mid(mark + EndDefinition.size()).trimmed();
    if (const int result = int(owner.indexOf("  =>")); result >= 0) owner.truncate(result);
    const int sep = int(qMax(owner.lastIndexOf('#'), owner.lastIndexOf('.')));
    if (sep > 0) entry.owner = owner.left(sep);
  }
  return entry;
}

bool TSciCallTips::isCandidate(const Entry& entry) const {
  if (entry.name.isEmpty()) return false;  // no parameter list: never a candidate
  return IgnoreCase ? entry.name.compare(m_currentWord, Qt::CaseInsensitive) == 0 : entry.name == m_currentWord;
}

QList<const TSciCallTips::Entry*> TSciCallTips::candidates() {
  QList<const Entry*> all;
  for (const Entry& e : std::as_const(m_entries))
    if (isCandidate(e)) all << &e;
  m_depthOfForms = UnknownReceiver;
  if (!m_provided.isEmpty()) {
    for (const Entry& e : std::as_const(m_provided))
      if (isCandidate(e)) all << &e;
    if (m_providedNearest && !all.isEmpty()) m_depthOfForms = 0;
    if (m_entries.isEmpty()) return all;
  }
  if (m_chain.isEmpty()) return all;
  // The nearest class of the receiver's chain that has the method gives the forms.
  for (int depth = 0; depth < m_chain.size(); ++depth) {
    QList<const Entry*> own;
    for (const Entry* e : std::as_const(all))
      if (e->owner == m_chain[depth]) own << e;
    if (!own.isEmpty()) {
      m_depthOfForms = depth;
      return own;
    }
  }
  return {};
}

// ---- typing ----

QByteArray TSciCallTips::caretLine(long* column) const {
  TScintilla* e = Editor();
  const long caret = e->SendScintilla(B::SCI_GETCURRENTPOS);
  const long line = e->SendScintilla(B::SCI_LINEFROMPOSITION, caret);
  const long start = e->SendScintilla(B::SCI_POSITIONFROMLINE, line);
  const long end = e->SendScintilla(B::SCI_GETLINEENDPOSITION, line);
  const unsigned long n = static_cast<unsigned long>(line);
  QByteArray text(int(e->SendScintilla(B::SCI_GETLINE, n, static_cast<void*>(nullptr))), '\0');
  if (!text.isEmpty()) e->SendScintilla(B::SCI_GETLINE, n, static_cast<void*>(text.data()));
  text.truncate(int(end - start));  // without its line end
  *column = caret - start;
  return text;
}

void TSciCallTips::HandleCharAdded(int ch) {
  TScintilla* e = Editor();
  if (!e) return;
  if (e->SendScintilla(B::SCI_GETSELECTIONSTART) != e->SendScintilla(B::SCI_GETSELECTIONEND)) return;
  const long caret = e->SendScintilla(B::SCI_GETCURRENTPOS);
  if (caret <= 0 || e->SendScintilla(B::SCI_GETSTYLEAT, caret - 1) == 1) return;  // 1: the error style
  const bool opens = inTyped(ParametersStart, ch), closes = inTyped(ParametersEnd, ch);
  if (e->SendScintilla(B::SCI_CALLTIPACTIVE)) {
    if (closes) {
      if (--m_depth < 1)
        e->SendScintilla(B::SCI_CALLTIPCANCEL);
      else
        StartCallTip();  // back to the enclosing call
    } else if (opens) {
      ++m_depth;
      StartCallTip();
    } else {
      UpdateHighlight();
    }
  } else if (e->SendScintilla(B::SCI_AUTOCACTIVE)) {
    if (opens) {
      ++m_depth;
      StartCallTip();
    } else if (closes) {
      --m_depth;
    }
  } else if (opens) {
    m_depth = 1;
    StartCallTip();
  }
}

void TSciCallTips::StartCallTip() {
  TScintilla* e = Editor();
  if (!e || Disabled) return;
  m_overloadIndex = 0;
  m_currentWord.clear();
  long k = 0;
  const QByteArray line = caretLine(&k);
  const long lineStart = e->SendScintilla(B::SCI_GETCURRENTPOS) - k;
  if (OnBeforeShow) {
    bool cancel = false;
    QStringList list = m_api;
    OnBeforeShow(this, lineStart + k, list, cancel);
    if (list != m_api) SetApiStrings(list);
    if (cancel) return;
  }
  // i is the 0-based index of the character being looked at; the position just
  // after it is lineStart + i + 1.
  int i = int(k) - 1;
  for (;;) {
    int n = 0;
    for (;; --i) {
      if (i < 0) return;
      const char ch = line[i];
      if (in(ParametersEnd, ch)) {
        ++n;
      } else if (in(ParametersStart, ch)) {
        if (n == 0) break;
        --n;
      }
    }
    --i;  // past the parenthesis, then the blanks before it
    while (i >= 0 && isBlank(line[i])) --i;
    if (i < 0) return;
    if (!in(WordCharacters, line[i])) continue;  // an enclosing parenthesis may still follow
    const int last = i;
    while (i >= 0 && in(WordCharacters, line[i])) --i;
    m_wordStart = i + 2;
    m_currentWord = line.mid(i + 1, last - i);
    m_tipPosition = lineStart + last + 1;
    m_tipText.clear();
    const TCallReceiver receiver = TCallReceiver::Before(line, i + 1);
    m_chain = Classes ? Classes->Chain(receiver) : QByteArrayList();
    m_provided.clear();
    m_providedNearest = false;
    if (Provider) {
      const TProvided more = Provider(m_currentWord, receiver);
      for (const QString& e : more.Entries) m_provided.append(readEntry(e));
      m_providedNearest = more.Nearest;
    }
    showForms(true);
    return;
  }
}

void TSciCallTips::ShowCallTip() { showForms(false); }

void TSciCallTips::showForms(bool newSearch) {
  TScintilla* e = Editor();
  if (!e) return;
  const QList<const Entry*> forms = candidates();
  const int count = int(forms.size());
  m_overloadCount = count;
  if (count == 0) return;  // a tip on screen stays as it is
  const long at = m_tipPosition - m_currentWord.size();
  // Another instance shows forms for this very call that are as near to the receiver
  // as these, or nearer: the list that acts first (the game's) keeps the tip.
  if (newSearch && m_shared && m_shared->shownBy && m_shared->shownBy != this && m_shared->sent.position == at &&
      m_shared->word == m_currentWord && m_shared->depth <= m_depthOfForms && e->SendScintilla(B::SCI_CALLTIPACTIVE))
    return;
  m_overloadIndex = std::clamp(m_overloadIndex, 0, count - 1);
  m_tipText = forms[m_overloadIndex]->text.toUtf8();
  const bool arrows = count > 1;
  if (arrows) m_tipText.prepend('\x01');
  if (!EndDefinition.isEmpty()) {
    const int mark = int(m_tipText.indexOf(EndDefinition));
    const int after = mark + int(EndDefinition.size());
    if (mark >= 0 && m_tipText.size() - after >= 2) {
      if (arrows)
        m_tipText.insert(after, "\n\x02");
      else if (mark > 0)
        m_tipText.insert(after, '\n');
    } else if (arrows) {
      m_tipText.append("\n\x02");
    }
  } else if (arrows) {
    m_tipText.prepend('\x02');
  }
  e->SendScintilla(B::SCI_CALLTIPSHOW, static_cast<unsigned long>(at), m_tipText.constData());
  if (m_shared) {
    m_shared->shownBy = this;
    m_shared->sent = {m_tipText, at, 0, 0};
    m_shared->word = m_currentWord;
    m_shared->depth = m_depthOfForms;
  }
  UpdateHighlight();
}

void TSciCallTips::UpdateHighlight() {
  TScintilla* e = Editor();
  if (!e || Disabled || !ShowsTip()) return;
  // After a search that found no form the tip on screen stays as it was, its
  // highlight included: there is no text of this instance to mark in.
  if (m_tipText.isEmpty()) return;
  long k = 0;
  const QByteArray line = caretLine(&k);
  int d = 0, m = 0;
  for (int i = m_wordStart - 1; i >= 0 && i < k && i < line.size(); ++i) {
    const char ch = line[i];
    if (in(ParametersStart, ch))
      ++d;
    else if (in(ParametersEnd, ch)) {
      if (d > 0) --d;
    } else if (in(ParametersSeparators, ch) && d == 1) {
      ++m;
    }
  }
  const QByteArray& tip = m_tipText;
  int j = 0;
  while (j < tip.size() && !in(ParametersStart, tip[j])) ++j;
  if (j < tip.size()) ++j;
  while (m > 0 && j < tip.size()) {
    if (in(ParametersSeparators, tip[j])) {
      --m;
      ++j;
    } else if (in(ParametersEnd, tip[j])) {
      m = 0;
    } else {
      ++j;
    }
  }
  if (j < tip.size() && in(ParametersSeparators, tip[j])) ++j;
  int end = j;
  while (end < tip.size() && !in(ParametersSeparators, tip[end]) && !in(ParametersEnd, tip[end])) ++end;
  // The parameter's name only: without the blanks and the brackets of optional parts
  // around it ("filename[", " [, pitch]]").
  int start = j;
  auto edge = [](char c) { return c == ' ' || c == '\t' || c == '[' || c == ']'; };
  while (start < end && edge(tip[start])) ++start;
  while (end > start && edge(tip[end - 1])) --end;
  e->SendScintilla(B::SCI_CALLTIPSETHLT, static_cast<unsigned long>(start), long(end));
  if (m_shared) {
    m_shared->sent.highlightStart = start;
    m_shared->sent.highlightEnd = end;
  }
}

void TSciCallTips::HandleCallTipClick(int part) {
  if (!ShowsTip()) return;
  if (part == 1) {
    if (m_overloadIndex > 0) {
      --m_overloadIndex;
      ShowCallTip();
    }
  } else if (m_overloadIndex + 1 < m_overloadCount) {
    ++m_overloadIndex;
    ShowCallTip();
  }
}

bool TSciCallTips::KeyPressed(const QKeyEvent* key) {
  if (key->modifiers() != Qt::NoModifier || (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)) return false;
  if (!ShowsTip() || m_overloadCount < 2) return false;
  // Round from the last form to the first and back, as the arrows cycle.
  const int step = key->key() == Qt::Key_Up ? -1 : 1;
  m_overloadIndex = (m_overloadIndex + step + m_overloadCount) % m_overloadCount;
  ShowCallTip();
  return true;
}

bool TSciCallTips::ShowsTip() const {
  return Editor() && m_shared && m_shared->shownBy == this && Editor()->SendScintilla(B::SCI_CALLTIPACTIVE);
}

TSciCallTips::Sent TSciCallTips::LastSent() const { return m_shared ? m_shared->sent : Sent(); }

#include "SciCallTips.moc"
