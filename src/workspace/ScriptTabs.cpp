#include "workspace/ScriptTabs.h"

#include <QApplication>

#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "workspace/Messages.h"

namespace {
QByteArray idOf(const TSciDoc* doc) { return doc->FileName().toLatin1(); }
void setEnabled(QAction* action, bool on) {
  if (action) action->setEnabled(on);
}
bool enabled(const QAction* action) { return action && action->isEnabled(); }
// A script tab's file name is its id; the caption test of the tab control would also
// take a script named "<Untitled.rb>" for the placeholder.
bool isPlaceholder(const TSciDoc* doc) { return doc && doc->FileName() == ScriptTabs::UntitledFileName; }
}  // namespace

ScriptTabs::ScriptTabs(const ScriptTabsContext& context, QObject* parent) : QObject(parent), m_ctx(context) {
  for (QAction* a : {m_ctx.nextScript, m_ctx.previousScript, m_ctx.saveScript, m_ctx.closeScript, m_ctx.saveAll,
                     m_ctx.closeAll})
    setEnabled(a, false);
  connect(m_ctx.tabs, &TSciDocumentTabControl::OnChange, this, &ScriptTabs::ScriptsChange);
  connect(m_ctx.tabs, &TSciDocumentTabControl::OnClosing, this, &ScriptTabs::ScriptsClosing);
  connect(m_ctx.editor, &TScintilla::OnSavePointLeft, this, &ScriptTabs::ScriptSavePointLeft);
  connect(m_ctx.editor, &TScintilla::OnSavePointReached, this, &ScriptTabs::ScriptSavePointReached);
  auto wire = [this](QAction* action, void (ScriptTabs::*handler)()) {
    if (action) connect(action, &QAction::triggered, this, handler);
  };
  wire(m_ctx.nextScript, &ScriptTabs::NextTabExecute);
  wire(m_ctx.previousScript, &ScriptTabs::PreviousTabExecute);
  wire(m_ctx.saveScript, &ScriptTabs::SaveTabExecute);
  wire(m_ctx.saveAll, &ScriptTabs::SaveAllExecute);
  wire(m_ctx.closeScript, &ScriptTabs::CloseTabExecute);
  wire(m_ctx.closeAll, &ScriptTabs::CloseAllExecute);
}

int ScriptTabs::tabCount() const { return m_ctx.tabs->DocumentCount(); }

bool ScriptTabs::TabModified(int index) const {
  const TSciDoc* doc = m_ctx.tabs->Document(index);
  if (!doc) return false;
  if (doc->Document() == m_ctx.editor->DocPointer()) return m_ctx.editor->Modified();
  return doc->Modified();
}

bool ScriptTabs::AnyModified() const {
  for (int i = 0; i < tabCount(); ++i)
    if (TabModified(i)) return true;
  return false;
}

int ScriptTabs::IndexOf(const QByteArray& id) const {
  const QString fileName = QString::fromLatin1(id);
  for (int i = 0; i < tabCount(); ++i)
    if (m_ctx.tabs->Document(i)->FileName() == fileName) return i;
  return -1;
}

QList<QByteArray> ScriptTabs::OpenScriptIds() const {
  QList<QByteArray> ids;
  for (int i = 0; i < tabCount(); ++i) {
    const TSciDoc* doc = m_ctx.tabs->Document(i);
    if (!isPlaceholder(doc)) ids << idOf(doc);
  }
  return ids;
}

bool ScriptTabs::HoldsOnlyPlaceholder() const {
  return tabCount() == 1 && isPlaceholder(m_ctx.tabs->Document(0));
}

void ScriptTabs::ScriptRenamed(const QByteArray& id, const QString& name) {
  const int index = IndexOf(id);
  if (index < 0) return;
  m_ctx.tabs->Document(index)->SetTabName(TabModified(index) ? name + QStringLiteral(" *") : name);
}

