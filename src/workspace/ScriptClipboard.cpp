#include "workspace/ScriptClipboard.h"

#include <QAction>

#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/ScriptList.h"

namespace {
// A clipboard error ends the command; it is shown, and nothing was changed.
template <typename F>
void showingClipboardErrors(F&& command) {
  try {
    command();
  } catch (const EBinClipboardError& e) {
    Messages::ShowError(e.what());
  }
}
}  // namespace

TScriptClipboard::TScriptClipboard(TScriptStore* store, TScriptListPanel* list, const TActions& actions,
                                   QObject* parent)
    : QObject(parent), Store(store), List(list) {
  connect(actions[Cmd::ListCopy], &QAction::triggered, this, &TScriptClipboard::ListCopyExecute);
  connect(actions[Cmd::ListCut], &QAction::triggered, this, &TScriptClipboard::ListCutExecute);
  connect(actions[Cmd::ListPaste], &QAction::triggered, this, &TScriptClipboard::ListPasteExecute);
}

bool TScriptClipboard::copySelected() {
  List->SaveName(true, -1);  // a pending name edit may go into the copy
  const int selected = List->Selected();
  if (selected < 0) {
    Messages::Show(QString::fromUtf8(Msg::NothingToCopy));
    return false;
  }
  // What the user sees goes: a tab's unsaved edits too.
  const QByteArray dump = List->DumpAsShown(selected);
  if (dump.isEmpty()) return false;
  BinClipboard.PutBinData(dump);
  return true;
}

void TScriptClipboard::ListCopyExecute() {
  showingClipboardErrors([this] { copySelected(); });
}

void TScriptClipboard::ListCutExecute() {
  // Only what reached the clipboard leaves the list.
  showingClipboardErrors([this] {
    if (copySelected()) List->DeleteExecute();
  });
}

void TScriptClipboard::paste() {
  if (!BinClipboard.HasBinData()) return;
  QByteArray data;
  if (!BinClipboard.GetBinData(data)) return;
  List->SettlePendingName();
  // The store checks the bytes before anything is loaded from them.
  const auto position = Store->Paste(List->Selected(), data);
  if (!position) {
    Messages::Show(QString::fromUtf8(Msg::PasteFailed));
    return;
  }
  List->RecordAdded(position.Value);
  if (List->ReloadScriptList(position.Value)) List->ScriptListChanged(true);
}

void TScriptClipboard::ListPasteExecute() {
  showingClipboardErrors([this] { paste(); });
}
