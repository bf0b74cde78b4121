#include "editor/SciDocumentTabControl.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
const QString untitledWord = QStringLiteral("Untitled");
const QString languageHint = QStringLiteral("Language: ");
}  // namespace

// ---------------- TSciDoc ----------------

TSciDoc::TSciDoc(TSciDocumentTabControl* owner, void* doc)
    : m_owner(owner), m_doc(doc), m_tabName(owner->UntitledCaption()), m_fileName(untitledWord + owner->DefaultExt()) {}

TSciDoc::~TSciDoc() {
  if (m_owner && m_owner->m_editor && m_doc)
    m_owner->m_editor->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, m_doc);
}

TScintilla* TSciDoc::shownIn() const {
  if (!m_owner || !m_owner->m_editor) return nullptr;
  return m_owner->m_editor->DocPointer() == m_doc ? m_owner->m_editor.data() : nullptr;
}

void TSciDoc::SetTabName(const QString& name) {
  m_tabName = name;
  if (m_owner) m_owner->captionChanged(this);
}

void TSciDoc::SetFileName(const QString& name) {
  if (name == m_fileName) return;
  m_fileName = name;
  const QString untitledStart = QLatin1Char('<') + untitledWord;
  if (name.startsWith(untitledStart)) {
    QString ext = name.mid(untitledStart.size());
    const int close = ext.indexOf(QLatin1Char('>'));
    if (close >= 0) ext.truncate(close);
    m_tabName = untitledStart + ext + QLatin1Char('>');
    m_fileName = untitledWord + ext;
  } else {
    const int cut = std::max(
        {name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char(':'))});
    m_tabName = name.mid(cut + 1);
  }
  if (m_owner) m_owner->captionChanged(this);
}

void TSciDoc::SetHighlighter(const QString& language) {
  m_highlighter = language;
  if (TScintilla* ed = shownIn(); ed && ed->SelectedLanguage() != language) ed->SetSelectedLanguage(language);
}

void TSciDoc::SetModified(bool modified) {
  m_modified = modified;
  if (TScintilla* ed = shownIn(); ed && !modified) ed->SetSavePoint();
}

void TSciDoc::SetWordChars(const QByteArray& chars) {
  if (chars == m_wordChars) return;
  m_wordChars = chars;
  if (TScintilla* ed = shownIn()) ed->SetWordChars(chars);
}

void TSciDoc::SetCodePage(int codePage) {
  m_codePage = codePage;
  if (TScintilla* ed = shownIn(); ed && ed->CodePage() != codePage) ed->SetCodePage(codePage);
}

void TSciDoc::SetIndentation(TScintilla::Indentations set) {
  m_indentation = set;
  if (TScintilla* ed = shownIn(); ed && ed->Indentation() != set) ed->SetIndentation(set);
}

void TSciDoc::SetTabWidth(int width) {
  m_tabWidth = width;
  if (TScintilla* ed = shownIn(); ed && ed->TabWidth() != width) ed->SetTabWidth(width);
}

void TSciDoc::SetIndentWidth(int width) {
  m_indentWidth = width;
  if (TScintilla* ed = shownIn(); ed && ed->IndentWidth() != width) ed->SetIndentWidth(width);
}

void TSciDoc::SetUseTabs(bool on) {
  m_useTabs = on;
  if (TScintilla* ed = shownIn(); ed && ed->UseTabs() != on) ed->SetUseTabs(on);
}

// ---------------- TSciDocumentTabControl ----------------

TSciDocumentTabControl::TSciDocumentTabControl(QWidget* parent) : QWidget(parent), m_tabBar(new QTabBar(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_tabBar);
  m_tabBar->setUsesScrollButtons(true);  // scrolls instead of wrapping into rows
  m_tabBar->setExpanding(false);
  m_tabBar->setElideMode(Qt::ElideNone);
  m_tabBar->setFocusPolicy(Qt::NoFocus);
  m_tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
  m_tabBar->installEventFilter(this);
  connect(m_tabBar, &QTabBar::currentChanged, this, &TSciDocumentTabControl::userChanged);
  connect(m_tabBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QPoint global = m_tabBar->mapToGlobal(pos);
    emit OnTabContextMenu(global);
    if (m_tabPopup) m_tabPopup->exec(global);
  });
}

TSciDocumentTabControl::~TSciDocumentTabControl() {
  if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
  // Captions go with the bar; only the document references are given back.
  for (auto& doc : m_docs) doc->m_index = -1;
  m_docs.clear();
}