void ScriptTabs::CloseScriptTab(const QByteArray& id) {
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

void ScriptTabs::showTab(int index) { m_ctx.tabs->ActivateDocument(index); }

void ScriptTabs::OpenScript(const QByteArray& id) {
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  TScintilla* editor = m_ctx.editor;
  const QString fileName = QString::fromLatin1(id);
  for (int i = 0; i < tabCount(); ++i) {
    if (tabs->Document(i)->FileName() == fileName) {
      showTab(i);
      ScriptsChange();  // keeps SaveScript true to the tab now shown, and focuses the editor
      editor->setFocus();
      return;
    }
  }
  const EvalValue text = m_ctx.ruby->EvalString(Expr::GetScript(id));
  if (!m_ctx.ruby->Succeeded()) {
    Messages::Show(QString::fromUtf8(Msg::OpenScriptFailed));
    return;
  }
  if (!editor->isEnabled()) {
    setScriptMenuVisible(true);
    editor->setEnabled(true);
  }
  tabs->AddDocument(QString(), fileName);
  editor->SetLines(text.toBytes());
  editor->SetSelectedLanguage(QStringLiteral("Ruby"));
  tabs->ActiveDocument()->SetIndentation(TScintilla::KeepIndent | TScintilla::TabIndents |
                                         TScintilla::BackSpaceUnIndents);
  editor->SetTabWidth(2);
  editor->EmptyUndoBuffer();
  if (tabCount() == 2 && isPlaceholder(tabs->Document(0))) tabs->CloseDocument(0, true);
  tabs->ActiveDocument()->SetModified(false);  // the save point: ScriptSavePointReached names the tab
  if (tabCount() == 2) {
    setEnabled(m_ctx.nextScript, true);
    setEnabled(m_ctx.previousScript, true);
  } else if (tabCount() == 1) {
    setEnabled(m_ctx.closeScript, true);
    setEnabled(m_ctx.closeAll, true);
  }
}

void ScriptTabs::ScriptsChange() {
  setEnabled(m_ctx.saveScript, TabModified(m_ctx.tabs->ActiveIndex()));
  ToggleSaveAll();
  if (m_ctx.editor->isEnabled()) m_ctx.editor->setFocus();
}

void ScriptTabs::ToggleSaveAll() {
  setEnabled(m_ctx.saveAll, false);
  setEnabled(m_ctx.saveProject, listModified());
  if (AnyModified()) {
    setEnabled(m_ctx.saveAll, true);
    setEnabled(m_ctx.saveProject, true);
  }
}

void ScriptTabs::ScriptSavePointLeft() {
  if (TSciDoc* doc = m_ctx.tabs->ActiveDocument()) doc->SetTabName(doc->TabName() + QStringLiteral(" *"));
  setEnabled(m_ctx.saveScript, true);
  setEnabled(m_ctx.saveAll, true);
  setEnabled(m_ctx.saveProject, true);
}

void ScriptTabs::readTabName(TSciDoc* doc) {
  const EvalValue name = m_ctx.ruby->EvalString(Expr::GetScriptName(idOf(doc)));
  doc->SetTabName(m_ctx.ruby->Succeeded() ? QString::fromUtf8(name.toBytes()) : QStringLiteral("<error>"));
}

void ScriptTabs::ScriptSavePointReached() {
  TSciDoc* doc = m_ctx.tabs->ActiveDocument();
  if (doc && doc->FileName() != UntitledFileName) readTabName(doc);
  setEnabled(m_ctx.saveScript, false);
  ToggleSaveAll();
}

void ScriptTabs::NextTabExecute() {
  if (!enabled(m_ctx.nextScript) || tabCount() == 0) return;
  showTab((m_ctx.tabs->ActiveIndex() + 1) % tabCount());
  ScriptsChange();  // as a tab click does, so SaveScript follows the tab now shown
}

void ScriptTabs::PreviousTabExecute() {
  if (!enabled(m_ctx.previousScript) || tabCount() == 0) return;
  showTab((tabCount() + m_ctx.tabs->ActiveIndex() - 1) % tabCount());
  ScriptsChange();
}

bool ScriptTabs::writeFile() {
  const QString path = m_ctx.scriptsPath ? m_ctx.scriptsPath() : QString();
  m_ctx.ruby->EvalString(Expr::SaveScripts(path));
  if (m_ctx.ruby->Succeeded()) return true;
  Messages::Show(FormatMessage(Msg::SaveFailed, m_ctx.ruby->ErrorMessage()));
  return false;
}

// Stores the shown script's text in the collection; writes the file unless it runs
// for SaveAll, which writes once for all and marks the tabs itself.
bool ScriptTabs::saveTab(bool forSaveAll) {
  TScintilla* editor = m_ctx.editor;
  if (!editor->Modified()) return true;
  TSciDoc* doc = m_ctx.tabs->ActiveDocument();
  m_ctx.ruby->EvalString(Expr::SetScriptContents(idOf(doc), editor->Lines()));
  if (!m_ctx.ruby->Succeeded()) {
    Messages::Show(QString::fromUtf8(Msg::ScriptSaveFailed));
    return false;
  }
  if (forSaveAll) return true;
  if (!writeFile()) return false;  // the tab stays modified
  doc->SetModified(false);         // the save point: the marker goes with the name read again
  return true;
}

void ScriptTabs::SaveTabExecute() {
  if (!enabled(m_ctx.saveScript)) return;
  saveTab(false);
}

// Stores every modified tab, writes the file once, and only then marks the tabs
// saved, so a failed write leaves every stored tab modified.
bool ScriptTabs::saveAll() {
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

void ScriptTabs::SaveAllExecute() {
  if (!enabled(m_ctx.saveAll)) return;
  saveAll();
}

void ScriptTabs::CloseTabExecute() {
  if (!enabled(m_ctx.closeScript)) return;
  m_ctx.tabs->CloseDocument(-1, true);
}

void ScriptTabs::ScriptsClosing(int /*tabIndex*/, bool& allowClose) {
  if (m_ctx.editor->Modified()) {
    switch (askUnsaved(ThisScript)) {
      case 6:
        if (!saveTab(false)) allowClose = false;  // a failed save keeps the tab and its edits
        break;
      case 7: break;
      default: allowClose = false; break;
    }
  }
  if (allowClose) tabClosing();
}

void ScriptTabs::tabClosing() {
  if (tabCount() == 1 && !isPlaceholder(m_ctx.tabs->Document(0))) {
    for (QAction* a : {m_ctx.saveScript, m_ctx.saveAll, m_ctx.closeScript, m_ctx.closeAll}) setEnabled(a, false);
    m_ctx.editor->setEnabled(false);
    setScriptMenuVisible(false);
  }
  if (tabCount() <= 2) {
    setEnabled(m_ctx.nextScript, false);
    setEnabled(m_ctx.previousScript, false);
  }
}

void ScriptTabs::CloseAllExecute() {
  if (!enabled(m_ctx.closeAll)) return;
  TSciDocumentTabControl* tabs = m_ctx.tabs;
  if (AnyModified()) {
    switch (askUnsaved(OneOfTheOpenScripts)) {
      case 6:
        if (!saveAll()) return;  // the file was not written: close nothing
        break;
      case 7:
        for (int i = 0; i < tabCount(); ++i) tabs->Document(i)->SetModified(false);
        m_ctx.editor->SetSavePoint();
        break;
      default: return;
    }
  }
  while (tabCount() > 1) {
    const int before = tabCount();
    tabs->CloseDocument(0, true);
    if (tabCount() == before) return;  // cancelled: this tab and the rest stay open
  }
  tabs->CloseDocument(-1, true);
}
