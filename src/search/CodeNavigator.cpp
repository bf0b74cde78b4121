#include "search/CodeNavigator.h"

#include <QAction>

#include "editor/CallTipReceiver.h"
#include "editor/CodeAtCaret.h"
#include "editor/Scintilla.h"
#include "search/FindUsesForm.h"
#include "search/SymbolPicker.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/Navigation.h"

namespace {
using B = QsciScintillaBase;
using Receiver = TCodeAtCaret::EReceiver;

QByteArray lastName(const QByteArray& path) {
  const qsizetype at = path.lastIndexOf("::");
  return at < 0 ? path : path.mid(at + 2);
}
}  // namespace

TCodeNavigator::TCodeNavigator(const TCodeIndex& index, std::function<int()> waiting, TNavigation& navigation,
                               TScintilla* editor, const TActions& actions, QWidget* mainWindow)
    : QObject(mainWindow), Index(index), Waiting(std::move(waiting)), Navigation(navigation), Editor(editor) {
  Picker = new TSymbolPicker(mainWindow);
  UsesForm = new TFindUsesForm(&navigation, mainWindow);
  connect(Picker, &TSymbolPicker::Chosen, this, &TCodeNavigator::jump);
  auto run = [&](Cmd c, void (TCodeNavigator::*handler)()) { connect(actions[c], &QAction::triggered, this, handler); };
  run(Cmd::GotoDefinition, &TCodeNavigator::GotoDefinitionExecute);
  run(Cmd::FindUses, &TCodeNavigator::FindUsesExecute);
  run(Cmd::Outline, &TCodeNavigator::OutlineExecute);
  run(Cmd::GotoSymbol, &TCodeNavigator::GotoSymbolExecute);
  run(Cmd::NavigateBack, &TCodeNavigator::NavigateBackExecute);
}

TReceiverHint TCodeNavigator::HintFor(const TCodeIndex& index, ScriptId script, int line, const TCodeAtCaret& at) {
  switch (at.Receiver) {
    case Receiver::None:
    case Receiver::Self: {
      TReceiverHint self = index.SelfAt(script, line);
      if (self.Class.isEmpty()) self.Class = "Object";  // the top level's self is main, an Object
      return self;
    }
    case Receiver::ClassItself:
      return {at.Class, true};
    case Receiver::Object:
      return {at.Class, false};
    case Receiver::Unknown:
      break;
  }
  return {};
}

std::optional<TCodeAtCaret> TCodeNavigator::nameAtCaret(ScriptId* script, int* line) {
  const std::optional<ScriptId> id = Navigation.CurrentScript();
  if (!id || !Editor->isEnabled()) return std::nullopt;
  const long caret = Editor->SendScintilla(B::SCI_GETCURRENTPOS);
  const long l = Editor->SendScintilla(B::SCI_LINEFROMPOSITION, caret);
  const long start = Editor->SendScintilla(B::SCI_POSITIONFROMLINE, l);
  const long end = Editor->SendScintilla(B::SCI_GETLINEENDPOSITION, l);
  const unsigned long n = static_cast<unsigned long>(l);
  QByteArray text(int(Editor->SendScintilla(B::SCI_GETLINE, n, static_cast<void*>(nullptr))), '\0');
  if (!text.isEmpty()) Editor->SendScintilla(B::SCI_GETLINE, n, static_cast<void*>(text.data()));
  text.truncate(int(end - start));  // without its line end
  const TCodeAtCaret at = TCodeAtCaret::At(text, int(caret - start));
  if (at.Name.isEmpty()) {
    Messages::Status(QString::fromUtf8(Msg::NoNameAtCaret));
    return std::nullopt;
  }
  *script = *id;
  *line = int(l) + 1;
  return at;
}

void TCodeNavigator::remember() {
  const std::optional<ScriptId> id = Navigation.CurrentScript();
  if (!id || !Editor->isEnabled()) return;
  const long caret = Editor->SendScintilla(B::SCI_GETCURRENTPOS);
  const long line = Editor->SendScintilla(B::SCI_LINEFROMPOSITION, caret);
  const long column = caret - Editor->SendScintilla(B::SCI_POSITIONFROMLINE, line);
  m_history.append({*id, int(line) + 1, int(column)});
  if (m_history.size() > HistorySize) m_history.removeFirst();
}

void TCodeNavigator::jump(const TCodeIndex::TDefinition& d) {
  remember();
  const int length = int(lastName(d.Symbol.Name).size());
  if (!Navigation.GotoLine(d.Script, d.Symbol.Line, d.Symbol.Column, d.Symbol.Column + length)) m_history.removeLast();
}