void TSciDocumentTabControl::SetDefaultExt(const QString& ext) {
  m_defaultExt = ext.contains(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
}

QString TSciDocumentTabControl::UntitledCaption() const {
  return QLatin1Char('<') + untitledWord + m_defaultExt + QLatin1Char('>');
}

void TSciDocumentTabControl::SetEditor(TScintilla* editor) {
  if (editor == m_editor) return;
  if (m_editor) {
    TScintilla* old = m_editor;
    disconnect(old, nullptr, this, nullptr);
    dropDocuments();
    const QPoint at = old->mapToGlobal(QPoint(0, 0));
    QWidget* back = parentWidget();
    layout()->removeWidget(old);
    old->setParent(back);
    if (back) old->move(back->mapFromGlobal(at));
    old->show();
    m_editor = nullptr;
  }
  m_editor = editor;
  if (!editor) return;
  layout()->addWidget(editor);
  editor->show();
  connect(editor, &QObject::destroyed, this, [this] {
    // The Scintilla window is gone: nothing to give back to it.
    for (auto& doc : m_docs) doc->m_owner = nullptr;
    dropDocuments();
  });
  resetDocuments();
}

void TSciDocumentTabControl::dropDocuments() {
  m_docs.clear();
  ++m_silent;
  while (m_tabBar->count() > 0) m_tabBar->removeTab(m_tabBar->count() - 1);
  --m_silent;
}

void TSciDocumentTabControl::resetDocuments() {
  dropDocuments();
  void* current = m_editor->DocPointer();
  m_editor->SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0UL, current);
  auto doc = std::unique_ptr<TSciDoc>(new TSciDoc(this, current));
  doc->m_index = 0;
  recordViewState(doc.get());
  doc->m_highlighter = detectHighlighter(m_defaultExt.toLower());
  TSciDoc* rec = doc.get();
  m_docs.push_back(std::move(doc));
  ++m_silent;
  m_tabBar->addTab(rec->m_tabName);
  --m_silent;
  emit OnOpenedAndInited(0, rec);
  for (int i = 0; i < DocumentCount(); ++i) m_tabBar->setTabText(i, TabCaption(i));
}

QString TSciDocumentTabControl::detectHighlighter(const QString& extension) {
  QString language = QStringLiteral("null");
  emit OnDetectHighlighter(extension, language);
  return language;
}

int TSciDocumentTabControl::DocumentCount() const { return m_editor ? static_cast<int>(m_docs.size()) : 0; }

TSciDoc* TSciDocumentTabControl::Document(int index) const {
  return index >= 0 && index < static_cast<int>(m_docs.size()) ? m_docs[index].get() : nullptr;
}

int TSciDocumentTabControl::ActiveIndex() const { return m_tabBar->currentIndex(); }
TSciDoc* TSciDocumentTabControl::ActiveDocument() const { return Document(ActiveIndex()); }

bool TSciDocumentTabControl::IsUntitled(const TSciDoc* doc) {
  if (!doc) return false;
  return doc->TabName().contains(QLatin1Char('<') + untitledWord) && doc->TabName().contains(QLatin1Char('>'));
}

TSciDoc* TSciDocumentTabControl::shownRecord() const {
  if (!m_editor) return nullptr;
  void* current = m_editor->DocPointer();
  for (const auto& doc : m_docs)
    if (doc->m_doc == current) return doc.get();
  return nullptr;
}

QString TSciDocumentTabControl::TabCaption(int index) const {
  const TSciDoc* doc = Document(index);
  if (!doc) return QString();
  QString name = doc->TabName();
  name.replace(QLatin1Char('&'), QLatin1String("&&"));  // a name's own "&" is no accelerator
  const QString number = QString::number(index + 1);
  return (index < 9 ? QLatin1Char('&') + number : number) + QLatin1Char(' ') + name;
}

void TSciDocumentTabControl::captionChanged(TSciDoc* doc) {
  const int i = doc->m_index;
  if (i >= 0 && i < static_cast<int>(m_docs.size()) && m_docs[i].get() == doc && i < m_tabBar->count())
    m_tabBar->setTabText(i, TabCaption(i));
}

QString TSciDocumentTabControl::TabHint(int index) {
  TSciDoc* doc = Document(index);
  if (!doc) return toolTip();
  // The shown tab's language is the editor's; the record learns it when the tab is left.
  const bool shown = m_editor && m_editor->LanguageManager() && m_editor->DocPointer() == doc->m_doc;
  QString hint = languageHint + (shown ? m_editor->SelectedLanguage() : doc->Highlighter());
  emit OnTabHint(index, hint, doc);
  return hint;
}

bool TSciDocumentTabControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_tabBar && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = m_tabBar->tabAt(help->pos());
    if (index >= 0)
      QToolTip::showText(help->globalPos(), TabHint(index), m_tabBar, m_tabBar->tabRect(index));
    else if (!toolTip().isEmpty())
      QToolTip::showText(help->globalPos(), toolTip(), m_tabBar);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- view state ----

