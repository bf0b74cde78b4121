#include "workspace/ScriptTabs.h"

#include <QApplication>

#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/Messages.h"

namespace {
using B = QsciScintillaBase;
// A script tab's file name is its id; the caption test of the tab control would also
// take a script named "<Untitled.rb>" for the placeholder.
bool isPlaceholder(const TSciDoc* doc) { return doc && doc->FileName() == TScriptTabs::UntitledFileName; }
QString fileNameOf(ScriptId id) { return QString::fromLatin1(id.Text()); }
}  // namespace

TScriptTabs::TScriptTabs(const ScriptTabsContext& context, QObject* parent) : QObject(parent), m_ctx(context) {
  connect(m_ctx.tabs, &TSciDocumentTabControl::OnChange, this, &TScriptTabs::ScriptsChange);
  connect(m_ctx.tabs, &TSciDocumentTabControl::OnClosing, this, &TScriptTabs::ScriptsClosing);
  connect(m_ctx.editor, &TScintilla::OnSavePointLeft, this, &TScriptTabs::ScriptSavePointLeft);
  connect(m_ctx.editor, &TScintilla::OnSavePointReached, this, &TScriptTabs::ScriptSavePointReached);
  if (!m_ctx.actions) return;
  auto wire = [this](Cmd command, void (TScriptTabs::*handler)()) {
    connect((*m_ctx.actions)[command], &QAction::triggered, this, handler);
  };
  wire(Cmd::NextScript, &TScriptTabs::NextTabExecute);
  wire(Cmd::PreviousScript, &TScriptTabs::PreviousTabExecute);
  wire(Cmd::SaveScript, &TScriptTabs::SaveTabExecute);
  wire(Cmd::SaveAll, &TScriptTabs::SaveAllExecute);
  wire(Cmd::CloseScript, &TScriptTabs::CloseTabExecute);
  wire(Cmd::CloseAll, &TScriptTabs::CloseAllExecute);
}

bool TScriptTabs::enabled(int cmd) const { return m_ctx.actions && (*m_ctx.actions)[Cmd(cmd)]->isEnabled(); }

std::optional<ScriptId> TScriptTabs::IdOf(const TSciDoc* doc) {
  if (!doc || isPlaceholder(doc)) return std::nullopt;
  return ScriptId::Parse(doc->FileName().toLatin1());
}

int TScriptTabs::tabCount() const { return m_ctx.tabs->DocumentCount(); }

bool TScriptTabs::TabModified(int index) const {
  const TSciDoc* doc = m_ctx.tabs->Document(index);
  if (!doc) return false;
  if (doc->Document() == m_ctx.editor->DocPointer()) return m_ctx.editor->Modified();
  return doc->Modified();
}

bool TScriptTabs::ShownTabModified() const { return TabModified(m_ctx.tabs->ActiveIndex()); }

bool TScriptTabs::AnyModified() const {
  for (int i = 0; i < tabCount(); ++i)
    if (TabModified(i)) return true;
  return false;
}

int TScriptTabs::IndexOf(ScriptId id) const {
  for (int i = 0; i < tabCount(); ++i)
    if (IdOf(m_ctx.tabs->Document(i)) == id) return i;
  return -1;
}

QList<ScriptId> TScriptTabs::OpenScriptIds() const {
  QList<ScriptId> ids;
  for (int i = 0; i < tabCount(); ++i)
    if (const auto id = IdOf(m_ctx.tabs->Document(i))) ids << *id;
  return ids;
}

bool TScriptTabs::TabsHoldOnlyPlaceholder() const { return tabCount() == 1 && isPlaceholder(m_ctx.tabs->Document(0)); }

QString TScriptTabs::tabNameOf(ScriptId id, const QString& name) const {
  if (!name.isEmpty()) return name;
  const int pos = m_ctx.store->PositionOf(id);
  return pos >= 0 ? QString::number(pos) + QLatin1Char(':') : name;
}

void TScriptTabs::ScriptRenamed(ScriptId id, const QString& name) {
  const int index = IndexOf(id);
  if (index < 0) return;
  const QString shown = tabNameOf(id, name);
  m_ctx.tabs->Document(index)->SetTabName(TabModified(index) ? shown + QStringLiteral(" *") : shown);
}