void TCodeNavigator::GotoDefinitionExecute() {
  ScriptId script{0};
  int line = 0;
  const std::optional<TCodeAtCaret> at = nameAtCaret(&script, &line);
  if (!at) return;
  int nearest = 0;
  const QList<TCodeIndex::TDefinition> found = Index.Definitions(at->Name, HintFor(Index, script, line, *at), &nearest);
  if (found.isEmpty()) {
    Messages::Status(Waiting() > 0 ? QString::fromUtf8(Msg::IndexNotReady)
                                   : QString::fromUtf8(Msg::NoDefinition).arg(QString::fromUtf8(at->Name)));
    return;
  }
  // One definition, or the one Ruby would call for the receiver: there at once.
  if (found.size() == 1 || nearest == 1) {
    jump(found.first());
    return;
  }
  Picker->Pick(QStringLiteral("Definitions of %1").arg(QString::fromUtf8(at->Name)), found);
}

void TCodeNavigator::FindUsesExecute() {
  ScriptId script{0};
  int line = 0;
  const std::optional<TCodeAtCaret> at = nameAtCaret(&script, &line);
  if (!at) return;
  // The rows keep the texts the uses were found in, as a search's rows do.
  QList<TSearchRows::TScriptText> texts;
  std::vector<TSearchRows::TRow> rows;
  std::optional<ScriptId> last;
  for (const TCodeIndex::TUse& u : Index.Uses(at->Name)) {
    const auto range = Index.LineRange(u.Script, u.Line);
    if (!range) continue;
    if (!last || *last != u.Script) {
      texts.append({u.ScriptName, u.Script.Text(), Index.Text(u.Script)});
      last = u.Script;
    }
    rows.push_back({quint32(texts.size() - 1), quint32(u.Line), quint32(range->first), quint32(range->second),
                    quint32(u.Column), quint32(u.Column + at->Name.size())});
  }
  UsesForm->ShowUses(at->Name, TSearchRows::Of(texts, std::move(rows)));
}

void TCodeNavigator::OutlineExecute() {
  const std::optional<ScriptId> id = Navigation.CurrentScript();
  if (!id) return;
  Picker->Pick(QStringLiteral("Outline of %1").arg(QString::fromUtf8(Index.Name(*id))), Index.Outline(*id));
}

void TCodeNavigator::GotoSymbolExecute() {
  if (Index.Size() == 0) return;
  Picker->Pick(QStringLiteral("Go to symbol"), Index.Outline());
}

void TCodeNavigator::NavigateBackExecute() {
  if (m_history.isEmpty()) {
    Messages::Status(QString::fromUtf8(Msg::NothingToGoBackTo));
    return;
  }
  const TPlace p = m_history.takeLast();
  Navigation.GotoLine(p.script, p.line, p.column, p.column);
}

TSciCallTips::TProvided TCodeNavigator::CallTipsFor(const QByteArray& word, const TCallReceiver& receiver) const {
  TSciCallTips::TProvided out;
  QByteArray name = word;
  TReceiverHint hint{receiver.className, receiver.isConstant};
  const bool construct = word == "new" && receiver.isConstant;
  if (construct) {
    name = "initialize";
    hint.ClassItself = false;
  } else if (receiver.className.isEmpty()) {
    // No receiver the text tells: a call to self, as it is where the caret is.
    const std::optional<ScriptId> id = Navigation.CurrentScript();
    const long caret = Editor->SendScintilla(B::SCI_GETCURRENTPOS);
    if (id) hint = Index.SelfAt(*id, int(Editor->SendScintilla(B::SCI_LINEFROMPOSITION, caret)) + 1);
    if (id && hint.Class.isEmpty()) hint.Class = "Object";
  }
  int nearest = 0;
  QList<TCodeIndex::TDefinition> found = Index.Definitions(name, hint, &nearest);
  // Foo.new gives what Foo's initialize takes, and only that.
  if (construct) found = found.mid(0, nearest);
  for (const TCodeIndex::TDefinition& d : std::as_const(found)) {
    if (!d.Symbol.IsMethod() || out.Entries.size() >= MaxTipForms) continue;
    const QByteArray params = d.Symbol.Detail.startsWith('(') ? d.Symbol.Detail : "(" + d.Symbol.Detail + ")";
    const QByteArray owner = d.Symbol.Owner.isEmpty() ? QByteArray("Object") : d.Symbol.Owner;
    const char* sep = d.Symbol.Kind == TCodeSymbol::EKind::SingletonMethod ? "." : "#";
    out.Entries << QString::fromUtf8(word + params + "\t " + owner + sep + d.Symbol.Name + ", in " + d.ScriptName);
  }
  out.Nearest = nearest > 0 && !out.Entries.isEmpty();
  return out;
}