void TSciDocumentTabControl::recordViewState(TSciDoc* doc) {
  using B = QsciScintillaBase;
  TScintilla* ed = m_editor;
  doc->m_foldStates.clear();
  if (doc->m_highlighter != QLatin1String("null")) {
    const long lines = ed->SendScintilla(B::SCI_GETLINECOUNT);
    for (long line = 0; line < lines; ++line)
      if (ed->SendScintilla(B::SCI_GETFOLDLEVEL, line) & B::SC_FOLDLEVELHEADERFLAG)
        doc->m_foldStates.append({line, ed->SendScintilla(B::SCI_GETFOLDEXPANDED, line) != 0});
  }
  doc->m_firstLine = ed->SendScintilla(B::SCI_DOCLINEFROMVISIBLE, ed->SendScintilla(B::SCI_GETFIRSTVISIBLELINE));
  const long start = ed->SendScintilla(B::SCI_GETSELECTIONSTART);
  doc->m_selStart = start;
  if (ed->SendScintilla(B::SCI_SELECTIONISRECTANGLE)) {
    const long first = ed->SendScintilla(B::SCI_LINEFROMPOSITION, start);
    const long last = ed->SendScintilla(B::SCI_LINEFROMPOSITION, ed->SendScintilla(B::SCI_GETSELECTIONEND));
    long length = 0;
    for (long line = first; line <= last; ++line) {
      const long s = ed->SendScintilla(B::SCI_GETLINESELSTARTPOSITION, line);
      const long e = ed->SendScintilla(B::SCI_GETLINESELENDPOSITION, line);
      if (s >= 0 && e >= s) length += e - s;
    }
    doc->m_selLength = length;
  } else {
    doc->m_selLength = ed->SendScintilla(B::SCI_GETSELECTIONEND) - start;
  }
  doc->m_modified = ed->Modified();
  doc->m_readOnly = ed->ReadOnly();
  doc->m_wordChars = ed->WordChars();
  doc->m_codePage = ed->CodePage();
  if (ed->LanguageManager()) doc->m_highlighter = ed->SelectedLanguage();
}

void TSciDocumentTabControl::showRecord(TSciDoc* doc) {
  using B = QsciScintillaBase;
  TScintilla* ed = m_editor;
  if (!ed || !doc || ed->DocPointer() == doc->m_doc) return;
  if (m_tabBar->currentIndex() != doc->m_index) selectSilently(doc->m_index);
  ed->SendScintilla(B::SCI_SETDOCPOINTER, 0UL, doc->m_doc);

  const bool wrap = ed->WordWrap();
  if (wrap) ed->SetWordWrap(false);
  ed->SetSelectedLanguage(doc->m_highlighter);
  if (!doc->m_foldStates.isEmpty() && doc->m_highlighter != QLatin1String("null")) {
    for (const auto& [line, expanded] : doc->m_foldStates)
      if ((ed->SendScintilla(B::SCI_GETFOLDEXPANDED, line) != 0) != expanded)
        ed->SendScintilla(B::SCI_TOGGLEFOLD, line);
  }
  const long start = doc->m_selStart;
  const long end = start + doc->m_selLength;
  ed->SendScintilla(B::SCI_ENSUREVISIBLEENFORCEPOLICY, ed->SendScintilla(B::SCI_LINEFROMPOSITION, start));
  ed->SendScintilla(B::SCI_ENSUREVISIBLEENFORCEPOLICY, ed->SendScintilla(B::SCI_LINEFROMPOSITION, end));
  ed->SendScintilla(B::SCI_SETSEL, start, start);
  ed->SendScintilla(B::SCI_SETSELECTIONEND, end);
  if (!doc->m_modified) ed->SetSavePoint();  // raises the save-point-reached event
  ed->SetReadOnly(doc->m_readOnly);
  ed->SetWordChars(doc->m_wordChars);
  if (ed->Indentation() != doc->m_indentation) ed->SetIndentation(doc->m_indentation);
  if (ed->TabWidth() != doc->m_tabWidth) ed->SetTabWidth(doc->m_tabWidth);  // 0 is ignored by Scintilla
  if (ed->IndentWidth() != doc->m_indentWidth) ed->SetIndentWidth(doc->m_indentWidth);
  if (ed->UseTabs() != doc->m_useTabs) ed->SetUseTabs(doc->m_useTabs);
  if (ed->CodePage() != doc->m_codePage) ed->SetCodePage(doc->m_codePage);
  const long visible = ed->SendScintilla(B::SCI_VISIBLEFROMDOCLINE, doc->m_firstLine);
  ed->SendScintilla(B::SCI_LINESCROLL, 0UL, visible - ed->SendScintilla(B::SCI_GETFIRSTVISIBLELINE));
  if (wrap) ed->SetWordWrap(true);
  if (ed->isVisible()) ed->setFocus();
}