void TScriptTabs::CloseScriptDocument(ScriptId id) {
  const int index = IndexOf(id);
  if (index < 0) return;
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  // The list asked for it: the keyboard stays there, so a second Del deletes the next
  // script, not a character in the editor.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const TSciDoc* shown = tabs->ActiveDocument();
  const bool closesShown = shown == tabs->Document(index);
  // Shown first, as closing with a question does: leaving the shown tab records its
  // unsaved state, which closing a hidden tab directly would not.
  if (!closesShown) showTab(index);
  tabClosing();
  tabs->CloseDocument(index, false);
  if (!closesShown) {
    showTab(shown->Index());
    ScriptsChange();
  }
  if (focus && !tabs->isAncestorOf(focus)) focus->setFocus();
}

void TScriptTabs::showTab(int index) { m_ctx.tabs->ActivateDocument(index); }

bool TScriptTabs::OpenScript(ScriptId id) {
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  TScintilla* editor = m_ctx.editor;
  if (const int open = IndexOf(id); open >= 0) {
    showTab(open);
    ScriptsChange();  // keeps SaveScript true to the tab now shown, and focuses the editor
    editor->setFocus();
    return true;
  }
  const auto text = m_ctx.store->Text(id);
  if (!text) {
    Messages::Show(QString::fromUtf8(Msg::OpenScriptFailed));
    return false;
  }
  if (!editor->isEnabled()) {
    setScriptMenuVisible(true);
    editor->setEnabled(true);
  }
  tabs->AddDocument(QString(), fileNameOf(id));
  editor->SetLines(text.Value);
  editor->SetSelectedLanguage(QStringLiteral("Ruby"));
  tabs->ActiveDocument()->SetIndentation(TScintilla::KeepIndent | TScintilla::TabIndents |
                                         TScintilla::BackSpaceUnIndents);
  editor->SetTabWidth(2);
  editor->EmptyUndoBuffer();
  if (tabCount() == 2 && isPlaceholder(tabs->Document(0))) tabs->CloseDocument(0, true);
  tabs->ActiveDocument()->SetModified(false);  // the save point: ScriptSavePointReached names the tab
  emit StateChanged();
  return true;
}

bool TScriptTabs::GotoLine(ScriptId id, int line, int startOffset, int endOffset) {
  if (!m_ctx.store->Contains(id)) {
    Messages::Dialog(Messages::Kind::Error, Messages::Buttons::Ok, QString::fromUtf8(Msg::SelectedMissing));
    return false;
  }
  if (!OpenScript(id)) return false;
  TScintilla* editor = m_ctx.editor;
  const long p = editor->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
  editor->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(p + startOffset), p + endOffset);
  editor->SendScintilla(B::SCI_CHOOSECARETX);  // Up and Down go on from the caret's column, not the line's start
  editor->CentreCaretLine();
  editor->setFocus();
  return true;
}

std::optional<ScriptId> TScriptTabs::CurrentScript() const { return IdOf(m_ctx.tabs->ActiveDocument()); }

QByteArray TScriptTabs::CurrentScriptText() const { return CurrentScript() ? m_ctx.editor->Lines() : QByteArray(); }

void TScriptTabs::RefreshTabNames() {
  for (int i = 0; i < tabCount(); ++i) {
    TSciDoc* doc = m_ctx.tabs->Document(i);
    const auto id = IdOf(doc);
    if (!id) continue;
    if (const std::optional<QByteArray> name = m_ctx.store->Name(*id)) ScriptRenamed(*id, QString::fromUtf8(*name));
  }
}

QList<std::pair<ScriptId, QByteArray>> TScriptTabs::UnsavedTexts() {
  QList<std::pair<ScriptId, QByteArray>> out;
  const int remembered = m_ctx.tabs->ActiveIndex();
  for (int i = 0; i < tabCount(); ++i) {
    const auto id = IdOf(m_ctx.tabs->Document(i));
    if (!id || !TabModified(i)) continue;
    if (i != m_ctx.tabs->ActiveIndex()) showTab(i);
    out.append({*id, m_ctx.editor->Lines()});
  }
  if (m_ctx.tabs->ActiveIndex() != remembered) showTab(remembered);
  return out;
}

void TScriptTabs::ReloadScriptTexts(bool dropEdits) {
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  TScintilla* editor = m_ctx.editor;
  const int remembered = tabs->ActiveIndex();
  bool switched = false;
  for (int i = 0; i < tabCount(); ++i) {
    TSciDoc* doc = tabs->Document(i);
    const auto id = IdOf(doc);
    if (!id || (!dropEdits && TabModified(i))) continue;
    const auto text = m_ctx.store->Text(*id);
    if (!text) continue;
    if (i != tabs->ActiveIndex()) {
      showTab(i);
      switched = true;
    }
    if (editor->Lines() != text.Value) {
      // The view and the caret's line stay, as far as the new text reaches; the caret
      // goes to the line's start, which is a character's start in any text.
      const long line = editor->SendScintilla(B::SCI_LINEFROMPOSITION, editor->SendScintilla(B::SCI_GETCURRENTPOS));
      const long top = editor->SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
      editor->SetLines(text.Value);
      editor->SendScintilla(B::SCI_GOTOLINE, static_cast<unsigned long>(line));
      editor->SendScintilla(B::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(top));
    }
    if (editor->Modified()) doc->SetModified(false);  // the save point: the marker goes, the name is read again
  }
  if (switched) showTab(remembered);
  ScriptsChange();
}

