#include "editor/SciCallTips.h"

#include <QCollator>
#include <algorithm>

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
}

bool TSciCallTips::isCandidate(const QString& entry) const {
  const QByteArray text = entry.toUtf8();
  for (int i = 0; i < text.size(); ++i) {
    if (!in(ParametersStart, text[i])) continue;
    const QByteArray name = text.left(i);
    return IgnoreCase ? name.compare(m_currentWord, Qt::CaseInsensitive) == 0 : name == m_currentWord;
  }
  return false;  // no parameter list: never a candidate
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
    ShowCallTip();
    return;
  }
}

void TSciCallTips::ShowCallTip() {
  TScintilla* e = Editor();
  if (!e) return;
  int count = 0;
  for (const QString& entry : std::as_const(m_api))
    if (isCandidate(entry)) ++count;
  m_overloadCount = count;
  if (count == 0) return;  // a tip on screen stays as it is
  m_overloadIndex = std::clamp(m_overloadIndex, 0, count - 1);
  int seen = 0;
  for (const QString& entry : std::as_const(m_api)) {
    if (isCandidate(entry) && seen++ == m_overloadIndex) {
      m_tipText = entry.toUtf8();
      break;
    }
  }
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
  const long at = m_tipPosition - m_currentWord.size();
  e->SendScintilla(B::SCI_CALLTIPSHOW, static_cast<unsigned long>(at), m_tipText.constData());
  if (m_shared) {
    m_shared->shownBy = this;
    m_shared->sent = {m_tipText, at, 0, 0};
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
  int start = j < tip.size() && in(WordCharacters, tip[j]) ? j : j + 1;
  start = std::min(start, end);  // past the last parameter: an empty range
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

bool TSciCallTips::ShowsTip() const {
  return Editor() && m_shared && m_shared->shownBy == this && Editor()->SendScintilla(B::SCI_CALLTIPACTIVE);
}

TSciCallTips::Sent TSciCallTips::LastSent() const { return m_shared ? m_shared->sent : Sent(); }

#include "SciCallTips.moc"