// ---- switching ----

void TSciDocumentTabControl::selectSilently(int index) {
  ++m_silent;
  m_tabBar->setCurrentIndex(index);
  --m_silent;
}

void TSciDocumentTabControl::selectWithEvents(int index) {
  selectSilently(index);
  showRecord(Document(index));
  emit OnChange();
}

void TSciDocumentTabControl::userChanged(int index) {
  if (m_silent) return;
  TSciDoc* leaving = shownRecord();
  if (!m_editor || m_docs.empty() || !Document(index)) {
    if (leaving) selectSilently(leaving->m_index);
    return;
  }
  if (leaving) recordViewState(leaving);
  emit OnChanging();
  showRecord(Document(index));
  emit OnChange();
}

void TSciDocumentTabControl::ActivateDocument(int index) {
  if (!m_editor || m_docs.empty() || !Document(index) || index == m_tabBar->currentIndex()) return;
  if (TSciDoc* leaving = shownRecord()) recordViewState(leaving);
  emit OnChanging();
  selectSilently(index);
  showRecord(Document(index));
}

int TSciDocumentTabControl::AddDocument(const QString& tabName, const QString& fileName) {
  if (!m_editor) return -1;
  if (TSciDoc* current = shownRecord()) recordViewState(current);
  void* created = m_editor->SendScintillaPtrResult(QsciScintillaBase::SCI_CREATEDOCUMENT);
  auto doc = std::unique_ptr<TSciDoc>(new TSciDoc(this, created));  // holds the creation reference
  doc->m_index = -1;
  recordViewState(doc.get());
  if (!tabName.isEmpty()) doc->SetTabName(tabName);
  if (!fileName.isEmpty()) doc->SetFileName(fileName);
  TSciDoc* rec = doc.get();
  m_docs.push_back(std::move(doc));
  const int index = static_cast<int>(m_docs.size()) - 1;
  rec->m_index = index;
  ++m_silent;
  m_tabBar->insertTab(index, tabName);
  --m_silent;
  if (!fileName.isEmpty()) m_tabBar->setTabText(index, TabCaption(index));
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  const int sep = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
  rec->m_highlighter = detectHighlighter(dot > sep ? fileName.mid(dot).toLower() : QString());
  selectWithEvents(index);
  return index;
}

void TSciDocumentTabControl::CloseDocument(int index, bool askFirst) {
  using B = QsciScintillaBase;
  if (!m_editor) return;
  if (index == -1) index = ActiveIndex();
  TSciDoc* doc = Document(index);
  if (!doc) return;
  bool allowClose = true;
  if (askFirst && isSignalConnected(QMetaMethod::fromSignal(&TSciDocumentTabControl::OnClosing))) {
    if (m_editor->DocPointer() != doc->m_doc) {
      if (index == ActiveIndex())
        showRecord(doc);
      else
        ActivateDocument(index);
    }
    emit OnClosing(index, allowClose);
  }
  if (!allowClose) return;
  doc = Document(index);  // the handler may not remove tabs, but be safe
  if (!doc) return;

  if (m_docs.size() == 1) {
    // The last tab stays, as the untitled placeholder.
    if (m_editor->DocPointer() != doc->m_doc) m_editor->SendScintilla(B::SCI_SETDOCPOINTER, 0UL, doc->m_doc);
    m_editor->SendScintilla(B::SCI_CLEARALL);
    doc->SetFileName(UntitledCaption());
    m_editor->SendScintilla(B::SCI_CLEARALL);
    m_editor->EmptyUndoBuffer();
    m_editor->SetSavePoint();
    doc->m_modified = false;
    doc->SetHighlighter(detectHighlighter(m_defaultExt));
    selectWithEvents(0);
    return;
  }

  // Closing a tab that is not shown (without asking) moves the editor to another tab;
  // the one leaving the editor keeps its state, unsaved mark included.
  if (TSciDoc* shown = shownRecord(); shown && shown != doc) recordViewState(shown);

  const bool wasLast = index == static_cast<int>(m_docs.size()) - 1;
  m_docs.erase(m_docs.begin() + index);  // frees the record and its document reference
  ++m_silent;
  m_tabBar->removeTab(index);
  --m_silent;
  for (int i = index; i < static_cast<int>(m_docs.size()); ++i) {
    m_docs[i]->m_index = i;
    m_tabBar->setTabText(i, TabCaption(i));
  }
  const int next = (wasLast && index > 0) ? index - 1 : index;
  selectWithEvents(next);
}