std::optional<QByteArray> TScriptTabs::UnsavedText(ScriptId id) {
  const int index = IndexOf(id);
  if (index < 0 || !TabModified(index)) return std::nullopt;
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  // Only the editor reads a document: a tab not shown is shown for the moment, and
  // the keyboard stays where it is.
  const int shown = tabs->ActiveIndex();
  if (index == shown) return m_ctx.editor->Lines();
  const QPointer<QWidget> focus = QApplication::focusWidget();
  showTab(index);
  const QByteArray text = m_ctx.editor->Lines();
  showTab(shown);
  ScriptsChange();
  if (focus && !tabs->isAncestorOf(focus)) focus->setFocus();
  return text;
}

bool TScriptTabs::ShowUnsavedText(ScriptId id, const QByteArray& text) {
  const QPointer<QWidget> focus = QApplication::focusWidget();
  if (!OpenScript(id)) return false;
  TScintilla* editor = m_ctx.editor;
  if (editor->Lines() != text) editor->SetLines(text);  // an edit: undo brings the stored text back
  if (focus && !m_ctx.tabs->isAncestorOf(focus)) focus->setFocus();
  return true;
}

std::optional<QByteArray> TScriptTabs::TabText(ScriptId id) {
  const int index = IndexOf(id);
  if (index < 0) return std::nullopt;
  if (index == m_ctx.tabs->ActiveIndex()) return m_ctx.editor->Lines();
  if (!TabModified(index)) {
    // An unchanged tab holds what the collection holds.
    if (const auto text = m_ctx.store->Text(id)) return text.Value;
  }
  return UnsavedText(id);
}

bool TScriptTabs::EditTab(ScriptId id, const QByteArray& expected, const QList<TReplaceRows::TEdit>& edits,
                          bool markSaved) {
  const int index = IndexOf(id);
  if (index < 0) return false;
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  TScintilla* editor = m_ctx.editor;
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const int shown = tabs->ActiveIndex();
  if (index != shown) showTab(index);
  const bool holds = editor->Lines() == expected;
  if (holds && !edits.isEmpty()) {
    // One change from the first edit to the end of the last: one undo step, and the
    // editor's marks and view outside it stay.
    const qsizetype first = edits.first().Start, last = edits.last().End;
    QByteArray out;
    qsizetype at = first;
    for (const TReplaceRows::TEdit& e : edits) {
      out.append(QByteArrayView(expected).sliced(at, e.Start - at));
      out.append(e.With);
      at = e.End;
    }
    editor->SendScintilla(B::SCI_BEGINUNDOACTION);
    editor->SendScintilla(B::SCI_SETTARGETSTART, static_cast<unsigned long>(first));
    editor->SendScintilla(B::SCI_SETTARGETEND, static_cast<unsigned long>(last));
    editor->SendScintilla(B::SCI_REPLACETARGET, static_cast<unsigned long>(out.size()), out.constData());
    editor->SendScintilla(B::SCI_ENDUNDOACTION);
    if (markSaved) tabs->ActiveDocument()->SetModified(false);  // the save point: the marker goes
  }
  if (index != shown) {
    showTab(shown);
    ScriptsChange();
  }
  if (focus && !tabs->isAncestorOf(focus)) focus->setFocus();
  return holds;
}

void TScriptTabs::ScriptsChange() {
  emit StateChanged();  // SaveScript follows the tab now shown
  if (m_ctx.editor->isEnabled()) m_ctx.editor->setFocus();
}

void TScriptTabs::ScriptSavePointLeft() {
  if (TSciDoc* doc = m_ctx.tabs->ActiveDocument()) doc->SetTabName(doc->TabName() + QStringLiteral(" *"));
  emit StateChanged();
}

void TScriptTabs::readTabName(TSciDoc* doc) {
  const auto id = IdOf(doc);
  const std::optional<QByteArray> name = id ? m_ctx.store->Name(*id) : std::nullopt;
  doc->SetTabName(name ? tabNameOf(*id, QString::fromUtf8(*name)) : QStringLiteral("<error>"));
}

void TScriptTabs::ScriptSavePointReached() {
  TSciDoc* doc = m_ctx.tabs->ActiveDocument();
  if (doc && doc->FileName() != UntitledFileName) readTabName(doc);
  emit StateChanged();
}

void TScriptTabs::NextTabExecute() {
  if (!enabled(int(Cmd::NextScript)) || tabCount() == 0) return;
  showTab((m_ctx.tabs->ActiveIndex() + 1) % tabCount());
  ScriptsChange();  // as a tab click does, so SaveScript follows the tab now shown
}

void TScriptTabs::PreviousTabExecute() {
  if (!enabled(int(Cmd::PreviousScript)) || tabCount() == 0) return;
  showTab((tabCount() + m_ctx.tabs->ActiveIndex() - 1) % tabCount());
  ScriptsChange();
}

bool TScriptTabs::writeFile() { return m_ctx.writeFile && m_ctx.writeFile(); }

// Stores the shown script's text in the collection; writes the file unless it runs
// for SaveAll, which writes once for all and marks the tabs itself.
bool TScriptTabs::saveTab(bool forSaveAll) {
  TScintilla* editor = m_ctx.editor;
  if (!editor->Modified()) return true;
  TSciDoc* doc = m_ctx.tabs->ActiveDocument();
  const auto id = IdOf(doc);
  if (!id || !m_ctx.store->SetText(*id, editor->Lines())) {
    Messages::Show(QString::fromUtf8(Msg::ScriptSaveFailed));
    return false;
  }
  if (forSaveAll) return true;
  if (!writeFile()) return false;  // the tab stays modified
  doc->SetModified(false);         // the save point: the marker goes with the name read again
  return true;
}

void TScriptTabs::SaveTabExecute() {
  if (!enabled(int(Cmd::SaveScript))) return;
  saveTab(false);
}

// Stores every modified tab, writes the file once, and only then marks the tabs
// saved, so a failed write leaves every stored tab modified.
bool TScriptTabs::saveAll() {
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  const int remembered = tabs->ActiveIndex();
  QList<TSciDoc*> stored;
  for (int i = 0; i < tabCount(); ++i) {
    if (!TabModified(i)) continue;
    showTab(i);
    if (!m_ctx.editor->Modified()) continue;
    if (saveTab(true)) stored.append(tabs->Document(i));
  }
  if (!writeFile()) {
    ScriptsChange();
    return false;
  }
  for (TSciDoc* doc : stored) {
    const bool shown = doc->Document() == m_ctx.editor->DocPointer();
    doc->SetModified(false);  // the shown one reaches its save point and is renamed there
    if (!shown) readTabName(doc);
  }
  showTab(remembered);
  ScriptsChange();
  return true;
}

void TScriptTabs::SaveAllExecute() {
  if (!enabled(int(Cmd::SaveAll))) return;
  saveAll();
}

void TScriptTabs::CloseTabExecute() {
  if (!enabled(int(Cmd::CloseScript))) return;
  m_ctx.tabs->CloseDocument(-1, true);
}

void TScriptTabs::ScriptsClosing(int /*tabIndex*/, bool& allowClose) {
  if (m_ctx.editor->Modified()) {
    switch (askUnsaved(ThisScript)) {
      case Messages::Yes:
        if (!saveTab(false)) allowClose = false;  // a failed save keeps the tab and its edits
        break;
      case Messages::No:
        break;
      default:
        allowClose = false;
        break;
    }
  }
  if (allowClose) tabClosing();
}

void TScriptTabs::tabClosing() {
  if (tabCount() == 1 && !isPlaceholder(m_ctx.tabs->Document(0))) {
    m_ctx.editor->setEnabled(false);
    setScriptMenuVisible(false);
  }
}

void TScriptTabs::CloseAllExecute() {
  if (!enabled(int(Cmd::CloseAll))) return;
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  if (AnyModified()) {
    switch (askUnsaved(OneOfTheOpenScripts)) {
      case Messages::Yes:
        if (!saveAll()) return;  // the file was not written: close nothing
        break;
      case Messages::No:
        for (int i = 0; i < tabCount(); ++i) tabs->Document(i)->SetModified(false);
        m_ctx.editor->SetSavePoint();
        break;
      default:
        return;
    }
  }
  while (tabCount() > 1) {
    const int before = tabCount();
    tabs->CloseDocument(0, true);
    if (tabCount() == before) return;  // cancelled: this tab and the rest stay open
  }
  tabs->CloseDocument(-1, true);
}
